#include <VqCore/Math/Geometry2DUtils.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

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
        // The left turns must also add up to one turn round: a star polygon turns left at every corner too, but
        // winds round its centre twice or more (a pentagram turns through 720 degrees). Each turn lies between 0
        // and 180 degrees, so one winding sums to 360 degrees at most and two to 720: 540 tells them apart with
        // room for rounding.
        double turning = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const Vector2& a = vertices[i];
            const Vector2& b = vertices[(i + 1) % n];
            const Vector2& c = vertices[(i + 2) % n];
            // A turn that cannot be measured (NaN) is not a left turn either.
            if (!(Signed2DTriangleArea(a, b, c) >= 0.0f))
            {
                return false;
            }
            const double inX = static_cast<double>(b.GetX()) - a.GetX();
            const double inY = static_cast<double>(b.GetY()) - a.GetY();
            const double outX = static_cast<double>(c.GetX()) - b.GetX();
            const double outY = static_cast<double>(c.GetY()) - b.GetY();
            // An edge of no length turns nowhere: atan2 of two zeros is 0.
            turning += std::fabs(std::atan2(inX * outY - inY * outX, inX * outX + inY * outY));
        }
        return turning < 3.0 * std::numbers::pi;
    }
} // namespace VQ::Geometry2DUtils
