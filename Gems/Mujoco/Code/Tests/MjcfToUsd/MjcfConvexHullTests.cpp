/*
 * Checks the convex hull builder and the reading of point clouds given as text. BuildConvexHull
 * returns loose triangles, with three vertices of their own and one normal each, and
 * ExpectClosedConvexHull tests the properties that any solid hull must have. The tests around it
 * add what those properties cannot show, such as the number of triangles, the volume or corners
 * that equal input points exactly. CreateMeshFromPointCloud is tested for the numbers it accepts,
 * for the exceptions it throws and, through the importer, for the STL file made from a mesh asset.
 */
#include <Importer/MjcfToUsd/Read/MjcfConvexHull.h>
#include <Importer/MjcfToUsd/Model/MjcfMesh.h>

#include "MjcfTestModel.h"

#include <Common/DecimalCommaLocale.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace
{
    using P = std::array<float, 3>;

    P Sub(const P& a, const P& b) { return { a[0] - b[0], a[1] - b[1], a[2] - b[2] }; }
    float Dot(const P& a, const P& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    // For a triangle a, b, c the product of b - a and c - a points to the side from which the
    // corners run counterclockwise, which is how the winding is compared with the normal.
    P Cross(const P& a, const P& b) { return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] }; }

    //! Every point lies behind every triangle's plane, each normal is the unit
    //! normal of its triangle's winding, and the triangles close a sphere-like surface.
    void ExpectClosedConvexHull(const mujoco::HullMesh& hull, const std::vector<P>& points, bool closed = true)
    {
        const std::size_t triangles = hull.normals.size();
        // No closed solid has fewer than four faces. These assertions leave only this helper: the
        // calling test goes on after it.
        ASSERT_GE(triangles, 4u);
        ASSERT_EQ(3 * triangles, hull.vertices.size());
        ASSERT_EQ(3 * triangles, hull.indices.size());
        // Corners are matched by their exact coordinates, so triangles that meet in a point must
        // hold identical floats for it.
        std::set<P> corners;
        // Counts directed edges: a to b and b to a are two entries.
        std::map<std::pair<P, P>, int> edges;
        for (std::size_t t = 0; t < triangles; ++t)
        {
            const P& a = hull.vertices[3 * t];
            const P& b = hull.vertices[3 * t + 1];
            const P& c = hull.vertices[3 * t + 2];
            const P& n = hull.normals[t];
            EXPECT_NEAR(1.0f, std::sqrt(Dot(n, n)), 1e-4f);
            // Strictly greater than zero, so a triangle without area fails as well as one that is
            // wound the wrong way round.
            EXPECT_GT(Dot(Cross(Sub(b, a), Sub(c, a)), n), 0.0f) << "triangle " << t;
            for (const P& p : points)
            {
                // The normal has unit length, so the product is the point's distance in front of
                // the plane, and the tolerance is a length.
                EXPECT_LE(Dot(n, Sub(p, a)), 1e-3f) << "triangle " << t;
            }
            corners.insert({ a, b, c });
            ++edges[{ a, b }];
            ++edges[{ b, c }];
            ++edges[{ c, a }];
        }
        for (const auto& [edge, uses] : edges)
        {
            // With closed set to false neither the edges nor the Euler sum are checked; the
            // planes, normals and indices still are.
            if (!closed)
                break;
            // On a closed surface that is wound the same way all over, two neighbours run along
            // their common edge in opposite directions. Each direction therefore occurs once, and
            // its reverse must exist.
            EXPECT_EQ(1, uses);
            EXPECT_EQ(1u, edges.count({ edge.second, edge.first })) << "open edge";
        }
        // Euler characteristic of a closed surface of genus 0.
        if (closed)
        {
            // Corners minus edges plus faces. Each edge was counted in both directions, hence the
            // half: a tetrahedron gives 4 - 12 / 2 + 4 = 2.
            EXPECT_EQ(2, static_cast<int>(corners.size()) - static_cast<int>(edges.size() / 2) + static_cast<int>(triangles));
        }
        for (std::size_t i = 0; i < hull.indices.size(); ++i)
        {
            // Vertices are not shared between triangles, so the indices simply count up.
            EXPECT_EQ(i, hull.indices[i]);
        }
    }

    TEST(MjcfConvexHull, Tetrahedron)
    {
        const std::vector<P> points{ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
        const mujoco::HullMesh hull = mujoco::BuildConvexHull(points.data(), 4);
        EXPECT_EQ(4u, hull.normals.size());
        ExpectClosedConvexHull(hull, points);
        for (const P& p : points)
        {
            EXPECT_NE(hull.vertices.end(), std::find(hull.vertices.begin(), hull.vertices.end(), p));
        }
    }

    TEST(MjcfConvexHull, InnerAndRepeatedPointsAreNoCorners)
    {
        // The loops below add (1, 1, 1) a fourth time, as one of the cube's eight corners. The
        // fourth point here is the cube's centre.
        std::vector<P> points{ { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 }, { 0.5f, 0.5f, 0.5f } };
        for (float x : { 0.0f, 1.0f })
            for (float y : { 0.0f, 1.0f })
                for (float z : { 0.0f, 1.0f })
                    points.push_back({ x, y, z });
        const mujoco::HullMesh hull = mujoco::BuildConvexHull(points.data(), static_cast<std::uint32_t>(points.size()));
        // Six square faces of two triangles each.
        EXPECT_EQ(12u, hull.normals.size());
        ExpectClosedConvexHull(hull, points);
        EXPECT_EQ(hull.vertices.end(), std::find(hull.vertices.begin(), hull.vertices.end(), P{ 0.5f, 0.5f, 0.5f }));
    }

    TEST(MjcfConvexHull, PointsOnASphere)
    {
        std::vector<P> points;
        for (int i = 0; i < 200; ++i)
        {
            // A spiral of points over the sphere, with some inside it.
            const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / 200.0f;
            // The z values run from 0.995 down to -0.995, so the root's argument stays positive.
            // Every seventh point is drawn halfway towards the z axis.
            const float r = std::sqrt(1.0f - z * z) * (i % 7 == 0 ? 0.5f : 1.0f);
            const float angle = 2.39996f * static_cast<float>(i);
            points.push_back({ r * std::cos(angle) * 3.0f, r * std::sin(angle) * 3.0f, z * 3.0f });
        }
        const mujoco::HullMesh hull = mujoco::BuildConvexHull(points.data(), static_cast<std::uint32_t>(points.size()));
        ExpectClosedConvexHull(hull, points);
    }

    TEST(MjcfConvexHull, GridsWithManyPointsInOnePlaneOrLine)
    {
        // Points on the faces and edges of a box are pushed out along face
        // normals one by one; the hull must still close and hold every point.
        for (int size : { 3, 4, 6, 10 })
        {
            std::vector<P> points;
            for (int x = 0; x < size; ++x)
                for (int y = 0; y < size; ++y)
                    for (int z = 0; z < size; ++z)
                        points.push_back({ static_cast<float>(x), static_cast<float>(y), static_cast<float>(z) });
            const mujoco::HullMesh hull = mujoco::BuildConvexHull(points.data(), static_cast<std::uint32_t>(points.size()));
            SCOPED_TRACE(size);
            ExpectClosedConvexHull(hull, points);
        }
    }

    TEST(MjcfConvexHull, LatticesGiveTheExactBox)
    {
        // Large lattices have many points within epsilon of the faces' planes:
        // the hull is still the box itself, its corners are input points
        // unchanged and it encloses exactly the box's volume. A turn about z
        // takes the sides off the axes, so that their planes carry rounding.
        struct Case
        {
            // Points along each side; the box's edge length is one less.
            int size;
            // Angle about z, in radians.
            float turn;
        };
        for (const Case& c : { Case{ 5, 0.0f }, Case{ 8, 0.0f }, Case{ 12, 0.0f }, Case{ 8, 0.3f } })
        {
            const int size = c.size;
            const float cs = std::cos(c.turn);
            const float sn = std::sin(c.turn);
            std::vector<P> points;
            for (int x = 0; x < size; ++x)
                for (int y = 0; y < size; ++y)
                    for (int z = 0; z < size; ++z)
                        points.push_back({ cs * x - sn * y, sn * x + cs * y, static_cast<float>(z) });
            const mujoco::HullMesh hull = mujoco::BuildConvexHull(points.data(), static_cast<std::uint32_t>(points.size()));
            SCOPED_TRACE(testing::Message() << size << " turned " << c.turn);
            ExpectClosedConvexHull(hull, points);
            const float last = static_cast<float>(size - 1);
            double volume = 0.0;
            // Sums the signed volumes of the tetrahedra between the origin and each triangle. The
            // parts outside the solid cancel out, provided that the surface is closed and wound
            // outwards.
            for (std::size_t t = 0; t < hull.normals.size(); ++t)
            {
                const P& a = hull.vertices[3 * t];
                volume += Dot(a, Cross(hull.vertices[3 * t + 1], hull.vertices[3 * t + 2])) / 6.0;
            }
            // For size 5 the edge is 4 long and the volume 64.
            EXPECT_NEAR(static_cast<double>(last) * last * last, volume, 1e-3);
            for (const P& v : hull.vertices)
            {
                // Compared without a tolerance: a corner has to be one of the input points, not
                // one computed from planes.
                EXPECT_NE(points.end(), std::find(points.begin(), points.end(), v)) << v[0] << " " << v[1] << " " << v[2];
            }
            // The eight corners are worked out by the same expression as the input points, so that
            // they come out as the same floats and can be compared exactly.
            for (float x : { 0.0f, last })
                for (float y : { 0.0f, last })
                    for (float z : { 0.0f, last })
                        EXPECT_NE(hull.vertices.end(), std::find(hull.vertices.begin(), hull.vertices.end(), P{ cs * x - sn * y, sn * x + cs * y, z }));
        }
    }

    TEST(MjcfConvexHull, LatticeShakenBelowTheTolerance)
    {
        // Jitter smaller than epsilon makes the sides' points nearly but not
        // exactly coplanar, and the edges' points nearly collinear.
        std::vector<P> points;
        // A fixed start value gives the same points on every run, so a failure can be repeated.
        // The unsigned arithmetic wraps around by definition.
        std::uint32_t state = 12345;
        const auto jitter = [&state]() {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly. Divided by 2 to the power of 24 they lie in
            // [0, 1), which makes the jitter at most 1e-4 to either side.
            return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 2e-4f;
        };
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 7; ++y)
                for (int z = 0; z < 7; ++z)
                    points.push_back({ x + jitter(), y + jitter(), z + jitter() });
        const mujoco::HullMesh hull = mujoco::BuildConvexHull(points.data(), static_cast<std::uint32_t>(points.size()));
        ExpectClosedConvexHull(hull, points);
        double volume = 0.0;
        for (std::size_t t = 0; t < hull.normals.size(); ++t)
        {
            volume += Dot(hull.vertices[3 * t], Cross(hull.vertices[3 * t + 1], hull.vertices[3 * t + 2])) / 6.0;
        }
        // The edge is 6 long, so the volume is near 6 * 6 * 6 = 216. Moving opposite sides by 1e-4
        // each changes it by about 3 * 36 * 2e-4 = 0.02, which the tolerance covers.
        EXPECT_NEAR(216.0, volume, 0.05);
    }

    TEST(MjcfConvexHull, FlatOrTooFewPointsSpanNoSolid)
    {
        const std::vector<P> flat{ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } };
        // Four points in one plane are enough in number but enclose nothing. Like too few points,
        // they give an empty hull and no exception.
        EXPECT_TRUE(mujoco::BuildConvexHull(flat.data(), 4).normals.empty());
        EXPECT_TRUE(mujoco::BuildConvexHull(flat.data(), 1).normals.empty());
        EXPECT_TRUE(mujoco::BuildConvexHull(flat.data(), 3).normals.empty());
    }

    TEST(MjcfConvexHull, PointCloudText)
    {
        struct Case
        {
            const char* text;
            std::size_t vertices;
        };
        // Eleven numbers make three whole points and a rest, which is no solid and leaves the mesh
        // empty. Twelve make a tetrahedron: four triangles of three vertices, so 12. Line breaks,
        // tabs and repeated blanks all separate numbers.
        const Case cases[] = { { "0 0 0 1 0 0 0 1 0 0 0", 0 }, { "\n 0 0 0  1 0 0\t0 1 0 0 0 1 \n", 12 } };
        for (const Case& c : cases)
        {
            mujoco::Mesh mesh;
            mujoco::CreateMeshFromPointCloud(mesh, c.text);
            EXPECT_EQ(c.vertices, mesh.vertices.size()) << c.text;
            // The mesh has a normal for each vertex, where the hull has one for each triangle.
            EXPECT_EQ(c.vertices, mesh.normals.size()) << c.text;
            EXPECT_EQ(c.vertices, mesh.indices.size()) << c.text;
        }
        mujoco::Mesh mesh;
        EXPECT_THROW(mujoco::CreateMeshFromPointCloud(mesh, "0 0 0 1 0 0 0 1 0 0 0 x"), std::invalid_argument);
    }

    TEST(MjcfConvexHull, PointCloudTextIsReadWithADecimalPointWhateverTheLocale)
    {
        const VqTest::ScopedDecimalCommaLocale comma;
        // Fails when no such locale could be set, as the cases would then pass without testing
        // anything.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        struct Case
        {
            const char* text;
            float extent; //!< the largest coordinate of the hull
        };
        const Case cases[] = {
            { "0 0 0 0.5 0 0 0 0.5 0 0 0 0.5", 0.5f },
            { "0 0 0 2.75 0 0 0 .25 0 0 0 1e-1", 2.75f },
            { "-0.5 -0.5 -0.5 1.5 0 0 0 1.5 0 0 0 1.5", 1.5f },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            mujoco::Mesh mesh;
            mujoco::CreateMeshFromPointCloud(mesh, c.text);
            ASSERT_EQ(12u, mesh.vertices.size());
            // Starts below the largest coordinate of each case, so the first vertex replaces it.
            float extent = -1.0f;
            for (const auto& vertex : mesh.vertices)
            {
                extent = std::max({ extent, vertex[0], vertex[1], vertex[2] });
            }
            // The expected values are exact in binary, so no tolerance is needed. A reader that
            // follows the locale would stop at the point and take 2.75 for 2.
            EXPECT_EQ(c.extent, extent);
        }
    }

    TEST(MjcfConvexHull, PointCloudTextThatIsNoNumberOrTooLargeThrows)
    {
        struct Case
        {
            const char* text;
            // Tells the two exceptions apart: out_of_range for a value that a float cannot hold,
            // such as 1e39 or an infinity, and invalid_argument for text that is no number, which
            // includes nan.
            bool outOfRange;
        };
        const Case cases[] = {
            { "0 0 0 1 0 0 0 1 0 0 0 x", false },
            { "0 0 0 1 0 0 0 1 0 0 0 ,5", false },
            { "0 0 0 1 0 0 0 1 0 0 0 1e39", true },
            { "0 0 0 1 0 0 0 1 0 0 0 -inf", true },
            { "0 0 0 1 0 0 0 1 0 0 0 nan", false },
            // Read up to the glued text, these were 1.5 and 0.
            { "0 0 0 1 0 0 0 1 0 0 0 1.5x", false },
            { "0 0 0 1 0 0 0 1 0 0 0 0,5", false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            mujoco::Mesh mesh;
            if (c.outOfRange)
            {
                EXPECT_THROW(mujoco::CreateMeshFromPointCloud(mesh, c.text), std::out_of_range);
            }
            else
            {
                EXPECT_THROW(mujoco::CreateMeshFromPointCloud(mesh, c.text), std::invalid_argument);
            }
            // The eleven good numbers before the bad one must not leave a partly filled mesh.
            EXPECT_TRUE(mesh.vertices.empty());
        }
    }

    TEST(MjcfConvexHull, PointCloudMeshAssetsAreWrittenAsStl)
    {
        MujocoTest::ParsedModel model;
        // Made as an empty folder, so that any file written into it can be noticed below.
        std::filesystem::create_directories(model.folder.Path() / "meshes");
        model.Parse(R"(<mujoco><compiler meshdir="meshes"/><asset>
            <mesh name="pc" file="ignored.obj" vertex="0 0 0 1 0 0 0 1 0 0 0 1"/></asset></mujoco>)");
        ASSERT_TRUE(model.importer.parsed());
        const std::string path = model.importer.model().assetFiles.at("pc");
        // The points in the vertex attribute win over the file attribute, which names a file that
        // does not exist. The STL goes to the folder for generated files and is named after the
        // mesh.
        EXPECT_EQ(std::filesystem::path(model.config.generated_dir) / "pc_gen.stl", std::filesystem::path(path));
        // A binary STL has an 80 byte header, a 4 byte count and 50 bytes per triangle: 284 bytes
        // for these four.
        EXPECT_EQ(84u + 4 * 50u, std::filesystem::file_size(path));
        // The model's folder is only read.
        EXPECT_TRUE(std::filesystem::is_empty(model.folder.Path() / "meshes"));
        EXPECT_EQ(12u, model.importer.model().meshes.at("pc").mesh->vertices.size());
    }
} // namespace
