/*
 * Grows a closed triangle mesh around a point set and flattens it into an index list. Build() sets
 * the tolerance and has BuildMesh() make a first tetrahedron, then push it outward point by point;
 * MakeResult() afterwards only reads the mesh and walks it from neighbour to neighbour. Faces,
 * half-edges and points refer to each other by index, so the arrays may grow and freed slots be
 * reused. The working state lives in the members, so one builder serves one call at a time.
 * Vertex() reads m_vertexData, which for flat input is temporarily a longer copy of the points in
 * m_inputData.
 */
#include <Common/MeshProcess/ConvexHullBuilder.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <unordered_map>

namespace MeshProcess
{
    namespace
    {
        // Equals (b - a) x (c - a): it points to the side from which a, b, c run
        // counter-clockwise, and its length is twice the triangle's area. It is left unnormalised,
        // so plane values built on it scale with that area.
        Vec3 TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c) { return Cross(Sub(a, c), Sub(b, c)); }

        double SquaredDistance(const Vec3& a, const Vec3& b)
        {
            const Vec3 d = Sub(a, b);
            return Dot(d, d);
        }
    } // namespace

    // With useInputIndices the result points into the caller's array, which must then outlive it.
    // Otherwise vertexData points into the result's own vector: a move keeps that pointer good,
    // while a copy still points at the vertices of the mesh it was copied from.
    ConvexHullMesh ConvexHullBuilder::GetConvexHull(const Vec3* points, std::size_t count, bool reverseWinding,
                                                    bool useInputIndices, double epsilon, DegenerateHull degenerate)
    {
        Build(points, count, epsilon, degenerate);
        return MakeResult(reverseWinding, useInputIndices);
    }

    void ConvexHullBuilder::Build(const Vec3* points, std::size_t count, double epsilon, DegenerateHull degenerate)
    {
        m_degenerate = degenerate;
        m_inputData = points;
        m_vertexData = points;
        m_inputCount = count;
        // ExtremePoints() reads point 0 unconditionally, so an empty set has to leave here.
        // Clearing the mesh of an earlier call makes MakeResult() find no face and return no
        // triangles.
        if (count == 0)
        {
            m_faces.clear();
            m_halfEdges.clear();
            m_disabledFaces.clear();
            m_disabledHalfEdges.clear();
            return;
        }
        ExtremePoints();
        m_scale = 0.0;
        for (int axis = 0; axis < 3; ++axis)
        {
            m_scale = std::max({ m_scale, std::abs(points[m_extremes[2 * axis]][axis]),
                                 std::abs(points[m_extremes[2 * axis + 1]][axis]) });
        }
        // The tolerance follows the distance from the origin, not the size of the set: with
        // epsilon 1e-7 a unit cube near x = 1000 gets about 1e-4, the same cube at the origin
        // 1e-7.
        m_epsilon = epsilon * m_scale;
        m_epsilonSquared = m_epsilon * m_epsilon;
        m_failedHorizons = 0;
        m_planar = false;
        BuildMesh();
        if (m_planar)
        {
            // The extra point only gave the flat set a volume: its edges go back to point 0.
            const uint64_t extra = m_planarPoints.size() - 1;
            // The extra point has index n, one past the input, and MakeResult() looks vertices up
            // in m_inputData, so no edge may keep that index. A face that held both the extra
            // point and point 0 now names point 0 twice.
            for (HalfEdge& he : m_halfEdges)
            {
                if (he.endVertex == extra)
                {
                    he.endVertex = 0;
                }
            }
            // Vertex() has to stop reading m_planarPoints before that list is emptied.
            m_vertexData = m_inputData;
            m_planarPoints.clear();
        }
    }

    // Slot 2 * axis takes the index of the largest coordinate and slot 2 * axis + 1 that of the
    // smallest, so z uses slots 4 and 5. Ties keep the earlier point, and one point may fill
    // several slots. Needs at least one point.
    void ConvexHullBuilder::ExtremePoints()
    {
        m_extremes.fill(0);
        Vec3 maxima = m_inputData[0];
        Vec3 minima = m_inputData[0];
        for (std::size_t i = 1; i < m_inputCount; ++i)
        {
            const Vec3& p = m_inputData[i];
            for (int axis = 0; axis < 3; ++axis)
            {
                if (p[axis] > maxima[axis])
                {
                    maxima[axis] = p[axis];
                    m_extremes[2 * axis] = i;
                }
                else if (p[axis] < minima[axis])
                {
                    minima[axis] = p[axis];
                    m_extremes[2 * axis + 1] = i;
                }
            }
        }
    }

    // Stores the plane so that normal·p + offset is zero on it and positive on the side the normal
    // points to. The squared length is kept so that AddPointToFace() can compare distances without
    // a square root.
    void ConvexHullBuilder::SetPlane(Face& face, const Vec3& normal, const Vec3& point) const
    {
        face.normal = normal;
        face.offset = -Dot(normal, point);
        face.sqrNormalLength = Dot(normal, normal);
    }

    // Starts at face.he and follows next, so the order is stable while those links stay untouched.
    // The bits of horizonMask are positions in this order.
    std::array<uint64_t, 3> ConvexHullBuilder::FaceHalfEdges(const Face& face) const
    {
        const uint64_t first = face.he;
        const uint64_t second = m_halfEdges[first].next;
        return { first, second, m_halfEdges[second].next };
    }

    // Links four faces with consistent winding; d must lie behind the triangle a, b, c, or the
    // faces point inward. Callers with a usable base triangle swap two of its corners beforehand
    // to ensure this. Planes are not set here.
    void ConvexHullBuilder::BuildTetrahedron(uint64_t a, uint64_t b, uint64_t c, uint64_t d)
    {
        m_faces.clear();
        m_halfEdges.clear();
        m_disabledFaces.clear();
        m_disabledHalfEdges.clear();
        // AB BC CA | AC CD DA | BA AD DB | CB BD DC
        m_halfEdges = { { b, 6, 0, 1 },  { c, 9, 0, 2 },  { a, 3, 0, 0 },  { c, 2, 1, 4 },
                        { d, 11, 1, 5 }, { a, 7, 1, 3 },  { a, 0, 2, 7 },  { d, 5, 2, 8 },
                        { b, 10, 2, 6 }, { b, 1, 3, 10 }, { d, 8, 3, 11 }, { c, 4, 3, 9 } };
        m_faces.resize(4);
        for (uint64_t f = 0; f < 4; ++f)
        {
            m_faces[f].he = 3 * f;
        }
    }

    // More than a question: under the Empty rule it also drops the mesh left by an earlier call,
    // so a caller that gets false can return at once and BuildMesh() finds no faces to work on.
    bool ConvexHullBuilder::ClosesDegenerateInput()
    {
        if (m_degenerate == DegenerateHull::Closed)
        {
            return true;
        }
        m_faces.clear();
        m_halfEdges.clear();
        m_disabledFaces.clear();
        m_disabledHalfEdges.clear();
        return false;
    }

    // Narrows the input down in steps: two points apart, a third off their line, a fourth off
    // their plane. Each search starts from the tolerance, so finding nothing is itself the sign of
    // degenerate input. Only the path with a real base triangle sets planes and hands out points;
    // the other paths leave the faces without points, and the main loop then has nothing to do.
    void ConvexHullBuilder::CreateInitialTetrahedron()
    {
        const std::size_t n = m_inputCount;
        if (n < 4 && !ClosesDegenerateInput())
        {
            return;
        }
        // Four points may still span no solid: the search below tells.
        if (n < 4 || (n == 4 && m_degenerate == DegenerateHull::Closed))
        {
            // Missing points repeat the last one: two points give 0, 1, 1, 1 and a single point
            // gives 0 four times.
            uint64_t v[4] = { 0, std::min<uint64_t>(1, n - 1), std::min<uint64_t>(2, n - 1), std::min<uint64_t>(3, n - 1) };
            const Vec3 normal = TriangleNormal(Vertex(v[0]), Vertex(v[1]), Vertex(v[2]));
            // The fourth point must be behind the base. For (0,0,0), (1,0,0), (0,1,0) the normal
            // is (0,0,1); a fourth point (0,0,1) gives 1, so two corners are swapped and the base
            // faces down, away from it.
            if (Dot(normal, Vertex(v[3])) - Dot(normal, Vertex(v[0])) >= 0.0)
            {
                std::swap(v[0], v[1]);
            }
            BuildTetrahedron(v[0], v[1], v[2], v[3]);
            return;
        }

        // The two extreme points farthest apart.
        double best = m_epsilonSquared;
        std::pair<std::size_t, std::size_t> pair{ 0, 0 };
        bool found = false;
        for (std::size_t i = 0; i < 6; ++i)
        {
            for (std::size_t j = i + 1; j < 6; ++j)
            {
                // An extreme point that fills two slots yields 0 here and can't win, because the
                // comparison is strict.
                const double d = SquaredDistance(Vertex(m_extremes[i]), Vertex(m_extremes[j]));
                if (d > best)
                {
                    best = d;
                    pair = { m_extremes[i], m_extremes[j] };
                    found = true;
                }
            }
        }
        if (!found)
        {
            if (ClosesDegenerateInput())
            {
                BuildTetrahedron(0, 1, 2, 3);
            }
            return;
        }

        // The point farthest from the line through them.
        const Vec3 origin = Vertex(pair.first);
        const Vec3 direction = Sub(Vertex(pair.second), origin);
        const double directionSq = Dot(direction, direction);
        best = m_epsilonSquared;
        std::size_t third = 0;
        found = false;
        for (std::size_t i = 0; i < n; ++i)
        {
            const Vec3 d = Sub(Vertex(i), origin);
            const double along = Dot(d, direction);
            // Squared distance to the line by Pythagoras: with direction (2,0,0) and d (1,3,0) it
            // is 10 - 2 * 2 / 4 = 9, a distance of 3. directionSq can't be zero, since the pair
            // was more than the tolerance apart.
            const double distance = Dot(d, d) - along * along / directionSq;
            if (distance > best)
            {
                best = distance;
                third = i;
                found = true;
            }
        }
        if (!found && !ClosesDegenerateInput())
        {
            return;
        }
        if (!found)
        {
            // Collinear: any two further distinct points close the tetrahedron.
            auto differs = [&](std::size_t i, std::initializer_list<std::size_t> from) {
                return std::all_of(from.begin(), from.end(), [&](std::size_t j) { return Vertex(i) != Vertex(j); });
            };
            // Distinct here means not exactly equal, without tolerance. If no further distinct
            // point exists, the index stays at pair.first and the tetrahedron uses that corner
            // again.
            std::size_t c = pair.first;
            for (std::size_t i = 0; i < n; ++i)
            {
                if (differs(i, { pair.first, pair.second }))
                {
                    c = i;
                    break;
                }
            }
            std::size_t d = pair.first;
            for (std::size_t i = 0; i < n; ++i)
            {
                if (differs(i, { pair.first, pair.second, c }))
                {
                    d = i;
                    break;
                }
            }
            BuildTetrahedron(pair.first, pair.second, c, d);
            return;
        }

        uint64_t base[3] = { pair.first, pair.second, third };
        const Vec3 normal = TriangleNormal(Vertex(base[0]), Vertex(base[1]), Vertex(base[2]));
        const double offset = -Dot(normal, Vertex(base[0]));
        // The closing rule compares the plane value itself with the tolerance,
        // which for small point sets (the value grows with the cube of their
        // size) calls solids flat; the empty rule compares the distance.
        double farthest = m_degenerate == DegenerateHull::Empty ? m_epsilon * Length(normal) : m_epsilon;
        std::size_t fourth = 0;
        found = false;
        for (std::size_t i = 0; i < n; ++i)
        {
            const double distance = std::abs(Dot(normal, Vertex(i)) + offset);
            if (distance > farthest)
            {
                farthest = distance;
                fourth = i;
                found = true;
            }
        }
        if (!found && !ClosesDegenerateInput())
        {
            return;
        }
        if (!found)
        {
            // Coplanar: an extra point off the plane gives the hull a volume.
            m_planar = true;
            // The copy keeps the input's order, so indices below n mean the same points in both
            // arrays and only index n is new. It must stay alive and unchanged until the hull is
            // finished, as m_vertexData points into it.
            m_planarPoints.assign(m_inputData, m_inputData + n);
            m_planarPoints.push_back(Add(m_inputData[0], normal));
            m_vertexData = m_planarPoints.data();
            fourth = n;
        }
        // Same orientation rule as for four points: the base triangle must face away from the
        // fourth point, so that the normals computed below point outward.
        if (Dot(normal, Vertex(fourth)) + offset >= 0.0)
        {
            std::swap(base[0], base[1]);
        }
        BuildTetrahedron(base[0], base[1], base[2], fourth);
        for (Face& face : m_faces)
        {
            const std::array<uint64_t, 3> he = FaceHalfEdges(face);
            const Vec3& a = Vertex(m_halfEdges[he[0]].endVertex);
            SetPlane(face, TriangleNormal(a, Vertex(m_halfEdges[he[1]].endVertex), Vertex(m_halfEdges[he[2]].endVertex)), a);
        }
        // A point goes to the first face it lies outside of, so it is in one list at most. A point
        // that no face takes is inside or within the tolerance and is not looked at again. The
        // extra point of flat input, index n, is not offered.
        for (std::size_t i = 0; i < n; ++i)
        {
            for (Face& face : m_faces)
            {
                if (AddPointToFace(face, i))
                {
                    break;
                }
            }
        }
    }

    // Tests distance > tolerance without a root by squaring both sides; d must be checked for its
    // sign first, as squaring loses it. With normal (0,0,4) and offset -4, a point at z = 1.5 has
    // d = 2, and 4 > m_epsilonSquared * 16 holds for tolerances below 0.5. The farthest point can
    // be picked by raw d because the points of one face share the normal's length.
    bool ConvexHullBuilder::AddPointToFace(Face& face, std::size_t pointIndex)
    {
        const double d = Dot(face.normal, Vertex(pointIndex)) + face.offset;
        if (d > 0.0 && d * d > m_epsilonSquared * face.sqrNormalLength)
        {
            if (!face.points)
            {
                face.points = TakePointList();
            }
            face.points->push_back(pointIndex);
            if (d > face.mostDistantDistance)
            {
                face.mostDistantDistance = d;
                face.mostDistantPoint = pointIndex;
            }
            return true;
        }
        return false;
    }

    ConvexHullBuilder::PointList ConvexHullBuilder::TakePointList()
    {
        if (m_pointListPool.empty())
        {
            return std::make_unique<std::vector<std::size_t>>();
        }
        PointList list = std::move(m_pointListPool.back());
        m_pointListPool.pop_back();
        list->clear();
        return list;
    }

    // Leaves the caller's pointer null either way, which is how a face shows that it has no
    // points. A list of 3 points with capacity 1000 is freed, since 4 * 128 = 512 is less; with 7
    // points it is kept.
    void ConvexHullBuilder::ReclaimPointList(PointList& list)
    {
        // Lists that grew far beyond their use are freed rather than kept.
        if ((list->size() + 1) * 128 < list->capacity())
        {
            list.reset();
            return;
        }
        m_pointListPool.push_back(std::move(list));
    }

    // May reallocate m_faces, so references to faces taken earlier must not be used after it. A
    // reused slot keeps its queued flag on purpose of the queue: its index may still wait in
    // m_faceList and must not be pushed twice. Resetting the distance to 0 lets the first point
    // added become the farthest; the caller sets the plane and the first half-edge.
    uint64_t ConvexHullBuilder::AddFace()
    {
        if (!m_disabledFaces.empty())
        {
            const uint64_t index = m_disabledFaces.back();
            m_disabledFaces.pop_back();
            m_faces[index].mostDistantDistance = 0.0;
            return index;
        }
        m_faces.emplace_back();
        return m_faces.size() - 1;
    }

    // Link fields of a reused entry still hold old values, so the caller has to write all four.
    // Like AddFace(), it may move the array.
    uint64_t ConvexHullBuilder::AddHalfEdge()
    {
        if (!m_disabledHalfEdges.empty())
        {
            const uint64_t index = m_disabledHalfEdges.back();
            m_disabledHalfEdges.pop_back();
            return index;
        }
        m_halfEdges.push_back({ None, None, None, None });
        return m_halfEdges.size() - 1;
    }

    // Each round takes a face with outside points, removes the faces its farthest point can see
    // and closes the hole with a fan of triangles to that point. It ends when no queued face is
    // left.
    void ConvexHullBuilder::BuildMesh()
    {
        m_faceList.clear();
        m_visibleFaces.clear();
        m_horizonEdges.clear();
        m_possiblyVisibleFaces.clear();
        m_newFaces.clear();
        m_newHalfEdges.clear();
        m_disabledFacePoints.clear();

        CreateInitialTetrahedron();
        for (uint64_t f = 0; f < m_faces.size(); ++f)
        {
            if (m_faces[f].points)
            {
                m_faceList.push_back(f);
                m_faces[f].queued = 1;
            }
        }

        uint64_t iteration = 0;
        while (!m_faceList.empty())
        {
            // Counting starts at 1 because a fresh face carries 0 as its last checked round; with
            // 0 it would seem already tested.
            iteration = iteration == std::numeric_limits<uint64_t>::max() ? 0 : iteration + 1;
            const uint64_t top = m_faceList.front();
            m_faceList.pop_front();
            m_faces[top].queued = 0;
            // The queue isn't cleaned when faces go away: an index may by now be a removed face,
            // or a reused slot that got no points.
            if (!m_faces[top].points || m_faces[top].IsDisabled())
            {
                continue;
            }
            const std::size_t activeIndex = m_faces[top].mostDistantPoint;
            const Vec3 active = Vertex(activeIndex);

            // The faces the active point sees, and the horizon around them.
            m_horizonEdges.clear();
            m_visibleFaces.clear();
            m_possiblyVisibleFaces.clear();
            // None matches no half-edge, so the search leaves the start face through all three
            // edges. The start face is itself visible, as it accepted the point with a positive
            // plane value.
            m_possiblyVisibleFaces.emplace_back(top, None);
            while (!m_possiblyVisibleFaces.empty())
            {
                const auto [faceIndex, enteredFrom] = m_possiblyVisibleFaces.back();
                m_possiblyVisibleFaces.pop_back();
                Face& face = m_faces[faceIndex];
                // A face can be reached over several edges. If it is visible, the edge lies inside
                // the hole and is ignored; if it is hidden, control falls through, so a hidden
                // face bordering the hole along two edges contributes two horizon edges.
                if (face.visibilityCheckedOnIteration == iteration)
                {
                    if (face.visible)
                    {
                        continue;
                    }
                }
                else
                {
                    face.visibilityCheckedOnIteration = iteration;
                    if (Dot(face.normal, active) + face.offset > 0.0)
                    {
                        face.visible = 1;
                        face.horizonMask = 0;
                        m_visibleFaces.push_back(faceIndex);
                        for (uint64_t he : FaceHalfEdges(face))
                        {
                            if (m_halfEdges[he].opposite != enteredFrom)
                            {
                                m_possiblyVisibleFaces.emplace_back(m_halfEdges[m_halfEdges[he].opposite].face, he);
                            }
                        }
                        continue;
                    }
                }
                face.visible = 0;
                // The stored half-edge belongs to the visible side. It survives as the base of a
                // new face, and its bit in the owner's mask keeps it from being recycled below:
                // the second edge of the owner sets mask value 2.
                m_horizonEdges.push_back(enteredFrom);
                Face& owner = m_faces[m_halfEdges[enteredFrom].face];
                const std::array<uint64_t, 3> ownerEdges = FaceHalfEdges(owner);
                const int position = ownerEdges[0] == enteredFrom ? 0 : (ownerEdges[1] == enteredFrom ? 1 : 2);
                owner.horizonMask = owner.horizonMask | (1 << position);
            }

            // Order the horizon edges into a loop.
            const std::size_t horizonCount = m_horizonEdges.size();
            bool solved = true;
            // Each edge must start where the one before it ends; the start is the end vertex of
            // the opposite half-edge. Edges 1-2, 3-1, 2-3 become 1-2, 2-3, 3-1. The new faces are
            // linked to their neighbours by this order alone.
            for (std::size_t i = 0; solved && i + 1 < horizonCount; ++i)
            {
                const uint64_t end = m_halfEdges[m_horizonEdges[i]].endVertex;
                solved = false;
                for (std::size_t j = i + 1; j < horizonCount; ++j)
                {
                    if (m_halfEdges[m_halfEdges[m_horizonEdges[j]].opposite].endVertex == end)
                    {
                        std::swap(m_horizonEdges[i + 1], m_horizonEdges[j]);
                        solved = true;
                        break;
                    }
                }
            }
            // This check must come before the mesh is altered. So far only marks on faces were
            // written, so the round can be abandoned with the links intact.
            if (!solved)
            {
                // A numerical degeneracy: the hull goes on without this point.
                ++m_failedHorizons;
                std::cerr << "Failed to solve horizon edge." << std::endl;
                PointList& points = m_faces[top].points;
                const auto it = std::find(points->begin(), points->end(), activeIndex);
                if (it != points->end())
                {
                    points->erase(it);
                }
                if (points->empty())
                {
                    ReclaimPointList(points);
                }
                continue;
            }

            // Reuse the half-edges of the visible faces that are not on the horizon.
            m_newHalfEdges.clear();
            m_disabledFacePoints.clear();
            std::size_t taken = 0;
            // A fan over h horizon edges needs 2h further half-edges. One visible face has three
            // horizon edges and nothing to recycle, so six are added; if the hole swallows many
            // vertices, there is a surplus, which goes to the free list.
            for (uint64_t faceIndex : m_visibleFaces)
            {
                Face& face = m_faces[faceIndex];
                const std::array<uint64_t, 3> edges = FaceHalfEdges(face);
                for (int j = 0; j < 3; ++j)
                {
                    if ((face.horizonMask & (1 << j)) == 0)
                    {
                        if (taken < 2 * horizonCount)
                        {
                            m_newHalfEdges.push_back(edges[j]);
                            ++taken;
                        }
                        else
                        {
                            m_halfEdges[edges[j]].endVertex = None;
                            m_disabledHalfEdges.push_back(edges[j]);
                        }
                    }
                }
                face.he = None;
                m_disabledFaces.push_back(faceIndex);
                if (face.points)
                {
                    // The points must leave the face before AddFace() hands out its slot again, or
                    // the new face would start with the old list.
                    m_disabledFacePoints.push_back(std::move(face.points));
                }
            }
            while (taken < 2 * horizonCount)
            {
                m_newHalfEdges.push_back(AddHalfEdge());
                ++taken;
            }

            // One new face per horizon edge, up to the active point.
            m_newFaces.clear();
            for (std::size_t i = 0; i < horizonCount; ++i)
            {
                // ab keeps its end vertex and its opposite in the hidden face, which ties the new
                // fan to the rest of the hull. Only its next and face change.
                const uint64_t ab = m_horizonEdges[i];
                const uint64_t a = m_halfEdges[m_halfEdges[ab].opposite].endVertex;
                const uint64_t b = m_halfEdges[ab].endVertex;
                const uint64_t faceIndex = AddFace();
                m_newFaces.push_back(faceIndex);
                const uint64_t ca = m_newHalfEdges[2 * i];
                const uint64_t bc = m_newHalfEdges[2 * i + 1];
                m_halfEdges[ab].next = bc;
                m_halfEdges[bc].next = ca;
                m_halfEdges[ca].next = ab;
                m_halfEdges[ab].face = faceIndex;
                m_halfEdges[bc].face = faceIndex;
                m_halfEdges[ca].face = faceIndex;
                m_halfEdges[ca].endVertex = a;
                m_halfEdges[bc].endVertex = activeIndex;
                // Taken only now, because AddFace() above may have moved the array.
                Face& face = m_faces[faceIndex];
                SetPlane(face, TriangleNormal(Vertex(a), Vertex(b), active), active);
                face.he = ab;
                // Neighbouring fan triangles share the edge to the active point: ca pairs with bc
                // of the previous face, bc with ca of the next, wrapping at the ends. With three
                // edges, ca of face 0 (slot 0) pairs with slot 5, and bc of face 2 (slot 5) with
                // slot 0.
                m_halfEdges[ca].opposite = m_newHalfEdges[i > 0 ? 2 * i - 1 : 2 * horizonCount - 1];
                m_halfEdges[bc].opposite = m_newHalfEdges[(2 * i + 2) % (2 * horizonCount)];
            }

            // Only points that lay outside a removed face need a new home, and only the new faces
            // are tried. Those that none accepts are now covered by the hull and drop out, which
            // shrinks the remaining work.
            for (PointList& points : m_disabledFacePoints)
            {
                for (std::size_t point : *points)
                {
                    if (point == activeIndex)
                    {
                        continue;
                    }
                    for (uint64_t faceIndex : m_newFaces)
                    {
                        if (AddPointToFace(m_faces[faceIndex], point))
                        {
                            break;
                        }
                    }
                }
                ReclaimPointList(points);
            }

            for (uint64_t faceIndex : m_newFaces)
            {
                Face& face = m_faces[faceIndex];
                if (face.points && !face.queued)
                {
                    m_faceList.push_back(faceIndex);
                    face.queued = 1;
                }
            }
        }
        m_pointListPool.clear();
    }

    // Walks over neighbours instead of the face array, so consecutive triangles tend to be
    // adjacent and removed slots are passed by. Without a live face the index list stays empty.
    ConvexHullMesh ConvexHullBuilder::MakeResult(bool reverseWinding, bool useInputIndices) const
    {
        ConvexHullMesh result;
        const auto first = std::find_if(m_faces.begin(), m_faces.end(), [](const Face& f) { return !f.IsDisabled(); });
        if (first != m_faces.end())
        {
            result.indices.reserve(3 * (m_faces.size() - m_disabledFaces.size()));
            std::vector<bool> done(m_faces.size(), false);
            std::vector<uint64_t> stack{ static_cast<uint64_t>(first - m_faces.begin()) };
            std::unordered_map<uint64_t, uint64_t> compacted;
            while (!stack.empty())
            {
                const uint64_t top = stack.back();
                stack.pop_back();
                // A face can be pushed by more than one neighbour before its turn comes; it is
                // written once.
                if (done[top])
                {
                    continue;
                }
                done[top] = true;
                const std::array<uint64_t, 3> edges = FaceHalfEdges(m_faces[top]);
                for (uint64_t he : edges)
                {
                    const uint64_t neighbour = m_halfEdges[m_halfEdges[he].opposite].face;
                    if (!done[neighbour] && !m_faces[neighbour].IsDisabled())
                    {
                        stack.push_back(neighbour);
                    }
                }
                std::array<uint64_t, 3> v{ m_halfEdges[edges[0]].endVertex, m_halfEdges[edges[1]].endVertex,
                                           m_halfEdges[edges[2]].endVertex };
                if (!useInputIndices)
                {
                    for (uint64_t& vertex : v)
                    {
                        // Vertices are numbered by first use, and the size read here is the number
                        // the next new one gets. Faces 7, 2, 9 and then 9, 2, 4 become 0, 1, 2 and
                        // 2, 1, 3. Input points that no face uses aren't copied.
                        const auto [entry, added] = compacted.emplace(vertex, result.vertices.size());
                        if (added)
                        {
                            result.vertices.push_back(m_inputData[vertex]);
                        }
                        vertex = entry->second;
                    }
                }
                result.indices.push_back(v[0]);
                // Swapping the last two corners turns the winding round and keeps the first corner
                // in place.
                result.indices.push_back(reverseWinding ? v[2] : v[1]);
                result.indices.push_back(reverseWinding ? v[1] : v[2]);
            }
        }
        if (useInputIndices)
        {
            result.vertexData = m_inputData;
            result.vertexCount = m_inputCount;
        }
        else
        {
            // Taken after the last push_back, since growth would move the buffer.
            result.vertexData = result.vertices.data();
            result.vertexCount = result.vertices.size();
        }
        return result;
    }
} // namespace MeshProcess
