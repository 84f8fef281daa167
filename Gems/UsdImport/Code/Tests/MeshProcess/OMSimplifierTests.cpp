// The simplifier of the reduced levels: how far it reduces, and that the
// outline, the UVs and the orientation survive the collapses.

#include <Common/MeshProcess/OMSimplifier.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using MeshProcess::MeshComponent;
    using MeshProcess::Vec3;

    // A flat n x n grid on [0, n]^2 with the planar mapping uv = position / n.
    MeshComponent Grid(int n)
    {
        // Points are stored row by row, so the one at (i, j) has index j * (n + 1) + i. The grid
        // has (n + 1)^2 points and 2 * n * n faces.
        MeshComponent grid;
        for (int j = 0; j <= n; ++j)
        {
            for (int i = 0; i <= n; ++i)
            {
                grid.points.push_back({ static_cast<double>(i), static_cast<double>(j), 0.0 });
            }
        }
        for (int j = 0; j < n; ++j)
        {
            for (int i = 0; i < n; ++i)
            {
                const uint64_t a = j * (n + 1) + i;
                // The cell is split from its lower left to its upper right corner, both halves
                // counter-clockwise about +z. For n = 4, i = 1, j = 2: a = 11, and the triangles
                // are 11, 12, 17 and 11, 17, 16.
                for (uint64_t index : { a, a + 1, a + n + 2, a, a + n + 2, a + n + 1 })
                {
                    grid.indices.push_back(index);
                    grid.uvs.push_back({ grid.points[index][0] / n, grid.points[index][1] / n });
                }
            }
        }
        return grid;
    }

    // Works for meshes in the xy plane only, where the z part of the cross product is twice the
    // signed area of the face.
    double Area(const MeshComponent& mesh)
    {
        double area = 0.0;
        for (std::size_t t = 0; t < mesh.indices.size(); t += 3)
        {
            const Vec3& a = mesh.points[mesh.indices[t]];
            const Vec3 n = MeshProcess::Cross(MeshProcess::Sub(mesh.points[mesh.indices[t + 1]], a),
                                              MeshProcess::Sub(mesh.points[mesh.indices[t + 2]], a));
            EXPECT_GT(n[2], 0.0); // no face folds over
            area += 0.5 * n[2];
        }
        return area;
    }

    TEST(OMSimplifierTest, ReducesAFlatGridKeepingItsOutlineAndUvs)
    {
        const int n = 32;
        const MeshComponent grid = Grid(n);
        MeshProcess::OMSimplifier simplifier;
        simplifier.Initialize(grid.points, grid.indices, grid.uvs);
        EXPECT_EQ(simplifier.FaceCount(), 2u * n * n);

        std::size_t previous = simplifier.FaceCount();
        // Initialize ran once, so each Simplify goes on from the faces the previous one left:
        // 2048, then at most 1024, 256 and 64. Calling Extract in between must not disturb that.
        for (std::size_t target : { 1024u, 256u, 64u })
        {
            simplifier.Simplify(target);
            const MeshComponent result = simplifier.Extract();
            EXPECT_LE(simplifier.FaceCount(), target);
            EXPECT_LT(simplifier.FaceCount(), previous);
            previous = simplifier.FaceCount();
            ASSERT_EQ(result.indices.size(), 3 * simplifier.FaceCount());
            ASSERT_EQ(result.uvs.size(), result.indices.size());
            // The square is still covered exactly, so no boundary vertex left the outline.
            EXPECT_NEAR(Area(result), static_cast<double>(n * n), 1e-6) << target;
            for (std::size_t k = 0; k < result.indices.size(); ++k)
            {
                const Vec3& p = result.points[result.indices[k]];
                // The mapping is linear in the position, so uv = position / n holds for whichever
                // vertices survive. A UV that did not follow its vertex through a collapse would
                // break it.
                EXPECT_NEAR(result.uvs[k][0], p[0] / n, 1e-12);
                EXPECT_NEAR(result.uvs[k][1], p[1] / n, 1e-12);
            }
        }
    }

    TEST(OMSimplifierTest, UvSeamVerticesStayInPlace)
    {
        // The right half of the grid is mapped to another part of the texture:
        // the column x = 8 carries two UVs per point and must not move.
        const int n = 16;
        MeshComponent grid = Grid(n);
        for (std::size_t k = 0; k < grid.indices.size(); k += 3)
        {
            const double centreX = (grid.points[grid.indices[k]][0] + grid.points[grid.indices[k + 1]][0] +
                                    grid.points[grid.indices[k + 2]][0]) / 3.0;
            // The side is chosen per triangle, as a corner at x = 8 belongs to both halves. A
            // centre lies a third or two thirds into its column, so it does not fall on the seam
            // itself.
            if (centreX > n / 2)
            {
                for (std::size_t c = k; c < k + 3; ++c)
                {
                    // The point (8, 4) now has v = 0.25 in triangles on the left and 2.25 in those
                    // on the right.
                    grid.uvs[c][1] += 2.0;
                }
            }
        }
        MeshProcess::OMSimplifier simplifier;
        simplifier.Initialize(grid.points, grid.indices, grid.uvs);
        simplifier.Simplify(32);
        const MeshComponent result = simplifier.Extract();
        // A target of 32 can't be met if the seam and the outer corners stay: each half then has
        // at least 19 outline points and needs 17 triangles. The test asks only for fewer than 2 *
        // 16 * 16 / 4 = 128.
        EXPECT_LT(simplifier.FaceCount(), 2u * n * n / 4);
        std::size_t seamPoints = 0;
        for (const Vec3& p : result.points)
        {
            // Exact comparison works because grid coordinates are whole numbers and a seam point
            // must not have moved at all.
            seamPoints += p[0] == n / 2 ? 1 : 0;
        }
        EXPECT_EQ(seamPoints, static_cast<std::size_t>(n + 1));
        for (std::size_t k = 0; k < result.indices.size(); k += 3)
        {
            const double centreX = (result.points[result.indices[k]][0] + result.points[result.indices[k + 1]][0] +
                                    result.points[result.indices[k + 2]][0]) / 3.0;
            for (std::size_t c = k; c < k + 3; ++c)
            {
                const Vec3& p = result.points[result.indices[c]];
                // A corner must carry the v of the side its triangle lies on. One that took the UV
                // from across the seam would be off by 2.
                EXPECT_NEAR(result.uvs[c][1], p[1] / n + (centreX > n / 2 ? 2.0 : 0.0), 1e-12);
            }
        }
    }

    TEST(OMSimplifierTest, TrianglesNamingAPointTwiceAreKeptAsRefused)
    {
        // Two points that no other triangle uses, and the triangles over them
        // that name one point twice; each is kept as given, the grid reduced.
        const std::vector<std::array<uint64_t, 3>> repeated{ { 25, 26, 26 }, { 26, 25, 25 }, { 25, 25, 25 }, { 0, 0, 1 } };
        for (const std::array<uint64_t, 3>& triangle : repeated)
        {
            MeshComponent mesh = Grid(4);
            mesh.points.push_back({ 7.0, 7.0, 1.0 });
            mesh.points.push_back({ 8.0, 7.0, 1.0 });
            for (uint64_t index : triangle)
            {
                mesh.indices.push_back(index);
                mesh.uvs.push_back({ 0.25, 0.75 });
            }
            MeshProcess::OMSimplifier simplifier;
            simplifier.Initialize(mesh.points, mesh.indices, mesh.uvs);
            // The refused triangle is counted as well: 32 faces of the grid plus one.
            EXPECT_EQ(simplifier.FaceCount(), 2u * 4 * 4 + 1) << triangle[0] << triangle[1] << triangle[2];
            simplifier.Simplify(8);
            const MeshComponent result = simplifier.Extract();
            ASSERT_EQ(result.indices.size(), 3 * simplifier.FaceCount());
            ASSERT_GE(result.indices.size(), 3u);
            for (std::size_t k = 0; k < 3; ++k)
            {
                // The refused triangle comes last in the extracted mesh. The size check above
                // keeps this unsigned subtraction from wrapping around.
                const std::size_t corner = result.indices.size() - 3 + k;
                // Compares positions rather than index numbers, since points may be renumbered
                // once the grid has lost some.
                EXPECT_EQ(result.points[result.indices[corner]], mesh.points[triangle[k]]);
                EXPECT_EQ(result.uvs[corner], (std::array<double, 2>{ 0.25, 0.75 }));
            }
        }
    }
} // namespace
