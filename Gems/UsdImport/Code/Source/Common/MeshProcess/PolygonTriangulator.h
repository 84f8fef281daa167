#pragma once
// Triangulation of polygon faces of five or more corners: the face is
// projected onto the coordinate plane its normal is most aligned with and cut
// into ears (with a z-order index for polygons of more than 80 points and
// fallback passes for degenerate input). A degenerate or self-intersecting
// face may come out with fewer than n - 2 triangles, or none.

#include <VqCore/std/containers.h>

#include <pxr/base/gf/vec.h>
#include <pxr/base/vt/types.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace UsdImport
{
    using PolygonRing = std::vector<std::array<double, 2>>;

    //! Fills output with triangles as positions 0 .. n-1 within the face, turning
    //! about the normal the way the face does.
    void TriangulateFace(const pxr::VtVec3fArray& points, std::span<const int32_t> corners, uint32_t n,
                         VQStd::vector<uint32_t>& output, const pxr::GfVec3f& normal);

    //! Triangles (counter-clockwise) as indices into the concatenated rings.
    std::vector<uint32_t> TriangulatePolygon(const std::vector<PolygonRing>& rings);
} // namespace UsdImport
