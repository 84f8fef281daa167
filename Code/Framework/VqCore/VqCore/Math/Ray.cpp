#include <VqCore/Math/Ray.h>

#include <VqCore/Math/LineSegment.h>

#include <cmath>

namespace VQ
{
    Ray Ray::CreateFromLineSegment(const LineSegment& segment)
    {
        // Each component divided by the length (not scaled by its reciprocal), so an
        // axis-aligned segment gives an exact unit axis.
        const Vector3 d = segment.GetDifference();
        const float length = std::sqrt((d.GetX() * d.GetX() + d.GetY() * d.GetY()) + d.GetZ() * d.GetZ());
        return Ray(segment.GetStart(), Vector3(d.GetX() / length, d.GetY() / length, d.GetZ() / length));
    }
} // namespace VQ
