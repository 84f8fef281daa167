#include <Importer/MjcfToUsd/MjcfConvexHull.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace mujoco
{
    namespace
    {
        using V3 = std::array<float, 3>;

        V3 Sub(const V3& a, const V3& b) { return { a[0] - b[0], a[1] - b[1], a[2] - b[2] }; }
        float Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
        V3 Cross(const V3& a, const V3& b) { return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] }; }
        V3 Unit(const V3& a)
        {
            const float length = std::sqrt(Dot(a, a));
            return { a[0] / length, a[1] / length, a[2] / length };
        }

        struct HullHalfEdge
        {
            std::int64_t opposite = -1;
            std::int64_t next = -1;
            std::int64_t prev = -1;
            std::int64_t index = -1;
            std::int64_t target = -1;
            std::int64_t face = -1;
        };

        struct HullFace
        {
            std::vector<std::uint32_t> outside;
            V3 normal{};
            V3 centroid{};
            std::array<std::int64_t, 3> edges{ -1, -1, -1 };
            std::int64_t index = -1;
            float offset = 0.0f;
            int edgeCounter = 0;
        };

        // Storage grows with the build instead of being reserved for the worst
        // case up front, which for large clouds would be the square of their size.
        class HullBuilder
        {
        public:
            HullBuilder(const V3* input, std::uint32_t count)
                : m_points(input, input + count)
            {
            }

            HullMesh Build();

        private:
            std::int64_t AddFace(std::int64_t a, std::int64_t b, std::int64_t c);
            void Link(std::int64_t e, std::int64_t f)
            {
                m_edges[e].opposite = f;
                m_edges[f].opposite = e;
            }
            std::int64_t Start(std::int64_t e) const { return m_edges[m_edges[e].prev].target; }
            //! Gives the point to the face when it lies outside or within epsilon of its plane.
            bool Offer(HullFace& face, std::uint32_t point);
            //! Whether the face across the seen face's half-edge e is replaced too.
            bool SeesAcross(std::int64_t e, const V3& eye) const;
            bool IsCorner(const HullFace& face, std::uint32_t point) const
            {
                for (const std::int64_t e : face.edges)
                {
                    if (m_edges[e].target == point)
                        return true;
                }
                return false;
            }
            void Expand(std::int64_t f);
            void ChainHorizon(std::vector<std::int64_t>& horizon) const;
            bool IsOneCycle(const std::vector<std::int64_t>& horizon) const;
            void AbsorbEnclosedFaces(std::vector<std::int64_t>& removed, const V3& eye);
            //! Points closer than epsilon in every coordinate to an earlier kept point go.
            void RemoveRepeatedPoints();
            bool RemoveRepeatedPointsByCells();
            bool IsRepeat(const V3& p, const V3& kept) const;
            //! Marks every point that has another point within epsilon (and perhaps a few more).
            std::vector<std::uint8_t> PointsWithPartners(const std::vector<std::array<std::int64_t, 3>>& cells, bool exact) const;

            std::vector<V3> m_points;
            std::vector<HullFace> m_faces;
            std::vector<HullHalfEdge> m_edges;
            std::vector<std::uint8_t> m_valid;
            std::vector<std::int64_t> m_faceStack;
            float m_epsilon = 0.0f;
        };

        std::int64_t HullBuilder::AddFace(std::int64_t a, std::int64_t b, std::int64_t c)
        {
            const auto f = static_cast<std::int64_t>(m_faces.size());
            const auto e = static_cast<std::int64_t>(m_edges.size());
            const std::int64_t targets[3] = { b, c, a };
            for (int i = 0; i < 3; ++i)
            {
                HullHalfEdge edge;
                edge.index = e + i;
                edge.target = targets[i];
                edge.face = f;
                edge.next = e + (i + 1) % 3;
                edge.prev = e + (i + 2) % 3;
                m_edges.push_back(edge);
            }
            HullFace face;
            face.index = f;
            face.edges = { e, e + 1, e + 2 };
            const V3& pa = m_points[a];
            const V3& pb = m_points[b];
            const V3& pc = m_points[c];
            face.normal = Unit(Cross(Unit(Sub(pb, pa)), Unit(Sub(pc, pa))));
            V3 sum{ 0.0f, 0.0f, 0.0f };
            for (const V3* p : { &pa, &pb, &pc })
            {
                sum = { sum[0] + (*p)[0], sum[1] + (*p)[1], sum[2] + (*p)[2] };
            }
            face.centroid = { sum[0] * 0.33333334f, sum[1] * 0.33333334f, sum[2] * 0.33333334f };
            face.offset = Dot(face.normal, face.centroid);
            m_faces.push_back(std::move(face));
            m_valid.push_back(1);
            return f;
        }

        bool HullBuilder::SeesAcross(std::int64_t e, const V3& eye) const
        {
            const HullHalfEdge& across = m_edges[m_edges[e].opposite];
            const HullFace& face = m_faces[across.face];
            // Within epsilon of the plane counts as not seen, so that faces in one
            // plane are all seen or all not, whatever the rounding.
            const float distance = Dot(face.normal, Sub(eye, face.centroid));
            if (distance > m_epsilon)
            {
                return true;
            }
            // An eye barely in front of the face but close to the edge would tilt
            // the new face over the edge far enough to fold the hull inwards at
            // the face's far corner, and an eye in the face's plane on the face's
            // side of the edge would lay the new face over it, facing the other
            // way: then the face goes too. So does it when the new face would be a
            // sliver (the eye within epsilon of the edge's line), whose normal
            // rounding decides.
            const V3& s = m_points[Start(e)];
            const V3 edge = Sub(m_points[m_edges[e].target], s);
            const V3 span = Cross(edge, Sub(eye, s));
            if (!(Dot(span, span) > m_epsilon * m_epsilon * Dot(edge, edge)))
            {
                return true;
            }
            const V3 normal = Unit(Cross(Unit(edge), Unit(Sub(eye, s))));
            const V3& far = m_points[m_edges[across.next].target];
            if (!(Dot(normal, Sub(far, s)) <= m_epsilon))
            {
                return true;
            }
            return distance >= -m_epsilon && Dot(normal, face.normal) < 0.0f;
        }

        bool HullBuilder::Offer(HullFace& face, std::uint32_t point)
        {
            const V3& p = m_points[point];
            const float d = Dot(face.normal, Sub(p, face.centroid));
            if (d > m_epsilon)
            {
                face.outside.push_back(point);
                return true;
            }
            return false;
        }

        void HullBuilder::ChainHorizon(std::vector<std::int64_t>& horizon) const
        {
            // Each entry is followed by one that continues it, at either end.
            for (std::size_t k = 0; k + 2 < horizon.size(); ++k)
            {
                const std::int64_t target = m_edges[horizon[k]].target;
                const std::int64_t start = Start(horizon[k]);
                for (std::size_t m = k + 2; m < horizon.size(); ++m)
                {
                    if (Start(horizon[m]) == target || m_edges[horizon[m]].target == start)
                    {
                        std::swap(horizon[m], horizon[k + 1]);
                        break;
                    }
                }
            }
        }

        bool HullBuilder::IsOneCycle(const std::vector<std::int64_t>& horizon) const
        {
            const std::size_t h = horizon.size();
            bool forward = true;
            bool backward = true;
            for (std::size_t k = 0; k < h; ++k)
            {
                const std::int64_t next = horizon[(k + 1) % h];
                forward = forward && m_edges[horizon[k]].target == Start(next);
                backward = backward && Start(horizon[k]) == m_edges[next].target;
            }
            return h >= 3 && (forward || backward);
        }

        void HullBuilder::AbsorbEnclosedFaces(std::vector<std::int64_t>& removed, const V3& eye)
        {
            // Valid faces reachable from the face that faces farthest away from
            // the eye stay; every other valid face is enclosed.
            std::int64_t seed = -1;
            float lowest = 1e37f;
            for (const HullFace& face : m_faces)
            {
                const float facing = Dot(face.normal, Sub(eye, face.centroid));
                if (m_valid[face.index] && facing < lowest)
                {
                    lowest = facing;
                    seed = face.index;
                }
            }
            if (seed < 0)
            {
                return;
            }
            std::vector<std::uint8_t> reached(m_faces.size(), 0);
            std::vector<std::int64_t> pending{ seed };
            reached[seed] = 1;
            while (!pending.empty())
            {
                const std::int64_t face = pending.back();
                pending.pop_back();
                for (const std::int64_t e : m_faces[face].edges)
                {
                    const std::int64_t g = m_edges[m_edges[e].opposite].face;
                    if (m_valid[g] && !reached[g])
                    {
                        reached[g] = 1;
                        pending.push_back(g);
                    }
                }
            }
            for (const HullFace& face : m_faces)
            {
                if (m_valid[face.index] && !reached[face.index])
                {
                    m_valid[face.index] = 0;
                    removed.push_back(face.index);
                }
            }
        }

        void HullBuilder::Expand(std::int64_t f)
        {
            // The eye: the outside point farthest from the face's plane.
            std::uint32_t eye = 0;
            {
                float best = -1e37f;
                const HullFace& face = m_faces[f];
                for (const std::uint32_t point : face.outside)
                {
                    const float distance = std::fabs(Dot(face.normal, m_points[point]) - face.offset);
                    if (distance > best)
                    {
                        best = distance;
                        eye = point;
                    }
                }
            }
            const V3 eyePoint = m_points[eye];

            // Visible region and its horizon. Every valid face still has its edge
            // counter at zero: only faces that were walked here before count, and
            // those are no longer valid.
            std::vector<std::int64_t> visible;
            std::vector<std::int64_t> horizon;
            std::vector<std::int64_t> removed;
            std::int64_t current = f;
            while (true)
            {
                HullFace& face = m_faces[current];
                if (face.edgeCounter == 0)
                {
                    removed.push_back(current);
                }
                while (face.edgeCounter < 3)
                {
                    const std::int64_t e = face.edges[face.edgeCounter++];
                    const std::int64_t g = m_edges[m_edges[e].opposite].face;
                    if (!m_valid[g])
                    {
                        continue;
                    }
                    if (SeesAcross(e, eyePoint))
                    {
                        m_valid[current] = 0;
                        visible.push_back(g);
                    }
                    else
                    {
                        horizon.push_back(e);
                    }
                }
                m_valid[current] = 0;
                if (visible.empty())
                {
                    break;
                }
                current = visible.back();
                visible.pop_back();
            }

            ChainHorizon(horizon);
            if (!IsOneCycle(horizon))
            {
                // Near-flat neighbourhoods can leave faces the eye does not see
                // enclosed by faces it sees; a fan over such a horizon would not
                // close. The enclosed faces go with the seen ones.
                AbsorbEnclosedFaces(removed, eyePoint);
                horizon.clear();
                for (const std::int64_t face : removed)
                {
                    for (const std::int64_t e : m_faces[face].edges)
                    {
                        if (m_valid[m_edges[m_edges[e].opposite].face])
                        {
                            horizon.push_back(e);
                        }
                    }
                }
                ChainHorizon(horizon);
            }
            const std::size_t h = horizon.size();
            // The fan must run along the horizon's edges: when the chain came out
            // backwards (each entry ends where the one before it starts), the
            // faces are wound the other way. The chain itself says which way it
            // runs; the winding of its first three corners as seen from the eye
            // says the same for a sound horizon but is noise when those corners
            // lie on one line, as they do on the flat sides of boxes and grids.
            const bool flag = h >= 2 && m_edges[horizon[1]].target == Start(horizon[0]) && m_edges[horizon[0]].target != Start(horizon[1]);
            // A fan of new faces from the horizon to the eye.
            std::vector<std::int64_t> newFaces;
            for (std::size_t i = 0; i < h; ++i)
            {
                const std::size_t u = h - 1 - i;
                const std::size_t v = u == 0 ? h - 1 : u - 1;
                const std::int64_t tu = m_edges[horizon[u]].target;
                const std::int64_t tv = m_edges[horizon[v]].target;
                const std::int64_t shared = flag ? horizon[v] : horizon[u];
                const std::int64_t face = flag ? AddFace(tu, tv, eye) : AddFace(tv, tu, eye);
                Link(m_faces[face].edges[0], m_edges[shared].opposite);
                newFaces.push_back(face);
            }

            // Points of removed faces go to the new faces that see them. A point
            // that lies within epsilon of the new faces' planes can still be in
            // front of a kept face beyond the horizon; it stays outside there.
            std::vector<std::int64_t> candidates = newFaces;
            for (const std::int64_t e : horizon)
            {
                candidates.push_back(m_edges[m_edges[e].opposite].face);
            }
            // Only the faces removed now hold points among the invalid ones; they
            // give them away in the order of the faces.
            std::sort(removed.begin(), removed.end());
            for (const std::int64_t index : removed)
            {
                HullFace& old = m_faces[index];
                for (const std::uint32_t point : old.outside)
                {
                    for (const std::int64_t candidate : candidates)
                    {
                        if (!IsCorner(m_faces[candidate], point) && Offer(m_faces[candidate], point))
                        {
                            break;
                        }
                    }
                }
                std::vector<std::uint32_t>().swap(old.outside);
            }

            // The new faces meet each other along the edges to the eye.
            const std::size_t j = newFaces.size();
            for (std::size_t k = 0; k < j; ++k)
            {
                const std::size_t neighbour = flag ? (k == 0 ? j - 1 : k - 1) : (k + 1) % j;
                Link(m_faces[newFaces[k]].edges[2], m_faces[newFaces[neighbour]].edges[1]);
            }
            // A kept face that took points waits again, even when it was done before.
            for (const std::int64_t candidate : candidates)
            {
                if (!m_faces[candidate].outside.empty())
                {
                    m_faceStack.push_back(candidate);
                }
            }
        }

        bool HullBuilder::IsRepeat(const V3& p, const V3& kept) const
        {
            const V3 d = Sub(p, kept);
            return std::fabs(d[0]) <= m_epsilon && std::fabs(d[1]) <= m_epsilon && std::fabs(d[2]) <= m_epsilon;
        }

        void HullBuilder::RemoveRepeatedPoints()
        {
            // A point stays when no earlier point that stays is within epsilon of
            // it; the order of the points that stay is kept. Zero coordinates
            // lose their sign.
            for (V3& p : m_points)
            {
                for (float& c : p)
                {
                    if (c == 0.0f)
                        c = 0.0f;
                }
            }
            if (RemoveRepeatedPointsByCells())
            {
                return;
            }
            // Coordinates that cells cannot hold (not finite, or too far apart for
            // the cell size) are compared with every point kept so far.
            std::size_t kept = 0;
            for (std::size_t k = 0; k < m_points.size(); ++k)
            {
                bool repeat = false;
                for (std::size_t i = 0; i < kept && !repeat; ++i)
                {
                    repeat = IsRepeat(m_points[k], m_points[i]);
                }
                if (!repeat)
                {
                    m_points[kept++] = m_points[k];
                }
            }
            m_points.resize(kept);
        }

        std::vector<std::uint8_t> HullBuilder::PointsWithPartners(const std::vector<std::array<std::int64_t, 3>>& cells, bool exact) const
        {
            const std::size_t n = m_points.size();
            std::vector<std::uint8_t> paired(n, 0);
            // One sortable key per cell, with a free cell on each side of every
            // axis so that neighbouring cells have keys too.
            std::array<std::int64_t, 3> lowest{};
            std::array<int, 3> shift{};
            int bits = 0;
            for (int axis = 2; axis >= 0; --axis)
            {
                std::int64_t low = cells[0][axis];
                std::int64_t high = cells[0][axis];
                for (const auto& cell : cells)
                {
                    low = std::min(low, cell[axis]);
                    high = std::max(high, cell[axis]);
                }
                lowest[axis] = low - 1;
                const auto span = static_cast<std::uint64_t>(high - low) + 3u;
                int width = 1;
                while (width < 63 && (std::uint64_t{ 1 } << width) < span)
                {
                    ++width;
                }
                shift[axis] = bits;
                bits += width;
            }
            if (bits > 63)
            {
                // No key holds the cells: every point counts as paired.
                std::fill(paired.begin(), paired.end(), std::uint8_t{ 1 });
                return paired;
            }
            const auto keyOf = [&](const std::array<std::int64_t, 3>& cell) {
                std::uint64_t key = 0;
                for (int axis = 0; axis < 3; ++axis)
                {
                    key |= static_cast<std::uint64_t>(cell[axis] - lowest[axis]) << shift[axis];
                }
                return key;
            };
            std::vector<std::pair<std::uint64_t, std::uint32_t>> order(n);
            for (std::size_t k = 0; k < n; ++k)
            {
                order[k] = { keyOf(cells[k]), static_cast<std::uint32_t>(k) };
            }
            std::sort(order.begin(), order.end());
            std::vector<V3> sorted(n);
            for (std::size_t k = 0; k < n; ++k)
            {
                sorted[k] = m_points[order[k].second];
            }

            // Each pair of neighbouring cells once: the cell itself and, below,
            // the rows of three cells along z that follow it in key order. Each
            // row's keys form one range, and the ranges only move forward.
            const auto step = [&](int axis) { return std::uint64_t{ 1 } << shift[axis]; };
            const std::uint64_t z = exact ? 0 : step(2);
            std::vector<std::uint64_t> rowOffsets;
            if (!exact)
            {
                rowOffsets = { step(1), step(0) - step(1), step(0), step(0) + step(1) };
            }
            std::vector<std::size_t> rowStart(rowOffsets.size(), 0);
            // Where the run of points in each point's cell ends. A crowded cell
            // (many copies of few points) is marked whole instead of comparing
            // each pair in it.
            constexpr std::size_t Crowded = 32;
            std::vector<std::uint32_t> runEnd(n);
            for (std::size_t k = n; k-- > 0;)
            {
                runEnd[k] = k + 1 < n && order[k + 1].first == order[k].first ? runEnd[k + 1] : static_cast<std::uint32_t>(k + 1);
            }
            // Marks the whole run that starts at from, once.
            std::vector<std::uint8_t> runMarked(n, 0);
            const auto markRun = [&](std::size_t from) {
                if (runMarked[from])
                {
                    return;
                }
                runMarked[from] = 1;
                for (std::size_t k = from; k < runEnd[from]; ++k)
                {
                    paired[order[k].second] = 1;
                }
            };
            // Compares a with every point of the cells from b on up to the key last.
            const auto pairWith = [&](std::size_t a, std::size_t b, std::uint64_t last) {
                while (b < n && order[b].first <= last)
                {
                    if (runEnd[b] - b > Crowded)
                    {
                        markRun(b);
                        paired[order[a].second] = 1;
                    }
                    else
                    {
                        for (std::size_t c = b; c < runEnd[b]; ++c)
                        {
                            if (IsRepeat(sorted[a], sorted[c]))
                            {
                                paired[order[a].second] = 1;
                                paired[order[c].second] = 1;
                            }
                        }
                    }
                    b = runEnd[b];
                }
            };
            std::size_t runStart = 0;
            for (std::size_t a = 0; a < n; ++a)
            {
                const std::uint64_t key = order[a].first;
                if (a == 0 || order[a - 1].first != key)
                {
                    runStart = a;
                }
                if (a + 1 < runEnd[a])
                {
                    if (runEnd[a] - a > Crowded)
                    {
                        markRun(runStart);
                    }
                    else
                    {
                        for (std::size_t c = a + 1; c < runEnd[a]; ++c)
                        {
                            if (IsRepeat(sorted[a], sorted[c]))
                            {
                                paired[order[a].second] = 1;
                                paired[order[c].second] = 1;
                            }
                        }
                    }
                }
                if (z != 0)
                {
                    pairWith(a, runEnd[a], key + z);
                }
                for (std::size_t row = 0; row < rowOffsets.size(); ++row)
                {
                    const std::uint64_t first = key + rowOffsets[row] - z;
                    std::size_t& b = rowStart[row];
                    while (b < n && order[b].first < first)
                    {
                        b = runEnd[b];
                    }
                    pairWith(a, b, first + 2 * z);
                }
            }
            return paired;
        }

        bool HullBuilder::RemoveRepeatedPointsByCells()
        {
            // Cells twice epsilon wide: points within epsilon of each other lie in
            // the same or neighbouring cells, so each point is compared only with
            // the kept points of the 27 cells around it. Without an epsilon only
            // equal points repeat, and a cell holds one position.
            const double size = 2.0 * static_cast<double>(m_epsilon);
            const bool exact = m_epsilon == 0.0f;
            if (!std::isfinite(m_epsilon) || m_epsilon < 0.0f)
            {
                return false;
            }
            using Cell = std::array<std::int64_t, 3>;
            std::vector<Cell> cells(m_points.size());
            for (std::size_t k = 0; k < m_points.size(); ++k)
            {
                for (int axis = 0; axis < 3; ++axis)
                {
                    const float c = m_points[k][axis];
                    if (!std::isfinite(c))
                    {
                        return false;
                    }
                    if (exact)
                    {
                        std::uint32_t bits = 0;
                        std::memcpy(&bits, &c, sizeof bits);
                        cells[k][axis] = bits;
                        continue;
                    }
                    const double scaled = std::floor(static_cast<double>(c) / size);
                    if (!(std::fabs(scaled) < 4.0e18))
                    {
                        return false;
                    }
                    cells[k][axis] = static_cast<std::int64_t>(scaled);
                }
            }

            // Only points with a partner within epsilon can go or make another go;
            // in most clouds they are few, and only they take the slow road below.
            const std::vector<std::uint8_t> paired = PointsWithPartners(cells, exact);
            std::size_t pairedCount = 0;
            for (const std::uint8_t p : paired)
            {
                pairedCount += p;
            }
            if (pairedCount == 0)
            {
                return true;
            }

            // Open addressing from a cell to the last kept point in it; the kept
            // points of one cell are chained through below.
            std::size_t capacity = 16;
            while (capacity < 2 * pairedCount)
            {
                capacity *= 2;
            }
            const std::size_t mask = capacity - 1;
            constexpr std::uint32_t None = 0xffffffffu;
            std::vector<Cell> slotCell(capacity);
            std::vector<std::uint32_t> slotHead(capacity, None);
            std::vector<std::uint32_t> below(m_points.size(), None);
            const auto slotOf = [&](const Cell& cell) {
                std::uint64_t h = 0;
                for (const std::int64_t c : cell)
                {
                    h = (h ^ static_cast<std::uint64_t>(c)) * 0x9e3779b97f4a7c15ull;
                    h ^= h >> 31;
                }
                h = (h ^ (h >> 29)) * 0xbf58476d1ce4e5b9ull;
                std::size_t slot = static_cast<std::size_t>(h ^ (h >> 32)) & mask;
                while (slotHead[slot] != None
                       && (slotCell[slot][0] != cell[0] || slotCell[slot][1] != cell[1] || slotCell[slot][2] != cell[2]))
                {
                    slot = (slot + 1) & mask;
                }
                return slot;
            };

            std::size_t kept = 0;
            for (std::size_t k = 0; k < m_points.size(); ++k)
            {
                const V3 p = m_points[k];
                if (!paired[k])
                {
                    m_points[kept++] = p;
                    continue;
                }
                const Cell& home = cells[k];
                // A repeat in a neighbouring cell lies at most half a cell away,
                // so only the neighbours on the nearer side (both near the middle)
                // can hold one.
                std::array<int, 3> low{};
                std::array<int, 3> high{};
                for (int axis = 0; axis < 3 && !exact; ++axis)
                {
                    const double within = static_cast<double>(p[axis]) / size - static_cast<double>(home[axis]);
                    low[axis] = within < 0.51 ? -1 : 0;
                    high[axis] = within > 0.49 ? 1 : 0;
                }
                bool repeat = false;
                for (int dx = low[0]; dx <= high[0] && !repeat; ++dx)
                {
                    for (int dy = low[1]; dy <= high[1] && !repeat; ++dy)
                    {
                        for (int dz = low[2]; dz <= high[2] && !repeat; ++dz)
                        {
                            const std::size_t slot = slotOf({ home[0] + dx, home[1] + dy, home[2] + dz });
                            for (std::uint32_t i = slotHead[slot]; i != None && !repeat; i = below[i])
                            {
                                repeat = IsRepeat(p, m_points[i]);
                            }
                        }
                    }
                }
                if (repeat)
                {
                    continue;
                }
                // Kept points move down to their final place, which is never
                // above a place still to be read.
                const std::size_t slot = slotOf(home);
                slotCell[slot] = home;
                below[kept] = slotHead[slot];
                slotHead[slot] = static_cast<std::uint32_t>(kept);
                m_points[kept++] = p;
            }
            m_points.resize(kept);
            return true;
        }

        HullMesh HullBuilder::Build()
        {
            HullMesh result;
            float maxX = -1e37f, maxY = -1e37f;
            for (const V3& p : m_points)
            {
                maxX = std::fabs(p[0]) > maxX ? std::fabs(p[0]) : maxX;
                maxY = std::fabs(p[1]) > maxY ? std::fabs(p[1]) : maxY;
            }
            m_epsilon = ((maxX + maxY) * 2.0f) * 1e-5f;

            RemoveRepeatedPoints();
            if (m_points.size() < 4)
            {
                return result;
            }

            // Six extreme points: smallest z, y, x, then largest z, y, x.
            std::array<std::size_t, 6> extreme{};
            for (int axis = 0; axis < 3; ++axis)
            {
                const int coordinate = 2 - axis;
                float smallest = 1e37f, largest = -1e37f;
                for (std::size_t i = 0; i < m_points.size(); ++i)
                {
                    if (m_points[i][coordinate] < smallest)
                    {
                        smallest = m_points[i][coordinate];
                        extreme[axis] = i;
                    }
                    if (m_points[i][coordinate] > largest)
                    {
                        largest = m_points[i][coordinate];
                        extreme[axis + 3] = i;
                    }
                }
            }
            std::size_t pi = 0, pj = 0;
            float best = -1e37f;
            for (std::size_t i = 0; i < 6; ++i)
            {
                for (std::size_t k = 0; k < 6; ++k)
                {
                    const V3 d = Sub(m_points[extreme[i]], m_points[extreme[k]]);
                    if (k != i && Dot(d, d) > best)
                    {
                        best = Dot(d, d);
                        pi = i;
                        pj = k;
                    }
                }
            }
            const V3 a = m_points[extreme[pi]];
            const V3 b = m_points[extreme[pj]];
            const V3 ab = Sub(b, a);
            const float length = Dot(ab, ab);
            const auto segmentDistance = [&](const V3& p) {
                V3 nearest = a;
                if (length != 0.0f)
                {
                    const float t = Dot(Sub(p, a), ab) / length;
                    if (t > 1.0f)
                        nearest = b;
                    else if (t > 0.0f)
                        nearest = { a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2] };
                }
                const V3 d = Sub(p, nearest);
                return Dot(d, d);
            };
            std::size_t pk = 0;
            best = -1e37f;
            for (std::size_t k = 0; k < 6; ++k)
            {
                if (k == pi || k == pj)
                    continue;
                const float distance = segmentDistance(m_points[extreme[k]]);
                if (distance > best)
                {
                    best = distance;
                    pk = k;
                }
            }
            std::size_t third = extreme[pk];
            // The extreme points can all lie on the segment (a box's corners share
            // their extremes): then the third corner is the farthest of all points.
            if (!(best > m_epsilon * m_epsilon))
            {
                best = -1e37f;
                for (std::size_t i = 0; i < m_points.size(); ++i)
                {
                    const float distance = segmentDistance(m_points[i]);
                    if (distance > best)
                    {
                        best = distance;
                        third = i;
                    }
                }
            }
            std::int64_t t0 = static_cast<std::int64_t>(extreme[pi]);
            std::int64_t t1 = static_cast<std::int64_t>(extreme[pj]);
            std::int64_t t2 = static_cast<std::int64_t>(third);

            const V3 n = Unit(Cross(Sub(m_points[t1], m_points[t0]), Sub(m_points[t2], m_points[t0])));
            V3 c{};
            for (const std::int64_t t : { t0, t1, t2 })
            {
                c = { c[0] + m_points[t][0], c[1] + m_points[t][1], c[2] + m_points[t][2] };
            }
            c = { c[0] * 0.33333334f, c[1] * 0.33333334f, c[2] * 0.33333334f };
            std::int64_t apex = 0;
            best = -1e37f;
            for (std::size_t i = 0; i < m_points.size(); ++i)
            {
                const float distance = std::fabs(Dot(n, m_points[i]) - Dot(n, c));
                if (distance > best)
                {
                    best = distance;
                    apex = static_cast<std::int64_t>(i);
                }
            }
            // Collinear or coplanar points span no solid.
            if (!(best > m_epsilon) || t0 == t1 || t0 == t2 || t1 == t2)
            {
                return result;
            }
            if (Dot(n, Sub(m_points[apex], c)) > 0.0f)
            {
                std::swap(t1, t2);
            }
            AddFace(t0, t1, t2);
            AddFace(t1, t0, apex);
            AddFace(t2, t1, apex);
            AddFace(t0, t2, apex);
            const auto edge = [this](int face, int i) { return m_faces[face].edges[i]; };
            Link(edge(0, 0), edge(1, 0));
            Link(edge(0, 1), edge(2, 0));
            Link(edge(0, 2), edge(3, 0));
            Link(edge(1, 1), edge(3, 2));
            Link(edge(1, 2), edge(2, 1));
            Link(edge(2, 2), edge(3, 1));
            for (std::size_t i = 0; i < m_points.size(); ++i)
            {
                const auto point = static_cast<std::int64_t>(i);
                if (point == t0 || point == t1 || point == t2 || point == apex)
                    continue;
                for (int face = 0; face < 4; ++face)
                {
                    if (Offer(m_faces[face], static_cast<std::uint32_t>(i)))
                        break;
                }
            }
            m_faceStack = { 0, 1, 2, 3 };

            while (!m_faceStack.empty())
            {
                const std::int64_t f = m_faceStack.back();
                m_faceStack.pop_back();
                if (!m_valid[f] || m_faces[f].outside.empty())
                    continue;
                Expand(f);
            }

            for (const HullFace& face : m_faces)
            {
                if (!m_valid[face.index])
                    continue;
                // Collinear input pushed out along face normals can leave a face of
                // no area, whose normal is undefined; it covers nothing and is left out.
                if (!std::isfinite(face.normal[0]) || !std::isfinite(face.normal[1]) || !std::isfinite(face.normal[2]))
                    continue;
                const auto i = static_cast<std::uint32_t>(result.normals.size());
                result.normals.push_back(face.normal);
                result.normalIndices.push_back(i);
                for (const std::int64_t e : face.edges)
                {
                    result.indices.push_back(static_cast<std::uint32_t>(result.vertices.size()));
                    result.vertices.push_back(m_points[m_edges[e].target]);
                }
            }
            return result;
        }
    } // namespace

    HullMesh BuildConvexHull(const std::array<float, 3>* points, std::uint32_t count)
    {
        if (points == nullptr || count == 0)
        {
            return HullMesh{};
        }
        HullBuilder builder(points, count);
        return builder.Build();
    }
} // namespace mujoco
