#pragma once
// Convex hull of a 3-D point set by QuickHull over a half-edge triangle mesh:
// an initial tetrahedron, points assigned to the faces they lie outside of,
// and repeated extrusion to the farthest outside point through its horizon.
// What input that spans no solid gives is the caller's choice (DegenerateHull).

#include <Common/MeshProcess/Vec3.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace MeshProcess
{
    //! Relative tolerance: the absolute one is this times the largest extreme coordinate.
    inline constexpr double kConvexHullDefaultEpsilon = 1e-7;

    //! What a point set that spans no solid gives: fewer than four distinct
    //! points, or points all within the tolerance of one line or one plane.
    enum class DegenerateHull
    {
        //! Still a closed mesh: fewer than five points, or points all within the
        //! tolerance of one another, give the tetrahedron over the first four
        //! (indices capped at the last point); collinear points a thin
        //! tetrahedron; coplanar points a flat hull of the plane's points.
        //! Points count as in one plane when no point's unnormalised plane
        //! value (N·p + D, N the cross product of two base edges) exceeds the
        //! tolerance.
        Closed,
        //! No triangles at all. Points count as in one plane when none lies
        //! farther from it than the tolerance.
        Empty,
    };

    struct ConvexHullMesh
    {
        std::vector<Vec3> vertices; //!< owned when the input indices are not used
        std::vector<uint64_t> indices; //!< three per triangle
        const Vec3* vertexData = nullptr; //!< the owned vertices or the input points
        std::size_t vertexCount = 0;
    };

    class ConvexHullBuilder
    {
    public:
        //! With reverseWinding every triangle runs clockwise seen from outside.
        //! With useInputIndices the indices address the input points. The
        //! tolerance is epsilon times the largest absolute coordinate of the
        //! extreme points.
        ConvexHullMesh GetConvexHull(const Vec3* points, std::size_t count, bool reverseWinding, bool useInputIndices,
                                     double epsilon, DegenerateHull degenerate = DegenerateHull::Closed);

        std::size_t FailedHorizonCount() const { return m_failedHorizons; }

    private:
        static constexpr uint64_t None = ~0ull;
        using PointList = std::unique_ptr<std::vector<std::size_t>>;

        struct HalfEdge
        {
            uint64_t endVertex;
            uint64_t opposite;
            uint64_t face;
            uint64_t next;
        };

        struct Face
        {
            uint64_t he = None;
            Vec3 normal{};
            double offset = 0.0;
            double sqrNormalLength = 0.0;
            double mostDistantDistance = 0.0;
            std::size_t mostDistantPoint = 0;
            uint64_t visibilityCheckedOnIteration = 0;
            uint8_t visible : 1 = 0;
            uint8_t queued : 1 = 0;
            uint8_t horizonMask : 3 = 0;
            PointList points;

            bool IsDisabled() const { return he == None; }
        };

        void Build(const Vec3* points, std::size_t count, double epsilon, DegenerateHull degenerate);
        void BuildMesh();
        void CreateInitialTetrahedron();
        //! For input that spans no solid: false when the rule wants no triangles.
        bool ClosesDegenerateInput();
        void BuildTetrahedron(uint64_t a, uint64_t b, uint64_t c, uint64_t d);
        void SetPlane(Face& face, const Vec3& normal, const Vec3& point) const;
        bool AddPointToFace(Face& face, std::size_t pointIndex);
        std::array<uint64_t, 3> FaceHalfEdges(const Face& face) const;
        uint64_t AddFace();
        uint64_t AddHalfEdge();
        PointList TakePointList();
        void ReclaimPointList(PointList& list);
        void ExtremePoints();
        const Vec3& Vertex(uint64_t index) const { return m_vertexData[index]; }
        ConvexHullMesh MakeResult(bool reverseWinding, bool useInputIndices) const;

        std::vector<Face> m_faces;
        std::vector<HalfEdge> m_halfEdges;
        std::vector<uint64_t> m_disabledFaces;
        std::vector<uint64_t> m_disabledHalfEdges;

        const Vec3* m_inputData = nullptr;
        const Vec3* m_vertexData = nullptr;
        std::size_t m_inputCount = 0;
        double m_epsilon = 0.0;
        double m_epsilonSquared = 0.0;
        double m_scale = 0.0;
        std::array<std::size_t, 6> m_extremes{};
        std::size_t m_failedHorizons = 0;
        bool m_planar = false;
        DegenerateHull m_degenerate = DegenerateHull::Closed;
        std::vector<Vec3> m_planarPoints;

        std::deque<uint64_t> m_faceList;
        std::vector<uint64_t> m_visibleFaces;
        std::vector<uint64_t> m_horizonEdges;
        std::vector<std::pair<uint64_t, uint64_t>> m_possiblyVisibleFaces;
        std::vector<uint64_t> m_newFaces;
        std::vector<uint64_t> m_newHalfEdges;
        std::vector<PointList> m_disabledFacePoints;
        std::vector<PointList> m_pointListPool;
    };
} // namespace MeshProcess
