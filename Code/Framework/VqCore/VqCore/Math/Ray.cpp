#include <VqCore/Math/Ray.h>

#include <VqCore/Math/LineSegment.h>

namespace VQ
{
    Ray Ray::CreateFromLineSegment(const LineSegment& segment)
    {
        return Ray(segment.GetStart(), segment.GetDifference());
    }
} // namespace VQ
