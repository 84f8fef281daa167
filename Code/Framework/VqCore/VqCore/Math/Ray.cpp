#include <VqCore/Math/Ray.h>

#include <VqCore/Math/LineSegment.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace VQ
{
    Ray Ray::CreateFromLineSegment(const LineSegment& segment)
    {
        // Each component divided by the length (not scaled by its reciprocal), so an
        // axis-aligned segment gives an exact unit axis.
        Vector3 d = segment.GetDifference();
        float squared = (d.GetX() * d.GetX() + d.GetY() * d.GetY()) + d.GetZ() * d.GetZ();
        if (!(squared >= FLT_MIN && squared <= FLT_MAX))
        {
            // The squares of a very long or very short segment leave the float range, which would give a zero
            // or infinite direction: the difference is brought to its largest component first. A zero-length
            // (or NaN, or infinite) segment still has no direction and gives NaN.
            float largest = std::max({ std::fabs(d.GetX()), std::fabs(d.GetY()), std::fabs(d.GetZ()) });
            if (!(largest <= FLT_MAX))
            {
                // Finite ends further apart than the float range: their difference overflowed, half of it does not.
                const Vector3 half = segment.GetEnd() * 0.5f - segment.GetStart() * 0.5f;
                const float halfLargest = std::max({ std::fabs(half.GetX()), std::fabs(half.GetY()), std::fabs(half.GetZ()) });
                if (halfLargest <= FLT_MAX)
                {
                    d = half;
                    largest = halfLargest;
                }
            }
            if (largest > 0.0f && largest <= FLT_MAX)
            {
                d = Vector3(d.GetX() / largest, d.GetY() / largest, d.GetZ() / largest);
                squared = (d.GetX() * d.GetX() + d.GetY() * d.GetY()) + d.GetZ() * d.GetZ();
            }
        }
        const float length = std::sqrt(squared);
        return Ray(segment.GetStart(), Vector3(d.GetX() / length, d.GetY() / length, d.GetZ() / length));
    }
} // namespace VQ
