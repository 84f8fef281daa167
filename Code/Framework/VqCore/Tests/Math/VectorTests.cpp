/*
 * Checks the arithmetic, comparisons, normalisation, angles, interpolation and array conversions
 * of Vector2, Vector3 and Vector4 against values worked out by hand or taken from the standard
 * maths functions. Each test builds its own vectors, so no state passes from one test to another.
 * Results that must be exact are compared with ==, and rounded ones go through ExpectNear or a
 * tolerance macro. Two templates run one set of checks over several vector types: one for safe
 * normalisation of zero, one for slerp between opposite vectors. Several tests read the raw SIMD
 * lanes, since a vector with fewer than four components still occupies a four-lane register.
 */
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace VQ;

    // NaN compares unequal even to itself, so results that may hold it are tested with std::isnan
    // or through a bool, never with EXPECT_EQ.
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float Inf = std::numeric_limits<float>::infinity();

    // The tolerance is absolute and applies to each component on its own. A NaN component fails
    // too, because no difference with NaN is within a tolerance.
    void ExpectNear(const Vector2& actual, const Vector2& expected, float tolerance = 1e-6f)
    {
        EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance);
        EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance);
    }

    void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-6f)
    {
        EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance);
        EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance);
        EXPECT_NEAR(actual.GetZ(), expected.GetZ(), tolerance);
    }

    TEST(Vector2, HiddenLanesNeverReachAResult)
    {
        // Lanes 0 and 1 are x and y; the NaN and Inf sit in the two lanes a Vector2 does not
        // expose. If one of them entered a sum, the squared length would be NaN or Inf instead of
        // 9 + 16 = 25.
        const Vector2 v(Simd::Load(3.0f, 4.0f, NaN, Inf));
        const Vector2 clean(3.0f, 4.0f);
        EXPECT_EQ(v.GetLengthSq(), 25.0f);
        EXPECT_EQ(v.Dot(clean), 25.0f);
        EXPECT_TRUE(v == clean);
        EXPECT_TRUE(v.IsClose(clean));
        EXPECT_TRUE(v.IsFinite());
        EXPECT_TRUE(v.IsLessEqualThan(clean));
        // NaN minus anything is still NaN, so IsZero has to judge x and y alone.
        EXPECT_TRUE((v - clean).IsZero());

        // Divisors get 1.0 in the hidden lanes, so dividing vectors with zero there stays finite.
        const Vector2 quotient = Vector2(1.0f, 2.0f) / Vector2(1.0f, 2.0f);
        // Lane 2 is the first one behind x and y. 0/0 there would give NaN, which this reads
        // directly from the register.
        EXPECT_FALSE(std::isnan(Simd::Get<2>(quotient.GetSimdValue())));
        EXPECT_FALSE(std::isnan(Simd::Get<3>((Vector2(1.0f, 2.0f) / 0.5f).GetSimdValue())));
    }

    TEST(Vector2, SafeNormalisationAndZeroTests)
    {
        // The length 0.0005 is below the tolerance 0.001, so the result is zero rather than (1,
        // 0). The next vector has length 5 and becomes (3/5, 4/5).
        EXPECT_EQ(Vector2(0.0005f, 0.0f).GetNormalizedSafe(0.001f), Vector2::CreateZero());
        ExpectNear(Vector2(3.0f, 4.0f).GetNormalizedSafe(0.001f), Vector2(0.6f, 0.8f));

        Vector2 small(0.0005f, 0.0f);
        // The returned length is the one measured before the change, even when the vector is then
        // set to zero. A caller can therefore still see how short the input was.
        EXPECT_FLOAT_EQ(small.NormalizeSafeWithLength(), 0.0005f);
        EXPECT_EQ(small, Vector2::CreateZero());

        Vector2 v(3.0f, 4.0f);
        EXPECT_FLOAT_EQ(v.NormalizeWithLength(), 5.0f);
        EXPECT_TRUE(v.IsNormalized());
        // SetLength keeps the direction: (0.6, 0.8) scaled to length 10 is (6, 8).
        v.SetLength(10.0f);
        ExpectNear(v, Vector2(6.0f, 8.0f), 1e-5f);

        // The default tolerance of IsZero lies between these two inputs: 1e-8 counts as zero, 1e-6
        // does not.
        EXPECT_TRUE(Vector2(1e-8f, -1e-8f).IsZero());
        EXPECT_FALSE(Vector2(1e-6f, 0.0f).IsZero());
        // The plain form has no guard for length 0, so it divides 0 by 0. Callers that may hold a
        // zero vector need the safe form.
        EXPECT_TRUE(std::isnan(Vector2::CreateZero().GetNormalized().GetX()));
    }

    // The safe forms exist for the zero vector: whatever tolerance is asked for (none, or a negative one from a
    // script), it comes back zero with length 0, never as 0/0.
    template<class V>
    void ExpectZeroVectorStaysZeroWhenNormalisedSafely()
    {
        // With a tolerance of 0 or -1, a bare "length < tolerance" is false for length 0, so that
        // comparison alone would let the division by zero through.
        for (const float tolerance : { 0.0f, -1.0f, 0.001f })
        {
            SCOPED_TRACE(tolerance);
            const V zero = V::CreateZero();
            EXPECT_EQ(zero.GetNormalizedSafe(tolerance), zero);
            // The in-place forms overwrite their vector, so each one starts from a fresh copy of
            // zero.
            V inPlace = zero;
            inPlace.NormalizeSafe(tolerance);
            EXPECT_EQ(inPlace, zero);
            V withLength = zero;
            EXPECT_EQ(withLength.NormalizeSafeWithLength(tolerance), 0.0f);
            EXPECT_EQ(withLength, zero);
        }
        // A vector of length 1 with no tolerance is normalised as always.
        V one = V::CreateZero();
        // SetElement works for every V here, whereas the component constructors take a different
        // number of arguments for each type.
        one.SetElement(0, 1.0f);
        EXPECT_EQ(one.GetNormalizedSafe(0.0f), one);
    }

    TEST(VectorSafeNormalisation, TheZeroVectorStaysZeroWhateverTheTolerance)
    {
        ExpectZeroVectorStaysZeroWhenNormalisedSafely<Vector2>();
        ExpectZeroVectorStaysZeroWhenNormalisedSafely<Vector3>();
        ExpectZeroVectorStaysZeroWhenNormalisedSafely<Vector4>();
    }

    TEST(Vector2, AnglesUseTheApproximationAndGuardZeroVectors)
    {
        EXPECT_NEAR(Vector2(1.0f, 0.0f).Angle(Vector2(0.0f, 1.0f)), 1.5707963f, 1e-6f);
        // (-1, 1) is not of unit length: the cosine is -1 / sqrt(2), which gives 135 degrees only
        // when the lengths are divided out.
        EXPECT_NEAR(Vector2(1.0f, 0.0f).AngleDeg(Vector2(-1.0f, 1.0f)), 135.0f, 1e-4f);
        // A zero vector has no direction, so the safe forms answer 0 whichever of the two operands
        // is zero.
        EXPECT_EQ(Vector2(1.0f, 0.0f).AngleSafe(Vector2::CreateZero()), 0.0f);
        EXPECT_EQ(Vector2::CreateZero().AngleSafeDeg(Vector2(1.0f, 0.0f)), 0.0f);
        // Parallel vectors whose cosine rounds above 1 are clamped, not NaN.
        EXPECT_EQ(Vector2(0.1f, 0.3f).Angle(Vector2(0.1f, 0.3f) * 3.0f), 0.0f);
    }

    TEST(Vector2, ConstructionHelpersAndSelects)
    {
        // The angle is measured from the y axis towards x: the result is (sin, cos), so the
        // default argument gives (0, 1).
        ExpectNear(Vector2::CreateFromAngle(), Vector2(0.0f, 1.0f));
        ExpectNear(Vector2::CreateFromAngle(0.5f), Vector2(std::sin(0.5f), std::cos(0.5f)), 2e-6f);
        EXPECT_EQ(Vector2(1.0f, 0.0f).GetPerpendicular(), Vector2(0.0f, 1.0f));

        const Vector2 a(1.0f, 2.0f);
        const Vector2 b(10.0f, 20.0f);
        // Selects work per component: where the test holds the result comes from a, otherwise from
        // b. Here 1 == 1 takes a.x = 1, while 5 == 6 fails and takes b.y = 20.
        EXPECT_EQ(Vector2::CreateSelectCmpEqual(Vector2(1.0f, 5.0f), Vector2(1.0f, 6.0f), a, b), Vector2(1.0f, 20.0f));
        EXPECT_EQ(Vector2::CreateSelectCmpGreaterEqual(Vector2(1.0f, 5.0f), Vector2(1.0f, 6.0f), a, b), Vector2(1.0f, 20.0f));
        // The strict form treats equality as a failure: 1 > 1 takes b.x = 10, and 7 > 6 takes a.y
        // = 2.
        EXPECT_EQ(Vector2::CreateSelectCmpGreater(Vector2(1.0f, 7.0f), Vector2(1.0f, 6.0f), a, b), Vector2(10.0f, 2.0f));
        // A control component of 0 keeps a's own value, and the 3 switches to b's, giving (1, 20).
        EXPECT_EQ(a.GetSelect(Vector2(0.0f, 3.0f), b), Vector2(1.0f, 20.0f));
        EXPECT_EQ(Vector2(5.0f, -5.0f).GetClamp(Vector2(0.0f, 0.0f), Vector2(2.0f, 2.0f)), Vector2(2.0f, 0.0f));
        // Multiply, then add, per component: 1 * 2 + 1 = 3 and 2 * 3 + 1 = 7.
        EXPECT_EQ(a.GetMadd(Vector2(2.0f, 3.0f), Vector2(1.0f, 1.0f)), Vector2(3.0f, 7.0f));
        // The target has length 2, so the dot product 4 must be divided by its squared length 4 to
        // give (2, 0). GetProjectedOnNormal on the next line is given a unit vector, for which no
        // such division is needed.
        EXPECT_EQ(Vector2(2.0f, 3.0f).GetProjected(Vector2(2.0f, 0.0f)), Vector2(2.0f, 0.0f));
        EXPECT_EQ(Vector2(2.0f, 3.0f).GetProjectedOnNormal(Vector2(0.0f, 1.0f)), Vector2(0.0f, 3.0f));
    }

    TEST(Vector2, ComparisonsNeedEveryComponent)
    {
        const Vector2 a(1.0f, 2.0f);
        EXPECT_TRUE(a.IsLessThan(Vector2(2.0f, 3.0f)));
        // One failing component is enough: 1 < 2 holds, but 2 < 2 does not. Two vectors can
        // therefore be neither less than nor greater or equal to each other.
        EXPECT_FALSE(a.IsLessThan(Vector2(2.0f, 2.0f)));
        EXPECT_TRUE(a.IsLessEqualThan(Vector2(2.0f, 2.0f)));
        EXPECT_TRUE(a.IsGreaterThan(Vector2(0.0f, 1.0f)));
        EXPECT_FALSE(a.IsGreaterEqualThan(Vector2(1.0f, 2.5f)));
        EXPECT_TRUE(a.IsClose(Vector2(1.001f, 2.0f), 0.0011f));
        EXPECT_FALSE(a.IsClose(Vector2(1.0f, 2.002f)));
        EXPECT_FALSE(Vector2(Inf, 0.0f).IsFinite());
    }

    TEST(Vector2, SlerpFollowsTheArc)
    {
        const Vector2 from(1.0f, 0.0f);
        const Vector2 to(0.0f, 1.0f);
        ExpectNear(from.Slerp(to, 0.0f), from);
        ExpectNear(from.Slerp(to, 1.0f), to, 2e-6f);
        ExpectNear(from.Slerp(to, 0.5f), Vector2(0.70710677f, 0.70710677f), 2e-6f);
        // Identical vectors: the relative direction is dropped instead of normalising zero.
        ExpectNear(from.Slerp(from, 0.7f), from);
        // Lerp moves along the straight line and does not restore the length: (0.75, 0.25) is
        // shorter than 1.
        ExpectNear(from.Lerp(to, 0.25f), Vector2(0.75f, 0.25f));
    }

    // Opposite vectors have no one arc between them, but every point of a slerp lies on some arc: halfway it
    // is a unit vector at right angles to both, never the zero vector.
    template<class V>
    void ExpectSlerpOfOppositesStaysOnTheUnitCircle(const V& from)
    {
        // The input must have unit length, since the dot products below are read as cosines.
        const V to = -from;
        for (const float t : { 0.25f, 0.5f, 0.75f })
        {
            SCOPED_TRACE(t);
            const V between = from.Slerp(to, t);
            EXPECT_NEAR(between.GetLength(), 1.0f, 1e-4f);
            // At t the arc has covered t * Pi, so the cosines are about 0.707, 0 and -0.707. This
            // fixes the speed along the arc but not the side on which it passes.
            EXPECT_NEAR(between.Dot(from), std::cos(t * Constants::Pi), 1e-3f);
        }
        EXPECT_NEAR(from.Slerp(to, 1.0f).Dot(to), 1.0f, 1e-4f);
    }

    TEST(VectorSlerp, OppositeVectorsAreJoinedByAHalfTurn)
    {
        ExpectSlerpOfOppositesStaysOnTheUnitCircle(Vector2(1.0f, 0.0f));
        ExpectSlerpOfOppositesStaysOnTheUnitCircle(Vector2(0.6f, -0.8f));
        ExpectSlerpOfOppositesStaysOnTheUnitCircle(Vector3(0.0f, 0.0f, 1.0f));
        ExpectSlerpOfOppositesStaysOnTheUnitCircle(Vector3(0.48f, 0.6f, 0.64f));
    }

    TEST(VectorElements, IndicesOutsideTheComponentsAreRefusedWithoutTouchingTheValue)
    {
        // A refused index is reported on stderr. The capture has to surround all the refused calls
        // and end before the checks, so that a failing check can print the collected text.
        testing::internal::CaptureStderr();
        Vector2 v2(1.0f, 2.0f);
        // Index 2 is a real lane of the register but not a component of Vector2, so the limit is
        // the component count, not the lane count.
        v2.SetElement(2, 9.0f);
        EXPECT_EQ(v2.GetElement(5), 0.0f);
        Vector3 v3(1.0f, 2.0f, 3.0f);
        v3.SetElement(-1, 9.0f);
        EXPECT_EQ(v3.GetElement(3), 0.0f);
        Vector4 v4(1.0f, 2.0f, 3.0f, 4.0f);
        v4.SetElement(4, 9.0f);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("index 5 out of range"), std::string::npos) << err;
        EXPECT_EQ(v2, Vector2(1.0f, 2.0f));
        EXPECT_EQ(v3, Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(v4, Vector4(1.0f, 2.0f, 3.0f, 4.0f));

        // The last valid index of each type still works, which shows that the limit is not one too
        // low.
        v3.SetElement(2, 7.0f);
        v4.SetElement(3, 8.0f);
        EXPECT_EQ(v3.GetElement(2), 7.0f);
        EXPECT_EQ(v4.GetElement(3), 8.0f);
        EXPECT_EQ(v2.GetElement(1), 2.0f);
    }

    TEST(Vector3, BuildTangentBasisChoosesTheAxisByX)
    {
        struct Case
        {
            Vector3 normal;
            Vector3 tangent;
            Vector3 bitangent;
        };
        // For a small |x| the tangent is n x X = (0, z, -y), so (0, 0, 1) gives (0, 1, 0). The
        // bitangent is n x tangent in every case, here (-1, 0, 0).
        const Case cases[] = {
            { Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f) },
            { Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, -1.0f, 0.0f) },
            // |x| = 0.9 is not below the threshold: tangent = n x Y = (-z, 0, x), normalised.
            { Vector3(0.9f, 0.43589f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(0.43589f, -0.9f, 0.0f) },
        };
        for (const Case& c : cases)
        {
            Vector3 tangent;
            Vector3 bitangent;
            c.normal.BuildTangentBasis(tangent, bitangent);
            ExpectNear(tangent, c.tangent);
            ExpectNear(bitangent, c.bitangent, 2e-5f);
        }
    }

    TEST(Vector3, CrossProductFamily)
    {
        const Vector3 v(1.0f, 2.0f, 3.0f);
        // The operand order decides the sign: v x X = (0, z, -y) = (0, 3, -2), and X x v is its
        // negation.
        EXPECT_EQ(v.CrossXAxis(), Vector3(0.0f, 3.0f, -2.0f));
        EXPECT_EQ(v.XAxisCross(), Vector3(0.0f, -3.0f, 2.0f));
        EXPECT_EQ(v.CrossYAxis(), v.Cross(Vector3::CreateAxisY()));
        EXPECT_EQ(v.CrossZAxis(), v.Cross(Vector3::CreateAxisZ()));
        EXPECT_EQ(v.YAxisCross(), Vector3::CreateAxisY().Cross(v));
        EXPECT_EQ(v.ZAxisCross(), Vector3::CreateAxisZ().Cross(v));
        EXPECT_EQ(v.Cross(Vector3(4.0f, 5.0f, 6.0f)), Vector3(-3.0f, 6.0f, -3.0f));
    }

    TEST(Vector3, AngleModWrapsEachComponent)
    {
        // Each component is brought into the range from -Pi up to, but not including, Pi: 4 - 2 Pi
        // is about -2.283, and Pi itself comes back as -Pi.
        ExpectNear(Vector3(4.0f, -4.0f, 3.1415927f).GetAngleMod(), Vector3(-2.2831853f, 2.2831853f, -3.1415927f), 1e-6f);
        // 13 is more than one turn too large, so two full turns (4 Pi) have to come off in a
        // single call.
        ExpectNear(Vector3(0.5f, -0.5f, 13.0f).GetAngleMod(), Vector3(0.5f, -0.5f, 13.0f - 4.0f * 3.1415927f), 2e-6f);
    }

    TEST(Vector3, PerpendicularTestIsStrict)
    {
        // The dot products are 0.0005 and 0.001. The first counts as perpendicular, the second
        // already does not.
        EXPECT_TRUE(Vector3(1.0f, 0.0f, 0.0f).IsPerpendicular(Vector3(0.0005f, 1.0f, 0.0f)));
        EXPECT_FALSE(Vector3(1.0f, 0.0f, 0.0f).IsPerpendicular(Vector3(0.001f, 1.0f, 0.0f)));
    }

    TEST(Vector3, TrigonometryPerComponent)
    {
        // -2 lies beyond a quarter turn and 7.5 beyond a full one, so the functions must reduce
        // the angle before they approximate it.
        const Vector3 angles(0.3f, -2.0f, 7.5f);
        Vector3 sin;
        Vector3 cos;
        angles.GetSinCos(sin, cos);
        const Vector3 expectedSin(std::sin(0.3f), std::sin(-2.0f), std::sin(7.5f));
        const Vector3 expectedCos(std::cos(0.3f), std::cos(-2.0f), std::cos(7.5f));
        ExpectNear(sin, expectedSin, 2e-6f);
        ExpectNear(cos, expectedCos, 2e-6f);
        ExpectNear(angles.GetSin(), expectedSin, 2e-6f);
        ExpectNear(angles.GetCos(), expectedCos, 2e-6f);
    }

    TEST(Vector3, LengthsDivisionsAndInterpolation)
    {
        // Chosen for a whole length: 4 + 9 + 36 = 49, so the length is 7.
        const Vector3 v(2.0f, 3.0f, 6.0f);
        EXPECT_FLOAT_EQ(v.GetLength(), 7.0f);
        EXPECT_FLOAT_EQ(v.GetLengthReciprocal(), 1.0f / 7.0f);
        EXPECT_FLOAT_EQ(v.GetDistance(Vector3(2.0f, 3.0f, 0.0f)), 6.0f);
        EXPECT_EQ(v.GetReciprocal(), Vector3(0.5f, 1.0f / 3.0f, 1.0f / 6.0f));
        EXPECT_FALSE(std::isnan(Simd::Get<3>(v.GetReciprocal().GetSimdValue())));
        EXPECT_EQ(v / Vector3(2.0f, 3.0f, 6.0f), Vector3::CreateOne());

        Vector3 estimate = v;
        estimate.SetLengthEstimate(14.0f);
        EXPECT_NEAR(estimate.GetLength(), 14.0f, 14.0f / 1024.0f); // a 12-bit estimate, not exact
        // The estimate affects a factor shared by all components, so the direction stays accurate
        // although the length does not.
        ExpectNear(estimate.GetNormalized(), v.GetNormalized(), 1e-6f);

        EXPECT_EQ(Vector3(0.0005f, 0.0f, 0.0f).GetNormalizedSafe(), Vector3::CreateZero());
        ExpectNear(Vector3::CreateAxisX().Slerp(Vector3::CreateAxisZ(), 0.5f), Vector3(0.70710677f, 0.0f, 0.70710677f), 2e-6f);
        EXPECT_NEAR(Vector3::CreateAxisX().Angle(Vector3(0.0f, 5.0f, 0.0f)), 1.5707963f, 1e-6f);
        EXPECT_TRUE(Vector3(1.0f, 2.0f, 3.0f).IsLessThan(Vector3(2.0f, 3.0f, 4.0f)));
        EXPECT_FALSE(Vector3(1.0f, 2.0f, 3.0f).IsLessThan(Vector3(2.0f, 3.0f, 3.0f)));
        EXPECT_FALSE(Vector3(0.0f, 0.0f, NaN).IsFinite());
    }

    TEST(Vector4, AllFourLanesTakePart)
    {
        const Vector4 a(1.0f, 2.0f, 3.0f, 4.0f);
        // The vectors differ in w alone, so a comparison of three lanes would wrongly call them
        // close.
        EXPECT_FALSE(a.IsClose(Vector4(1.0f, 2.0f, 3.0f, 4.01f)));
        EXPECT_TRUE(a.IsClose(Vector4(1.0f, 2.0f, 3.0f, 4.0005f)));
        EXPECT_FALSE(Vector4(0.0f, 0.0f, 0.0f, 1e-6f).IsZero());
        EXPECT_NE(a, Vector4(1.0f, 2.0f, 3.0f, 5.0f));
        EXPECT_FLOAT_EQ(a.GetLengthSq(), 30.0f);
        // Dot3 leaves w out: 1 + 2 + 3 = 6, not 10.
        EXPECT_FLOAT_EQ(a.Dot3(Vector3(1.0f, 1.0f, 1.0f)), 6.0f);
        EXPECT_FALSE(a.IsLessThan(Vector4(2.0f, 3.0f, 4.0f, 4.0f)));
        EXPECT_TRUE(a.IsLessEqualThan(Vector4(2.0f, 3.0f, 4.0f, 4.0f)));
        EXPECT_FALSE(Vector4(0.0f, 0.0f, 0.0f, Inf).IsFinite());
    }

    TEST(Vector4, HomogeneousOperations)
    {
        Vector4 v(2.0f, 4.0f, 6.0f, 2.0f);
        EXPECT_EQ(v.GetHomogenized(), Vector3(1.0f, 2.0f, 3.0f));
        // The in-place form divides w as well, so w ends as 1 and a second call would change
        // nothing.
        v.Homogenize();
        EXPECT_EQ(v, Vector4(1.0f, 2.0f, 3.0f, 1.0f));
        EXPECT_EQ(Vector4::CreateFromVector3(Vector3(1.0f, 2.0f, 3.0f)), Vector4(1.0f, 2.0f, 3.0f, 1.0f));
        EXPECT_EQ(Vector4::CreateFromVector3AndFloat(Vector3(1.0f, 2.0f, 3.0f), 5.0f), Vector4(1.0f, 2.0f, 3.0f, 5.0f));
        // w = 0 is not guarded, so 1/0 gives infinity. The check reads x because y and z are 0/0.
        EXPECT_TRUE(std::isinf(Vector4(1.0f, 0.0f, 0.0f, 0.0f).GetHomogenized().GetX()));
    }

    TEST(Vector4, NormalisationVariants)
    {
        Vector4 v(1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_FLOAT_EQ(v.GetLengthReciprocal(), 0.5f);
        EXPECT_EQ(v.GetNormalized(), Vector4(0.5f));
        EXPECT_FLOAT_EQ(v.NormalizeWithLength(), 2.0f);
        EXPECT_TRUE(v.IsNormalized());
        Vector4 tiny(0.0002f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(tiny.GetNormalizedSafe(), Vector4::CreateZero());
        EXPECT_FLOAT_EQ(tiny.NormalizeSafeWithLength(), 0.0002f);
        EXPECT_EQ(tiny, Vector4::CreateZero());
        EXPECT_EQ(Vector4(2.0f, -4.0f, 0.5f, 1.0f).GetReciprocal(), Vector4(0.5f, -0.25f, 2.0f, 1.0f));
        EXPECT_EQ(Vector4(-2.0f, 4.0f, -0.0f, 1.0f).GetAbs(), Vector4(2.0f, 4.0f, 0.0f, 1.0f));
    }

    TEST(VectorFloatConversions, RoundTripThroughFloatArrays)
    {
        const float values[4] = { 1.5f, -2.5f, 3.25f, 4.0f };
        // The three stores share this array. Each later check reads an element that the earlier,
        // shorter store did not write, so a stale value cannot satisfy it.
        float out[4] = {};
        Vector2::CreateFromFloat2(values).StoreToFloat2(out);
        EXPECT_EQ(out[0], 1.5f);
        EXPECT_EQ(out[1], -2.5f);
        Vector3::CreateFromFloat3(values).StoreToFloat3(out);
        EXPECT_EQ(out[2], 3.25f);
        Vector4::CreateFromFloat4(values).StoreToFloat4(out);
        EXPECT_EQ(out[3], 4.0f);
    }
} // namespace
