#pragma once
// Welding and segmentation of a triangle soup. Corners are snapped to a grid
// of the given step (truncated toward zero) and welded by grid cell;
// degenerate and repeated triangles are dropped; faces are grouped into
// components across edges shared by exactly two faces whose normals differ by
// at most the given angle. Every component gets its own point list, triangle
// indices and per-corner UVs. Consistency failures throw std::runtime_error
// ("Assertion failed").

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace MeshProcess
{
    struct TriangleRecord
    {
        std::array<std::array<double, 3>, 3> corners;
        std::array<std::array<double, 2>, 3> uvs;
        uint64_t materialIndex = 0;
    };

    struct MeshComponent
    {
        std::vector<std::array<double, 3>> points;
        std::vector<uint64_t> indices;
        std::vector<std::array<double, 2>> uvs;
    };

    using GridPoint = std::array<int64_t, 3>;
    using EdgeKey = std::array<uint64_t, 2>;
    using FaceKey = std::array<uint64_t, 3>;

    //! Golden-ratio combination of the elements' hashes.
    struct TupleHash
    {
        template <std::size_t N, class T>
        std::size_t operator()(const std::array<T, N>& tuple) const
        {
            std::size_t seed = 0;
            for (const T& value : tuple)
            {
                seed ^= std::hash<T>()(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
            }
            return seed;
        }
    };

    class EdgeTable
    {
    public:
        static constexpr uint64_t NotFound = ~0ull;

        void Reserve(std::size_t count);
        //! The index of the edge (smaller vertex first), or NotFound.
        uint64_t FindEdge(const EdgeKey& edge) const;
        //! Appends a new edge; both indices must be below vertexCount.
        uint64_t AddEdge(const EdgeKey& edge, std::size_t vertexCount);
        std::size_t Size() const { return m_edges.size(); }

    private:
        std::vector<EdgeKey> m_edges;
        std::unordered_map<EdgeKey, uint64_t, TupleHash> m_index;
    };

    struct Face
    {
        FaceKey sortedVertices;
        std::array<uint64_t, 3> sortedEdges;
        std::array<double, 3> normal;
        std::array<uint64_t, 3> cornerVertices; //!< in the source triangle's corner order
        uint64_t sourceTriangle = 0;
    };

    class FaceTable
    {
    public:
        void Reserve(std::size_t count);
        bool FindFace(const FaceKey& sortedVertices) const;
        uint64_t AddFace(const Face& face);
        const std::vector<Face>& Faces() const { return m_faces; }

    private:
        std::vector<Face> m_faces;
        std::unordered_multimap<std::size_t, uint64_t> m_index; //!< hash of the sorted triple -> faces
    };

    class MeshSegmenter
    {
    public:
        void Segment(const std::vector<TriangleRecord>& triangles, double normalAngleDegrees, double tolerance,
                     std::vector<MeshComponent>& components);

        void WeldVertices(const std::vector<TriangleRecord>& triangles);
        void BuildFaces(const std::vector<TriangleRecord>& triangles);
        void ClusterFaces(double normalAngleDegrees);
        void BuildComponents(const std::vector<TriangleRecord>& triangles, std::vector<MeshComponent>& components) const;

        const std::vector<GridPoint>& WeldedVertices() const { return m_weldedVertices; }
        const std::vector<Face>& Faces() const { return m_faces.Faces(); }
        const std::vector<std::vector<uint64_t>>& Clusters() const { return m_clusters; }

    private:
        double m_tolerance = 0.0;
        std::vector<GridPoint> m_weldedVertices;
        std::vector<std::array<uint64_t, 3>> m_cornerList;
        std::unordered_map<GridPoint, uint64_t, TupleHash> m_grid;
        EdgeTable m_edges;
        std::unordered_multimap<uint64_t, uint64_t> m_edgeFaces;
        FaceTable m_faces;
        std::vector<std::vector<uint64_t>> m_clusters;
    };
} // namespace MeshProcess
