#pragma once
// The convex hull of an MJCF point cloud, in the form the reader writes out as a
// mesh. The hull itself comes from the mesh processing's builder
// (MeshProcess::ConvexHullBuilder), with the reader's tolerance: ((largest |x|
// + largest |y|) x 2) x 1e-5. Points within it of a face's plane count as on
// the hull and are never moved, so every corner of the result is an input point.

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
