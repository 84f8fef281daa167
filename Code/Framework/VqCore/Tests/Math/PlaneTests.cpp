/*
 * Checks the plane equation dot(n, p) + d = 0 through its accessors, projection, ray and segment
 * casts, and transforms. Most cases use one shared constant plane, z = 5, so the expected numbers
 * can be worked out by hand. The casts return a hit flag and write the distance through an out
 * parameter, which the tests preset to 42 to see whether it was touched. The transform test moves
 * a plane and points on it separately, then checks that they still agree.
 */
#include <VqCore/Math/Plane.h>
#include <VqCore/Math/Transform.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace VQ;

    // The stored d is -dot(normal, point) = -5, so points above z = 5 have positive distances.
    // Shared by several tests, hence const; a test that needs to change it takes a copy.
    const Plane ZAtFive = Plane::CreateFromNormalAndPoint(Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 5.0f));

    TEST(Plane, EquationAccessAndPointDistance)
    {
        EXPECT_EQ(ZAtFive.GetPlaneEquationCoefficients(), Vector4(0.0f, 0.0f, 1.0f, -5.0f));
        // The signed distance is dot(n, p) + d: 7 - 5 = 2 above the plane and 4 - 5 = -1 below it.
        EXPECT_EQ(ZAtFive.GetPointDist(Vector3(1.0f, 2.0f, 7.0f)), 2.0f);
        EXPECT_EQ(ZAtFive.GetPointDist(Vector3(1.0f, 2.0f, 4.0f)), -1.0f);

        Plane plane = Plane::CreateFromCoefficients(1.0f, 2.0f, 3.0f, 4.0f);
        // Each setter replaces its own part of the equation: the new normal leaves d at 4, and the
        // new d leaves the normal at (0, 2, 0).
        plane.SetNormal(Vector3(0.0f, 2.0f, 0.0f));
        EXPECT_EQ(plane.GetPlaneEquationCoefficients(), Vector4(0.0f, 2.0f, 0.0f, 4.0f));
        plane.SetDistance(-1.0f);
        EXPECT_EQ(plane.GetNormal(), Vector3(0.0f, 2.0f, 0.0f));
        EXPECT_EQ(plane.GetDistance(), -1.0f);
        // The normal is not normalised: distances scale with it.
        EXPECT_EQ(plane.GetPointDist(Vector3(0.0f, 1.0f, 0.0f)), 1.0f);
        plane.Set(Vector3(1.0f, 0.0f, 0.0f), 3.0f);
        EXPECT_EQ(plane.GetPlaneEquationCoefficients(), Plane::CreateFromNormalAndDistance(Vector3(1.0f, 0.0f, 0.0f), 3.0f).GetPlaneEquationCoefficients());

        // Projection removes the component along the normal and ignores d, so the result has z = 0
        // and not z = 5.
        EXPECT_EQ(ZAtFive.GetProjected(Vector3(1.0f, 2.0f, 3.0f)), Vector3(1.0f, 2.0f, 0.0f));
        // The same plane with a longer normal: the component along the normal still goes, no more.
        EXPECT_EQ(Plane::CreateFromCoefficients(0.0f, 0.0f, 2.0f, -10.0f).GetProjected(Vector3(1.0f, 2.0f, 3.0f)), Vector3(1.0f, 2.0f, 0.0f));
        // The normal has length 5, so the component must be divided by its squared length: dot = 9
        // + 16 = 25, 25 / 25 = 1, and the point minus one normal is (0, 1, 0).
        EXPECT_TRUE(Plane::CreateFromCoefficients(3.0f, 0.0f, 4.0f, 1.0f).GetProjected(Vector3(3.0f, 1.0f, 4.0f)).IsClose(Vector3(0.0f, 1.0f, 0.0f), 1e-6f));
        // A zero normal has no direction to remove.
        EXPECT_EQ(Plane::CreateFromCoefficients(0.0f, 0.0f, 0.0f, 1.0f).GetProjected(Vector3(1.0f, 2.0f, 3.0f)), Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(ZAtFive.IsFinite());
        EXPECT_FALSE(Plane::CreateFromCoefficients(0.0f, 0.0f, 1.0f, std::numeric_limits<float>::infinity()).IsFinite());
    }

    TEST(Plane, RayAndSegmentCasts)
    {
        float t = 42.0f;
        // A ray counts as hitting even when the plane lies behind its start: from z = 10 going up,
        // t = (5 - 10) / 1 = -5. Callers that want forward hits must check the sign.
        EXPECT_TRUE(ZAtFive.CastRay(Vector3(0.0f, 0.0f, 10.0f), Vector3(0.0f, 0.0f, 1.0f), t));
        EXPECT_EQ(t, -5.0f);
        t = 42.0f;
        // A direction parallel to the plane gives no hit and leaves t as it was.
        EXPECT_FALSE(ZAtFive.CastRay(Vector3(0.0f, 0.0f, 10.0f), Vector3(1.0f, 0.0f, 0.0f), t));
        EXPECT_EQ(t, 42.0f);
        // t is in multiples of the direction, not in length units: (5 - 1) / 2 = 2, although the
        // plane is 4 units away.
        EXPECT_TRUE(ZAtFive.CastRay(Vector3(3.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 2.0f), t));
        EXPECT_EQ(t, 2.0f);

        struct Case
        {
            Vector3 end;
            bool hit;
            float fraction;
        };
        // Segments start at the origin, so the fraction is 5 / end.z. A hit needs it within the
        // segment, with the end point included (5 / 5 = 1). A miss still writes it: 5 / 4 = 1.25
        // lies past the end and 5 / -5 = -1 before the start.
        const Case cases[] = {
            { Vector3(0.0f, 0.0f, 5.0f), true, 1.0f },
            { Vector3(0.0f, 0.0f, 10.0f), true, 0.5f },
            { Vector3(0.0f, 0.0f, 4.0f), false, 1.25f },
            { Vector3(0.0f, 0.0f, -5.0f), false, -1.0f },
        };
        for (const Case& c : cases)
        {
            t = 42.0f;
            EXPECT_EQ(ZAtFive.IntersectSegment(Vector3::CreateZero(), c.end, t), c.hit) << c.end.GetZ();
            EXPECT_FLOAT_EQ(t, c.fraction) << c.end.GetZ();
        }
        t = 42.0f;
        EXPECT_FALSE(ZAtFive.IntersectSegment(Vector3::CreateZero(), Vector3(3.0f, 1.0f, 0.0f), t));
        EXPECT_EQ(t, 42.0f);
        // A zero normal makes every cast parallel.
        EXPECT_FALSE(Plane::CreateFromCoefficients(0.0f, 0.0f, 0.0f, 1.0f).CastRay(Vector3::CreateZero(), Vector3(0.0f, 0.0f, 1.0f), t));
    }

    TEST(Plane, CastsWithoutAFiniteAnswerReportNoHit)
    {
        // A NaN in the ray or the segment gives no distance at all; it must not pass for a hit.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const Vector3 up(0.0f, 0.0f, 1.0f);
        struct Case
        {
            Vector3 start;
            Vector3 along; // the ray's direction, and the segment's end minus its start
        };
        // The last case has its NaN in x, where the plane's normal is zero. It still spoils the
        // result, because 0 * NaN is NaN and so is the whole dot product.
        const Case cases[] = {
            { Vector3::CreateZero(), Vector3(0.0f, 0.0f, nan) },
            { Vector3(0.0f, 0.0f, nan), up },
            { Vector3::CreateZero(), Vector3(nan, 0.0f, 1.0f) },
        };
        for (const Case& c : cases)
        {
            float t = 42.0f;
            EXPECT_FALSE(ZAtFive.CastRay(c.start, c.along, t));
            EXPECT_EQ(t, 42.0f);
            EXPECT_FALSE(ZAtFive.IntersectSegment(c.start, c.start + c.along, t));
            EXPECT_EQ(t, 42.0f);
        }
    }

    TEST(Plane, TransformKeepsTransformedPointsOnThePlane)
    {
        const Transform t(Vector3(1.0f, -2.0f, 3.0f), Quaternion::CreateRotationX(0.6f) * Quaternion::CreateRotationZ(-0.3f), 1.0f);
        const Vector3 normal = Vector3(1.0f, 2.0f, 2.0f).GetNormalized();
        const Plane plane = Plane::CreateFromNormalAndPoint(normal, Vector3(0.0f, 1.0f, 4.0f));
        const Plane moved = plane.GetTransform(t);
        EXPECT_TRUE(moved.GetNormal().IsClose(t.TransformVector(normal), 1e-6f));
        // These satisfy x + 2y + 2z = 10, the plane through (0, 1, 4) with normal (1, 2, 2) / 3.
        const Vector3 onPlane[] = { Vector3(0.0f, 1.0f, 4.0f), Vector3(2.0f, 0.0f, 4.0f), Vector3(0.0f, 3.0f, 2.0f) };
        for (const Vector3& p : onPlane)
        {
            // Confirms the sample point first, so that a failure on the next line concerns the
            // transform.
            ASSERT_NEAR(plane.GetPointDist(p), 0.0f, 1e-5f);
            EXPECT_NEAR(moved.GetPointDist(t.TransformPoint(p)), 0.0f, 1e-5f);
        }
        EXPECT_NEAR(moved.GetPointDist(t.TransformPoint(Vector3(0.0f, 1.0f, 4.0f) + normal * 2.0f)), 2.0f, 1e-5f);

        // With scale s the normal comes out scaled by s, and the plane still holds the
        // transformed points: z = 5 scaled by 2 and raised by 1 is z = 11.
        const Transform scaled(Vector3(0.0f, 0.0f, 1.0f), Quaternion::CreateIdentity(), 2.0f);
        Plane applied = ZAtFive;
        applied.ApplyTransform(scaled);
        // The normal has length 2 and the plane sits at z = 11, so d = -(2 * 11) = -22.
        EXPECT_EQ(applied.GetPlaneEquationCoefficients(), Vector4(0.0f, 0.0f, 2.0f, -22.0f));

        // Scale 3 with a turn: a point 2 units off the plane ends up at 2 * 3 * 3 = 18 in the last
        // check.
        const Transform scaledAndTurned(Vector3(1.0f, -2.0f, 3.0f), Quaternion::CreateRotationY(0.4f), 3.0f);
        const Plane movedScaled = plane.GetTransform(scaledAndTurned);
        EXPECT_TRUE(movedScaled.GetNormal().IsClose(scaledAndTurned.TransformVector(normal), 1e-5f));
        for (const Vector3& p : onPlane)
        {
            EXPECT_NEAR(movedScaled.GetPointDist(scaledAndTurned.TransformPoint(p)), 0.0f, 1e-4f);
        }
        // Distances grow with the scale, once for the normal's length and once for the space.
        EXPECT_NEAR(movedScaled.GetPointDist(scaledAndTurned.TransformPoint(Vector3(0.0f, 1.0f, 4.0f) + normal * 2.0f)), 18.0f, 1e-4f);
    }
} // namespace
