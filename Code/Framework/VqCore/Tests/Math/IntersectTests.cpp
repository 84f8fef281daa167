/*
 * Checks the ray, segment and closest-point routines against tables of hand-computed cases. A case
 * names its input and the expected result code, distances or normal, and a loop feeds it to the
 * routine. Output variables are usually preloaded with 9, so an expected 9 means that the routine
 * left the output alone. Distances count in multiples of the direction or segment vector passed
 * in, so for segments a hit lies between 0 and 1. Several tables run again with the whole scene
 * scaled, which catches tolerances given as fixed lengths; the cylinder and cone tables are shared
 * between two tests for this purpose.
 */
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Intersect.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Plane.h>
#include <VqCore/Math/Quaternion.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace
{
    using namespace VQ;
    using namespace VQ::Intersect;

    //! A ray and the hit count and distances a solid should report for it.
    struct RayHitsCase
    {
        // Printed with a failing check to identify the row.
        const char* what;
        Vector3 origin;
        Vector3 dir;
        // 2 when the origin is outside and the ray passes through, 1 when it starts inside and has
        // just an exit, 0 for a miss.
        int hits;
        // The nearer distance, or the exit when the ray starts inside; 9 in a row that misses.
        float t1;
        // Compared only in rows with two hits, so its value in a one-hit row has no effect.
        float t2;
    };

    TEST(SegmentTriangleHitTester, FrontAndBackFacesInEveryDominantAxis)
    {
        // A triangle with normal +z and segments through (0.25, 0.25) in its frame;
        // rotations make each axis dominant with either sign.
        const Vector3 v0(0.0f, 0.0f, 0.0f), v1(1.0f, 0.0f, 0.0f), v2(0.0f, 1.0f, 0.0f);
        // The turned normals cover both ends of the z and x axes and one end of the y axis; the
        // last rotation tilts the triangle off every axis. A mistake in choosing or ordering the
        // projection axes would show up in just some of these.
        const Quaternion rotations[] = {
            Quaternion::CreateIdentity(), Quaternion::CreateRotationX(Constants::Pi), Quaternion::CreateRotationY(Constants::HalfPi),
            Quaternion::CreateRotationY(-Constants::HalfPi), Quaternion::CreateRotationX(Constants::HalfPi), Quaternion::CreateRotationX(0.3f) * Quaternion::CreateRotationY(-0.7f),
        };
        for (const Quaternion& q : rotations)
        {
            const Vector3 a = q.TransformVector(v0), b = q.TransformVector(v1), c = q.TransformVector(v2);
            const Vector3 front = q.TransformVector(Vector3(0.25f, 0.25f, 2.0f));
            const Vector3 back = q.TransformVector(Vector3(0.25f, 0.25f, -2.0f));
            const Vector3 faceNormal = q.TransformVector(Vector3::CreateAxisZ());

            Vector3 normal;
            float t = -1.0f;
            // The tester is built from the segment alone and then asked about triangles, so one
            // instance can serve many triangles.
            const SegmentTriangleHitTester fromFront(front, back);
            ASSERT_TRUE(fromFront.Intersect<true>(a, b, c, normal, t));
            // The segment runs from height 2 to -2 in the triangle's frame and meets height 0
            // halfway.
            EXPECT_NEAR(t, 0.5f, 1e-5f);
            EXPECT_TRUE(normal.IsClose(faceNormal, 1e-5f));
            // The template argument true accepts hits on the front face only, false accepts both
            // faces. A front hit has to give the same normal either way.
            ASSERT_TRUE(fromFront.Intersect<false>(a, b, c, normal, t));
            EXPECT_TRUE(normal.IsClose(faceNormal, 1e-5f));

            // Starts at height -2 and ends at 6, so the plane is met after 2 of 8 units, at t =
            // 0.25.
            const SegmentTriangleHitTester fromBack(back, q.TransformVector(Vector3(0.25f, 0.25f, 6.0f)));
            EXPECT_FALSE(fromBack.Intersect<true>(a, b, c, normal, t));
            ASSERT_TRUE(fromBack.Intersect<false>(a, b, c, normal, t));
            EXPECT_NEAR(t, 0.25f, 1e-5f);
            EXPECT_TRUE(normal.IsClose(-faceNormal, 1e-5f)) << "the normal faces the segment start";

            // The point (0.75, 0.75) is inside the square around the triangle but beyond its long
            // edge, where x + y = 1.
            const SegmentTriangleHitTester outside(q.TransformVector(Vector3(0.75f, 0.75f, 2.0f)), q.TransformVector(Vector3(0.75f, 0.75f, -2.0f)));
            EXPECT_FALSE(outside.Intersect<false>(a, b, c, normal, t));
        }
    }

    TEST(SegmentTriangleHitTester, ShortSegmentsAndDegenerateTrianglesMiss)
    {
        const Vector3 v0(0.0f, 0.0f, 0.0f), v1(1.0f, 0.0f, 0.0f), v2(0.0f, 1.0f, 0.0f);
        Vector3 normal(9.0f);
        float t = 9.0f;
        // Stops at height 0.5, before the plane: the line would hit, the segment does not.
        EXPECT_FALSE(SegmentTriangleHitTester(Vector3(0.2f, 0.2f, 2.0f), Vector3(0.2f, 0.2f, 0.5f)).Intersect<false>(v0, v1, v2, normal, t));
        // Starts beyond the plane and moves away from it, so the line's crossing lies at a
        // negative t.
        EXPECT_FALSE(SegmentTriangleHitTester(Vector3(0.2f, 0.2f, -0.5f), Vector3(0.2f, 0.2f, -2.0f)).Intersect<false>(v0, v1, v2, normal, t));
        // The second corner is passed twice, which leaves a triangle without area. The segment
        // crosses the line it collapsed to at (0.2, 0, 0) and still has to miss.
        EXPECT_FALSE(SegmentTriangleHitTester(Vector3(0.2f, 0.0f, 1.0f), Vector3(0.2f, 0.0f, -1.0f)).Intersect<false>(v0, v1, v1, normal, t));
        // Covers the three misses above: none of them may write the distance.
        EXPECT_EQ(t, 9.0f);
        // The end point on the triangle still hits, at t = 1.
        ASSERT_TRUE(SegmentTriangleHitTester(Vector3(0.2f, 0.2f, 2.0f), Vector3(0.2f, 0.2f, 0.0f)).Intersect<true>(v0, v1, v2, normal, t));
        EXPECT_FLOAT_EQ(t, 1.0f);
    }

    TEST(SegmentTriangleHitTester, PointSegmentsAndNanVerticesMiss)
    {
        // With no direction, or a vertex that is not a number, every edge test compares NaN
        // and so never refuses: without a guard each of these would be a hit at t = NaN.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const Vector3 v0(0.0f, 0.0f, 0.0f), v1(1.0f, 0.0f, 0.0f), v2(0.0f, 1.0f, 0.0f);
        struct Case
        {
            const char* m_name;
            Vector3 m_start;
            Vector3 m_end;
            // Takes the place of the third corner, so a row can spoil the triangle as well as the
            // segment.
            Vector3 m_corner;
        };
        const Case cases[] = {
            { "point far from the triangle", Vector3(5.0f, 5.0f, 5.0f), Vector3(5.0f, 5.0f, 5.0f), v2 },
            { "point on the triangle", Vector3(0.2f, 0.2f, 0.0f), Vector3(0.2f, 0.2f, 0.0f), v2 },
            { "NaN vertex", Vector3(0.2f, 0.2f, 2.0f), Vector3(0.2f, 0.2f, -2.0f), Vector3(nan, 1.0f, 0.0f) },
            { "NaN segment end", Vector3(0.2f, 0.2f, 2.0f), Vector3(0.2f, nan, -2.0f), v2 },
        };
        for (const Case& c : cases)
        {
            const SegmentTriangleHitTester tester(c.m_start, c.m_end);
            Vector3 normal(9.0f);
            float t = 9.0f;
            // Both template forms are tried because the front-only form has a rejection that the
            // two-sided one lacks; a NaN has to be refused by either.
            EXPECT_FALSE(tester.Intersect<true>(v0, v1, c.m_corner, normal, t)) << c.m_name << " t=" << t;
            EXPECT_FALSE(tester.Intersect<false>(v0, v1, c.m_corner, normal, t)) << c.m_name << " t=" << t;
            EXPECT_EQ(t, 9.0f) << c.m_name;
        }
    }

    TEST(SegmentTriangleHitTester, SharedEdgesLeaveNoGap)
    {
        // A quad of two triangles; segments through points on and near the diagonal.
        const Vector3 a(0.0f, 0.0f, 0.0f), b(1.0f, 0.0f, 0.0f), c(1.0f, 1.0f, 0.0f), d(0.0f, 1.0f, 0.0f);
        for (int i = 1; i < 20; ++i)
        {
            // Runs from 0.05 to 0.95 along the diagonal that both triangles share.
            const float s = 0.05f * static_cast<float>(i);
            const Vector3 p(s, s, 0.0f);
            // The slanted segment has p as its midpoint, so it crosses the quad at the diagonal up
            // to rounding.
            const SegmentTriangleHitTester tester(p + Vector3(0.13f, -0.07f, 1.0f), p - Vector3(0.13f, -0.07f, 1.0f));
            Vector3 normal;
            float t = 0.0f;
            // Either triangle may claim the point, and which one does is left open. What must not
            // happen is that rounding makes both refuse it, since a segment would then slip
            // through a closed mesh.
            const bool hit = tester.Intersect<true>(a, b, c, normal, t) || tester.Intersect<true>(a, c, d, normal, t);
            EXPECT_TRUE(hit) << s;
        }
    }

    TEST(Intersect, SegmentAgainstOriginBox)
    {
        struct Case
        {
            const char* what;
            // The segment is given by its midpoint and the vector from there to one end, so it
            // spans mid - half to mid + half.
            Vector3 mid;
            Vector3 half;
            bool overlap;
        };
        // The box reaches from -1 to 1 on each axis. The touching row spans x from 1 to 2 and
        // counts as overlap. The row past a corner runs from (0.5, 2.5) to (2.5, 0.5): its x and y
        // ranges both overlap the box, yet it stays on x + y = 3 while the corner reaches only 2.
        // Across the corner the sum is 1.8, so it cuts in.
        const Case cases[] = {
            { "through the box", Vector3(0.0f), Vector3(5.0f, 0.0f, 0.0f), true },
            { "touching a face", Vector3(1.5f, 0.0f, 0.0f), Vector3(0.5f, 0.0f, 0.0f), true },
            { "short of a face", Vector3(2.0f, 0.0f, 0.0f), Vector3(0.5f, 0.0f, 0.0f), false },
            // Passes by a corner: only the cross-product axes separate it.
            { "past a corner", Vector3(1.5f, 1.5f, 0.0f), Vector3(1.0f, -1.0f, 0.0f), false },
            { "across a corner", Vector3(0.9f, 0.9f, 0.0f), Vector3(1.0f, -1.0f, 0.0f), true },
            { "a quarter of the box past a corner", Vector3(1.25f, 1.25f, 0.0f), Vector3(-1.25f, 1.25f, 0.0f), false },
        };
        // A box and a segment scaled alike overlap or not alike: the margin against rounding is a
        // fraction of the box, not a fixed length that swallows a millimetre box.
        for (const float scale : { 1.0f, 0.001f, 1000.0f })
        {
            for (const Case& c : cases)
            {
                // Midpoint, half vector and box extents are scaled together, so the expected
                // answer stays the same.
                EXPECT_EQ(TestSegmentAABBOrigin(c.mid * scale, c.half * scale, Vector3(scale)), c.overlap) << c.what << " at scale " << scale;
            }
        }
    }

    TEST(Intersect, RayAgainstAabb)
    {
        const Aabb box = Aabb::CreateFromMinMaxValues(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
        struct Case
        {
            Vector3 origin;
            Vector3 dir;
            RayAabbResult result;
            float tStart;
            float tEnd;
            Vector3 normal;
        };
        // An arbitrary value that no face normal can equal, used to see whether the normal was
        // written.
        const Vector3 untouched(7.0f);
        // In the third row the direction has length 2, so entering after 2 units and leaving after
        // 3 gives 1 and 1.5. A start inside reports 0 and the exit distance but no normal, as no
        // face was entered. The fifth row rises by only 0.00005 per unit and cannot come down from
        // y = 2 to the box. In the last row the box lies behind the origin, which counts as a
        // miss.
        const Case cases[] = {
            { Vector3(-5.0f, 0.5f, 0.5f), Vector3(1.0f, 0.0f, 0.0f), RayAabbResult::Hit, 5.0f, 6.0f, Vector3(-1.0f, 0.0f, 0.0f) },
            { Vector3(6.0f, 0.5f, 0.5f), Vector3(-1.0f, 0.0f, 0.0f), RayAabbResult::Hit, 5.0f, 6.0f, Vector3(1.0f, 0.0f, 0.0f) },
            { Vector3(0.5f, 0.5f, -2.0f), Vector3(0.0f, 0.0f, 2.0f), RayAabbResult::Hit, 1.0f, 1.5f, Vector3(0.0f, 0.0f, -1.0f) },
            { Vector3(0.5f, 0.5f, 0.5f), Vector3(0.0f, 1.0f, 0.0f), RayAabbResult::StartInside, 0.0f, 0.5f, untouched },
            { Vector3(-5.0f, 2.0f, 0.5f), Vector3(1.0f, 0.00005f, 0.0f), RayAabbResult::None, 9.0f, 9.0f, untouched },
            { Vector3(5.0f, 0.5f, 0.5f), Vector3(1.0f, 0.0f, 0.0f), RayAabbResult::None, 9.0f, 9.0f, untouched },
        };
        for (const Case& c : cases)
        {
            float tStart = 9.0f, tEnd = 9.0f;
            Vector3 normal = untouched;
            const Vector3 dir = c.dir;
            // The reciprocal is passed in next to the direction, so the caller must derive it from
            // the same vector.
            EXPECT_EQ(IntersectRayAABB(c.origin, dir, dir.GetReciprocal(), box, tStart, tEnd, normal), c.result) << c.origin.GetX();
            EXPECT_FLOAT_EQ(tStart, c.tStart) << c.origin.GetX();
            EXPECT_FLOAT_EQ(tEnd, c.tEnd) << c.origin.GetX();
            EXPECT_EQ(normal, c.normal) << c.origin.GetX();
        }

        // The branch-free form reports a box behind the origin with negative distances.
        float tStart = 0.0f, tEnd = 0.0f;
        // The small y and z parts keep all three reciprocals finite, so this part tests the sign
        // of the distances and nothing else.
        const Vector3 dir(1.0f, 1e-3f, 1e-3f);
        const Vector3 behind(5.0f, 0.5f, 0.5f);
        // A return of 2 therefore does not mean the box lies ahead; a caller that cares has to
        // look at the sign of the distances.
        EXPECT_EQ(IntersectRayAABB2(behind, dir.GetReciprocal(), box, tStart, tEnd), 2);
        EXPECT_NEAR(tStart, -5.0f, 1e-3f);
        EXPECT_NEAR(tEnd, -4.0f, 1e-3f);
        EXPECT_EQ(IntersectRayAABB2(Vector3(-5.0f, 0.5f, 0.5f), dir.GetReciprocal(), box, tStart, tEnd), 2);
        EXPECT_NEAR(tStart, 5.0f, 1e-3f);
        EXPECT_EQ(IntersectRayAABB2(Vector3(-5.0f, 3.0f, 0.5f), dir.GetReciprocal(), box, tStart, tEnd), 0);
    }

    // A ray along an axis that lies in the plane of a face or an edge still crosses the closed box: the
    // slab it does not move in holds it for every distance, so it must not turn the distances into NaN.
    TEST(Intersect, BranchFreeRayInTheFacePlaneOfTheBox)
    {
        const Aabb box = Aabb::CreateFromMinMaxValues(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
        struct Case
        {
            Vector3 origin;
            Vector3 dir;
        };
        // The origins sit exactly on a slab boundary, at 0 or 1, along an axis in which the ray
        // does not move. There the distance to the boundary is zero and the reciprocal of the
        // direction is infinite, and zero times infinity is NaN. The last two rows lie on an edge,
        // so this happens on two axes at once.
        const Case cases[] = {
            { Vector3(-5.0f, 0.5f, 0.0f), Vector3(1.0f, 0.0f, 0.0f) },
            { Vector3(-5.0f, 0.5f, 1.0f), Vector3(1.0f, 0.0f, 0.0f) },
            { Vector3(0.0f, -5.0f, 0.5f), Vector3(0.0f, 1.0f, 0.0f) },
            { Vector3(0.5f, 1.0f, -5.0f), Vector3(0.0f, 0.0f, 1.0f) },
            { Vector3(-5.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f) },
            { Vector3(6.0f, 1.0f, 1.0f), Vector3(-1.0f, 0.0f, 0.0f) },
        };
        for (const Case& c : cases)
        {
            float tStart = 9.0f, tEnd = 9.0f;
            const Vector3 dir = c.dir;
            EXPECT_EQ(IntersectRayAABB2(c.origin, dir.GetReciprocal(), box, tStart, tEnd), 2) << c.origin.GetX() << "," << c.origin.GetY();
            // One expectation serves all rows: each ray starts 5 units before its near face and
            // the box is 1 thick.
            EXPECT_FLOAT_EQ(tStart, 5.0f) << c.origin.GetX() << "," << c.origin.GetY() << "," << c.origin.GetZ();
            EXPECT_FLOAT_EQ(tEnd, 6.0f) << c.origin.GetX() << "," << c.origin.GetY() << "," << c.origin.GetZ();
        }
    }

    TEST(Intersect, RayAgainstDiskAndPlane)
    {
        const Vector3 down(0.0f, 0.0f, -1.0f);
        const Vector3 up(0.0f, 0.0f, 1.0f);
        float t = 9.0f;
        EXPECT_TRUE(IntersectRayDisk(Vector3(0.5f, 0.0f, 3.0f), down, Vector3::CreateZero(), 1.0f, up, t));
        EXPECT_FLOAT_EQ(t, 3.0f);
        // Reset once, so that the check after the next three calls proves that none of them wrote
        // a distance.
        t = 9.0f;
        EXPECT_FALSE(IntersectRayDisk(Vector3(1.0f, 0.0f, 3.0f), down, Vector3::CreateZero(), 1.0f, up, t)) << "the rim misses";
        // The disk lies in the plane z = 0 and the ray climbs from z = 3, so the crossing would be
        // at a negative distance.
        EXPECT_FALSE(IntersectRayDisk(Vector3(0.0f, 0.0f, 3.0f), up, Vector3::CreateZero(), 1.0f, up, t)) << "behind";
        EXPECT_FALSE(IntersectRayDisk(Vector3(0.0f, 0.0f, 3.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3::CreateZero(), 1.0f, up, t)) << "parallel";
        EXPECT_EQ(t, 9.0f);

        // The point given for the plane need not be near the ray; it only fixes the height z = 1,
        // which is reached after 2 units.
        EXPECT_EQ(IntersectRayPlane(Vector3(0.0f, 0.0f, 3.0f), down, Vector3(5.0f, 5.0f, 1.0f), up, t), 1);
        EXPECT_FLOAT_EQ(t, 2.0f);
        EXPECT_EQ(IntersectRayPlane(Vector3(0.0f, 0.0f, 3.0f), up, Vector3(5.0f, 5.0f, 1.0f), up, t), 0);
        EXPECT_FLOAT_EQ(t, -2.0f) << "a plane behind still writes its distance";
        t = 9.0f;
        // A ray parallel to the plane has no crossing, so unlike the plane behind the origin it
        // leaves the output untouched.
        EXPECT_EQ(IntersectRayPlane(Vector3(0.0f, 0.0f, 3.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3::CreateZero(), up, t), 0);
        EXPECT_EQ(t, 9.0f);
    }

    // Base at the origin, axis +z, height 1, radius 1.
    const RayHitsCase CappedCylinderCases[] = {
            { "across the side", Vector3(-5.0f, 0.0f, 0.5f), Vector3(1.0f, 0.0f, 0.0f), 2, 4.0f, 6.0f },
            { "along the axis from below", Vector3(0.0f, 0.0f, -5.0f), Vector3(0.0f, 0.0f, 1.0f), 2, 5.0f, 6.0f },
            { "along the axis from above", Vector3(0.0f, 0.0f, 4.0f), Vector3(0.0f, 0.0f, -1.0f), 2, 3.0f, 4.0f },
            { "inside towards end 1", Vector3(0.0f, 0.0f, 0.3f), Vector3(0.0f, 0.0f, -1.0f), 1, 0.3f, 9.0f },
            { "inside towards end 2", Vector3(0.0f, 0.0f, 0.3f), Vector3(0.0f, 0.0f, 1.0f), 1, 0.7f, 9.0f },
            { "inside through the side", Vector3(0.0f, 0.0f, 0.5f), Vector3(1.0f, 0.0f, 0.0f), 1, 1.0f, 1.0f },
            { "in through the base, out through the side", Vector3(0.0f, 0.0f, -1.0f), Vector3(0.6f, 0.0f, 0.8f), 2, 1.25f, 1.0f / 0.6f },
            { "in through the side, out through the top", Vector3(-2.0f, 0.0f, 0.0f), Vector3(0.8f, 0.0f, 0.6f), 2, 1.25f, 1.0f / 0.6f },
            { "passes beside", Vector3(-5.0f, 2.0f, 0.5f), Vector3(1.0f, 0.0f, 0.0f), 0, 9.0f, 9.0f },
            { "pointing away below", Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, -1.0f), 0, 9.0f, 9.0f },
            { "parallel outside", Vector3(3.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 1.0f), 0, 9.0f, 9.0f },
            { "over the top", Vector3(-5.0f, 0.0f, 1.5f), Vector3(1.0f, 0.0f, 0.0f), 0, 9.0f, 9.0f },
    };

    // The rows mix caps and side on purpose. Entering through the base from (0, 0, -1) along (0.6,
    // 0, 0.8) meets z = 0 at 1 / 0.8 = 1.25, where x is 0.75 and within the radius, and leaves
    // where x = 1 at 1 / 0.6. The two hits thus come from different parts of the surface and still
    // have to be returned nearest first.
    TEST(Intersect, RayAgainstCappedCylinder)
    {
        for (const RayHitsCase& c : CappedCylinderCases)
        {
            float t1 = 9.0f, t2 = 9.0f;
            // The arguments after the ray are base point, unit axis, height and radius.
            EXPECT_EQ(IntersectRayCappedCylinder(c.origin, c.dir, Vector3::CreateZero(), Vector3::CreateAxisZ(), 1.0f, 1.0f, t1, t2), c.hits) << c.what;
            // Checked for misses too: the first distance has to keep its 9 when nothing is hit.
            EXPECT_NEAR(t1, c.t1, 1e-5f) << c.what;
            // With a single hit the second output is not part of what is promised here, so it is
            // left out.
            if (c.hits == 2)
            {
                EXPECT_NEAR(t2, c.t2, 1e-5f) << c.what;
            }
        }
    }

    // Apex at the origin, axis +z, height 1, base radius 1 (surface x^2 + y^2 = z^2).
    const float r2 = std::sqrt(2.0f);
    // The ray parallel to a side line makes the squared term of the quadratic vanish. With u = t /
    // r2 it has x = u - 0.5 and z = u, so x^2 = z^2 holds just once, at u = 0.25, and the second
    // hit is the base at u = 1. The last row meets the mirrored half of the double cone at x =
    // -0.5 and 0.5, but at height -0.5, so both roots must be dropped.
    const RayHitsCase ConeCases[] = {
            { "across the surface", Vector3(-5.0f, 0.0f, 0.5f), Vector3(1.0f, 0.0f, 0.0f), 2, 4.5f, 5.5f },
            { "up the axis through the apex", Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 1.0f), 2, 1.0f, 2.0f },
            { "down the axis through the base", Vector3(0.0f, 0.0f, 3.0f), Vector3(0.0f, 0.0f, -1.0f), 2, 2.0f, 3.0f },
            { "parallel to a side line", Vector3(-0.5f, 0.0f, 0.0f), Vector3(1.0f / r2, 0.0f, 1.0f / r2), 2, 0.25f * r2, r2 },
            { "in through the base, out through the surface", Vector3(0.5f, 0.0f, 2.0f), Vector3(0.0f, 0.0f, -1.0f), 2, 1.0f, 1.5f },
            { "from inside out through the surface", Vector3(0.0f, 0.0f, 0.5f), Vector3(1.0f, 0.0f, 0.0f), 1, 0.5f, 9.0f },
            { "from inside out through the base", Vector3(0.0f, 0.0f, 0.5f), Vector3(0.0f, 0.0f, 1.0f), 1, 0.5f, 9.0f },
            { "passes beside", Vector3(-5.0f, 3.0f, 0.5f), Vector3(1.0f, 0.0f, 0.0f), 0, 9.0f, 9.0f },
            { "through the other nappe only", Vector3(-5.0f, 0.0f, -0.5f), Vector3(1.0f, 0.0f, 0.0f), 0, 9.0f, 9.0f },
    };

    TEST(Intersect, RayAgainstCone)
    {
        for (const RayHitsCase& c : ConeCases)
        {
            float t1 = 9.0f, t2 = 9.0f;
            EXPECT_EQ(IntersectRayCone(c.origin, c.dir, Vector3::CreateZero(), Vector3::CreateAxisZ(), 1.0f, 1.0f, t1, t2), c.hits) << c.what;
            // Unlike the cylinder loop, this one makes no demand on the first distance after a
            // miss.
            if (c.hits > 0)
            {
                EXPECT_NEAR(t1, c.t1, 1e-4f) << c.what;
            }
            if (c.hits == 2)
            {
                EXPECT_NEAR(t2, c.t2, 1e-4f) << c.what;
            }
        }
    }

    TEST(Intersect, RayAgainstCylinderAndConeOfAnyScale)
    {
        // A solid and every ray scaled alike give the same hits at scaled distances: a millimetre
        // cylinder is not hit by a ray that passes it at three of its radii.
        for (const float scale : { 0.001f, 1000.0f })
        {
            for (const bool cone : { false, true })
            {
                // The two tables have different lengths and so different array types. Wrapping
                // both in a span gives the conditional one common type to loop over.
                for (const RayHitsCase& c : cone ? std::span<const RayHitsCase>(ConeCases) : std::span<const RayHitsCase>(CappedCylinderCases))
                {
                    float t1 = 9.0f, t2 = 9.0f;
                    // Just the origin is scaled. The direction keeps its unit length, so the
                    // distances grow with the solid.
                    const Vector3 origin = c.origin * scale;
                    // Height and radius are both 1 in the tables, which is why the scale itself
                    // stands in for them.
                    const int hits = cone ? IntersectRayCone(origin, c.dir, Vector3::CreateZero(), Vector3::CreateAxisZ(), scale, scale, t1, t2)
                                          : IntersectRayCappedCylinder(origin, c.dir, Vector3::CreateZero(), Vector3::CreateAxisZ(), scale, scale, t1, t2);
                    EXPECT_EQ(hits, c.hits) << c.what << (cone ? " (cone)" : " (cylinder)") << " at scale " << scale;
                    if (c.hits > 0)
                    {
                        // Dividing by the scale brings the distance back to table units, so the
                        // tolerance means the same for a millimetre solid as for a kilometre one.
                        EXPECT_NEAR(t1 / scale, c.t1, 1e-4f) << c.what << " at scale " << scale;
                    }
                    if (c.hits == 2)
                    {
                        EXPECT_NEAR(t2 / scale, c.t2, 1e-4f) << c.what << " at scale " << scale;
                    }
                }
            }
        }
    }

    TEST(Intersect, RayAgainstQuad)
    {
        // The corners go round the square in order; a to c is the diagonal that splits it.
        const Vector3 a(0.0f, 0.0f, 0.0f), b(1.0f, 0.0f, 0.0f), c(1.0f, 1.0f, 0.0f), d(0.0f, 1.0f, 0.0f);
        struct Case
        {
            Vector3 origin;
            Vector3 dir;
            int hit;
            float t;
        };
        // The first two rows fall on opposite sides of the diagonal and the third on it. Rows
        // three and four come from below, so hits count from both faces. The next four misses pass
        // just outside one edge each, and the last two point away from the quad and run parallel
        // to it.
        const Case cases[] = {
            { Vector3(0.75f, 0.25f, 1.0f), Vector3(0.0f, 0.0f, -1.0f), 1, 1.0f },
            { Vector3(0.25f, 0.75f, 2.0f), Vector3(0.0f, 0.0f, -1.0f), 1, 2.0f },
            { Vector3(0.5f, 0.5f, -1.0f), Vector3(0.0f, 0.0f, 1.0f), 1, 1.0f },
            { Vector3(0.1f, 0.9f, -3.0f), Vector3(0.0f, 0.0f, 1.0f), 1, 3.0f },
            { Vector3(1.5f, 0.5f, 1.0f), Vector3(0.0f, 0.0f, -1.0f), 0, 9.0f },
            { Vector3(0.5f, -0.2f, 1.0f), Vector3(0.0f, 0.0f, -1.0f), 0, 9.0f },
            { Vector3(-0.1f, 0.5f, 1.0f), Vector3(0.0f, 0.0f, -1.0f), 0, 9.0f },
            { Vector3(0.5f, 1.1f, 1.0f), Vector3(0.0f, 0.0f, -1.0f), 0, 9.0f },
            { Vector3(0.5f, 0.5f, 1.0f), Vector3(0.0f, 0.0f, 1.0f), 0, 9.0f },
            { Vector3(0.5f, 0.5f, 1.0f), Vector3(1.0f, 0.0f, 0.0f), 0, 9.0f },
        };
        for (const Case& k : cases)
        {
            float t = 9.0f;
            EXPECT_EQ(IntersectRayQuad(k.origin, k.dir, a, b, c, d, t), k.hit) << k.origin.GetX() << "," << k.origin.GetY();
            // Checked in all rows, so a miss must leave the distance at 9.
            EXPECT_FLOAT_EQ(t, k.t) << k.origin.GetX() << "," << k.origin.GetY();
        }
    }

    TEST(Intersect, RayAgainstOrientedBox)
    {
        // A quarter turn of 90 degrees would look unturned; 45 degrees points an edge at the
        // origin, so the box reaches sqrt(2) along x instead of 1.
        const Obb turned = Obb::CreateFromPositionRotationAndHalfLengths(Vector3(5.0f, 0.0f, 0.0f), Quaternion::CreateRotationZ(Constants::Pi / 4.0f), Vector3(1.0f));
        float t = 9.0f;
        ASSERT_EQ(IntersectRayObb(Vector3::CreateZero(), Vector3::CreateAxisX(), turned, t), 1);
        // The near edge is at 5 - 1.414, or about 3.586.
        EXPECT_NEAR(t, 5.0f - std::sqrt(2.0f), 1e-5f);
        ASSERT_EQ(IntersectRayObb(Vector3(5.0f, 0.0f, 0.0f), Vector3::CreateAxisX(), turned, t), 1);
        EXPECT_NEAR(t, std::sqrt(2.0f), 1e-5f) << "a ray starting inside reports its exit";
        t = 9.0f;
        // Passes at 1.5, just beyond the 1.414 that the turned box reaches sideways.
        EXPECT_EQ(IntersectRayObb(Vector3(0.0f, 1.5f, 0.0f), Vector3::CreateAxisX(), turned, t), 0);
        // The box lies behind this ray, so it has no exit ahead to report either.
        EXPECT_EQ(IntersectRayObb(Vector3(0.0f, 0.0f, 0.0f), -Vector3::CreateAxisX(), turned, t), 0);

        // The half length of 2 along y differs from the others, so mixing up axes and lengths
        // changes the result.
        const Obb straight = Obb::CreateFromPositionRotationAndHalfLengths(Vector3(5.0f, 0.0f, 0.0f), Quaternion::CreateIdentity(), Vector3(1.0f, 2.0f, 1.0f));
        EXPECT_EQ(IntersectRayObb(Vector3(0.0f, 3.0f, 0.0f), Vector3::CreateAxisX(), straight, t), 0) << "parallel outside the slab";
        // Holds for the three misses since the last reset.
        EXPECT_EQ(t, 9.0f);
        // The same box given as centre, axes and half lengths. At y = 1.5 the ray hits only if the
        // 2 is paired with the y axis; it then enters at x = 4.
        EXPECT_EQ(IntersectRayBox(Vector3(0.0f, 1.5f, 0.0f), Vector3::CreateAxisX(), Vector3(5.0f, 0.0f, 0.0f), Vector3::CreateAxisX(), Vector3::CreateAxisY(),
                                  Vector3::CreateAxisZ(), 1.0f, 2.0f, 1.0f, t), 1);
        EXPECT_FLOAT_EQ(t, 4.0f);
    }

    TEST(Intersect, SegmentAgainstCylinderAndCapsule)
    {
        const Vector3 p(0.0f, 0.0f, 0.0f);
        const Vector3 q(0.0f, 0.0f, 1.0f);
        struct Case
        {
            const char* what;
            Vector3 start;
            // The full vector from start to end, not a direction: start + vector is the far end,
            // and t is the fraction of it covered.
            Vector3 vector;
            SegmentCylinderResult result;
            float t;
        };
        // The cylinder runs from z = 0 to z = 1 with radius 1. The slanted row from (0, 0, -1)
        // along (0.5, 0, 2) reaches z = 0 at t = 0.5 with x = 0.25, inside the cap. The side row
        // goes from x = -2 to x = 2 and meets x = -1 after a quarter. Stopping short ends at x =
        // -2, so its line would hit but the segment does not.
        const Case cylinderCases[] = {
            { "starts inside", Vector3(0.0f, 0.0f, 0.5f), Vector3(5.0f, 0.0f, 0.0f), SegmentCylinderResult::StartInside, 0.0f },
            { "parallel below P", Vector3(0.5f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 2.0f), SegmentCylinderResult::CapP, 0.5f },
            { "parallel above Q", Vector3(0.5f, 0.0f, 2.0f), Vector3(0.0f, 0.0f, -2.0f), SegmentCylinderResult::CapQ, 0.5f },
            { "slanted through the P end", Vector3(0.0f, 0.0f, -1.0f), Vector3(0.5f, 0.0f, 2.0f), SegmentCylinderResult::CapP, 0.5f },
            { "slanted through the Q end", Vector3(0.0f, 0.0f, 2.0f), Vector3(0.5f, 0.0f, -2.0f), SegmentCylinderResult::CapQ, 0.5f },
            { "side", Vector3(-2.0f, 0.0f, 0.5f), Vector3(4.0f, 0.0f, 0.0f), SegmentCylinderResult::Side, 0.25f },
            { "stops short", Vector3(-3.0f, 0.0f, 0.5f), Vector3(1.0f, 0.0f, 0.0f), SegmentCylinderResult::None, 9.0f },
            { "beyond Q", Vector3(-3.0f, 0.0f, 1.5f), Vector3(6.0f, 0.0f, 0.0f), SegmentCylinderResult::None, 9.0f },
            { "parallel outside", Vector3(2.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 3.0f), SegmentCylinderResult::None, 9.0f },
        };
        for (const Case& c : cylinderCases)
        {
            float t = 9.0f;
            EXPECT_EQ(IntersectSegmentCylinder(c.start, c.vector, p, q, 1.0f, t), c.result) << c.what;
            // After a miss the distance has no defined meaning in this test, so it is not
            // compared.
            if (c.result != SegmentCylinderResult::None)
            {
                EXPECT_NEAR(t, c.t, 1e-5f) << c.what;
            }
        }

        // With spheres of radius 1 around z = 0 and z = 2 the capsule covers z from -1 to 3.
        const Vector3 q2(0.0f, 0.0f, 2.0f);
        // From z = -3 the lower sphere is met at -1, after 2 of 10 units. At z = 2.5 the ray
        // passes 0.5 above the upper centre, so half the chord is sqrt(1 - 0.25) and the entry
        // lies at (3 - sqrt(0.75)) / 6.
        const Case capsuleCases[] = {
            { "along the axis: the nearer sphere", Vector3(0.0f, 0.0f, -3.0f), Vector3(0.0f, 0.0f, 10.0f), SegmentCylinderResult::CapP, 0.2f },
            { "along the axis from above", Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, -10.0f), SegmentCylinderResult::CapQ, 0.2f },
            { "side", Vector3(-3.0f, 0.0f, 1.0f), Vector3(6.0f, 0.0f, 0.0f), SegmentCylinderResult::Side, 2.0f / 6.0f },
            { "inside the P sphere", Vector3(0.0f, 0.0f, -0.5f), Vector3(0.0f, 0.0f, -5.0f), SegmentCylinderResult::StartInside, 9.0f },
            { "across the Q sphere", Vector3(-3.0f, 0.0f, 2.5f), Vector3(6.0f, 0.0f, 0.0f), SegmentCylinderResult::CapQ, (3.0f - std::sqrt(0.75f)) / 6.0f },
            { "misses", Vector3(-3.0f, 0.0f, 3.5f), Vector3(6.0f, 0.0f, 0.0f), SegmentCylinderResult::None, 9.0f },
            // A segment that ends before it reaches a sphere does not hit it, as no other segment test reports a hit past t = 1.
            { "stops short of the P sphere", Vector3(0.0f, 0.0f, -5.0f), Vector3(0.0f, 0.0f, 1.0f), SegmentCylinderResult::None, 9.0f },
            { "stops short of the Q sphere", Vector3(0.0f, 0.0f, 7.0f), Vector3(0.0f, 0.0f, -1.0f), SegmentCylinderResult::None, 9.0f },
            { "stops short beside the Q sphere", Vector3(-3.0f, 0.0f, 2.5f), Vector3(1.0f, 0.0f, 0.0f), SegmentCylinderResult::None, 9.0f },
            { "ends exactly on the P sphere", Vector3(0.0f, 0.0f, -5.0f), Vector3(0.0f, 0.0f, 4.0f), SegmentCylinderResult::CapP, 1.0f },
        };
        for (const Case& c : capsuleCases)
        {
            float t = 9.0f;
            EXPECT_EQ(IntersectSegmentCapsule(c.start, c.vector, p, q2, 1.0f, t), c.result) << c.what;
            // A start inside is compared as well, and its expected 9 shows a difference from the
            // cylinder: the cylinder writes 0, the capsule leaves the distance as it was. Callers
            // have to look at the result before they read the distance.
            if (c.result != SegmentCylinderResult::None)
            {
                EXPECT_NEAR(t, c.t, 1e-5f) << c.what;
            }
        }
    }

    TEST(Intersect, SegmentAgainstCylinderAndCapsuleOfAnyScale)
    {
        // Links of a robot model are measured in metres: centimetre solids, millimetre sweeps and
        // spheres (capsules of no length) are the common case, not the exception.
        struct Case
        {
            const char* what;
            // Chooses the routine: the capsule test if true, the cylinder test if false.
            bool capsule;
            Vector3 p;
            Vector3 q;
            float radius;
            Vector3 start;
            Vector3 vector;
            SegmentCylinderResult result;
            float t;
        };
        // Segment and solid differ in size by up to a thousand times here, instead of being scaled
        // together. The centimetre sweep starts at x = -1.005 and meets the surface at -1 halfway
        // along its 0.01. When both axis ends coincide there is no axis direction: the cylinder is
        // then empty, while the capsule becomes a sphere whose hit is reported as CapQ. The last
        // rows use a zero vector, so the answer rests on the distance to the end centres; (0, 0.5,
        // 2.5) is about 0.707 from the upper one.
        const Case cases[] = {
            { "a metre across a centimetre cylinder", false, Vector3(0.0f), Vector3(0.0f, 0.0f, 0.01f), 0.01f, Vector3(-0.5f, 0.0f, 0.005f),
                Vector3(1.0f, 0.0f, 0.0f), SegmentCylinderResult::Side, 0.49f },
            { "a metre across a centimetre capsule", true, Vector3(0.0f), Vector3(0.0f, 0.0f, 0.01f), 0.01f, Vector3(-0.5f, 0.0f, 0.005f),
                Vector3(1.0f, 0.0f, 0.0f), SegmentCylinderResult::Side, 0.49f },
            { "a centimetre across the side of a metre cylinder", false, Vector3(0.0f), Vector3(0.0f, 0.0f, 1.0f), 1.0f,
                Vector3(-1.005f, 0.0f, 0.5f), Vector3(0.01f, 0.0f, 0.0f), SegmentCylinderResult::Side, 0.5f },
            { "a millimetre parallel to the axis below P", false, Vector3(0.0f), Vector3(0.0f, 0.0f, 1.0f), 1.0f,
                Vector3(0.5f, 0.0f, -0.0005f), Vector3(0.0f, 0.0f, 0.001f), SegmentCylinderResult::CapP, 0.5f },
            { "a cylinder of no height is hit by nothing", false, Vector3(0.0f), Vector3(0.0f), 1.0f, Vector3(-5.0f, 0.0f, 7.0f),
                Vector3(10.0f, 0.0f, 0.0f), SegmentCylinderResult::None, 9.0f },
            { "a capsule of no length is a sphere: far past it", true, Vector3(0.0f), Vector3(0.0f), 1.0f, Vector3(-5.0f, 0.0f, 7.0f),
                Vector3(10.0f, 0.0f, 0.0f), SegmentCylinderResult::None, 9.0f },
            { "a capsule of no length is a sphere: through it", true, Vector3(0.0f), Vector3(0.0f), 1.0f, Vector3(-5.0f, 0.0f, 0.0f),
                Vector3(10.0f, 0.0f, 0.0f), SegmentCylinderResult::CapQ, 0.4f },
            { "a point inside the P sphere", true, Vector3(0.0f), Vector3(0.0f, 0.0f, 2.0f), 1.0f, Vector3(0.0f, 0.0f, -0.5f), Vector3(0.0f),
                SegmentCylinderResult::StartInside, 9.0f },
            { "a point inside the Q sphere", true, Vector3(0.0f), Vector3(0.0f, 0.0f, 2.0f), 1.0f, Vector3(0.0f, 0.5f, 2.5f), Vector3(0.0f),
                SegmentCylinderResult::StartInside, 9.0f },
            { "a point outside both spheres", true, Vector3(0.0f), Vector3(0.0f, 0.0f, 2.0f), 1.0f, Vector3(0.0f, 0.0f, -1.5f), Vector3(0.0f),
                SegmentCylinderResult::None, 9.0f },
        };
        for (const Case& c : cases)
        {
            float t = 9.0f;
            const SegmentCylinderResult result = c.capsule ? IntersectSegmentCapsule(c.start, c.vector, c.p, c.q, c.radius, t)
                                                           : IntersectSegmentCylinder(c.start, c.vector, c.p, c.q, c.radius, t);
            // The loop compares result codes first, because the distance is meaningful only
            // together with them.
            EXPECT_EQ(result, c.result) << c.what;
            if (c.result != SegmentCylinderResult::None)
            {
                EXPECT_NEAR(t, c.t, 1e-4f) << c.what;
            }
        }
    }

    TEST(Intersect, SegmentAgainstPolyhedron)
    {
        // The unit cube as six planes with outward normals.
        const Plane cube[] = {
            Plane::CreateFromNormalAndDistance(Vector3(-1.0f, 0.0f, 0.0f), 0.0f), Plane::CreateFromNormalAndDistance(Vector3(1.0f, 0.0f, 0.0f), -1.0f),
            Plane::CreateFromNormalAndDistance(Vector3(0.0f, -1.0f, 0.0f), 0.0f), Plane::CreateFromNormalAndDistance(Vector3(0.0f, 1.0f, 0.0f), -1.0f),
            Plane::CreateFromNormalAndDistance(Vector3(0.0f, 0.0f, -1.0f), 0.0f), Plane::CreateFromNormalAndDistance(Vector3(0.0f, 0.0f, 1.0f), -1.0f),
        };
        float tFirst = 9.0f, tLast = 9.0f;
        int first = 9, last = 9;
        // Enters through x = 0 after 1 of 3 units and leaves through x = 1 after 2. The two
        // indices name the planes in array order: 0 faces -x and 1 faces +x.
        ASSERT_TRUE(IntersectSegmentPolyhedron(Vector3(-1.0f, 0.5f, 0.5f), Vector3(3.0f, 0.0f, 0.0f), cube, 6, tFirst, tLast, first, last));
        EXPECT_FLOAT_EQ(tFirst, 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(tLast, 2.0f / 3.0f);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 1);

        ASSERT_TRUE(IntersectSegmentPolyhedron(Vector3(0.5f, 0.5f, 0.5f), Vector3(0.0f, 0.0f, 2.0f), cube, 6, tFirst, tLast, first, last));
        // No plane is entered when the segment starts inside, which is reported as index -1.
        EXPECT_EQ(first, -1);
        EXPECT_EQ(last, 5);
        // From the centre the top face is 0.5 away and the vector is 2 long.
        EXPECT_FLOAT_EQ(tLast, 0.25f);

        tFirst = 9.0f;
        // A segment that crosses no face gives false although it lies within the solid, so false
        // does not mean outside.
        EXPECT_FALSE(IntersectSegmentPolyhedron(Vector3(0.2f, 0.5f, 0.5f), Vector3(0.5f, 0.0f, 0.0f), cube, 6, tFirst, tLast, first, last)) << "wholly inside";
        EXPECT_FALSE(IntersectSegmentPolyhedron(Vector3(-1.0f, 2.0f, 0.5f), Vector3(3.0f, 0.0f, 0.0f), cube, 6, tFirst, tLast, first, last)) << "parallel outside";
        // Reaches x = 0 at 1 / 1.2 = 0.83 but has already left y = 1 at 2 / 3. Entering one slab
        // after leaving another means a miss.
        EXPECT_FALSE(IntersectSegmentPolyhedron(Vector3(-1.0f, -1.0f, 0.5f), Vector3(1.2f, 3.0f, 0.0f), cube, 6, tFirst, tLast, first, last)) << "passes a corner";
        EXPECT_FALSE(IntersectSegmentPolyhedron(Vector3(-1.0f, 0.5f, 0.5f), Vector3(3.0f, 0.0f, 0.0f), cube, 0, tFirst, tLast, first, last)) << "no planes";
        // Covers all four failing calls above, including the one with no planes.
        EXPECT_EQ(tFirst, 9.0f);
    }

    TEST(Intersect, ClosestPointsOfSegments)
    {
        struct Case
        {
            Vector3 p1, q1, p2, q2;
            // Expected fractions along the first and the second segment, both within 0 and 1.
            float s, t;
        };
        // Row two has its nearest points beyond the first segment's end, so s is clamped to 1.
        // Parallel segments are equally close along their whole length, and the test fixes the
        // choice at the start of both. The next three rows turn both segments, then the first,
        // then the second into a point, whose fraction is then 0. In the last row the piece is
        // 0.005 long against 1000, and x = 0.25 is 500.25 / 1000 of the way along.
        const Case cases[] = {
            { Vector3(0.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), Vector3(1.0f, -1.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), 0.5f, 0.5f },
            { Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(3.0f, 1.0f, 0.0f), Vector3(3.0f, 2.0f, 0.0f), 1.0f, 0.0f },
            { Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(-2.0f, 3.0f, 1.0f), Vector3(-2.0f, -3.0f, 1.0f), 0.0f, 0.5f },
            { Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f), 0.0f, 0.0f },
            { Vector3(1.0f, 1.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), Vector3(2.0f, 2.0f, 2.0f), Vector3(2.0f, 2.0f, 2.0f), 0.0f, 0.0f },
            { Vector3(0.5f, 2.0f, 0.0f), Vector3(0.5f, 2.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), 0.0f, 0.5f },
            { Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(0.25f, 3.0f, 0.0f), Vector3(0.25f, 3.0f, 0.0f), 0.25f, 0.0f },
            // A long ray over a short piece: the piece is short, not a point.
            { Vector3(-500.0f, 0.0f, 0.0f), Vector3(500.0f, 0.0f, 0.0f), Vector3(0.25f, -0.0025f, 1.0f), Vector3(0.25f, 0.0025f, 1.0f), 0.50025f, 0.5f },
        };
        // Proportions do not depend on the unit of length: millimetre capsules and pieces are segments too.
        for (const float scale : { 1.0f, 0.001f })
        {
            for (const Case& c : cases)
            {
                // At the small scale the 0.005 piece is 0.000005 long, with a squared length of
                // 2.5e-11, yet it still has to be handled as a segment.
                const Vector3 p1 = c.p1 * scale, q1 = c.q1 * scale, p2 = c.p2 * scale, q2 = c.q2 * scale;
                float s = 9.0f, t = 9.0f;
                Vector3 c1, c2;
                ClosestSegmentSegment(p1, q1, p2, q2, s, t, c1, c2);
                EXPECT_NEAR(s, c.s, 1e-5f) << c.p2.GetX() << " at scale " << scale;
                EXPECT_NEAR(t, c.t, 1e-5f) << c.p2.GetX() << " at scale " << scale;
                // The tolerance shrinks with the scene, otherwise it would be as large as a whole
                // millimetre segment.
                EXPECT_TRUE(c1.IsClose(p1 + (q1 - p1) * c.s, 1e-3f * scale));
                EXPECT_TRUE(c2.IsClose(p2 + (q2 - p2) * c.t, 1e-3f * scale));
                Vector3 short1, short2;
                // The overload without fractions has to return the very same points as the full
                // one.
                ClosestSegmentSegment(p1, q1, p2, q2, short1, short2);
                EXPECT_EQ(short1, c1);
                EXPECT_EQ(short2, c2);
            }
        }
    }

    TEST(Intersect, ClosestPointOnSegment)
    {
        const Vector3 start(1.0f, 0.0f, 0.0f), end(3.0f, 0.0f, 0.0f);
        struct Case
        {
            Vector3 point;
            float proportion;
            Vector3 closest;
        };
        // The segment is 2 long, so x = 2.5 lies 1.5 / 2 = 0.75 along it. The first and last
        // points project beyond an end and are clamped to it; the second projects exactly onto the
        // start.
        const Case cases[] = {
            { Vector3(0.0f, 1.0f, 0.0f), 0.0f, start },
            { Vector3(1.0f, 2.0f, 0.0f), 0.0f, start },
            { Vector3(2.5f, 0.0f, -2.0f), 0.75f, Vector3(2.5f, 0.0f, 0.0f) },
            { Vector3(5.0f, 1.0f, 1.0f), 1.0f, end },
        };
        for (const Case& c : cases)
        {
            float proportion = 9.0f;
            Vector3 closest;
            ClosestPointSegment(c.point, start, end, proportion, closest);
            EXPECT_FLOAT_EQ(proportion, c.proportion);
            EXPECT_EQ(closest, c.closest);
            // The distance routine gets no closest point and has to reach the same answer by
            // itself. It returns the square: for the third point, 2 away from the segment, that is
            // 4.
            EXPECT_FLOAT_EQ(PointSegmentDistanceSq(c.point, start, end), (c.point - c.closest).GetLengthSq());
        }
    }
} // namespace
