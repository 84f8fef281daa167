#pragma once
// The convex hull of an MJCF point cloud, built incrementally on a half-edge
// structure: a tetrahedron of extreme points first, then the farthest outside
// point of a face at a time, replacing the faces it sees by a fan around their
// horizon. Points within a tolerance of a face's plane count as on the hull and
// are never moved, so every corner of the result is an input point.

#include <array>
#include <cstdint>
#include <vector>

namespace mujoco
{
    //! Triangles that share no vertices: three vertices and indices per triangle
    //! (0, 1, 2, ...) and one unit normal per triangle.
    struct HullMesh
    {
        std::vector<std::array<float, 3>> vertices;
        std::vector<std::array<float, 3>> normals;
        std::vector<std::uint32_t> indices;
        std::vector<std::uint32_t> normalIndices;
    };

    //! Fewer than four distinct points, or points all in one plane, span no
    //! solid: the result then has no triangles.
    HullMesh BuildConvexHull(const std::array<float, 3>* points, std::uint32_t count);
} // namespace mujoco
