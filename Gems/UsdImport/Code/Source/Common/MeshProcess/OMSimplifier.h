#pragma once
// Quadric-error simplification of one mesh component for the reduced
// levels of detail. Initialize loads the component into a half-edge triangle
// mesh with the plane quadric of every face and the quadric sum of every
// vertex; Simplify then collapses edges, cheapest first, until the face count
// reaches the target or no collapse is allowed. A collapse moves one vertex
// onto a neighbour and is refused when it would change the topology, fold a
// face over, move a vertex that lies on a UV seam, or move a boundary vertex
// other than along a straight stretch of the boundary (so that components
// still meet their neighbours without gaps). Simplify may be called again with a smaller target to
// continue from where it stopped; Extract gives the current state.

#include <Common/MeshProcess/MeshSegmenter.h>
#include <Common/MeshProcess/Vec3.h>

#include <cstddef>
#include <memory>

namespace MeshProcess
{
    class OMSimplifier
    {
    public:
        //! A symmetric 4 x 4 matrix by its upper triangle, row by row.
        using Quadric = std::array<double, 10>;

        //! The UV of the corner the half-edge points to, in the half-edge's face.
        struct HalfEdgeProperties
        {
            std::array<double, 2> uv{};
        };
        //! The plane quadric (n, d)(n, d)^T of the face.
        struct FaceProperties
        {
            Quadric quadric{};
        };
        //! The sum of the quadrics of the vertex's faces (and of its boundary edges' planes).
        struct VertexProperties
        {
            Quadric quadric{};
            bool onUvSeam = false;
            uint32_t version = 0;
        };

        OMSimplifier();
        ~OMSimplifier();
        OMSimplifier(OMSimplifier&&) noexcept;
        OMSimplifier& operator=(OMSimplifier&&) noexcept;

        void Initialize(const std::vector<Vec3>& points, const std::vector<uint64_t>& indices,
                        const std::vector<std::array<double, 2>>& uvs);
        bool IsInitialized() const { return m_impl != nullptr; }
        void Simplify(std::size_t targetFaceCount);
        //! Faces of the current state, including the triangles the half-edge mesh refused.
        std::size_t FaceCount() const;
        MeshComponent Extract() const;

    private:
        struct Impl;
        std::unique_ptr<Impl> m_impl;
    };
} // namespace MeshProcess
