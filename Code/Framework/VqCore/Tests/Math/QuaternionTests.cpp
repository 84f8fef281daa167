/*
 * Checks the quaternion class against results worked out by hand or by a separate matrix formula:
 * products, interpolation, Euler angles, conversion from bases and matrices, shortest arcs and
 * axis-angle forms. The ExpectNear overloads compare component by component, so these checks also
 * pin which of q and -q comes back, though both stand for one rotation. Where the sign is free,
 * the absolute dot product is compared instead. The tests share no state and can run in any order;
 * several loop over tables of cases, some holding member pointers.
 */
#include <VqCore/Math/Quaternion.h>

#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Vector4.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace
{
    using namespace VQ;

    // The sign counts here: q and -q turn vectors alike but fail this comparison. The tolerance is
    // absolute per component, which suits unit quaternions, whose components lie within [-1, 1].
    void ExpectNear(const Quaternion& actual, const Quaternion& expected, float tolerance = 1e-6f)
    {
        EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance);
        EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance);
        EXPECT_NEAR(actual.GetZ(), expected.GetZ(), tolerance);
        EXPECT_NEAR(actual.GetW(), expected.GetW(), tolerance);
    }

    void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-6f)
    {
        EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance);
        EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance);
        EXPECT_NEAR(actual.GetZ(), expected.GetZ(), tolerance);
    }

    // The rotation of v as the column-vector matrix product R * v, from the
    // matrix convention written out element by element.
    Vector3 RotateByMatrix(const Quaternion& q, const Vector3& v)
    {
        // The formula holds for unit quaternions only, so q must be normalised first. For a
        // quarter turn about Z, z and w are both about 0.7071, so r[1][0] = 2 * w * z = 1 and
        // r[0][0] = 1 - 2 * z * z = 0: the X axis goes to Y.
        const float x = q.GetX(), y = q.GetY(), z = q.GetZ(), w = q.GetW();
        const float r[3][3] = {
            { 1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y) },
            { 2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x) },
            { 2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y) },
        };
        return Vector3(
            r[0][0] * v.GetX() + r[0][1] * v.GetY() + r[0][2] * v.GetZ(),
            r[1][0] * v.GetX() + r[1][1] * v.GetY() + r[1][2] * v.GetZ(),
            r[2][0] * v.GetX() + r[2][1] * v.GetY() + r[2][2] * v.GetZ());
    }

    TEST(Quaternion, ProductAppliesTheRightFactorFirst)
    {
        const Quaternion rotX = Quaternion::CreateRotationX(1.5707964f);
        const Quaternion rotZ = Quaternion::CreateRotationZ(1.5707964f);
        // RotX * RotZ: Z first takes X to Y, then X turns Y to Z.
        ExpectNear((rotX * rotZ).TransformVector(Vector3::CreateAxisX()), Vector3::CreateAxisZ(), 2e-6f);
        // Swapped, the X turn comes first and leaves the X axis where it is, then Z takes it to Y.
        // A reversed product therefore cannot pass both checks.
        ExpectNear((rotZ * rotX).TransformVector(Vector3::CreateAxisX()), Vector3::CreateAxisY(), 2e-6f);

        // No component is zero and they differ in size, so a sign or index slip is not hidden as
        // it could be with a turn about one axis.
        const Quaternion q = Quaternion(0.1f, -0.7f, 0.3f, 0.6f).GetNormalized();
        const Vector3 v(1.0f, 2.0f, -3.0f);
        ExpectNear(q.TransformVector(v), RotateByMatrix(q, v), 2e-6f);
        ExpectNear((q * q.GetInverseFull()), Quaternion::CreateIdentity(), 2e-6f);
        // The squared length is 30, so the inverse must divide the conjugate by it; the conjugate
        // alone would give a product with w = 30.
        ExpectNear(Quaternion(1.0f, 2.0f, 3.0f, 4.0f).GetInverseFull() * Quaternion(1.0f, 2.0f, 3.0f, 4.0f), Quaternion::CreateIdentity(), 2e-6f);
        EXPECT_EQ(Quaternion(1.0f, 2.0f, 3.0f, 4.0f).GetConjugate(), Quaternion(-1.0f, -2.0f, -3.0f, 4.0f));
    }

    TEST(Quaternion, SlerpEdgeCases)
    {
        const Quaternion q = Quaternion(0.2f, 0.4f, -0.1f, 0.9f).GetNormalized();
        for (float t : { 0.0f, 0.3f, 1.0f })
        {
            // The two ends coincide, so the angle between them is zero and the usual sine weights
            // would be 0/0; this case needs its own path.
            ExpectNear(q.Slerp(q, t), q);
            // Here the dot product is -1 and the result takes the sign of the second quaternion,
            // even at t = 0.
            ExpectNear(q.Slerp(-q, t), -q);
        }
        const Quaternion quarter = Quaternion::CreateRotationZ(1.5707964f);
        ExpectNear(Quaternion::CreateIdentity().Slerp(quarter, 0.5f), Quaternion::CreateRotationZ(0.7853982f), 2e-6f);
        // A straight average of the two ends would have a length of about 0.924; Slerp has to stay
        // on the unit sphere.
        EXPECT_NEAR(Quaternion::CreateIdentity().Slerp(quarter, 0.5f).GetLength(), 1.0f, 2e-6f);

        // At t = 0 with a negative dot product the first quaternion comes back negated.
        const Quaternion far = -Quaternion::CreateRotationY(0.5f);
        ExpectNear(Quaternion::CreateIdentity().Slerp(far, 0.0f), -Quaternion::CreateIdentity());
        ExpectNear(Quaternion::CreateIdentity().Slerp(far, 1.0f), far, 2e-6f);
    }

    // The object it is called on is not where the curve starts: t = 0 gives the rotation c and t =
    // 1 gives d.
    TEST(Quaternion, SquadEndsAtItsLastTwoArguments)
    {
        const Quaternion a = Quaternion::CreateRotationX(0.3f);
        const Quaternion b = Quaternion::CreateRotationY(0.8f);
        const Quaternion c = Quaternion::CreateRotationZ(1.1f);
        const Quaternion d = Quaternion::CreateRotationX(-0.6f);
        // Needs unit quaternions: their dot product is then 1 or -1 just when they are equal or
        // opposite, so the sign of the result does not matter.
        const auto sameRotation = [](const Quaternion& p, const Quaternion& r) { return std::fabs(std::fabs(p.Dot(r)) - 1.0f) < 1e-5f; };
        EXPECT_TRUE(sameRotation(a.Squad(b, c, d, 0.0f), c));
        EXPECT_TRUE(sameRotation(a.Squad(b, c, d, 1.0f), d));
        // The dot product of a and c is cos(0.15) * cos(0.55), about 0.843, far enough from 1 to
        // tell the two apart.
        EXPECT_FALSE(sameRotation(a.Squad(b, c, d, 0.0f), a));
    }

    TEST(Quaternion, LerpTakesTheShorterWay)
    {
        const Quaternion a = Quaternion::CreateIdentity();
        const Quaternion b = -Quaternion::CreateRotationZ(0.2f);
        // The dot product is negative, so the second end is negated and t = 1 gives -b, not b.
        // Slerp settles the same case the other way, by negating its first quaternion.
        ExpectNear(a.Lerp(b, 1.0f), -b);
        // The blend is not normalised: half way from (0, 0, 0, 1) to (0, 0, 1, 1) is (0, 0, 0.5,
        // 1), of length about 1.118. A caller that needs a unit quaternion has to normalise it.
        ExpectNear(a.Lerp(Quaternion(0.0f, 0.0f, 1.0f, 1.0f), 0.5f), Quaternion(0.0f, 0.0f, 0.5f, 1.0f));
    }

    TEST(Quaternion, EulerRoundTripsForEachOrder)
    {
        struct Order
        {
            // Besides labelling failures, the first letter decides below how the angles are laid
            // out, so renaming an entry can change its input.
            const char* name;
            Quaternion (*create)(const Vector3&);
            Vector3 (Quaternion::*extract)() const;
        };
        const Order orders[] = {
            { "XYZ", &Quaternion::CreateFromEulerRadiansXYZ, &Quaternion::GetEulerRadiansXYZ },
            { "YXZ", &Quaternion::CreateFromEulerRadiansYXZ, &Quaternion::GetEulerRadiansYXZ },
            { "ZYX", &Quaternion::CreateFromEulerRadiansZYX, &Quaternion::GetEulerRadiansZYX },
            { "default", &Quaternion::CreateFromEulerAnglesRadians, &Quaternion::GetEulerRadians },
        };
        // The Y angles stay inside the middle range, and X and Z within (-pi, pi), so that one set
        // of angles belongs to each rotation and can be compared directly.
        const Vector3 angles[] = { Vector3(0.3f, -0.5f, 1.2f), Vector3(-2.0f, 1.0f, 0.1f), Vector3(0.0f, 1.3f, -2.9f) };
        for (const Order& order : orders)
        {
            for (const Vector3& a : angles)
            {
                // The middle angle must stay within (-pi/2, pi/2): YXZ keeps X in the middle.
                const Vector3 input = order.name[0] == 'Y' ? Vector3(a.GetY(), a.GetX(), a.GetZ()) : a;
                // For YXZ, (-2.0, 1.0, 0.1) has become (1.0, -2.0, 0.1), which makes the angle
                // beyond a quarter turn an outer one.
                const Quaternion q = order.create(input);
                EXPECT_NEAR(q.GetLength(), 1.0f, 2e-6f) << order.name;
                ExpectNear((q.*order.extract)(), input, 2e-5f);
            }
        }
    }

    // The vector holds the X, Y and Z angles in those places whatever the order; the name gives
    // the product from left to right. As the right factor acts first, XYZ turns about Z first and
    // about X last.
    TEST(Quaternion, EulerConstructionMatchesTheProductOfElementaryRotations)
    {
        const Vector3 a(0.4f, -0.9f, 2.1f);
        const Quaternion rx = Quaternion::CreateRotationX(a.GetX());
        const Quaternion ry = Quaternion::CreateRotationY(a.GetY());
        const Quaternion rz = Quaternion::CreateRotationZ(a.GetZ());
        ExpectNear(Quaternion::CreateFromEulerRadiansXYZ(a), rx * ry * rz, 3e-6f);
        ExpectNear(Quaternion::CreateFromEulerRadiansYXZ(a), ry * rx * rz, 3e-6f);
        ExpectNear(Quaternion::CreateFromEulerRadiansZYX(a), rz * ry * rx, 3e-6f);
        ExpectNear(Quaternion::CreateFromEulerAnglesDegrees(Vector3(90.0f, 0.0f, 0.0f)), Quaternion::CreateRotationX(1.5707964f), 2e-6f);
        ExpectNear(Quaternion::CreateFromEulerDegreesZYX(Vector3(0.0f, 0.0f, 45.0f)), Quaternion::CreateRotationZ(0.7853982f), 2e-6f);
        Quaternion set;
        // The setter names no order; reading the angles back as XYZ shows which one it uses. The
        // tolerance is in degrees, about 3.5e-5 radians.
        set.SetFromEulerDegrees(Vector3(10.0f, 20.0f, 30.0f));
        ExpectNear(set.GetEulerDegreesXYZ(), Vector3(10.0f, 20.0f, 30.0f), 2e-3f);
    }

    // With the middle angle at a quarter turn the outer two turn about one axis: the
    // extraction must put their combined turn into one of them, not drop it or give NaN.
    TEST(Quaternion, EulerExtractionAtGimbalLockKeepsTheWholeRotation)
    {
        struct Order
        {
            const char* name;
            Quaternion (*create)(const Vector3&);
            Vector3 (Quaternion::*extract)() const;
            int middle; // component of the middle angle
        };
        const Order orders[] = {
            { "XYZ", &Quaternion::CreateFromEulerRadiansXYZ, &Quaternion::GetEulerRadiansXYZ, 1 },
            { "YXZ", &Quaternion::CreateFromEulerRadiansYXZ, &Quaternion::GetEulerRadiansYXZ, 0 },
            { "ZYX", &Quaternion::CreateFromEulerRadiansZYX, &Quaternion::GetEulerRadiansZYX, 1 },
        };
        // For XYZ these are the X and Z angles. With the middle at +pi/2 the rotation depends on
        // their sum, at -pi/2 on the first less the second: { 1.1, 0.4 } acts as one turn of 1.5
        // or of 0.7. The pairs with one zero catch an extraction that drops either angle.
        const float outer[][2] = { { 0.3f, 0.0f }, { 0.0f, -0.7f }, { 1.1f, 0.4f }, { -2.5f, 2.9f } };
        for (const Order& order : orders)
        {
            for (float middle : { 1.5707964f, -1.5707964f })
            {
                for (const auto& pair : outer)
                {
                    Vector3 angles(pair[0], middle, pair[1]);
                    if (order.middle == 0)
                    {
                        angles = Vector3(middle, pair[0], pair[1]);
                    }
                    const Quaternion q = order.create(angles);
                    const Vector3 extracted = (q.*order.extract)();
                    SCOPED_TRACE(testing::Message() << order.name << " middle " << middle << " outer " << pair[0] << ", " << pair[1]);
                    // Stops the test on NaN or infinity, which would make the checks below
                    // meaningless.
                    ASSERT_TRUE(extracted.IsFinite());
                    // Near a quarter turn the sine is flat: an error of 1e-7 in it moves the angle
                    // by about 4.5e-4, hence the wide tolerance. The sign is left to the next
                    // check.
                    EXPECT_NEAR(std::fabs(extracted.GetElement(order.middle)), 1.5707964f, 1e-3f);
                    // Many sets of angles describe the same rotation here, so the rotation rebuilt
                    // from the extracted angles is compared, not the angles themselves.
                    EXPECT_NEAR(std::fabs(order.create(extracted).Dot(q)), 1.0f, 1e-5f);
                }
            }
        }
    }

    TEST(Quaternion, EulerExtractionAtAQuarterTurnAboutY)
    {
        EXPECT_EQ(Quaternion::CreateIdentity().GetEulerRadians(), Vector3::CreateZero());
        const Quaternion up = Quaternion::CreateRotationY(1.5707964f);
        const Vector3 xyz = up.GetEulerRadiansXYZ();
        EXPECT_EQ(xyz.GetX(), 0.0f);
        // Pins the exact bits: one step below 0x3FC90FDB, the float nearest pi/2, so the angle
        // stays just under a quarter turn.
        EXPECT_EQ(std::bit_cast<unsigned>(xyz.GetY()), 0x3FC90FDAu);
        EXPECT_EQ(xyz.GetZ(), 0.0f);
        // The same bits with the sign bit set: the two directions must mirror each other.
        EXPECT_EQ(std::bit_cast<unsigned>(Quaternion::CreateRotationY(-1.5707964f).GetEulerRadiansXYZ().GetY()), 0xBFC90FDAu);

        // The default extraction is held only to 1e-3 for the middle angle, but must still give
        // exact zeros for the outer two.
        const Vector3 fallback = up.GetEulerRadians();
        EXPECT_EQ(fallback.GetX(), 0.0f);
        EXPECT_NEAR(fallback.GetY(), 1.5707963f, 1e-3f);
        EXPECT_EQ(fallback.GetZ(), 0.0f);
    }

    // The same rotation through every matrix form; the rest of the 3x4 and 4x4 matrices is ignored.
    void ExpectMatrixFormsGive(const Vector3& x, const Vector3& y, const Vector3& z, const Quaternion& expected, float tolerance)
    {
        // The columns are the images of the X, Y and Z axes under the rotation.
        ExpectNear(Quaternion::CreateFromMatrix3x3(Matrix3x3::CreateFromColumns(x, y, z)), expected, tolerance);
        ExpectNear(Quaternion::CreateFromMatrix3x4(Matrix3x4::CreateFromColumns(x, y, z, Vector3(7, 8, 9))), expected, tolerance);
        // The bottom row 5, 6, 7 and the last column are non-zero, so a conversion that read them
        // would miss the expected quaternion.
        Matrix4x4 m = Matrix4x4::CreateFromColumns(
            Vector4::CreateFromVector3AndFloat(x, 5), Vector4::CreateFromVector3AndFloat(y, 6), Vector4::CreateFromVector3AndFloat(z, 7),
            Vector4(1, 2, 3, 4));
        ExpectNear(Quaternion::CreateFromMatrix4x4(m), expected, tolerance);
    }

    TEST(Quaternion, FromBasisCoversEveryBranch)
    {
        struct Case
        {
            Vector3 x, y, z;
            Quaternion expected;
        };
        // The trace equals 4 * w * w - 1: 3 for the identity but -1 for the half turns, where w is
        // 0 and cannot serve as a divisor. Each half turn has a different largest diagonal
        // element, so x, y or z has to be found first.
        const Case cases[] = {
            { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Quaternion(0, 0, 0, 1) },
            { Vector3(-1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Quaternion(0, 0, 1, 0) }, // RotZ(pi)
            { Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, -1), Quaternion(1, 0, 0, 0) }, // RotX(pi)
            { Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1), Quaternion(0, 1, 0, 0) }, // RotY(pi)
        };
        for (const Case& c : cases)
        {
            ExpectNear(Quaternion::CreateFromBasis(c.x, c.y, c.z), c.expected);
            ExpectMatrixFormsGive(c.x, c.y, c.z, c.expected, 1e-6f);
        }
        const Quaternion q = Quaternion(-0.3f, 0.5f, 0.2f, 0.7f).GetNormalized();
        const Quaternion fromBasis = Quaternion::CreateFromBasis(
            q.TransformVector(Vector3::CreateAxisX()), q.TransformVector(Vector3::CreateAxisY()), q.TransformVector(Vector3::CreateAxisZ()));
        ExpectNear(fromBasis, q, 2e-6f);
        // Not symmetric, so reading the matrix transposed would give the inverse rotation.
        ExpectMatrixFormsGive(q.TransformVector(Vector3::CreateAxisX()), q.TransformVector(Vector3::CreateAxisY()),
            q.TransformVector(Vector3::CreateAxisZ()), q, 2e-6f);
    }

    TEST(Quaternion, ShortestArc)
    {
        // Opposite vectors have a zero cross product, which gives no axis. These two lines pin the
        // axis chosen instead: +Z for X to -X, and -Z for Y to -Y.
        ExpectNear(Quaternion::CreateShortestArc(Vector3(1, 0, 0), Vector3(-1, 0, 0)), Quaternion(0, 0, 1, 0));
        ExpectNear(Quaternion::CreateShortestArc(Vector3(0, 1, 0), Vector3(0, -1, 0)), Quaternion(0, 0, -1, 0));
        // Lengths do not matter: 2 and 5 along the same axis give no turn.
        ExpectNear(Quaternion::CreateShortestArc(Vector3(0, 2, 0), Vector3(0, 5, 0)), Quaternion::CreateIdentity());
        const Vector3 pairs[][2] = {
            { Vector3(1, 2, 3), Vector3(-2, 0.5f, 1) },
            { Vector3(1, 0.2f, 0), Vector3(-1, 0.1f, 0.05f) },
            { Vector3(0, 0, 3), Vector3(1, 1, 1) },
        };
        for (const auto& pair : pairs)
        {
            const Quaternion q = Quaternion::CreateShortestArc(pair[0], pair[1]);
            // w is the cosine of half the angle, so w >= 0 means a turn of at most pi, the shorter
            // way round.
            EXPECT_GE(q.GetW(), 0.0f);
            ExpectNear(q.TransformVector(pair[0].GetNormalized()), pair[1].GetNormalized(), 3e-6f);
        }
    }

    TEST(Quaternion, AxisAngleForms)
    {
        Vector3 axis;
        // Starts at a value other than the expected 0, so the check fails if the conversion leaves
        // it alone.
        float angle = -1.0f;
        // The identity has no axis of its own; the conversion reports the Y axis, so the caller
        // still gets a unit vector.
        Quaternion::CreateIdentity().ConvertToAxisAngle(axis, angle);
        EXPECT_EQ(axis, Vector3::CreateAxisY());
        EXPECT_EQ(angle, 0.0f);
        EXPECT_EQ(Quaternion::CreateIdentity().ConvertToScaledAxisAngle(), Vector3::CreateZero());
        EXPECT_EQ(Quaternion::CreateFromScaledAxisAngle(Vector3::CreateZero()), Quaternion::CreateIdentity());

        const Vector3 unitAxis = Vector3(1.0f, -2.0f, 2.0f) / 3.0f;
        const Quaternion q = Quaternion::CreateFromAxisAngle(unitAxis, 2.0f);
        q.ConvertToAxisAngle(axis, angle);
        ExpectNear(axis, unitAxis, 3e-6f);
        EXPECT_NEAR(angle, 2.0f, 3e-6f);
        EXPECT_NEAR(q.GetAngle(), 2.0f, 3e-6f);
        // The scaled form is the axis times the angle, so its length, 2 here, carries the angle.
        ExpectNear(q.ConvertToScaledAxisAngle(), unitAxis * 2.0f, 3e-6f);
        ExpectNear(Quaternion::CreateFromScaledAxisAngle(unitAxis * 2.0f), q, 2e-6f);
        // Tiny rotations are taken as a first-order rotation, normalised.
        ExpectNear(Quaternion::CreateFromScaledAxisAngle(Vector3(1e-8f, 0.0f, 0.0f)), Quaternion(5e-9f, 0.0f, 0.0f, 1.0f));
    }

    TEST(Quaternion, ClosenessIsStrictAndArithmeticIsPerComponent)
    {
        const Quaternion q(0.0f, 0.0f, 0.0f, 1.0f);
        // 0.5 and 0.25 are exact in binary, so this difference equals the tolerance and shows that
        // the comparison is less-than, not less-or-equal.
        EXPECT_FALSE(q.IsClose(Quaternion(0.0f, 0.0f, 0.5f, 1.0f), 0.5f));
        EXPECT_TRUE(q.IsClose(Quaternion(0.0f, 0.0f, 0.25f, 1.0f), 0.5f));
        EXPECT_TRUE(Quaternion(0.0f, 0.0f, 0.0f, 1.0005f).IsIdentity());
        EXPECT_FALSE(Quaternion(0.0f, 0.0f, 0.0f, 1.0f).IsZero());
        EXPECT_EQ(Quaternion(1, 2, 3, 4) + Quaternion(1, 1, 1, 1), Quaternion(2, 3, 4, 5));
        EXPECT_EQ(Quaternion(1, 2, 3, 4) / 2.0f, Quaternion(0.5f, 1, 1.5f, 2));
        EXPECT_FLOAT_EQ(Quaternion(1, 2, 3, 4).Dot(Quaternion(1, 1, 1, 1)), 10.0f);
        Quaternion n(0.0f, 3.0f, 0.0f, 4.0f);
        // Returns the length before scaling, sqrt(9 + 16) = 5, and leaves n as 3/5 and 4/5.
        EXPECT_FLOAT_EQ(n.NormalizeWithLength(), 5.0f);
        EXPECT_EQ(n, Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
        EXPECT_FALSE(Quaternion(0.0f, 0.0f, std::nanf(""), 1.0f).IsFinite());
        EXPECT_EQ(Quaternion(1, 2, 3, 4).GetElement(3), 4.0f);
    }
} // namespace
