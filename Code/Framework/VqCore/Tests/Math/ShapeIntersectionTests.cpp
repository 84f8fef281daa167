/*
 * Checks the pairwise overlap tests between boxes, spheres and capsules, mostly through tables of
 * shapes with the expected answer, plus the difference vector of a line segment. The box helper
 * gives half lengths of 1, so a box at the origin spans -1 to 1 on each axis and the gap to a
 * shape can be worked out by hand. Radii and positions sit just to either side of such a gap,
 * which pins whether touching counts: it does for two oriented boxes and does not for the sphere
 * and capsule cases that touch exactly.
 */
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Capsule.h>
#include <VqCore/Math/LineSegment.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/ShapeIntersection.h>
#include <VqCore/Math/Sphere.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VQ;

    // The last argument holds half lengths, so the box is 2 wide on each side. Expected values in
    // the tests below rely on that size.
    Obb UnitBox(const Vector3& position = Vector3::CreateZero(), const Quaternion& rotation = Quaternion::CreateIdentity())
    {
        return Obb::CreateFromPositionRotationAndHalfLengths(position, rotation, Vector3::CreateOne());
    }

    // The gap from the centre to the nearest box point must be smaller than the radius. For centre
    // (2, 2, 0) that point is (1, 1, 0), 1.4142 away, so radius 1.4 misses and 1.42 hits, although
    // 1.4 is more than the gap of 1 along X or Y alone.
    TEST(ShapeIntersection, BoxAgainstSphereIsStrict)
    {
        struct Case
        {
            Vector3 center;
            float radius;
            bool overlaps;
        };
        const Case cases[] = {
            { Vector3(2.0f, 0.0f, 0.0f), 1.0f, false }, // touches the face
            { Vector3(2.0f, 0.0f, 0.0f), 1.0001f, true },
            { Vector3(0.5f, 0.5f, 0.5f), 0.01f, true }, // centre inside
            { Vector3(0.5f, 0.5f, 0.5f), 0.0f, false }, // radius 0 never overlaps
            { Vector3(2.0f, 2.0f, 0.0f), 1.4f, false }, // near the edge, corner distance sqrt(2)
            { Vector3(2.0f, 2.0f, 0.0f), 1.42f, true },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ShapeIntersection::Overlaps(UnitBox(), Sphere(c.center, c.radius)), c.overlaps)
                << c.center.GetX() << "," << c.center.GetY() << " r=" << c.radius;
        }
        // The sphere is tested in the box's frame: a box turned 45 degrees about Z reaches sqrt(2) along X.
        const Obb turned = UnitBox(Vector3::CreateZero(), Quaternion::CreateRotationZ(0.7853982f));
        // The sphere reaches down to x = 2 - 0.6 = 1.4, just inside the turned box's 1.4142. The
        // unturned box ends at x = 1, so the same sphere misses it; the pair fails if the rotation
        // is ignored.
        EXPECT_TRUE(ShapeIntersection::Overlaps(turned, Sphere(Vector3(2.0f, 0.0f, 0.0f), 0.6f)));
        EXPECT_FALSE(ShapeIntersection::Overlaps(UnitBox(), Sphere(Vector3(2.0f, 0.0f, 0.0f), 0.6f)));
        // The box's face is at x = 11 and the sphere's centre 0.5 beyond it, within the radius
        // 0.6. This needs the box position to be taken off the centre first.
        const Obb moved = UnitBox(Vector3(10.0f, 0.0f, 0.0f));
        EXPECT_TRUE(ShapeIntersection::Overlaps(moved, Sphere(Vector3(11.5f, 0.0f, 0.0f), 0.6f)));
    }

    // Touching counts here: centres 2 apart equal the two half lengths 1 + 1. One separating axis
    // is enough to reject, as with (1.5, 1.5, 2.5), where X and Y overlap and only Z is beyond 2.
    TEST(ShapeIntersection, BoxAgainstBoxIsInclusive)
    {
        EXPECT_TRUE(ShapeIntersection::Overlaps(UnitBox(), UnitBox(Vector3(2.0f, 0.0f, 0.0f))));
        EXPECT_FALSE(ShapeIntersection::Overlaps(UnitBox(), UnitBox(Vector3(2.0001f, 0.0f, 0.0f))));
        EXPECT_FALSE(ShapeIntersection::Overlaps(UnitBox(), UnitBox(Vector3(1.5f, 1.5f, 2.5f))));
        EXPECT_TRUE(ShapeIntersection::Overlaps(UnitBox(), UnitBox(Vector3(1.5f, 1.5f, 1.5f))));

        // A box turned 45 degrees about Z reaches sqrt(2) along X.
        const Quaternion turn = Quaternion::CreateRotationZ(0.7853982f);
        // The reach along X is 1 + 1.4142 = 2.4142, so 2.4 overlaps and 2.42 does not.
        EXPECT_TRUE(ShapeIntersection::Overlaps(UnitBox(), UnitBox(Vector3(2.4f, 0.0f, 0.0f), turn)));
        EXPECT_FALSE(ShapeIntersection::Overlaps(UnitBox(), UnitBox(Vector3(2.42f, 0.0f, 0.0f), turn)));

        // Only an edge-edge axis separates these: two boxes turned about different axes,
        // placed so that their face projections overlap.
        const Quaternion aroundX = Quaternion::CreateRotationX(0.7853982f);
        const Quaternion aroundY = Quaternion::CreateRotationY(0.7853982f);
        const Obb a = UnitBox(Vector3::CreateZero(), aroundX);
        // Projected on (0.7071, 0, 0.7071), a reaches 1.707 and b reaches 1, together 2.707. The
        // centres are 2.05 * 1.4142 = 2.899 apart on that line, so the boxes are separate; with
        // 1.9 below, the distance is 2.687 and falls within the reach.
        const Obb b = UnitBox(Vector3(2.05f, 0.0f, 2.05f), aroundY);
        EXPECT_FALSE(ShapeIntersection::Overlaps(a, b));
        EXPECT_TRUE(ShapeIntersection::Overlaps(a, UnitBox(Vector3(1.9f, 0.0f, 1.9f), aroundY)));
    }

    // Each row runs four times: in both argument orders around the box at the origin, then again
    // with box and capsule moved together.
    TEST(ShapeIntersection, CapsuleAgainstBox)
    {
        struct Case
        {
            const char* name;
            Vector3 p1;
            Vector3 p2;
            float radius;
            bool overlaps;
        };
        // The line from (3, 0, 0) to (0, 3, 0) passes the box edge at (1, 1, 0) at a distance of 1
        // / sqrt(2) = 0.707, which is why radius 0.5 misses and 0.75 hits. Coincident ends at x =
        // 1.7 leave a gap of 0.7 to the face, between the radii 0.6 and 0.8. The first row has gap
        // and radius both 0.5, so touching is not an overlap.
        const Case cases[] = {
            { "end point axis separates", Vector3(1.5f, 0, 0), Vector3(3, 0, 0), 0.5f, false },
            { "end point within reach", Vector3(1.5f, 0, 0), Vector3(3, 0, 0), 0.5001f, true },
            { "segment crosses the box", Vector3(-3, 0.2f, 0), Vector3(3, 0.2f, 0), 0.1f, true },
            { "oblique through the box", Vector3(-3, -2, -1), Vector3(3, 2, 1.5f), 0.01f, true },
            // Every corner axis of the two corners on the axis line has zero length.
            { "axis line through two corners", Vector3(-3, -3, -3), Vector3(3, 3, 3), 0.01f, true },
            { "passes beside a corner", Vector3(3, 0, 0), Vector3(0, 3, 0), 0.5f, false },
            { "grazes the corner edge", Vector3(3, 0, 0), Vector3(0, 3, 0), 0.75f, true },
            { "bounding box rejects", Vector3(0, 3, 0), Vector3(0, 5, 0), 1.0f, false },
            { "coincident ends act as a sphere", Vector3(1.7f, 0, 0), Vector3(1.7f, 0, 0), 0.8f, true },
            { "coincident ends out of reach", Vector3(1.7f, 0, 0), Vector3(1.7f, 0, 0), 0.6f, false },
            // Skew past an edge, 0.229 and 0.217 away: only the axis across both edges separates,
            // and the radius must be measured on it at its true length.
            { "skew past an edge, out of reach", Vector3(-0.5f, 2.9f, -2.1f), Vector3(1.7f, 0.6f, 0.2f), 0.19f, false },
            { "skew past an edge, within reach", Vector3(-0.5f, 2.9f, -2.1f), Vector3(1.7f, 0.6f, 0.2f), 0.24f, true },
            { "long skew past an edge", Vector3(-1.9f, 2.9f, -2.7f), Vector3(3.9f, -0.4f, 2.5f), 0.18f, false },
        };
        for (const Case& c : cases)
        {
            const Capsule capsule(c.p1, c.p2, c.radius);
            EXPECT_EQ(ShapeIntersection::Overlaps(capsule, UnitBox()), c.overlaps) << c.name;
            // The swapped argument order must give the same answer as the line above.
            EXPECT_EQ(ShapeIntersection::Overlaps(UnitBox(), capsule), c.overlaps) << c.name;
        }

        // The same configuration moved and turned as one gives the same answers.
        const Quaternion turn = Quaternion(0.3f, -0.2f, 0.5f, 0.8f).GetNormalized();
        const Vector3 offset(5.0f, -2.0f, 1.0f);
        const Obb box = UnitBox(offset, turn);
        for (const Case& c : cases)
        {
            // The end points are turned first and then offset, matching a box whose rotation is
            // about its own centre.
            const Capsule capsule(offset + turn.TransformVector(c.p1), offset + turn.TransformVector(c.p2), c.radius);
            EXPECT_EQ(ShapeIntersection::Overlaps(capsule, box), c.overlaps) << "moved: " << c.name;
        }
    }

    // Two round shapes overlap when the distance between their centres or axes is smaller than the
    // sum of their radii; spheres at distance 2 with radii 1 + 1 only touch and are expected
    // apart.
    TEST(ShapeIntersection, RoundShapesOverlapOnlyWithinTheirReach)
    {
        const Capsule alongX(Vector3(-1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), 0.5f);
        struct Case
        {
            const char* name;
            bool overlaps;
        };
        // The overlap results are computed while this table is built. Distance against reach: the
        // sphere beside the capsule has 1.0 against 0.6 + 0.5 = 1.1, the crossing capsules 0.9
        // against 1.0, the parallel ones 2 against 1. The millimetre pair has 0.0009 against
        // 0.001, so a length tolerance that is too coarse for such short axes would show up here.
        const Case cases[] = {
            { "spheres apart", ShapeIntersection::Overlaps(Sphere(Vector3(0, 0, 0), 1.0f), Sphere(Vector3(3, 0, 0), 1.0f)) },
            { "spheres touching", ShapeIntersection::Overlaps(Sphere(Vector3(0, 0, 0), 1.0f), Sphere(Vector3(2, 0, 0), 1.0f)) },
            { "sphere beside the capsule's axis", ShapeIntersection::Overlaps(Sphere(Vector3(0.5f, 1.0f, 0), 0.6f), alongX) },
            { "capsules crossing", ShapeIntersection::Overlaps(alongX, Capsule(Vector3(0, -1, 0.9f), Vector3(0, 1, 0.9f), 0.5f)) },
            { "capsules parallel and apart", ShapeIntersection::Overlaps(alongX, Capsule(Vector3(-1, 2, 0), Vector3(1, 2, 0), 0.5f)) },
            { "sphere inside the box", ShapeIntersection::Overlaps(Sphere(Vector3(0, 0, 0), 0.1f), UnitBox()) },
            // Capsules of a robot's fingertips: millimetres long, crossing at their middles.
            { "millimetre capsules crossing", ShapeIntersection::Overlaps(Capsule(Vector3(-0.004f, 0, 0), Vector3(0.004f, 0, 0), 0.0005f),
                                                  Capsule(Vector3(0, -0.004f, 0.0009f), Vector3(0, 0.004f, 0.0009f), 0.0005f)) },
        };
        // Matched to the rows above by index, so a row added there needs its answer at the same
        // position here.
        const bool expected[] = { false, false, true, true, false, true, true };
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            EXPECT_EQ(cases[i].overlaps, expected[i]) << cases[i].name;
        }
        EXPECT_FALSE(ShapeIntersection::Overlaps(Sphere(Vector3(0.0f, 1.2f, 0.0f), 0.6f), alongX)) << "1.2 from the axis, reach 1.1";
    }

    TEST(LineSegment, DifferenceIsEndMinusStart)
    {
        const LineSegment segment(Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, 0.0f, 3.0f));
        EXPECT_EQ(segment.GetStart(), Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(segment.GetEnd(), Vector3(4.0f, 0.0f, 3.0f));
        EXPECT_EQ(segment.GetDifference(), Vector3(3.0f, -2.0f, 0.0f));
    }

    // Covers the overload for an axis-aligned box. The segment at y = 1.5 runs 0.5 above the top
    // face, so radius 0.6 reaches the box and 0.4 does not.
    TEST(ShapeIntersection, BoxAgainstCapsuleWalksTheClampedPoints)
    {
        struct Case
        {
            Vector3 m_start;
            Vector3 m_end;
            float m_radius;
            bool m_expected;
        };
        // The last row pins a rule of this overload: with end points 0.0005 apart the answer is
        // false, even though the capsule starts at the box's centre. The oriented box overload
        // tested above treats coincident ends as a sphere instead.
        const Aabb box = Aabb::CreateFromMinMaxValues(-1, -1, -1, 1, 1, 1);
        const Case cases[] = {
            { Vector3(-5, 0, 0), Vector3(5, 0, 0), 0.1f, true }, // through the box, both ends outside
            { Vector3(0, 0, 0), Vector3(0, 0, 4), 0.1f, true }, // one end inside
            { Vector3(-5, 1.5f, 0), Vector3(5, 1.5f, 0), 0.6f, true }, // passes above, within the radius
            { Vector3(-5, 1.5f, 0), Vector3(5, 1.5f, 0), 0.4f, false }, // passes above, out of reach
            { Vector3(10, 10, 10), Vector3(12, 12, 12), 1.0f, false }, // far beyond the bounding sphere
            { Vector3(0, 0, 0), Vector3(0.0005f, 0, 0), 5.0f, false }, // end points closer than 0.001
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ShapeIntersection::Overlaps(box, Capsule(c.m_start, c.m_end, c.m_radius)), c.m_expected)
                << c.m_start.GetX() << " " << c.m_start.GetY() << " r " << c.m_radius;
        }
    }
} // namespace
