/*
 * Cuts a polygon into triangles by ear clipping and gives them as index triples into the input
 * ring. The ring becomes a circular doubly linked list; a vertex whose triangle holds no blocking
 * vertex is written out and unlinked, until two nodes remain. When a whole lap finds no ear,
 * stronger repairs follow: dropping degenerate points, cutting out small self-crossings, then
 * splitting the ring along a diagonal. Larger inputs also keep a z-order list that narrows the ear
 * test, which needs the bounding box to be set before clipping. For a 3D face, the points are
 * first projected to a coordinate plane, and the winding is restored from the normal afterwards.
 */
#include <Common/MeshProcess/PolygonTriangulator.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace UsdImport
{
    namespace
    {
        // A polygon vertex that sits in two lists at once: the circular ring (prev, next) and,
        // when hashing is on, the null-terminated z-order list (prevZ, nextZ).
        struct Node
        {
            // Position in the input, which is what the output holds. Both copies of a vertex made
            // by a split share it, so comparing indices treats them as one vertex where comparing
            // pointers would not.
            uint32_t index = 0;
            double x = 0.0;
            double y = 0.0;
            Node* prev = nullptr;
            Node* next = nullptr;
            // 0 also means "not computed yet"; a node that really lies in cell 0 is just computed
            // again with the same result.
            int32_t z = 0;
            Node* prevZ = nullptr;
            Node* nextZ = nullptr;
        };

        // Nodes live in blocks that are released together when the run ends.
        class NodePool
        {
        public:
            explicit NodePool(std::size_t blockSize)
                : m_blockSize(blockSize)
            {
            }

            Node* Make(uint32_t index, double x, double y)
            {
                // The empty test is needed for the first call, when m_used is 0 but no block
                // exists. Growing the vector moves only the block pointers, so nodes handed out
                // earlier keep their addresses and the links between them stay valid.
                if (m_used == m_blockSize || m_blocks.empty())
                {
                    m_blocks.push_back(std::make_unique<Node[]>(m_blockSize));
                    m_used = 0;
                }
                Node* node = &m_blocks.back()[m_used++];
                node->index = index;
                node->x = x;
                node->y = y;
                return node;
            }

        private:
            std::size_t m_blockSize;
            std::size_t m_used = 0;
            std::vector<std::unique_ptr<Node[]>> m_blocks;
        };

        // Negative for a counter-clockwise turn.
        double Area(const Node* p, const Node* q, const Node* r)
        {
            // Twice the signed area. For (0,0), (1,0), (1,1) it gives 0 * 0 - 1 * 1 = -1, a left
            // turn. As rings are linked counter-clockwise, negative means a convex corner,
            // positive a reflex one and 0 a straight one.
            return (q->y - p->y) * (r->x - q->x) - (q->x - p->x) * (r->y - q->y);
        }

        bool Equals(const Node* a, const Node* b) { return a->x == b->x && a->y == b->y; }

        bool PointInTriangle(const Node* a, const Node* b, const Node* c, const Node* p)
        {
            // Expects a, b, c counter-clockwise. The comparisons are not strict, so a point on an
            // edge or a corner counts as inside.
            return (c->x - p->x) * (a->y - p->y) >= (a->x - p->x) * (c->y - p->y) &&
                   (a->x - p->x) * (b->y - p->y) >= (b->x - p->x) * (a->y - p->y) &&
                   (b->x - p->x) * (c->y - p->y) >= (c->x - p->x) * (b->y - p->y);
        }

        // Puts a zero bit between the low 16 bits of the value.
        int32_t SpreadBits(int32_t v)
        {
            // Works for values up to 16 bits: 5 (binary 101) becomes 17 (binary 10001).
            v = (v | (v << 8)) & 0x00FF00FF;
            v = (v | (v << 4)) & 0x0F0F0F0F;
            v = (v | (v << 2)) & 0x33333333;
            return (v | (v << 1)) & 0x55555555;
        }

        int Sign(double v) { return (v > 0.0) - (v < 0.0); }

        // Whether q lies within the coordinate ranges of the segment (p, r).
        bool OnSegment(const Node* p, const Node* q, const Node* r)
        {
            // This is a box test only, so it proves that q is on the segment just when the three
            // points are already known to be collinear.
            return q->x <= std::max(p->x, r->x) && q->x >= std::min(p->x, r->x) && q->y <= std::max(p->y, r->y) &&
                   q->y >= std::min(p->y, r->y);
        }

        bool Intersects(const Node* p1, const Node* q1, const Node* p2, const Node* q2)
        {
            const int o1 = Sign(Area(p1, q1, p2));
            const int o2 = Sign(Area(p1, q1, q2));
            const int o3 = Sign(Area(p2, q2, p1));
            const int o4 = Sign(Area(p2, q2, q1));
            // The first term covers segments whose ends lie on different sides of each other. The
            // rest cover collinear ends, so touching counts as intersecting.
            return (o1 != o2 && o3 != o4) || (o1 == 0 && OnSegment(p1, p2, q1)) || (o2 == 0 && OnSegment(p1, q2, q1)) ||
                   (o3 == 0 && OnSegment(p2, p1, q2)) || (o4 == 0 && OnSegment(p2, q1, q2));
        }

        bool LocallyInside(const Node* a, const Node* b)
        {
            // Tells whether the direction from a to b starts into the polygon's interior. At a
            // convex corner b must be on the inner side of both edges; at a reflex corner the
            // inner side of either one is enough.
            return Area(a->prev, a, a->next) < 0 ? Area(a, b, a->next) >= 0 && Area(a, a->prev, b) >= 0
                                                 : Area(a, b, a->prev) < 0 || Area(a, a->next, b) < 0;
        }

        bool MiddleInside(const Node* a, const Node* b)
        {
            const Node* p = a;
            bool inside = false;
            const double px = (a->x + b->x) / 2;
            const double py = (a->y + b->y) / 2;
            do
            {
                // Even-odd test: each edge that crosses the horizontal line through the midpoint
                // to its right toggles the result. The half-open comparison of y counts a vertex
                // lying on that line once instead of twice, and skips horizontal edges before the
                // division.
                if (((p->y > py) != (p->next->y > py)) && p->next->y != p->y &&
                    (px < (p->next->x - p->x) * (py - p->y) / (p->next->y - p->y) + p->x))
                {
                    inside = !inside;
                }
                p = p->next;
            } while (p != a);
            return inside;
        }

        bool IntersectsPolygon(const Node* a, const Node* b)
        {
            const Node* p = a;
            do
            {
                // Edges that end at a or b touch the diagonal by nature and must not count as
                // crossings. The test goes by index so that edges at split copies of a or b are
                // skipped too.
                if (p->index != a->index && p->next->index != a->index && p->index != b->index && p->next->index != b->index &&
                    Intersects(p, p->next, a, b))
                {
                    return true;
                }
                p = p->next;
            } while (p != a);
            return false;
        }

        bool IsValidDiagonal(const Node* a, const Node* b)
        {
            // Neighbours are refused because the diagonal would be an existing edge. The area pair
            // refuses a cut for which a->prev, a, b->prev and b are all in line. The last line
            // allows a zero-length diagonal between two coinciding points if both corners are
            // reflex, which separates parts of a ring that meet in one point.
            return a->next->index != b->index && a->prev->index != b->index && !IntersectsPolygon(a, b) &&
                   ((LocallyInside(a, b) && LocallyInside(b, a) && MiddleInside(a, b) &&
                     (Area(a->prev, a, b->prev) != 0 || Area(a, b->prev, b) != 0)) ||
                    (Equals(a, b) && Area(a->prev, a, a->next) > 0 && Area(b->prev, b, b->next) > 0));
        }

        void RemoveNode(Node* p)
        {
            // The removed node keeps its own links. Callers rely on this: they step to p->prev or
            // p->next after the removal.
            p->next->prev = p->prev;
            p->prev->next = p->next;
            if (p->prevZ)
            {
                p->prevZ->nextZ = p->nextZ;
            }
            if (p->nextZ)
            {
                p->nextZ->prevZ = p->prevZ;
            }
        }

        // Bottom-up merge sort of the z-order list; equal values keep their order.
        Node* SortLinked(Node* list)
        {
            // Each round merges neighbouring runs of inSize nodes and doubles inSize, until one
            // merge covers the list. Five nodes take three rounds, with 3, 2 and 1 merges. The
            // list must not be empty, as tail is dereferenced after each round.
            std::size_t inSize = 1;
            std::size_t numMerges = 0;
            do
            {
                Node* p = list;
                list = nullptr;
                Node* tail = nullptr;
                numMerges = 0;
                while (p)
                {
                    ++numMerges;
                    Node* q = p;
                    std::size_t pSize = 0;
                    for (std::size_t i = 0; i < inSize; ++i)
                    {
                        ++pSize;
                        q = q->nextZ;
                        if (!q)
                        {
                            break;
                        }
                    }
                    std::size_t qSize = inSize;
                    while (pSize > 0 || (qSize > 0 && q))
                    {
                        Node* e = nullptr;
                        // Taking from p on a tie is what keeps equal values in order.
                        if (pSize != 0 && (qSize == 0 || !q || p->z <= q->z))
                        {
                            e = p;
                            p = p->nextZ;
                            --pSize;
                        }
                        else
                        {
                            e = q;
                            q = q->nextZ;
                            --qSize;
                        }
                        if (tail)
                        {
                            tail->nextZ = e;
                        }
                        else
                        {
                            list = e;
                        }
                        e->prevZ = tail;
                        tail = e;
                    }
                    p = q;
                }
                tail->nextZ = nullptr;
                inSize *= 2;
            } while (numMerges > 1);
            return list;
        }

        class PolygonTriangulator
        {
        public:
            std::vector<uint32_t> Run(const std::vector<PolygonRing>& rings)
            {
                if (rings.empty())
                {
                    return m_indices;
                }
                // Only the outer ring is triangulated: faces have no holes.
                std::ptrdiff_t threshold = 80;
                std::size_t length = 0;
                // The z-order list pays off only for larger inputs. 80 points leave the threshold
                // at 0 and hashing off; 81 bring it to -1 and turn hashing on.
                for (std::size_t i = 0; threshold >= 0 && i < rings.size(); ++i)
                {
                    threshold -= static_cast<std::ptrdiff_t>(rings[i].size());
                    length += rings[i].size();
                }
                // The extra half leaves room for the two nodes that each split adds: a single ring
                // of 10 points gets a block of 15, enough for two splits. The minimum of 1 avoids
                // a block without nodes.
                NodePool pool(std::max<std::size_t>(1, length * 3 / 2));
                m_pool = &pool;
                m_indices.reserve(length + rings[0].size());

                Node* outer = LinkedList(rings[0]);
                // Equal neighbours mean one or two nodes are left, which enclose no area, so the
                // result is empty.
                if (!outer || outer->prev == outer->next)
                {
                    return m_indices;
                }
                m_hashing = threshold < 0;
                if (m_hashing)
                {
                    Node* p = outer->next;
                    m_minX = m_maxX = outer->x;
                    m_minY = m_maxY = outer->y;
                    do
                    {
                        m_minX = std::min(m_minX, p->x);
                        m_minY = std::min(m_minY, p->y);
                        m_maxX = std::max(m_maxX, p->x);
                        m_maxY = std::max(m_maxY, p->y);
                        p = p->next;
                    } while (p != outer);
                    // One scale for both axes, from the longer side of the box. With a side of 2
                    // the scale is 16383.5, so a point 1 from the minimum falls in cell 16383. A
                    // zero extent would divide by zero, so all points share cell 0 instead.
                    const double extent = std::max(m_maxX - m_minX, m_maxY - m_minY);
                    m_invSize = extent != 0.0 ? 32767.0 / extent : 0.0;
                }
                EarcutLinked(outer, 0);
                m_pool = nullptr;
                return m_indices;
            }

        private:
            // Inserts after last, or starts a ring of one node linked to itself. Passing each
            // result back in as last appends in order, and the final node's next is then the first
            // one.
            Node* InsertNode(uint32_t index, double x, double y, Node* last)
            {
                Node* p = m_pool->Make(index, x, y);
                if (!last)
                {
                    p->prev = p;
                    p->next = p;
                }
                else
                {
                    p->next = last->next;
                    p->prev = last;
                    last->next->prev = p;
                    last->next = p;
                }
                return p;
            }

            // The ring linked counter-clockwise, whatever its input winding.
            Node* LinkedList(const PolygonRing& ring)
            {
                const std::size_t n = ring.size();
                double sum = 0.0;
                for (std::size_t i = 0, j = n > 0 ? n - 1 : 0; i < n; j = i++)
                {
                    // Sums to twice the signed area, positive for counter-clockwise. The unit
                    // square (0,0), (1,0), (1,1), (0,1) gives 2. Clockwise input is linked from
                    // its end, but each node still gets its original index.
                    sum += (ring[j][0] - ring[i][0]) * (ring[i][1] + ring[j][1]);
                }
                Node* last = nullptr;
                if (sum > 0)
                {
                    for (std::size_t i = 0; i < n; ++i)
                    {
                        last = InsertNode(m_vertices + static_cast<uint32_t>(i), ring[i][0], ring[i][1], last);
                    }
                }
                else
                {
                    for (std::size_t i = n; i-- > 0;)
                    {
                        last = InsertNode(m_vertices + static_cast<uint32_t>(i), ring[i][0], ring[i][1], last);
                    }
                }
                // Drops a closing point that repeats the first one. Other repeated points stay
                // until FilterPoints runs.
                if (last && Equals(last, last->next))
                {
                    RemoveNode(last);
                    last = last->next;
                }
                m_vertices += static_cast<uint32_t>(n);
                return last;
            }

            // pass tells which repairs have been tried on this ring: 0 none, 1 filtering, 2
            // filtering and curing. Only pass 0 builds the z-order list; the later passes reuse
            // it, since RemoveNode keeps it up to date.
            void EarcutLinked(Node* ear, int pass)
            {
                if (!ear)
                {
                    return;
                }
                if (pass == 0 && m_hashing)
                {
                    IndexCurve(ear);
                }
                // Marks where a lap without an ear ends. It moves with every cut, because a
                // removal can turn a vertex that failed before into an ear.
                Node* stop = ear;
                while (ear->prev != ear->next)
                {
                    Node* prev = ear->prev;
                    Node* next = ear->next;
                    if (m_hashing ? IsEarHashed(ear) : IsEar(ear))
                    {
                        m_indices.push_back(prev->index);
                        m_indices.push_back(ear->index);
                        m_indices.push_back(next->index);
                        RemoveNode(ear);
                        // Skips the vertex after the cut, which avoids fans of thin triangles
                        // around one point. The unit square 0, 1, 2, 3 starts at node 3 and gives
                        // (2, 3, 0), goes on at node 1 and gives (0, 1, 2); then two nodes remain.
                        ear = next->next;
                        stop = next->next;
                        continue;
                    }
                    ear = next;
                    if (ear == stop)
                    {
                        if (pass == 0)
                        {
                            EarcutLinked(FilterPoints(ear), 1);
                        }
                        else if (pass == 1)
                        {
                            EarcutLinked(CureLocalIntersections(FilterPoints(ear)), 2);
                        }
                        else
                        {
                            SplitEarcut(ear);
                        }
                        // The nested call has dealt with the rest of this ring, so this loop must
                        // not touch it again.
                        break;
                    }
                }
            }

            bool IsEar(const Node* ear) const
            {
                const Node* a = ear->prev;
                const Node* b = ear;
                const Node* c = ear->next;
                if (Area(a, b, c) >= 0)
                {
                    return false;
                }
                for (const Node* p = ear->next->next; p != ear->prev; p = p->next)
                {
                    // Only reflex or straight vertices block an ear. Convex ones may be passed
                    // over because, if the triangle holds any part of the ring, it also holds a
                    // vertex that is not convex.
                    if (PointInTriangle(a, b, c, p) && Area(p->prev, p, p->next) >= 0)
                    {
                        return false;
                    }
                }
                return true;
            }

            bool IsEarHashed(const Node* ear) const
            {
                const Node* a = ear->prev;
                const Node* b = ear;
                const Node* c = ear->next;
                if (Area(a, b, c) >= 0)
                {
                    return false;
                }
                const double minTX = std::min({ a->x, b->x, c->x });
                const double minTY = std::min({ a->y, b->y, c->y });
                const double maxTX = std::max({ a->x, b->x, c->x });
                const double maxTY = std::max({ a->y, b->y, c->y });
                // Interleaving keeps order in each coordinate, so any point in the triangle's box
                // has a z between those of the box's two corners. The reverse does not hold:
                // points outside the box can fall in the range too, so each candidate still gets
                // the exact test.
                const int32_t minZ = ZOrder(minTX, minTY);
                const int32_t maxZ = ZOrder(maxTX, maxTY);
                auto blocks = [&](const Node* p) {
                    return p != a && p != c && PointInTriangle(a, b, c, p) && Area(p->prev, p, p->next) >= 0;
                };
                // The list is sorted by z and the ear lies within the range, so walking both ways
                // from it and stopping at the first z out of range reaches all candidates.
                for (const Node* p = ear->nextZ; p && p->z <= maxZ; p = p->nextZ)
                {
                    if (blocks(p))
                    {
                        return false;
                    }
                }
                for (const Node* p = ear->prevZ; p && p->z >= minZ; p = p->prevZ)
                {
                    if (blocks(p))
                    {
                        return false;
                    }
                }
                return true;
            }

            int32_t ZOrder(double fx, double fy) const
            {
                const int32_t x = SpreadBits(GridCoordinate((fx - m_minX) * m_invSize));
                const int32_t y = SpreadBits(GridCoordinate((fy - m_minY) * m_invSize));
                // x takes the even bits and y the odd ones: x = 5 and y = 3 give 17 | 10 = 27.
                // Grid values have 15 bits, so the result fits in 30 and is not negative.
                return x | (y << 1);
            }

            // The z-order grid runs from 0 to 32767; a coordinate that is not a
            // number (a NaN point, or an infinite extent) takes cell 0 instead of
            // an integer conversion without a defined result.
            static int32_t GridCoordinate(double scaled)
            {
                if (!(scaled >= 0.0))
                {
                    return 0;
                }
                // The upper limit catches rounding that would put the largest coordinate just past
                // the last cell.
                return static_cast<int32_t>(std::min(scaled, 32767.0));
            }

            void IndexCurve(Node* start) const
            {
                Node* p = start;
                do
                {
                    if (p->z == 0)
                    {
                        p->z = ZOrder(p->x, p->y);
                    }
                    p->prevZ = p->prev;
                    p->nextZ = p->next;
                    p = p->next;
                } while (p != start);
                // The links were copied from the circular ring; the circle must be opened here, or
                // the sort would not find an end. The sorted head is not kept, as searches start
                // from the ear itself.
                p->prevZ->nextZ = nullptr;
                p->prevZ = nullptr;
                SortLinked(p);
            }

            // Drops repeated and collinear points; the result is the node before the last one removed.
            Node* FilterPoints(Node* start, Node* end = nullptr) const
            {
                if (!end)
                {
                    end = start;
                }
                Node* p = start;
                bool again = false;
                do
                {
                    again = false;
                    if (Equals(p, p->next) || Area(p->prev, p, p->next) == 0)
                    {
                        RemoveNode(p);
                        // Steps back, since the removal can make the previous node degenerate as
                        // well, and moves the end there so that the remaining ring is checked
                        // again. The flag keeps the loop going although p equals end at that
                        // moment.
                        p = end = p->prev;
                        if (p == p->next)
                        {
                            break;
                        }
                        again = true;
                    }
                    else
                    {
                        p = p->next;
                    }
                } while (again || p != end);
                return end;
            }

            Node* CureLocalIntersections(Node* start)
            {
                Node* p = start;
                do
                {
                    Node* a = p->prev;
                    Node* b = p->next->next;
                    // The edge into p crosses the edge that leaves the node after it. The triangle
                    // a, p, b replaces the small loop, and both inner nodes go, so that a links
                    // straight to b.
                    if (!Equals(a, b) && Intersects(a, p, p->next, b) && LocallyInside(a, b) && LocallyInside(b, a))
                    {
                        m_indices.push_back(a->index);
                        m_indices.push_back(p->index);
                        m_indices.push_back(b->index);
                        RemoveNode(p);
                        RemoveNode(p->next);
                        // Starts a new lap at b, because the changed ring may hold further
                        // crossings.
                        p = start = b;
                    }
                    p = p->next;
                } while (p != start);
                return FilterPoints(p);
            }

            void SplitEarcut(Node* start)
            {
                Node* a = start;
                do
                {
                    // Tries vertex pairs until the first valid diagonal. If there is none, the
                    // function ends and the rest of this ring adds no triangles.
                    for (Node* b = a->next->next; b != a->prev; b = b->next)
                    {
                        if (a->index != b->index && IsValidDiagonal(a, b))
                        {
                            Node* c = SplitPolygon(a, b);
                            // With a->next as the end, the filter tests just the node at the cut,
                            // and goes round the ring only if it removes something.
                            a = FilterPoints(a, a->next);
                            c = FilterPoints(c, c->next);
                            // Both halves start again at pass 0, which also gives the copied nodes
                            // their z values and list links.
                            EarcutLinked(a, 0);
                            EarcutLinked(c, 0);
                            return;
                        }
                    }
                    a = a->next;
                } while (a != start);
            }

            Node* SplitPolygon(Node* a, Node* b)
            {
                // Both ends of the diagonal belong to both halves, so each needs a second node.
                // Ring 0 to 5 split at a = 0, b = 3 becomes 0, 3, 4, 5 and 1, 2, 3, 0, with the
                // copies in the second ring. Both keep the counter-clockwise order.
                Node* a2 = m_pool->Make(a->index, a->x, a->y);
                Node* b2 = m_pool->Make(b->index, b->x, b->y);
                Node* an = a->next;
                Node* bp = b->prev;
                a->next = b;
                b->prev = a;
                a2->next = an;
                an->prev = a2;
                b2->next = a2;
                a2->prev = b2;
                bp->next = b2;
                b2->prev = bp;
                return b2;
            }

            std::vector<uint32_t> m_indices;
            NodePool* m_pool = nullptr;
            uint32_t m_vertices = 0;
            bool m_hashing = false;
            double m_minX = 0.0;
            double m_minY = 0.0;
            double m_maxX = 0.0;
            double m_maxY = 0.0;
            double m_invSize = 0.0;
        };
    } // namespace

    std::vector<uint32_t> TriangulatePolygon(const std::vector<PolygonRing>& rings)
    {
        // A new object for each call, because the index list and the vertex count build up during
        // a run.
        return PolygonTriangulator().Run(rings);
    }

    void TriangulateFace(const pxr::VtVec3fArray& points, std::span<const int32_t> corners, uint32_t n,
                         VQStd::vector<uint32_t>& output, const pxr::GfVec3f& normal)
    {
        // Dropping the axis with the largest normal component keeps the projected face as large as
        // possible, so a face seen edge-on in one plane does not collapse to a line. Ties go to Y
        // before Z and to X before both: (0, 1, 1) drops Y, and (1, 1, 1) or a zero normal drops
        // X.
        const float ax = std::abs(normal[0]);
        const float ay = std::abs(normal[1]);
        const float az = std::abs(normal[2]);
        enum class Dropped
        {
            X,
            Y,
            Z
        };
        const Dropped dropped = (az > ax && az > ay) ? Dropped::Z : (ay > ax ? Dropped::Y : Dropped::X);

        PolygonRing ring;
        ring.reserve(n);
        for (uint32_t k = 0; k < n; ++k)
        {
            // Needs at least n entries in corners, each a valid index into points.
            const pxr::GfVec3f& p = points[static_cast<std::size_t>(corners[k])];
            switch (dropped)
            {
            case Dropped::Z:
                ring.push_back({ static_cast<double>(p[0]), static_cast<double>(p[1]) });
                break;
            case Dropped::Y:
                ring.push_back({ static_cast<double>(p[0]), static_cast<double>(p[2]) });
                break;
            case Dropped::X:
                ring.push_back({ static_cast<double>(p[1]), static_cast<double>(p[2]) });
                break;
            }
        }
        std::vector<uint32_t> triangles = TriangulatePolygon({ ring });

        // The ring is cut counter-clockwise in its plane; turn the triangles back
        // to the face's winding about its normal. (x, z) turns the other way about y.
        bool flip = false;
        switch (dropped)
        {
        case Dropped::Z:
            flip = std::signbit(normal[2]);
            break;
        case Dropped::Y:
            // Counter-clockwise in (x, z) turns from x towards z, and x cross z is -y. The
            // triangles therefore face -y and need turning when the normal points to +y.
            flip = !std::signbit(normal[1]);
            break;
        case Dropped::X:
            flip = std::signbit(normal[0]);
            break;
        }
        if (flip)
        {
            for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
            {
                // Exchanging the first and last corner reverses the turn: (2, 3, 0) becomes (0, 3,
                // 2).
                std::swap(triangles[t], triangles[t + 2]);
            }
        }
        // Replaces what output held. The values are corner positions from 0 to n - 1 within the
        // face, not indices into points.
        output.assign(triangles.begin(), triangles.end());
    }
} // namespace UsdImport
