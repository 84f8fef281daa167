// Welding and segmentation by normal angle.

#include <Common/MeshProcess/MeshSegmenter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using MeshProcess::MeshComponent;
    using MeshProcess::TriangleRecord;
    using Point = std::array<double, 3>;

    // The three corners get different UVs, the same for each triangle built here, so a test can
    // tell from a UV which corner of a triangle it came from.
    TriangleRecord Triangle(const Point& a, const Point& b, const Point& c)
    {
        TriangleRecord t;
        t.corners = { a, b, c };
        t.uvs = { { { 0.1, 0.2 }, { 0.3, 0.4 }, { 0.5, 0.6 } } };
        return t;
    }

    // Runs a new segmenter with a limit of 30 degrees unless told otherwise and a welding grid of
    // step 1e-5, the step that the snapping and off-grid tests count on.
    std::vector<MeshComponent> Segment(const std::vector<TriangleRecord>& triangles, double angle = 30.0)
    {
        MeshProcess::MeshSegmenter segmenter;
        std::vector<MeshComponent> components;
        segmenter.Segment(triangles, angle, 1e-5, components);
        return components;
    }

    // Two triangles over the edge (0,0,0)-(1,0,0), the second tilted up by the angle.
    std::vector<TriangleRecord> Hinge(double degrees)
    {
        const double r = degrees * 3.14159265358979323846 / 180.0;
        // The second triangle runs along the shared edge in the opposite direction, so both are
        // wound alike. Their normals are (0, 0, 1) and (0, sin r, cos r), which differ by exactly
        // the given angle.
        return { Triangle({ 0, 0, 0 }, { 1, 0, 0 }, { 0.5, 1, 0 }),
                 Triangle({ 1, 0, 0 }, { 0, 0, 0 }, { 0.5, -std::cos(r), std::sin(r) }) };
    }

    TEST(MeshSegmenterTest, NormalAngleDecidesWhetherNeighboursJoin)
    {
        struct Case
        {
            double degrees;
            std::size_t components;
        };
        // 29 and 31 degrees bracket the default limit of 30. The limit itself is left out, where
        // rounding in the sine and cosine could tip the result either way.
        for (const Case& c : { Case{ 29.0, 1 }, Case{ 31.0, 2 }, Case{ 0.0, 1 }, Case{ 90.0, 2 } })
        {
            EXPECT_EQ(Segment(Hinge(c.degrees)).size(), c.components) << c.degrees;
        }
        const std::vector<MeshComponent> joined = Segment(Hinge(10.0));
        ASSERT_EQ(joined.size(), 1u);
        EXPECT_EQ(joined[0].points.size(), 4u); // the shared edge is welded
        // Points are numbered at first use: the first triangle brings 0, 1 and 2, the second
        // starts on the shared edge at 1 and 0 and adds only its apex as 3.
        EXPECT_EQ(joined[0].indices, (std::vector<uint64_t>{ 0, 1, 2, 1, 0, 3 }));
        // UVs belong to corners and not to welded points, so two triangles keep six of them over
        // four points.
        EXPECT_EQ(joined[0].uvs.size(), 6u);
        // Entry 3 is the first corner of the second triangle. It keeps its own UV although its
        // point, number 1, came with { 0.3, 0.4 } in the first triangle.
        EXPECT_EQ(joined[0].uvs[3], (std::array<double, 2>{ 0.1, 0.2 }));
    }

    TEST(MeshSegmenterTest, DegenerateAndRepeatedTrianglesAreDropped)
    {
        const std::vector<TriangleRecord> triangles{
            Triangle({ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }),
            Triangle({ 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 0 }),       // same triangle, reversed
            Triangle({ 5, 5, 5 }, { 5.000001, 5, 5 }, { 6, 5, 5 }), // two corners in one cell
            Triangle({ 0, 0, 3 }, { 1, 0, 3 }, { 2, 0, 3 }),       // collinear
        };
        const std::vector<MeshComponent> components = Segment(triangles);
        ASSERT_EQ(components.size(), 1u);
        // Three indices mean that a single triangle of the four is left.
        EXPECT_EQ(components[0].indices, (std::vector<uint64_t>{ 0, 1, 2 }));
        EXPECT_TRUE(Segment({}).empty());
    }

    TEST(MeshSegmenterTest, CubeSplitsIntoItsSixSides)
    {
        const Point v[8] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
        // The sides are wound so that their normals point out of the cube. Neighbouring sides
        // therefore run along their common edge in opposite directions and meet at 90 degrees,
        // well over the limit of 30.
        const int quads[6][4] = { { 0, 3, 2, 1 }, { 4, 5, 6, 7 }, { 0, 1, 5, 4 }, { 2, 3, 7, 6 }, { 1, 2, 6, 5 }, { 0, 4, 7, 3 } };
        std::vector<TriangleRecord> triangles;
        for (const auto& q : quads)
        {
            triangles.push_back(Triangle(v[q[0]], v[q[1]], v[q[2]]));
            // The two halves share the diagonal from corner 2 to corner 0 in opposite directions
            // and have the same normal, so they join into one component.
            triangles.push_back(Triangle(v[q[2]], v[q[3]], v[q[0]]));
        }
        const std::vector<MeshComponent> components = Segment(triangles);
        ASSERT_EQ(components.size(), 6u);
        for (const MeshComponent& side : components)
        {
            EXPECT_EQ(side.indices.size(), 6u);
            // Points belong to their component: the six sides hold 24 points in total, though the
            // cube has only 8 corners.
            EXPECT_EQ(side.points.size(), 4u);
        }
    }

    TEST(MeshSegmenterTest, NonManifoldEdgeJoinsNothing)
    {
        // Three coplanar-ish fins on one edge: each its own component.
        const std::vector<TriangleRecord> triangles{ Triangle({ 0, 0, 0 }, { 1, 0, 0 }, { 0.5, 1, 0 }),
                                                     Triangle({ 1, 0, 0 }, { 0, 0, 0 }, { 0.5, -1, 0.01 }),
                                                     Triangle({ 0, 0, 0 }, { 1, 0, 0 }, { 0.5, 1, 0.02 }) };
        // The normals lie less than two degrees apart and the limit is 89, so the angle would let
        // them join. What keeps them apart is that three triangles share the edge.
        EXPECT_EQ(Segment(triangles, 89.0).size(), 3u);
    }

    TEST(MeshSegmenterTest, CornersSnapTowardZeroOnTheGrid)
    {
        const std::vector<MeshComponent> components =
            Segment({ Triangle({ -0.000015, 0, 0 }, { 0.000019, 1, 0 }, { 2.5, 0.25, 0 }) });
        ASSERT_EQ(components.size(), 1u);
        // -0.000015 is -1.5 steps and is cut to -1; rounding down would give -2.
        EXPECT_DOUBLE_EQ(components[0].points[0][0], -0.00001);
        // 0.000019 is 1.9 steps and is cut to 1; rounding to nearest would give 2.
        EXPECT_DOUBLE_EQ(components[0].points[1][0], 0.00001);
        // 2.5 / 1e-5 is just below 250000 in double precision.
        EXPECT_DOUBLE_EQ(components[0].points[2][0], std::trunc(2.5 / 1e-5) * 1e-5);
    }

    TEST(MeshSegmenterTest, CornersOffTheGridDropTheirTriangle)
    {
        // Not only special values are off the grid: 1e20 is finite, but 1e20 / 1e-5 = 1e25 steps,
        // far above the signed 64-bit limit of about 9.2e18.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Each a triangle that would keep a normal; its corners have no grid cell
        // (not a number, or past the signed 64-bit range at a step of 1e-5).
        const std::vector<TriangleRecord> offGrid{
            Triangle({ nan, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }),     Triangle({ inf, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }),
            Triangle({ 0, -inf, 0 }, { 1, 0, 0 }, { 0, 1, 0 }),    Triangle({ 1e20, 0, 0 }, { 1e20, 1e20, 0 }, { 0, 1e20, 0 }),
            Triangle({ -1e20, 0, 0 }, { 0, -1e20, 0 }, { 0, 0, -1e20 }),
        };
        for (const TriangleRecord& bad : offGrid)
        {
            // The good triangle comes after the bad one, so anything the bad one left behind would
            // show in its numbering or its points.
            const std::vector<MeshComponent> components = Segment({ bad, Triangle({ 0, 0, 5 }, { 1, 0, 5 }, { 0, 1, 5 }) });
            EXPECT_EQ(components.size(), 1u) << bad.corners[0][0] << " " << bad.corners[0][1];
            if (components.size() != 1)
            {
                // Moves on to the next case instead of ending the test, and keeps the lines below
                // from reading a component that may not exist.
                continue;
            }
            EXPECT_EQ(components[0].indices, (std::vector<uint64_t>{ 0, 1, 2 }));
            for (const auto& p : components[0].points)
            {
                // Snapping moves a coordinate by about one step of 1e-5 at most, well within 1e-4.
                // The corners of the bad triangles have z at 0 or -1e20, so one left among the
                // points would fail.
                EXPECT_NEAR(p[2], 5.0, 1e-4) << bad.corners[0][0];
            }
        }
    }

    TEST(MeshSegmenterTest, ASegmenterUsedAgainStartsFromEmptyTables)
    {
        const std::vector<TriangleRecord> first{ Triangle({ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }) };
        const std::vector<TriangleRecord> second{ Triangle({ 0, 0, 3 }, { 1, 0, 3 }, { 0, 1, 3 }),
                                                  Triangle({ 0, 0, 9 }, { 0, 1, 9 }, { 1, 0, 9 }) };
        MeshProcess::MeshSegmenter segmenter;
        std::vector<MeshComponent> components;
        segmenter.Segment(first, 30.0, 1e-5, components);
        // The second call gets the same output vector, still holding the first result. The size
        // check below requires that result to be replaced and not added to.
        segmenter.Segment(second, 30.0, 1e-5, components);
        const std::vector<MeshComponent> fresh = Segment(second);
        ASSERT_EQ(components.size(), fresh.size());
        for (std::size_t k = 0; k < fresh.size(); ++k)
        {
            EXPECT_EQ(components[k].points, fresh[k].points) << k;
            EXPECT_EQ(components[k].indices, fresh[k].indices) << k;
            EXPECT_EQ(components[k].uvs, fresh[k].uvs) << k;
        }
        // The two triangles of the second input share no corner, which makes six vertices. Those
        // of the first input would raise the count to nine.
        EXPECT_EQ(segmenter.WeldedVertices().size(), 6u);
    }
} // namespace
