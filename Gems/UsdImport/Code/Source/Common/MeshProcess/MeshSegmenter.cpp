/*
 * Splits a triangle soup into smooth patches, each with its own points, indices and per-corner
 * UVs. Segment runs the stages in a fixed order, and each stage reads the member tables the
 * earlier ones filled: welding numbers the vertices, BuildFaces turns the surviving triangles into
 * faces linked through shared edges, ClusterFaces floods across those links, and BuildComponents
 * copies each cluster out. Vertices, edges and faces are named by their position in lists that
 * only grow, so a number stays valid until the next Segment resets them.
 */
#include <Common/MeshProcess/MeshSegmenter.h>

#include <Common/MeshProcess/Vec3.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>

namespace MeshProcess
{
    namespace
    {
        // Throws instead of using assert, so the consistency tests also run in builds that define
        // NDEBUG.
        void Check(bool condition)
        {
            if (!condition)
            {
                throw std::runtime_error("Assertion failed");
            }
        }

        // An edge shorter than 1e-6 is scaled up instead of normalised, so that
        // a collapsing triangle gets a short normal and is dropped.
        Vec3 NormalizedEdge(const Vec3& e)
        {
            const double length = Length(e);
            return length > 1e-6 ? Scale(e, 1.0 / length) : Scale(e, 1e6);
        }

        // Neighbouring triangles usually run along their shared edge in opposite directions;
        // ordering the ends makes 5-2 and 2-5 one key.
        EdgeKey Ordered(uint64_t a, uint64_t b) { return a < b ? EdgeKey{ a, b } : EdgeKey{ b, a }; }

        // The grid cell of one coordinate, truncated toward zero; false when the
        // coordinate is not a number or its cell lies outside the signed 64-bit range.
        bool GridCell(double coordinate, double tolerance, int64_t& cell)
        {
            // With a step of 1e-5, 0.000019 falls in cell 1 and -0.000019 in cell -1, so cell 0
            // reaches to both sides of zero.
            const double q = std::trunc(coordinate / tolerance);
            constexpr double limit = 9223372036854775808.0; // 2^63
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too. The upper bound is exclusive because 2^63 does not fit in the type, and
            // converting an out-of-range double is undefined.
            if (!(q >= -limit && q < limit))
            {
                return false;
            }
            cell = static_cast<int64_t>(q);
            return true;
        }

        // The corner triple of a triangle whose corners lie on no grid cell: all
        // three alike, so that it is dropped as degenerate.
        constexpr std::array<uint64_t, 3> kOffGrid{ EdgeTable::NotFound, EdgeTable::NotFound, EdgeTable::NotFound };
    } // namespace

    void EdgeTable::Reserve(std::size_t count)
    {
        m_edges.reserve(count);
        m_index.reserve(count);
    }

    uint64_t EdgeTable::FindEdge(const EdgeKey& edge) const
    {
        const auto found = m_index.find(edge);
        return found == m_index.end() ? NotFound : found->second;
    }

    uint64_t EdgeTable::AddEdge(const EdgeKey& edge, std::size_t vertexCount)
    {
        Check(edge[0] < vertexCount && edge[1] < vertexCount);
        const uint64_t index = m_edges.size();
        // Adding an edge twice is an error, so callers try FindEdge first.
        Check(m_index.emplace(edge, index).second);
        m_edges.push_back(edge);
        return index;
    }

    void FaceTable::Reserve(std::size_t count)
    {
        m_faces.reserve(count);
        m_index.reserve(count);
    }

    bool FaceTable::FindFace(const FaceKey& sortedVertices) const
    {
        // The index is keyed by the hash alone, and different triples can share one, so the stored
        // vertices decide.
        const auto range = m_index.equal_range(TupleHash()(sortedVertices));
        return std::any_of(range.first, range.second,
                           [&](const auto& entry) { return m_faces[entry.second].sortedVertices == sortedVertices; });
    }

    // Does not look for duplicates; the caller asks FindFace first.
    uint64_t FaceTable::AddFace(const Face& face)
    {
        const uint64_t index = m_faces.size();
        m_faces.push_back(face);
        m_index.emplace(TupleHash()(face.sortedVertices), index);
        return index;
    }

    void MeshSegmenter::Segment(const std::vector<TriangleRecord>& triangles, double normalAngleDegrees, double tolerance,
                                std::vector<MeshComponent>& components)
    {
        // A segmenter used again starts from empty tables.
        *this = MeshSegmenter();
        // Has to follow the reset, which puts the step back to 0.
        m_tolerance = tolerance;
        BuildFaces(triangles);
        ClusterFaces(normalAngleDegrees);
        BuildComponents(triangles, components);
    }

    void MeshSegmenter::WeldVertices(const std::vector<TriangleRecord>& triangles)
    {
        // Gets one entry per triangle, left-out ones included, because BuildFaces looks it up by
        // triangle index.
        m_cornerList.reserve(triangles.size());
        m_grid.reserve(triangles.size() * 3);
        for (const TriangleRecord& triangle : triangles)
        {
            // A corner that is not a number, or too far out for the grid, has no
            // cell: its triangle is left out rather than welded at a wrong place.
            std::array<GridPoint, 3> cells{};
            bool onGrid = true;
            for (int k = 0; k < 3 && onGrid; ++k)
            {
                for (int axis = 0; axis < 3 && onGrid; ++axis)
                {
                    onGrid = GridCell(triangle.corners[k][axis], m_tolerance, cells[k][axis]);
                }
            }
            if (!onGrid)
            {
                m_cornerList.push_back(kOffGrid);
                continue;
            }
            std::array<uint64_t, 3> welded{};
            for (int k = 0; k < 3; ++k)
            {
                const GridPoint& cell = cells[k];
                // A new cell takes the next vertex number; a known cell returns its old one.
                // Welding goes by cell, not by distance: at a step of 1e-5, 0.0000099 and
                // 0.0000101 land in cells 0 and 1 and remain two vertices.
                const auto [entry, added] = m_grid.emplace(cell, m_weldedVertices.size());
                if (added)
                {
                    m_weldedVertices.push_back(cell);
                }
                welded[k] = entry->second;
            }
            m_cornerList.push_back(welded);
        }
    }

    void MeshSegmenter::BuildFaces(const std::vector<TriangleRecord>& triangles)
    {
        WeldVertices(triangles);
        m_faces.Reserve(triangles.size());
        m_edges.Reserve(triangles.size() * 3);
        m_edgeFaces.reserve(triangles.size() * 3);

        for (std::size_t i = 0; i < triangles.size(); ++i)
        {
            const auto [a, b, c] = m_cornerList[i];
            // Off-grid triangles, whose three entries are equal, leave here together with those
            // that welding has collapsed.
            if (a == b || b == c || a == c)
            {
                continue;
            }
            const TriangleRecord& t = triangles[i];
            // Uses the corners as given, not the snapped ones. Edges longer than 1e-6 are brought
            // to unit length first, so the test below then depends on the triangle's angles and
            // not on its size.
            Vec3 n = Cross(NormalizedEdge(Sub(t.corners[1], t.corners[0])), NormalizedEdge(Sub(t.corners[2], t.corners[0])));
            // The floor keeps a tiny cross product short instead of stretching it to unit length:
            // 1e-13 becomes 1e-7, and the triangle is dropped.
            n = Scale(n, 1.0 / std::max(Length(n), 1e-6));
            if (Length(n) < 1e-6)
            {
                continue;
            }
            FaceKey sorted{ a, b, c };
            std::sort(sorted.begin(), sorted.end());
            // Sorting hides the winding and the starting corner, so 4-7-2 and 7-4-2 count as the
            // same face; the first in input order is kept.
            if (m_faces.FindFace(sorted))
            {
                continue;
            }
            // The edge links are filed under this number before the face is added; the check on
            // AddFace confirms that the face received it.
            const uint64_t faceIndex = m_faces.Faces().size();
            std::array<uint64_t, 3> edges{};
            const EdgeKey keys[3] = { Ordered(a, b), Ordered(b, c), Ordered(c, a) };
            for (int e = 0; e < 3; ++e)
            {
                uint64_t edge = m_edges.FindEdge(keys[e]);
                if (edge == EdgeTable::NotFound)
                {
                    edge = m_edges.AddEdge(keys[e], m_weldedVertices.size());
                }
                m_edgeFaces.emplace(edge, faceIndex);
                edges[e] = edge;
            }
            std::sort(edges.begin(), edges.end());
            Check(m_faces.AddFace(Face{ sorted, edges, n, { a, b, c }, i }) == faceIndex);
        }

        const std::vector<Face>& faces = m_faces.Faces();
        for (std::size_t f = 0; f < faces.size(); ++f)
        {
            for (uint64_t edge : faces[f].sortedEdges)
            {
                const auto range = m_edgeFaces.equal_range(edge);
                Check(std::any_of(range.first, range.second, [&](const auto& entry) { return entry.second == f; }));
            }
        }
    }

    // Grows each cluster breadth-first from the lowest unvisited face. The angle is tested between
    // neighbours only, so a curved strip with 20 degrees between successive faces stays one
    // cluster at a limit of 30, even if its ends face quite different ways.
    void MeshSegmenter::ClusterFaces(double normalAngleDegrees)
    {
        // Degrees to radians, then the cosine: 30 degrees gives about 0.866.
        const double cosThreshold = std::cos(normalAngleDegrees * 0.017453292519943295);
        const std::vector<Face>& faces = m_faces.Faces();
        std::vector<bool> visited(faces.size(), false);
        std::size_t taken = 0;
        std::size_t nextSeed = 0;
        std::deque<uint64_t> queue;
        while (taken < faces.size())
        {
            // Seeds are taken in index order, so the lowest free face is never before nextSeed.
            while (nextSeed < faces.size() && visited[nextSeed])
            {
                ++nextSeed;
            }
            Check(nextSeed < faces.size());
            visited[nextSeed] = true;
            queue.push_back(nextSeed);
            std::vector<uint64_t> cluster;
            while (!queue.empty())
            {
                const uint64_t f = queue.front();
                queue.pop_front();
                Check(visited[f]);
                cluster.push_back(f);
                ++taken;
                for (uint64_t edge : faces[f].sortedEdges)
                {
                    const auto range = m_edgeFaces.equal_range(edge);
                    // An edge with one face is a border, and one with three or more has no single
                    // neighbour, so the fill crosses neither.
                    if (std::distance(range.first, range.second) != 2)
                    {
                        continue;
                    }
                    auto other = range.first;
                    if (other->second == f)
                    {
                        ++other;
                    }
                    Check(other->second != f);
                    const uint64_t g = other->second;
                    if (visited[g])
                    {
                        continue;
                    }
                    // Winding matters: two coplanar neighbours wound in opposite ways have a dot
                    // product of -1, so this edge does not join them.
                    if (Dot(faces[f].normal, faces[g].normal) >= cosThreshold)
                    {
                        // Marked when queued rather than when taken out, so that no face enters
                        // the queue twice.
                        visited[g] = true;
                        queue.push_back(g);
                    }
                }
            }
            m_clusters.push_back(std::move(cluster));
        }
    }

    void MeshSegmenter::BuildComponents(const std::vector<TriangleRecord>& triangles, std::vector<MeshComponent>& components) const
    {
        const std::vector<Face>& faces = m_faces.Faces();
        // One fresh component per cluster, whatever the list held before.
        components.clear();
        components.resize(m_clusters.size());
        for (std::size_t k = 0; k < m_clusters.size(); ++k)
        {
            const std::vector<uint64_t>& cluster = m_clusters[k];
            MeshComponent& component = components[k];
            component.indices.reserve(cluster.size() * 3);
            component.uvs.reserve(cluster.size() * 3);
            component.points.reserve(cluster.size() * 3);
            // Renumbers the vertices from 0 in order of first use. The map is new for each
            // cluster, so a vertex on a cut is repeated in every component that touches it.
            std::unordered_map<uint64_t, uint64_t> local;
            local.reserve(cluster.size() * 3);
            for (uint64_t f : cluster)
            {
                const Face& face = faces[f];
                for (int c = 0; c < 3; ++c)
                {
                    const uint64_t welded = face.cornerVertices[c];
                    const auto [entry, added] = local.emplace(welded, component.points.size());
                    if (added)
                    {
                        // Positions come back from the grid: at a step of 1e-5, 0.123456 has cell
                        // 12345 and returns as about 0.12345. Components on both sides of a cut
                        // therefore get identical coordinates.
                        const GridPoint& cell = m_weldedVertices[welded];
                        component.points.push_back({ static_cast<double>(cell[0]) * m_tolerance,
                                                     static_cast<double>(cell[1]) * m_tolerance,
                                                     static_cast<double>(cell[2]) * m_tolerance });
                    }
                    component.indices.push_back(entry->second);
                    // cornerVertices keeps the source corner order, so c picks the matching UV and
                    // uvs stays parallel to indices.
                    component.uvs.push_back(triangles[face.sourceTriangle].uvs[c]);
                }
            }
        }
    }
} // namespace MeshProcess
