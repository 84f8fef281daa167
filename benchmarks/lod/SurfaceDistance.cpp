/*
 * Measures how far a simplified mesh departs from its input, by taking the distance from the
 * vertices of each mesh to the surface of the other. MeasureSurfaceError builds a uniform grid
 * over one mesh and asks it for the nearest triangle to each vertex of the other, then swaps the
 * roles. The grid limits the exact point-to-triangle test to nearby cells and stops as soon as no
 * unsearched cell can hold anything closer. A grid only refers to its mesh, which must outlive it.
 * BoundingDiagonal supplies a length by which callers can scale the errors.
 */
#include "SurfaceDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace LodBench
{
    namespace
    {
        Point Sub(const Point& a, const Point& b) { return { a[0] - b[0], a[1] - b[1], a[2] - b[2] }; }
        double Dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
        Point Along(const Point& a, const Point& d, double t) { return { a[0] + d[0] * t, a[1] + d[1] * t, a[2] + d[2] * t }; }

        //! Squared distance from p to triangle abc (closest-feature regions).
        double SquaredDistanceToTriangle(const Point& p, const Point& a, const Point& b, const Point& c)
        {
            // The products d1 to d6 project p onto the edges ab and ac, seen from each corner in
            // turn. Their signs tell whether a corner, an edge or the interior is closest. The
            // result stays squared, so callers can compare candidates without a square root.
            const Point ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
            const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
            Point closest;
            if (d1 <= 0 && d2 <= 0)
            {
                closest = a;
            }
            else
            {
                const Point bp = Sub(p, b);
                const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
                const Point cp = Sub(p, c);
                const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
                // Unnormalised barycentric weights of p projected into the plane; one that is not
                // positive puts the projection on or beyond the opposite edge. The corner tests
                // come first, as the edge tests rely on them having failed.
                const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
                if (d3 >= 0 && d4 <= d3)
                {
                    closest = b;
                }
                else if (d6 >= 0 && d5 <= d6)
                {
                    closest = c;
                }
                else if (vc <= 0 && d1 >= 0 && d3 <= 0)
                {
                    // d1 / (d1 - d3) is the position along ab. For a = (0,0,0), b = (1,0,0), c =
                    // (0,1,0) and p = (0.5,-1,0), d1 = 0.5 and d3 = -0.5 give 0.5, so the closest
                    // point is (0.5,0,0).
                    closest = Along(a, ab, d1 / (d1 - d3));
                }
                else if (vb <= 0 && d2 >= 0 && d6 <= 0)
                {
                    closest = Along(a, ac, d2 / (d2 - d6));
                }
                else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
                {
                    closest = Along(b, Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
                }
                else
                {
                    // Interior case. With the same triangle and p = (0.25,0.25,2), va = 0.5 and vb
                    // = vc = 0.25, so v = w = 0.25. The closest point is (0.25,0.25,0) and the
                    // squared distance is 4.
                    const double denominator = 1.0 / (va + vb + vc);
                    const double v = vb * denominator, w = vc * denominator;
                    closest = { a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w, a[2] + ab[2] * v + ac[2] * w };
                }
            }
            const Point d = Sub(p, closest);
            return Dot(d, d);
        }

        //! Triangles of a mesh bucketed by the grid cells their boxes overlap.
        class TriangleGrid
        {
        public:
            explicit TriangleGrid(const TriangleSoup& mesh)
                : m_mesh(mesh)
            {
                const std::size_t triangles = mesh.indices.size() / 3;
                // The box starts inverted, so the first point sets both of its corners.
                m_low = { std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max() };
                Point high = { -m_low[0], -m_low[1], -m_low[2] };
                for (const Point& p : mesh.points)
                {
                    for (int k = 0; k < 3; ++k)
                    {
                        m_low[k] = std::min(m_low[k], p[k]);
                        high[k] = std::max(high[k], p[k]);
                    }
                }
                // About two triangles per cell of a surface spread over the box.
                const double area = 2 * ((high[0] - m_low[0]) * (high[1] - m_low[1]) + (high[1] - m_low[1]) * (high[2] - m_low[2]) +
                                         (high[0] - m_low[0]) * (high[2] - m_low[2]));
                // The side is chosen so that a cell-sized square of the box surface holds two
                // triangles. A 2 x 2 x 1 box has area 16; with 800 triangles the side is sqrt(16 /
                // 800 * 2) = 0.2. The lower bounds prevent a division by zero here for a mesh
                // without triangles and in CellOf for a box without extent.
                m_cell = std::max(std::sqrt(area / std::max<std::size_t>(triangles, 1) * 2.0), 1e-9);
                for (std::size_t t = 0; t < triangles; ++t)
                {
                    std::array<int64_t, 3> from{}, to{};
                    for (int k = 0; k < 3; ++k)
                    {
                        double lo = std::numeric_limits<double>::max(), hi = -lo;
                        for (int corner = 0; corner < 3; ++corner)
                        {
                            const double value = mesh.points[mesh.indices[3 * t + corner]][k];
                            lo = std::min(lo, value);
                            hi = std::max(hi, value);
                        }
                        from[k] = CellOf(lo, k);
                        to[k] = CellOf(hi, k);
                    }
                    // A triangle is entered in every cell its bounding box overlaps, so it can be
                    // found from any of them. Distance may test it several times, which does not
                    // change a minimum.
                    for (int64_t x = from[0]; x <= to[0]; ++x)
                        for (int64_t y = from[1]; y <= to[1]; ++y)
                            for (int64_t z = from[2]; z <= to[2]; ++z)
                                m_cells[Key(x, y, z)].push_back(static_cast<uint32_t>(t));
                }
            }

            //! Distance from p to the nearest triangle, searching rings of cells outwards.
            double Distance(const Point& p) const
            {
                // p may lie outside the box of the mesh; its cell coordinates are then negative or
                // beyond the last filled cell, and the search still works outwards from there.
                const int64_t cx = CellOf(p[0], 0), cy = CellOf(p[1], 1), cz = CellOf(p[2], 2);
                double best = std::numeric_limits<double>::max();
                for (int64_t ring = 0; ring < 1 << 20; ++ring)
                {
                    for (int64_t x = cx - ring; x <= cx + ring; ++x)
                        for (int64_t y = cy - ring; y <= cy + ring; ++y)
                            for (int64_t z = cz - ring; z <= cz + ring; ++z)
                            {
                                // The loops run over the full cube, but only its outer shell is
                                // new. For ring 1, 26 of the 27 cells are looked up, since the
                                // centre was done in ring 0.
                                if (std::max({ std::abs(x - cx), std::abs(y - cy), std::abs(z - cz) }) != ring)
                                {
                                    continue;
                                }
                                const auto cell = m_cells.find(Key(x, y, z));
                                if (cell == m_cells.end())
                                {
                                    continue;
                                }
                                for (uint32_t t : cell->second)
                                {
                                    const auto& i = m_mesh.indices;
                                    best = std::min(best, SquaredDistanceToTriangle(p, m_mesh.points[i[3 * t]], m_mesh.points[i[3 * t + 1]],
                                                                                    m_mesh.points[i[3 * t + 2]]));
                                }
                            }
                    // Every cell of the next ring lies at least ring cells away.
                    const double reach = static_cast<double>(ring) * m_cell;
                    // p can sit right at the edge of its own cell, so after ring r only a distance
                    // of r cells is fully covered. With cells of 0.2, ring 0 ends the search only
                    // at distance 0, and ring 1 ends it at 0.2 or less. Both sides are squared, as
                    // best is.
                    if (best <= reach * reach)
                    {
                        break;
                    }
                }
                return std::sqrt(best);
            }

        private:
            // floor and not a plain cast, which would round towards zero and put values just below
            // m_low into cell 0 instead of cell -1.
            int64_t CellOf(double value, int axis) const { return static_cast<int64_t>(std::floor((value - m_low[axis]) / m_cell)); }
            static uint64_t Key(int64_t x, int64_t y, int64_t z)
            {
                // Each coordinate gets 21 bits, and the offset of 2^20 makes values from -2^20
                // upwards non-negative. Cell (0,0,0) sets bits 62, 41 and 20. Should two cells
                // share a key, their triangles share a bucket, which only adds candidates to the
                // exact distance test.
                return (static_cast<uint64_t>(x + (1 << 20)) << 42) ^ (static_cast<uint64_t>(y + (1 << 20)) << 21) ^
                       static_cast<uint64_t>(z + (1 << 20));
            }

            // A reference, not a copy: the cells store triangle numbers that are resolved through
            // this mesh on every query.
            const TriangleSoup& m_mesh;
            Point m_low{};
            double m_cell = 1.0;
            std::unordered_map<uint64_t, std::vector<uint32_t>> m_cells;
        };
    } // namespace

    SurfaceError MeasureSurfaceError(const TriangleSoup& input, const TriangleSoup& simplified)
    {
        SurfaceError error;
        const TriangleGrid simplifiedGrid(simplified);
        double sum = 0.0;
        // This direction finds places where the simplified surface has moved away from the input,
        // and it alone feeds the mean.
        for (const Point& p : input.points)
        {
            const double d = simplifiedGrid.Distance(p);
            sum += d;
            error.hausdorff = std::max(error.hausdorff, d);
        }
        // An empty input gives a mean of 0 instead of a division by zero.
        error.mean = input.points.empty() ? 0.0 : sum / static_cast<double>(input.points.size());
        const TriangleGrid inputGrid(input);
        // The reverse direction raises only the maximum. It catches simplified vertices that stick
        // out from the input although every input vertex has some part of the level close by.
        for (const Point& p : simplified.points)
        {
            error.hausdorff = std::max(error.hausdorff, inputGrid.Distance(p));
        }
        return error;
    }

    double BoundingDiagonal(const std::vector<Point>& points)
    {
        // Same inverted start as in the grid. Without points it stays inverted, and the squared
        // difference overflows to an infinite diagonal.
        Point low = { std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max() };
        Point high = { -low[0], -low[1], -low[2] };
        for (const Point& p : points)
        {
            for (int k = 0; k < 3; ++k)
            {
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
        }
        const Point d = Sub(high, low);
        return std::sqrt(Dot(d, d));
    }
} // namespace LodBench
