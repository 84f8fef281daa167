// Convex hulls of random and degenerate point sets.

#include <Common/MeshProcess/ConvexHullBuilder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>

namespace
{
    using MeshProcess::ConvexHullBuilder;
    using MeshProcess::ConvexHullMesh;
    using MeshProcess::Vec3;

    // Shortcut for the tests that need no builder afterwards: a new builder runs per call, so
    // nothing carries over between hulls. The last argument of GetConvexHull is left out, which
    // selects the default rule for input without volume, the one that still returns triangles.
    ConvexHullMesh Hull(const std::vector<Vec3>& points, bool useInputIndices = false)
    {
        return ConvexHullBuilder().GetConvexHull(points.data(), points.size(), true, useInputIndices,
                                                 MeshProcess::kConvexHullDefaultEpsilon);
    }

    // Every edge is used once in each direction: the hull is closed and consistently wound.
    void ExpectClosed(const ConvexHullMesh& hull)
    {
        // A multiset, because a plain set would hide an edge that two triangles use in the same
        // direction. If 0-1 is stored twice its count is 2 and the check below fails.
        std::multiset<std::pair<uint64_t, uint64_t>> edges;
        for (std::size_t t = 0; t < hull.indices.size(); t += 3)
        {
            for (int k = 0; k < 3; ++k)
            {
                // Edges are stored as (from, to) without sorting, so the winding counts. The
                // modulo closes the triangle: at k = 2 the edge runs from corner 2 back to corner
                // 0.
                edges.insert({ hull.indices[t + k], hull.indices[t + (k + 1) % 3] });
            }
        }
        // A hull without triangles has no edges and passes here, so callers that need a real hull
        // must check the number of indices as well.
        for (const auto& [a, b] : edges)
        {
            EXPECT_EQ(edges.count({ a, b }), 1u);
            EXPECT_EQ(edges.count({ b, a }), 1u);
        }
    }

    TEST(ConvexHullBuilderTest, RandomPointsLieInsideAHullOfOutwardFacingTriangles)
    {
        // The fixed seed makes the engine repeat its sequence from run to run. The distribution
        // may still differ between standard libraries, so the checks hold for whatever points fall
        // in the cube rather than for particular values.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
        std::vector<Vec3> points;
        for (int i = 0; i < 2000; ++i)
        {
            points.push_back({ coordinate(random), coordinate(random), coordinate(random) });
        }
        // The cube's corners are on the hull; a point well inside is not.
        points.push_back({ 2, 2, 2 });
        points.push_back({ -2, -2, -2 });
        // The origin is the midpoint of the two far corners just added, so it can't be a hull
        // vertex. It is looked for by exact value below.
        points.push_back({ 0, 0, 0 });
        // A named builder, unlike in Hull, because its count of failed horizons is read after the
        // run.
        ConvexHullBuilder builder;
        const ConvexHullMesh hull = builder.GetConvexHull(points.data(), points.size(), true, false, MeshProcess::kConvexHullDefaultEpsilon);
        EXPECT_EQ(builder.FailedHorizonCount(), 0u);
        // Twelve indices are four triangles, the fewest that can enclose a volume. Stopping here
        // keeps the loops below from passing on an empty result.
        ASSERT_GE(hull.indices.size(), 12u);
        EXPECT_EQ(hull.vertexCount, hull.vertices.size());
        ExpectClosed(hull);

        Vec3 centre{ 0, 0, 0 };
        for (const Vec3& v : hull.vertices)
        {
            // Adds up the mean of the hull's vertices, one share of 1 / size at a time. The mean
            // of the vertices of a solid convex hull lies strictly inside it, which gives the
            // winding check a reference point.
            centre = MeshProcess::Add(centre, MeshProcess::Scale(v, 1.0 / hull.vertices.size()));
            EXPECT_FALSE(v == (Vec3{ 0, 0, 0 }));
        }
        for (std::size_t t = 0; t < hull.indices.size(); t += 3)
        {
            const Vec3& a = hull.vertices[hull.indices[t]];
            const Vec3& b = hull.vertices[hull.indices[t + 1]];
            const Vec3& c = hull.vertices[hull.indices[t + 2]];
            // Reverse winding: the normal points into the hull, so no input point is on its negative side.
            const Vec3 inward = MeshProcess::Cross(MeshProcess::Sub(b, a), MeshProcess::Sub(c, a));
            // The dot product is positive only if the normal points to the side of the triangle
            // where the centre lies. A triangle of zero area would give 0 and fail too.
            EXPECT_GT(MeshProcess::Dot(inward, MeshProcess::Sub(centre, a)), 0.0);
            for (const Vec3& p : points)
            {
                // The normal is not scaled to unit length, so this value is the distance times
                // twice the triangle's area. The triangle's own corners are among the points and
                // come out near zero, hence the small negative allowance for rounding.
                ASSERT_GE(MeshProcess::Dot(inward, MeshProcess::Sub(p, a)), -1e-9);
            }
        }
    }

    TEST(ConvexHullBuilderTest, DegenerateInputStillGivesAClosedHull)
    {
        EXPECT_TRUE(Hull({}).indices.empty());

        // A single point still gives four triangles, all of them over the one vertex. ExpectClosed
        // would not hold here: the edge 0-0 would be counted twelve times.
        const ConvexHullMesh one = Hull({ { 1, 2, 3 } });
        EXPECT_EQ(one.indices.size(), 12u);
        EXPECT_EQ(one.vertices.size(), 1u);

        // The only hull here built with input indices. Its size is read from vertexCount, which
        // must match the four points given.
        const ConvexHullMesh four = Hull({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } }, true);
        EXPECT_EQ(four.indices.size(), 12u);
        EXPECT_EQ(four.vertexCount, 4u);
        ExpectClosed(four);

        std::vector<Vec3> line;
        for (int i = 0; i < 10; ++i)
        {
            line.push_back({ static_cast<double>(i), 0, 0 });
        }
        // Ten points on the x axis span no plane, yet the default rule returns four triangles, as
        // it does for a single point.
        const ConvexHullMesh collinear = Hull(line);
        EXPECT_EQ(collinear.indices.size(), 12u);

        // A flat grid: a hull without volume whose vertices are the grid's corners.
        std::vector<Vec3> grid;
        for (int i = 0; i < 5; ++i)
        {
            for (int j = 0; j < 5; ++j)
            {
                grid.push_back({ static_cast<double>(i), static_cast<double>(j), 1.0 });
            }
        }
        const ConvexHullMesh flat = Hull(grid);
        ASSERT_FALSE(flat.indices.empty());
        for (const Vec3& v : flat.vertices)
        {
            // The comparison is exact: a vertex lifted off the plane to give the hull some volume
            // would fail, however small the step.
            EXPECT_EQ(v[2], 1.0);
        }
        // Corners are looked up by exact position, so the order in which the hull lists its
        // vertices does not matter.
        std::set<Vec3> corners(flat.vertices.begin(), flat.vertices.end());
        EXPECT_TRUE(corners.count({ 0, 0, 1 }) && corners.count({ 4, 4, 1 }) && corners.count({ 0, 4, 1 }) && corners.count({ 4, 0, 1 }));
    }

    TEST(ConvexHullBuilderTest, DegenerateRuleEmptyGivesNoTrianglesWhereClosedStillCloses)
    {
        std::vector<Vec3> line;
        std::vector<Vec3> grid;
        for (int i = 0; i < 5; ++i)
        {
            // The line runs along (1, 2, 0), so it is not parallel to an axis as the one in the
            // previous test is.
            line.push_back({ static_cast<double>(i), 2.0 * i, 0 });
            for (int j = 0; j < 5; ++j)
            {
                grid.push_back({ static_cast<double>(i), static_cast<double>(j), 1.0 });
            }
        }
        struct Case
        {
            const char* name;
            std::vector<Vec3> points;
        };
        // The cases lack volume for different reasons: too few points, copies, a common line or a
        // common plane. Five copies and three distinct of six hold more than four entries, so the
        // number of entries alone can't decide.
        const Case cases[] = {
            { "one point", { { 1, 2, 3 } } },
            { "three points", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } } },
            { "four in one plane", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } } },
            { "five copies", std::vector<Vec3>(5, Vec3{ 1, 1, 1 }) },
            { "three distinct of six", { { 0, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 1, 0 } } },
            { "collinear", line },
            { "flat grid", grid },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const ConvexHullMesh empty = ConvexHullBuilder().GetConvexHull(c.points.data(), c.points.size(), true, false,
                                                                           MeshProcess::kConvexHullDefaultEpsilon,
                                                                           MeshProcess::DegenerateHull::Empty);
            EXPECT_TRUE(empty.indices.empty());
            EXPECT_TRUE(empty.vertices.empty());
            // The same points under the default rule do give triangles, so the empty result above
            // comes from the rule and not from the input.
            EXPECT_FALSE(Hull(c.points).indices.empty());
        }
    }

    TEST(ConvexHullBuilderTest, DegenerateRuleDoesNotChangeAHullWithVolume)
    {
        std::vector<Vec3> tetrahedron{ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
        // The cube's centre comes first in the list, so the builder meets a point that must not
        // end up on the hull before it meets a corner.
        std::vector<Vec3> cube{ { 0.5, 0.5, 0.5 } };
        for (double x : { 0.0, 1.0 })
            for (double y : { 0.0, 1.0 })
                for (double z : { 0.0, 1.0 })
                    cube.push_back({ x, y, z });
        for (const std::vector<Vec3>* points : { &tetrahedron, &cube })
        {
            const ConvexHullMesh closed = Hull(*points);
            const ConvexHullMesh empty = ConvexHullBuilder().GetConvexHull(points->data(), points->size(), true, false,
                                                                           MeshProcess::kConvexHullDefaultEpsilon,
                                                                           MeshProcess::DegenerateHull::Empty);
            ExpectClosed(empty);
            // A cube has 6 sides of 2 triangles, 6 * 2 * 3 = 36 indices; a tetrahedron has 4 * 3 =
            // 12. This also rules out an empty hull, which ExpectClosed lets through.
            EXPECT_EQ(points == &cube ? 36u : 12u, empty.indices.size());
            // The same triangles, whichever tetrahedron the rule starts from.
            std::multiset<std::array<Vec3, 3>> closedTriangles;
            // Triangles are compared by corner positions, since the two runs may number their
            // vertices and order their triangles differently.
            std::multiset<std::array<Vec3, 3>> emptyTriangles;
            for (const auto& [hull, triangles] : { std::pair{ &closed, &closedTriangles }, std::pair{ &empty, &emptyTriangles } })
            {
                for (std::size_t t = 0; t < hull->indices.size(); t += 3)
                {
                    std::array<Vec3, 3> corners{ hull->vertices[hull->indices[t]], hull->vertices[hull->indices[t + 1]],
                                                 hull->vertices[hull->indices[t + 2]] };
                    // Start each triangle at its smallest corner, keeping its winding.
                    const auto first = std::min_element(corners.begin(), corners.end()) - corners.begin();
                    // Rotating keeps the cyclic order where sorting would lose it: (c, a, b)
                    // becomes (a, b, c), while the opposite winding (c, b, a) becomes (a, c, b)
                    // and stays different.
                    std::rotate(corners.begin(), corners.begin() + first, corners.end());
                    triangles->insert(corners);
                }
            }
            // A cube side can be split along either diagonal, so equality here also means that
            // both rules chose the same one.
            EXPECT_EQ(closedTriangles, emptyTriangles);
        }
    }

    TEST(ConvexHullBuilderTest, DegenerateRuleEmptyTellsFlatFromSmallByDistance)
    {
        // A cube a few millimetres wide is a solid; under the empty rule a
        // slab thinner than the tolerance is flat, at any size.
        struct Case
        {
            double side;
            double height;
            std::size_t indices;
        };
        // The last slab is 4e-11 high, a hundred-millionth of its side, and must count as flat.
        // The cube of side 1e-4 is small in all directions and keeps its 36 indices.
        const Case cases[] = { { 1.0, 1.0, 36 }, { 0.004, 0.004, 36 }, { 1e-4, 1e-4, 36 }, { 0.004, 0.004 * 1e-8, 0 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.side << " by " << c.height);
            std::vector<Vec3> box;
            for (double x : { 0.0, c.side })
                for (double y : { 0.0, c.side })
                    for (double z : { 0.0, c.height })
                        box.push_back({ x + c.side, y, z });
            // The box spans x from side to 2 * side, so this is its centre. It must not become a
            // vertex, which leaves the 8 corners expected below.
            box.push_back({ 1.5 * c.side, 0.5 * c.side, 0.5 * c.height });
            const ConvexHullMesh hull = ConvexHullBuilder().GetConvexHull(box.data(), box.size(), true, false,
                                                                          MeshProcess::kConvexHullDefaultEpsilon,
                                                                          MeshProcess::DegenerateHull::Empty);
            EXPECT_EQ(c.indices, hull.indices.size());
            if (c.indices != 0)
            {
                ExpectClosed(hull);
                EXPECT_EQ(8u, hull.vertices.size());
            }
        }
    }
} // namespace
