#pragma once
// How far a simplified mesh lies from the mesh it was made from: distances
// from the vertices of one mesh to the nearest point on the triangles of the
// other, found through a uniform grid of triangle boxes.

#include <array>
#include <cstdint>
#include <vector>

namespace LodBench
{
    using Point = std::array<double, 3>;

    struct TriangleSoup
    {
        std::vector<Point> points;
        std::vector<uint32_t> indices; // three per triangle
    };

    struct SurfaceError
    {
        //! Largest distance either way (vertices of one to the surface of the other).
        double hausdorff = 0.0;
        //! Mean distance from the input's vertices to the simplified surface.
        double mean = 0.0;
    };

    //! Both measured against the simplified mesh and the input, in the input's units.
    SurfaceError MeasureSurfaceError(const TriangleSoup& input, const TriangleSoup& simplified);

    //! The length of the diagonal of the points' bounding box.
    double BoundingDiagonal(const std::vector<Point>& points);
} // namespace LodBench
