#include <VqCore/Math/Geometry2DUtils.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace VQ::Geometry2DUtils
{
    float ShortestDistanceSqPointSegment(const Vector2& point, const Vector2& segmentStart, const Vector2& segmentEnd, float epsilon)
    {
        const Vector2 d = segmentEnd - segmentStart;
        const float lengthSq = d.Dot(d);
        const Vector2 toPoint = point - segmentStart;
        // A segment of no length has no direction to project on, whatever epsilon the caller chose.
        if (epsilon * epsilon > lengthSq || !(lengthSq > 0.0f))
        {
            return toPoint.GetLengthSq();
        }
        const float h = d.Dot(toPoint);
        if (h >= 0.0f && h <= lengthSq)
        {
            return (toPoint - d * (h / lengthSq)).GetLengthSq();
        }
        return std::min(toPoint.GetLengthSq(), (point - segmentEnd).GetLengthSq());
    }

    float Signed2DTriangleArea(const Vector2& a, const Vector2& b, const Vector2& c)
    {
        return ((b.GetY() - c.GetY()) * (a.GetX() - c.GetX()) - (b.GetX() - c.GetX()) * (a.GetY() - c.GetY())) * 0.5f;
    }

    float ShortestDistanceSqSegmentSegment(const Vector2& segment1Start, const Vector2& segment1End, const Vector2& segment2Start,
                                           const Vector2& segment2End)
    {
        const Vector2& a = segment1Start;
        const Vector2& b = segment1End;
        const Vector2& c = segment2Start;
        const Vector2& d = segment2End;
        const float a1 = Signed2DTriangleArea(a, b, d);
        const float a2 = Signed2DTriangleArea(a, b, c);
        constexpr float unmeasured = std::numeric_limits<float>::quiet_NaN();
        if (std::isnan(a1 * a2))
        {
            return unmeasured; // which side c and d lie on is unknown
        }
        if (a1 * a2 < 0.0f)
        {
            const float a3 = Signed2DTriangleArea(c, d, a);
            float a4 = a3 + a2 - a1;
            if (std::isnan(a4))
            {
                // The shortcut subtracts infinite areas of huge segments; the area it stands for is often still signed.
                a4 = Signed2DTriangleArea(c, d, b);
            }
            if (std::isnan(a3 * a4))
            {
                return unmeasured;
            }
            if (a3 * a4 < 0.0f)
            {
                return 0.0f;
            }
        }
        constexpr float epsilon = 1e-4f;
        const float distances[] = { ShortestDistanceSqPointSegment(a, c, d, epsilon), ShortestDistanceSqPointSegment(b, c, d, epsilon),
                                    ShortestDistanceSqPointSegment(c, a, b, epsilon), ShortestDistanceSqPointSegment(d, a, b, epsilon) };
        // std::min keeps a NaN only when it comes first: an unmeasured distance must not pass for a long one.
        if (std::any_of(std::begin(distances), std::end(distances), [](float distance) { return std::isnan(distance); }))
        {
            return unmeasured;
        }
        return *std::min_element(std::begin(distances), std::end(distances));
    }

    namespace
    {
        bool IsFinite(const Vector2& v) { return std::isfinite(v.GetX()) && std::isfinite(v.GetY()); }
    } // namespace

    bool IsSimplePolygon(std::span<const Vector2> vertices, float epsilon)
    {
        const size_t n = vertices.size();
        if (n < 3 || !std::all_of(vertices.begin(), vertices.end(), IsFinite))
        {
            return false;
        }
        if (n == 3)
        {
            return true;
        }
        for (size_t i = 0; i < n; ++i)
        {
            const Vector2& start = vertices[i];
            const Vector2& end = vertices[(i + 1) % n];
            const size_t stop = (i + n - 1) % n;
            for (size_t j = (i + 2) % n; j != stop; j = (j + 1) % n)
            {
                // Coordinates whose products leave the float range make the crossing test NaN, and
                // with it the distance: no answer, and such edges may well cross.
                const float distanceSq = ShortestDistanceSqSegmentSegment(start, end, vertices[j], vertices[(j + 1) % n]);
                if (!(distanceSq >= epsilon * epsilon))
                {
                    return false;
                }
            }
        }
        return true;
    }

    bool IsConvex(std::span<const Vector2> vertices)
    {
        const size_t n = vertices.size();
        if (n < 3)
        {
            return false;
        }
        for (size_t i = 0; i < n; ++i)
        {
            // A turn that cannot be measured (NaN) is not a left turn either.
            if (!(Signed2DTriangleArea(vertices[i], vertices[(i + 1) % n], vertices[(i + 2) % n]) >= 0.0f))
            {
                return false;
            }
        }
        return true;
    }
} // namespace VQ::Geometry2DUtils
