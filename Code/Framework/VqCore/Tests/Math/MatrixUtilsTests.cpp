/*
 * Checks the functions that build, edit and apply projection matrices: right-handed perspective,
 * frustum and orthographic volumes, with depth running from 0 to 1 or reversed. The tests build a
 * matrix, then compare its elements or send known points through MatrixTransformPosition and look
 * at where they land. The builders return the address of their output on success and nullptr on
 * refusal, so the refusal tests give the output known values first to make a stray write visible.
 * A RecordingTrace in scope collects the asserts raised, and their number is part of the expected
 * result.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/Math/MathReflection.h>
#include <VqCore/Math/MatrixUtils.h>
#include <VqCore/Math/Matrix4x4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace VQ;

    // Starts with a line break so that the matrix begins on its own line in a failure message,
    // also when two matrices are streamed one after the other.
    VQStd::string Text(const Matrix4x4& m)
    {
        VQStd::string text;
        VQStd::to_string(text, m);
        return "\n" + text;
    }

    // Projected depth of a point on the view axis. The camera looks down negative z, so callers
    // pass the negated distance: -3 for a far plane at 3.
    float DepthAt(const Matrix4x4& m, float z)
    {
        return MatrixTransformPosition(m, Vector3(0.0f, 0.0f, z)).GetZ();
    }

    TEST(MatrixUtils, PerspectiveLooksDownNegativeZWithDepthZeroToOne)
    {
        struct Case
        {
            bool reverseDepth;
            Vector4 depthRow;
            float nearDepth;
            float farDepth;
        };
        // With near 1 and far 3 the normal depth row is 3 / (1 - 3) = -1.5 twice. At z = -1 it
        // gives (1.5 - 1.5) / 1 = 0, and at z = -3 it gives (4.5 - 1.5) / 3 = 1. The reversed row
        // gives (-0.5 + 1.5) / 1 = 1 and (-1.5 + 1.5) / 3 = 0. The divisor is -z, which comes from
        // the last matrix row.
        const Case cases[] = {
            { false, Vector4(0.0f, 0.0f, -1.5f, -1.5f), 0.0f, 1.0f },
            { true, Vector4(0.0f, 0.0f, 0.5f, 1.5f), 1.0f, 0.0f },
        };
        for (const Case& c : cases)
        {
            Matrix4x4 m = Matrix4x4::CreateZero();
            // A right angle with aspect 1 makes both the x and y scale 1 / tan(45 degrees) = 1,
            // which leaves the depth row as the only part that differs between the cases.
            ASSERT_EQ(MakePerspectiveFovMatrixRH(m, Constants::HalfPi, 1.0f, 1.0f, 3.0f, c.reverseDepth), &m);
            const Matrix4x4 expected =
                Matrix4x4::CreateFromRows(Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), c.depthRow, Vector4(0.0f, 0.0f, -1.0f, 0.0f));
            EXPECT_TRUE(m.IsClose(expected, 1e-5f)) << Text(m);
            EXPECT_NEAR(DepthAt(m, -1.0f), c.nearDepth, 1e-6f);
            EXPECT_NEAR(DepthAt(m, -3.0f), c.farDepth, 1e-6f);
            EXPECT_NEAR(GetPerspectiveMatrixFOV(m), Constants::HalfPi, 1e-5f);
        }
    }

    TEST(MatrixUtils, RefusedArgumentsLeaveTheOutputUnchanged)
    {
        struct Case
        {
            const char* what;
            float fovY;
            float aspect;
            float nearDist;
            float farDist;
            // Number of asserts the call must raise; a refusal may raise more than one.
            size_t asserts;
        };
        const Case cases[] = {
            { "near 0", 1.0f, 1.0f, 0.0f, 3.0f, 1 },
            { "far below near", 1.0f, 1.0f, 2.0f, 1.0f, 1 },
            { "tiny field of view", 0.0001f, 1.0f, 1.0f, 3.0f, 1 },
            { "NaN near", 1.0f, 1.0f, std::nanf(""), 3.0f, 2 },
        };
        for (const Case& c : cases)
        {
            // Declared inside the loop so that each count covers one case only.
            VqTest::RecordingTrace trace;
            Matrix4x4 m = Matrix4x4::CreateFromValue(7.0f);
            EXPECT_EQ(MakePerspectiveFovMatrixRH(m, c.fovY, c.aspect, c.nearDist, c.farDist), nullptr) << c.what;
            EXPECT_EQ(m, Matrix4x4::CreateFromValue(7.0f)) << c.what;
            EXPECT_EQ(trace.Asserts().size(), c.asserts) << c.what;
        }

        VqTest::RecordingTrace trace;
        Matrix4x4 m = Matrix4x4::CreateFromValue(7.0f);
        // The two builders draw the line for the near distance at different places: 0.00005 is
        // accepted here, while the frustum below refuses the same value.
        EXPECT_EQ(MakePerspectiveFovMatrixRH(m, 1.0f, 1.0f, 0.00005f, 3.0f), &m);
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_EQ(MakeFrustumMatrixRH(m, -1.0f, 1.0f, -1.0f, 1.0f, 0.00005f, 3.0f), nullptr);
        // Stops the test when the count is wrong, because the next line indexes the first entry.
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_EQ(trace.Asserts()[0], "near distance should be greater than 0.f");
    }

    // Arguments that pass every comparison can still overflow an element (an infinite far plane,
    // near times far past the float range, an infinite angle or bound): such a matrix projects
    // nothing, so it is refused like the arguments the comparisons refuse.
    TEST(MatrixUtils, PerspectiveAndFrustumRefuseAProjectionThatIsNotFinite)
    {
        struct Case
        {
            const char* name;
            bool frustum;
            float a; // field of view, or the right bound
            float nearDist;
            float farDist;
        };
        const float inf = std::numeric_limits<float>::infinity();
        const float large = std::numeric_limits<float>::max();
        // The finite overflow case multiplies 10 by the largest float, which becomes infinite
        // although both distances are ordinary numbers in the right order.
        for (const Case& c : { Case{ "infinite far", false, 1.0f, 1.0f, inf }, Case{ "near times far overflows", false, 1.0f, 10.0f, large },
                 Case{ "infinite field of view", false, inf, 1.0f, 3.0f }, Case{ "frustum with infinite far", true, 1.0f, 1.0f, inf },
                 Case{ "frustum with infinite right", true, inf, 1.0f, 3.0f } })
        {
            SCOPED_TRACE(c.name);
            VqTest::RecordingTrace trace;
            Matrix4x4 m = Matrix4x4::CreateFromValue(7.0f);
            // The varying value goes in as the right bound for a frustum and as the field of view
            // otherwise; the remaining bounds and the aspect stay valid, so that a refusal can
            // only come from the case's own values.
            const Matrix4x4* built = c.frustum ? MakeFrustumMatrixRH(m, -1.0f, c.a, -1.0f, 1.0f, c.nearDist, c.farDist)
                                               : MakePerspectiveFovMatrixRH(m, c.a, 1.0f, c.nearDist, c.farDist);
            EXPECT_EQ(built, nullptr) << Text(m);
            EXPECT_EQ(m, Matrix4x4::CreateFromValue(7.0f));
            EXPECT_EQ(trace.Asserts().size(), 1u);
        }
    }

    TEST(MatrixUtils, SymmetricFrustumEqualsThePerspective)
    {
        Matrix4x4 frustum = Matrix4x4::CreateZero();
        Matrix4x4 perspective = Matrix4x4::CreateZero();
        // Bounds of -1 and 1 on a near plane at distance 1 span 45 degrees to each side of the
        // axis, which is the 90 degree field of view passed to the perspective below.
        ASSERT_NE(MakeFrustumMatrixRH(frustum, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 3.0f, true), nullptr);
        ASSERT_NE(MakePerspectiveFovMatrixRH(perspective, Constants::HalfPi, 1.0f, 1.0f, 3.0f, true), nullptr);
        EXPECT_TRUE(frustum.IsClose(perspective, 1e-5f)) << Text(frustum) << Text(perspective);

        // An off-centre window: the centre of [0, 2] x [1, 3] on the near plane maps to the origin.
        ASSERT_NE(MakeFrustumMatrixRH(frustum, 0.0f, 2.0f, 1.0f, 3.0f, 1.0f, 3.0f), nullptr);
        // In x the window has scale 2 * 1 / (2 - 0) = 1 and offset (2 + 0) / (2 - 0) = 1, so x = 1
        // gives (1 * 1 - 1) / 1 = 0; y gives 2 - 2 = 0 likewise. The expected depth of 0 also
        // shows that depth is not reversed by default.
        const Vector3 centre = MatrixTransformPosition(frustum, Vector3(1.0f, 2.0f, -1.0f));
        EXPECT_TRUE(centre.IsClose(Vector3(0.0f, 0.0f, 0.0f), 1e-6f));

        VqTest::RecordingTrace trace;
        const Matrix4x4 before = frustum;
        // Two faults in one call, no width and a top below the bottom, raise two asserts: the
        // checks do not stop at the first failure. The output must keep the off-centre matrix
        // built above.
        EXPECT_EQ(MakeFrustumMatrixRH(frustum, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 3.0f), nullptr);
        EXPECT_EQ(trace.Asserts().size(), 2u);
        EXPECT_EQ(frustum, before);
    }

    TEST(MatrixUtils, OrthographicMapsTheBoxOntoTheUnitCube)
    {
        struct Case
        {
            bool reverseDepth;
            float nearDepth;
            float farDepth;
        };
        for (const Case& c : { Case{ false, 0.0f, 1.0f }, Case{ true, 1.0f, 0.0f } })
        {
            Matrix4x4 m = Matrix4x4::CreateZero();
            ASSERT_EQ(MakeOrthographicMatrixRH(m, -2.0f, 4.0f, -1.0f, 1.0f, 0.5f, 10.0f, c.reverseDepth), &m);
            EXPECT_NEAR(DepthAt(m, -0.5f), c.nearDepth, 1e-6f);
            EXPECT_NEAR(DepthAt(m, -10.0f), c.farDepth, 1e-6f);
            // A corner checks the sideways mapping, which points on the axis cannot show. The box
            // is 6 wide around x = 1, so x = 4 lands on (4 - 1) / 3 = 1, and the bottom y = -1
            // stays at -1.
            EXPECT_TRUE(MatrixTransformPosition(m, Vector3(4.0f, -1.0f, -0.5f)).IsClose(Vector3(1.0f, -1.0f, c.nearDepth), 1e-6f));
        }

        VqTest::RecordingTrace trace;
        Matrix4x4 m = Matrix4x4::CreateFromValue(7.0f);
        EXPECT_EQ(MakeOrthographicMatrixRH(m, 1.0f, 1.0f, -1.0f, 1.0f, 0.5f, 10.0f), nullptr);
        EXPECT_EQ(m, Matrix4x4::CreateFromValue(7.0f));
        EXPECT_EQ(trace.Asserts().size(), 1u);
    }

    // A volume without height or depth has no projection: it is refused like a volume without
    // width, instead of being handed out as a matrix of infinities. A flipped volume (top below
    // bottom, far nearer than near) still builds.
    TEST(MatrixUtils, OrthographicRefusesAVolumeWithoutHeightOrDepth)
    {
        struct Case
        {
            const char* name;
            float bottom;
            float top;
            float nearDist;
            float farDist;
            bool builds;
        };
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // A NaN compares unequal to everything, so a check for equal bounds alone would let the
        // unknown top through.
        for (const Case& c : { Case{ "no height", 1.0f, 1.0f, 0.5f, 10.0f, false }, Case{ "no depth", -1.0f, 1.0f, 2.0f, 2.0f, false },
                 Case{ "unknown top", -1.0f, nan, 0.5f, 10.0f, false }, Case{ "flipped", 1.0f, -1.0f, 10.0f, 0.5f, true } })
        {
            SCOPED_TRACE(c.name);
            VqTest::RecordingTrace trace;
            Matrix4x4 m = Matrix4x4::CreateFromValue(7.0f);
            const Matrix4x4* built = MakeOrthographicMatrixRH(m, -1.0f, 1.0f, c.bottom, c.top, c.nearDist, c.farDist);
            if (c.builds)
            {
                EXPECT_EQ(built, &m);
                EXPECT_TRUE(m.IsFinite());
                EXPECT_TRUE(trace.Asserts().empty());
            }
            else
            {
                EXPECT_EQ(built, nullptr);
                EXPECT_EQ(m, Matrix4x4::CreateFromValue(7.0f));
                EXPECT_EQ(trace.Asserts().size(), 1u);
            }
        }
    }

    TEST(MatrixUtils, FieldOfViewAndDepthRangeEditOnlyTheirElements)
    {
        // The filler 9 marks elements that a setter must not touch.
        Matrix4x4 m = Matrix4x4::CreateFromValue(9.0f);
        SetPerspectiveMatrixFOV(m, 1.2f, 2.0f);
        EXPECT_NEAR(GetPerspectiveMatrixFOV(m), 1.2f, 1e-5f);
        // An aspect of 2 halves the horizontal scale against the vertical one.
        EXPECT_FLOAT_EQ(m.GetElement(0, 0), m.GetElement(1, 1) / 2.0f);
        EXPECT_EQ(m.GetElement(0, 1), 9.0f);

        Matrix4x4 reference = Matrix4x4::CreateZero();
        MakePerspectiveFovMatrixRH(reference, 1.0f, 1.0f, 2.0f, 50.0f);
        SetPerspectiveMatrixNearFar(m, 2.0f, 50.0f);
        // Compared without tolerance: the setter has to arrive at exactly the same floats as the
        // builder for the same distances.
        EXPECT_EQ(m.GetElement(2, 2), reference.GetElement(2, 2));
        EXPECT_EQ(m.GetElement(2, 3), reference.GetElement(2, 3));
        EXPECT_EQ(m.GetElement(2, 1), 9.0f);
        // A complete perspective matrix has -1 here. The setter leaves the 9 alone, so it adjusts
        // an existing projection and does not create one.
        EXPECT_EQ(m.GetElement(3, 2), 9.0f);

        // Refused distances are reported, and the elements are written all the same.
        VqTest::RecordingTrace trace;
        SetPerspectiveMatrixNearFar(m, 0.0f, -1.0f);
        EXPECT_EQ(trace.Asserts().size(), 2u);
        // Near times far is 0, so this element becomes 0. It held about -2.08 before (100 / -48),
        // which proves the write took place.
        EXPECT_EQ(m.GetElement(2, 3), 0.0f);
    }

    TEST(MatrixUtils, TransformPositionDividesByW)
    {
        Matrix4x4 affine = Matrix4x4::CreateRotationZ(0.5f);
        affine.SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
        const Vector3 p(3.0f, -1.0f, 2.0f);
        // An affine matrix keeps w at 1, so the division changes nothing and the plain product
        // must agree.
        EXPECT_TRUE(MatrixTransformPosition(affine, p).IsClose(affine * p, 1e-6f));

        Matrix4x4 scaledW = Matrix4x4::CreateIdentity();
        scaledW.SetElement(3, 3, 2.0f);
        // Only w changes, from 1 to 2, so the identity yields (1.5, -0.5, 1).
        EXPECT_EQ(MatrixTransformPosition(scaledW, p), p / 2.0f);

        VqTest::RecordingTrace trace;
        scaledW.SetElement(3, 3, 0.0f);
        // The assert only reports the zero w; the call still returns a value, which callers must
        // not take for a usable position.
        EXPECT_FALSE(MatrixTransformPosition(scaledW, p).IsFinite());
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_EQ(trace.Asserts()[0], "w is too close to 0.f");
    }
} // namespace
