/*
 * Reduces a triangle mesh by collapsing edges, cheapest first, on an OpenMesh half-edge mesh held
 * in Impl. Initialize builds that mesh, gives each vertex a quadric measuring squared distance to
 * the planes around it, and marks the vertices on UV seams. Simplify takes candidates from a
 * priority queue and moves one vertex at a time onto a neighbour, so no new positions arise; mesh
 * and queue outlive the call, and a later call goes on from there. Extract copies the current
 * state out without changing it, adding the triangles the half-edge mesh could not hold.
 */
#include <Common/MeshProcess/OMSimplifier.h>

#include <Common/MeshProcess/OMTriangleMesh.h>

#include <algorithm>
#include <queue>
#include <unordered_map>

namespace MeshProcess
{
    namespace
    {
        using Quadric = OMSimplifier::Quadric;
        using Uv = std::array<double, 2>;

        // Boundary edges keep their place more firmly than faces keep their planes.
        constexpr double kBoundaryWeight = 10.0;
        // A collapse may turn a face's normal by up to about 72 degrees.
        constexpr double kMinNormalCosine = 0.3;
        // UV differences up to this size in each coordinate do not make a seam.
        constexpr double kUvSeamTolerance = 1e-6;
        // Relative distance from the line below which three boundary points count as in line.
        constexpr double kStraightTolerance = 1e-6;

        Vec3 ToVec3(const OpenMesh::Vec3d& p) { return { p[0], p[1], p[2] }; }

        // The ten distinct entries of the symmetric 4x4 matrix of plane (a, b, c, d), row by row;
        // Evaluate relies on this order. With a unit normal the quadric yields the weighted
        // squared distance to the plane.
        Quadric PlaneQuadric(const Vec3& n, double d, double weight)
        {
            const double a = n[0], b = n[1], c = n[2];
            return { weight * a * a, weight * a * b, weight * a * c, weight * a * d, weight * b * b,
                     weight * b * c, weight * b * d, weight * c * c, weight * c * d, weight * d * d };
        }

        // Adding quadrics adds the squared distances they measure, so one quadric can stand for
        // many planes.
        void Accumulate(Quadric& q, const Quadric& other)
        {
            for (std::size_t i = 0; i < q.size(); ++i)
            {
                q[i] += other[i];
            }
        }

        double Evaluate(const Quadric& q, const Vec3& p)
        {
            const double x = p[0], y = p[1], z = p[2];
            // Mixed terms are doubled because they are stored once. For the plane z = 1 (n = (0,
            // 0, 1), d = -1, weight 1) only q[7] = 1, q[8] = -1 and q[9] = 1 are not zero, and a
            // point at z = 3 gives 9 - 6 + 1 = 4, the square of its distance 2.
            return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
                   2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
        }

        Vec3 UnitOrZero(const Vec3& v)
        {
            // A zero vector stays zero, so a face without area leads to an empty plane instead of
            // NaN.
            const double length = Length(v);
            return length > 0.0 ? Scale(v, 1.0 / length) : Vec3{ 0.0, 0.0, 0.0 };
        }

        // Entries are not taken out of the queue when their vertex changes. An entry counts only
        // while its version equals the vertex's current one.
        struct Candidate
        {
            double cost;
            int vertex;
            uint32_t version;
            int halfedge;

            bool operator>(const Candidate& other) const { return cost > other.cost; }
        };
    } // namespace

    struct OMSimplifier::Impl
    {
        TriangleMesh mesh;
        OpenMesh::HPropHandleT<HalfEdgeProperties> halfedgeProps;
        OpenMesh::FPropHandleT<FaceProperties> faceProps;
        OpenMesh::VPropHandleT<VertexProperties> vertexProps;
        // Live faces of the half-edge mesh alone. Kept by hand because a collapse only marks faces
        // as deleted, so n_faces() would not go down.
        std::size_t faceCount = 0;
        // Triangles the half-edge mesh refused (non-manifold): kept as they are.
        std::vector<std::array<Vec3, 3>> refusedCorners;
        // Parallel to refusedCorners.
        std::vector<std::array<Uv, 3>> refusedUvs;
        // std::greater puts the lowest cost on top.
        std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> queue;
        bool queueBuilt = false;
        std::vector<std::pair<double, int>> candidates; // reused by PushBest

        Impl()
        {
            mesh.add_property(halfedgeProps);
            mesh.add_property(faceProps);
            mesh.add_property(vertexProps);
        }

        Vec3 Point(TriangleMesh::VertexHandle v) const { return ToVec3(mesh.point(v)); }

        // Tells whether v0, the start of the half-edge, may move onto v1, its end. The geometric
        // test comes last because it visits the faces around v0.
        bool IsLegal(TriangleMesh::HalfedgeHandle h)
        {
            const auto v0 = mesh.from_vertex_handle(h);
            const auto v1 = mesh.to_vertex_handle(h);
            if (mesh.status(h).deleted() || mesh.status(v0).deleted() || mesh.status(v1).deleted())
            {
                return false;
            }
            // The corners of a seam vertex differ in UV, while Collapse gives all corners of the
            // removed vertex one value. A seam vertex can still be the target.
            if (mesh.property(vertexProps, v0).onUvSeam)
            {
                return false;
            }
            if (mesh.is_boundary(v0) && !IsStraightBoundaryCollapse(h))
            {
                return false;
            }
            // OpenMesh's topological test; a collapse it refuses would damage the half-edge
            // structure.
            if (!mesh.is_collapse_ok(h))
            {
                return false;
            }
            // No face around the removed vertex may fold over or collapse.
            const Vec3 target = Point(v1);
            const auto left = mesh.face_handle(h);
            const auto right = mesh.face_handle(mesh.opposite_halfedge_handle(h));
            for (auto f : mesh.vf_range(v0))
            {
                // These two faces contain the collapsing edge and vanish with it, so their later
                // shape does not matter.
                if (f == left || f == right)
                {
                    continue;
                }
                std::array<Vec3, 3> before;
                std::array<Vec3, 3> after;
                int k = 0;
                for (auto v : mesh.fv_range(f))
                {
                    before[k] = Point(v);
                    after[k] = v == v0 ? target : before[k];
                    ++k;
                }
                const Vec3 nb = Cross(Sub(before[1], before[0]), Sub(before[2], before[0]));
                const Vec3 na = Cross(Sub(after[1], after[0]), Sub(after[2], after[0]));
                // The cross product's length is twice the area, so the first test refuses faces
                // that shrink to almost nothing. A face that had no area before has a zero unit
                // normal, hence a cosine of 0, and blocks the collapse too.
                if (Length(na) <= 1e-12 * std::max(1.0, Length(nb)) || Dot(UnitOrZero(nb), UnitOrZero(na)) < kMinNormalCosine)
                {
                    return false;
                }
            }
            return true;
        }

        // A boundary vertex may only slide along a straight stretch of the boundary
        // onto its neighbour: the outline keeps its exact shape, so the component
        // still meets its neighbours along the segmentation's cuts without gaps.
        bool IsStraightBoundaryCollapse(TriangleMesh::HalfedgeHandle h) const
        {
            // An inner edge can join two boundary vertices; collapsing along it would pinch the
            // outline.
            if (!mesh.is_boundary(mesh.edge_handle(h)))
            {
                return false;
            }
            const auto v0 = mesh.from_vertex_handle(h);
            const auto v1 = mesh.to_vertex_handle(h);
            // For a boundary vertex OpenMesh keeps a boundary half-edge as the outgoing one, so it
            // and its predecessor lead to the two neighbours along the outline. This needs v0 to
            // be on the boundary, which IsLegal tests before calling.
            const auto outgoing = mesh.halfedge_handle(v0);
            const auto incoming = mesh.prev_halfedge_handle(outgoing);
            const auto next = mesh.to_vertex_handle(outgoing);
            const auto previous = mesh.from_vertex_handle(incoming);
            const auto other = next == v1 ? previous : next;
            // Refuses if v1 is neither neighbour, or if both neighbours are the same vertex.
            if (other == v1 || (next != v1 && previous != v1))
            {
                return false;
            }
            const Vec3 w = Point(other);
            const Vec3 span = Sub(Point(v1), w);
            const Vec3 offset = Sub(Point(v0), w);
            const double spanSq = Dot(span, span);
            const double along = Dot(offset, span);
            // v0 has to lie strictly between its neighbours. With w = (0, 0, 0) and v1 = (4, 0,
            // 0), spanSq is 16: v0 = (1, 0, 0) gives along = 4 and a zero cross product and
            // passes, while (1, 0.1, 0) gives a cross length of 0.4 against a limit of 1.6e-5 and
            // is refused.
            return along > 0.0 && along < spanSq && Length(Cross(span, offset)) <= kStraightTolerance * spanSq;
        }

        double Cost(TriangleMesh::HalfedgeHandle h) const
        {
            const auto v0 = mesh.from_vertex_handle(h);
            const auto v1 = mesh.to_vertex_handle(h);
            // The kept vertex answers for the planes of both ends, measured at v1 because v0 ends
            // up there. The two directions of one edge can therefore differ in cost.
            Quadric q = mesh.property(vertexProps, v0).quadric;
            Accumulate(q, mesh.property(vertexProps, v1).quadric);
            return Evaluate(q, Point(v1));
        }

        // Queues the vertex's cheapest allowed collapse. Costs are cheap and the
        // legality tests are not, so they run in order of cost until one passes.
        void PushBest(TriangleMesh::VertexHandle v)
        {
            VertexProperties& props = mesh.property(vertexProps, v);
            // Raised before any return, so older queue entries of the vertex lapse even when no
            // new one follows.
            ++props.version;
            if (mesh.status(v).deleted() || props.onUvSeam)
            {
                return;
            }
            candidates.clear();
            for (auto h : mesh.voh_range(v))
            {
                candidates.emplace_back(Cost(h), h.idx());
            }
            // Equal costs are ordered by half-edge index, which keeps the result repeatable.
            std::sort(candidates.begin(), candidates.end());
            for (const auto& [cost, halfedge] : candidates)
            {
                // If no candidate passes, the vertex has no valid entry until a collapse beside it
                // calls PushBest again.
                if (IsLegal(TriangleMesh::HalfedgeHandle(halfedge)))
                {
                    queue.push(Candidate{ cost, v.idx(), props.version, halfedge });
                    return;
                }
            }
        }

        void Collapse(TriangleMesh::HalfedgeHandle h)
        {
            const auto v0 = mesh.from_vertex_handle(h);
            const auto v1 = mesh.to_vertex_handle(h);
            const auto opposite = mesh.opposite_halfedge_handle(h);
            // The corners of the removed vertex take the UV of the kept one on this side of the edge.
            const Uv uv = !mesh.is_boundary(h) ? mesh.property(halfedgeProps, h).uv
                                                : mesh.property(halfedgeProps, mesh.prev_halfedge_handle(opposite)).uv;
            // A half-edge carries the UV of the corner at its end, so the corners of v0 sit on its
            // incoming half-edges. They, the quadric and the face count have to be dealt with
            // before collapse(), which relinks the edges around v0.
            for (auto incoming : mesh.vih_range(v0))
            {
                if (!mesh.is_boundary(incoming))
                {
                    mesh.property(halfedgeProps, incoming).uv = uv;
                }
            }
            Accumulate(mesh.property(vertexProps, v1).quadric, mesh.property(vertexProps, v0).quadric);
            // An inner edge takes two faces with it, a boundary edge one.
            faceCount -= (mesh.is_boundary(h) ? 0 : 1) + (mesh.is_boundary(opposite) ? 0 : 1);
            mesh.collapse(h);

            // The quadric of v1 and the faces around it have changed, so v1 and its present
            // neighbours, including those taken over from v0, are rated again.
            PushBest(v1);
            for (auto neighbour : mesh.vv_range(v1))
            {
                PushBest(neighbour);
            }
        }
    };

    // Defaulted below the definition of Impl, because destroying the held Impl needs the complete
    // type.
    OMSimplifier::OMSimplifier() = default;
    OMSimplifier::~OMSimplifier() = default;
    OMSimplifier::OMSimplifier(OMSimplifier&&) noexcept = default;
    OMSimplifier& OMSimplifier::operator=(OMSimplifier&&) noexcept = default;

    void OMSimplifier::Initialize(const std::vector<Vec3>& points, const std::vector<uint64_t>& indices,
                                  const std::vector<std::array<double, 2>>& uvs)
    {
        // A new Impl discards all state of an earlier call, the queue included.
        m_impl = std::make_unique<Impl>();
        Impl& impl = *m_impl;
        TriangleMesh& mesh = impl.mesh;
        mesh.reserve(points.size(), points.size() * 3, indices.size() / 3);
        std::vector<TriangleMesh::VertexHandle> vertices;
        vertices.reserve(points.size());
        for (const Vec3& p : points)
        {
            vertices.push_back(mesh.add_vertex(OpenMesh::Vec3d(p[0], p[1], p[2])));
        }

        for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
        {
            const std::array<uint64_t, 3> corner{ indices[t], indices[t + 1], indices[t + 2] };
            // Needs one UV per index; the list is read without a range check.
            const std::array<Uv, 3> cornerUvs{ uvs[t], uvs[t + 1], uvs[t + 2] };
            TriangleMesh::FaceHandle face;
            // A triangle that names one point twice is no face of a half-edge
            // mesh: it is kept as refused rather than handed to the mesh, which
            // does not check for it and can stop the process on it.
            const bool distinct = corner[0] != corner[1] && corner[1] != corner[2] && corner[0] != corner[2];
            if (distinct && std::all_of(corner.begin(), corner.end(), [&](uint64_t i) { return i < points.size(); }))
            {
                face = mesh.add_face(vertices[corner[0]], vertices[corner[1]], vertices[corner[2]]);
            }
            // add_face also fails on its own, for instance when an edge already has two faces. A
            // refused triangle adds nothing to the quadrics and is not simplified.
            if (!face.is_valid())
            {
                std::array<Vec3, 3> kept{};
                for (int k = 0; k < 3; ++k)
                {
                    kept[k] = corner[k] < points.size() ? points[corner[k]] : Vec3{ 0.0, 0.0, 0.0 };
                }
                impl.refusedCorners.push_back(kept);
                impl.refusedUvs.push_back(cornerUvs);
                continue;
            }
            for (int k = 0; k < 3; ++k)
            {
                // The half-edge that ends at corner k starts at the corner before it: for k = 0
                // that is corner (0 + 2) % 3 = 2.
                const auto h = mesh.find_halfedge(vertices[corner[(k + 2) % 3]], vertices[corner[k]]);
                mesh.property(impl.halfedgeProps, h).uv = cornerUvs[k];
            }
            const Vec3& p0 = points[corner[0]];
            Vec3 n = Cross(Sub(points[corner[1]], p0), Sub(points[corner[2]], p0));
            // The floor avoids a division by zero; a triangle without area then adds an empty
            // plane.
            n = Scale(n, 1.0 / std::max(Length(n), 1e-10));
            const Quadric q = PlaneQuadric(n, -Dot(n, p0), 1.0);
            mesh.property(impl.faceProps, face).quadric = q;
            for (uint64_t i : corner)
            {
                Accumulate(mesh.property(impl.vertexProps, vertices[i]).quadric, q);
            }
        }
        impl.faceCount = mesh.n_faces();

        // A plane through each boundary edge, upright on its face, holds the outline in place.
        for (auto h : mesh.halfedges())
        {
            // Which half-edges lie on the boundary is settled only when all faces are in, hence
            // the separate pass.
            if (!mesh.is_boundary(h))
            {
                continue;
            }
            const auto from = mesh.from_vertex_handle(h);
            const auto to = mesh.to_vertex_handle(h);
            // A boundary half-edge has no face of its own; the one beside the edge belongs to its
            // opposite.
            const auto face = mesh.face_handle(mesh.opposite_halfedge_handle(h));
            std::array<Vec3, 3> corners;
            int k = 0;
            for (auto v : mesh.fv_range(face))
            {
                corners[k++] = impl.Point(v);
            }
            const Vec3 faceNormal = UnitOrZero(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
            // Perpendicular to both the edge and the face normal, so sliding along the edge costs
            // nothing while leaving it sideways does: 0.1 off the line adds 10 * 0.01 = 0.1.
            const Vec3 edgeNormal = UnitOrZero(Cross(Sub(impl.Point(to), impl.Point(from)), faceNormal));
            const Quadric q = PlaneQuadric(edgeNormal, -Dot(edgeNormal, impl.Point(from)), kBoundaryWeight);
            Accumulate(mesh.property(impl.vertexProps, from).quadric, q);
            Accumulate(mesh.property(impl.vertexProps, to).quadric, q);
        }

        // A vertex lies on a seam when one of its corners disagrees with the first corner found.
        // Boundary half-edges belong to no face corner and are skipped.
        for (auto v : mesh.vertices())
        {
            bool first = true;
            Uv reference{};
            for (auto incoming : mesh.vih_range(v))
            {
                if (mesh.is_boundary(incoming))
                {
                    continue;
                }
                const Uv& uv = mesh.property(impl.halfedgeProps, incoming).uv;
                if (first)
                {
                    reference = uv;
                    first = false;
                }
                else if (std::abs(uv[0] - reference[0]) > kUvSeamTolerance || std::abs(uv[1] - reference[1]) > kUvSeamTolerance)
                {
                    mesh.property(impl.vertexProps, v).onUvSeam = true;
                    break;
                }
            }
        }
    }

    void OMSimplifier::Simplify(std::size_t targetFaceCount)
    {
        if (!m_impl)
        {
            return;
        }
        Impl& impl = *m_impl;
        TriangleMesh& mesh = impl.mesh;
        // Done on the first call only; later calls go on with the queue as it was left.
        if (!impl.queueBuilt)
        {
            for (auto v : mesh.vertices())
            {
                impl.PushBest(v);
            }
            impl.queueBuilt = true;
        }
        // The target is a goal, not a guarantee: the loop also ends when no allowed collapse is
        // left, and since an inner collapse removes two faces, 10 faces with a target of 9 can end
        // at 8. Refused triangles are not counted here.
        while (impl.faceCount > targetFaceCount && !impl.queue.empty())
        {
            const Candidate candidate = impl.queue.top();
            impl.queue.pop();
            const TriangleMesh::VertexHandle v(candidate.vertex);
            // The entry is out of date: the vertex is gone or has been rated again since.
            if (mesh.status(v).deleted() || mesh.property(impl.vertexProps, v).version != candidate.version)
            {
                continue;
            }
            const TriangleMesh::HalfedgeHandle h(candidate.halfedge);
            // Collapses nearby can relink the half-edge or make it illegal without raising the
            // version of v. PushBest then queues a collapse that is allowed now, if there is one.
            if (mesh.status(h).deleted() || mesh.from_vertex_handle(h) != v || !impl.IsLegal(h))
            {
                // The neighbourhood changed since the candidate was found.
                impl.PushBest(v);
                continue;
            }
            impl.Collapse(h);
        }
    }

    std::size_t OMSimplifier::FaceCount() const
    {
        // Includes the refused triangles, so the result can stay above the target given to
        // Simplify.
        return m_impl ? m_impl->faceCount + m_impl->refusedCorners.size() : 0;
    }

    MeshComponent OMSimplifier::Extract() const
    {
        MeshComponent component;
        if (!m_impl)
        {
            return component;
        }
        const Impl& impl = *m_impl;
        const TriangleMesh& mesh = impl.mesh;
        component.indices.reserve(3 * FaceCount());
        component.uvs.reserve(3 * FaceCount());
        // Removed vertices leave gaps in the mesh's numbering, so the points are numbered anew in
        // order of first use.
        std::unordered_map<int, uint64_t> compacted;
        compacted.reserve(mesh.n_vertices());
        for (auto face : mesh.faces())
        {
            // Collapsed faces are still in the mesh, only marked as deleted.
            if (mesh.status(face).deleted())
            {
                continue;
            }
            for (auto h : mesh.fh_range(face))
            {
                const auto v = mesh.to_vertex_handle(h);
                const auto [entry, added] = compacted.emplace(v.idx(), component.points.size());
                if (added)
                {
                    component.points.push_back(ToVec3(mesh.point(v)));
                }
                component.indices.push_back(entry->second);
                component.uvs.push_back(mesh.property(impl.halfedgeProps, h).uv);
            }
        }
        // Each refused triangle brings three points of its own and shares none with the rest of
        // the component.
        for (std::size_t t = 0; t < impl.refusedCorners.size(); ++t)
        {
            for (int k = 0; k < 3; ++k)
            {
                component.indices.push_back(component.points.size());
                component.points.push_back(impl.refusedCorners[t][k]);
                component.uvs.push_back(impl.refusedUvs[t][k]);
            }
        }
        return component;
    }
} // namespace MeshProcess
