#pragma once
// Planar polygon helpers on Vector2 points: squared distances between points
// and segments and between two segments, the signed triangle area, and the
// simple and convex polygon predicates. Polygons are vertex lists in order,
// the last vertex joined to the first.

#include <VqCore/Math/Vector2.h>

#include <span>

namespace VQ::Geometry2DUtils
{
    //! A segment shorter than epsilon counts as its start point.
    float ShortestDistanceSqPointSegment(const Vector2& point, const Vector2& segmentStart, const Vector2& segmentEnd, float epsilon);
    //! Positive when a, b, c turn counter-clockwise (x to the right, y up).
    float Signed2DTriangleArea(const Vector2& a, const Vector2& b, const Vector2& c);
    //! 0 when the segments cross.
    float ShortestDistanceSqSegmentSegment(const Vector2& segment1Start, const Vector2& segment1End, const Vector2& segment2Start,
                                           const Vector2& segment2End);
    //! No two non-adjacent edges come closer than epsilon. Triangles are always
    //! simple; fewer than three vertices never are. Adjacent edges are not
    //! compared, so an edge folding back along its neighbour is not caught.
    bool IsSimplePolygon(std::span<const Vector2> vertices, float epsilon);
    //! No clockwise turn: a convex polygon must be listed counter-clockwise;
    //! collinear runs pass and self-intersection is not examined.
    bool IsConvex(std::span<const Vector2> vertices);
} // namespace VQ::Geometry2DUtils
