#include <VqCore/Math/LineSegment.h>

#include <VqCore/Math/Ray.h>

namespace VQ
{
    LineSegment LineSegment::CreateFromRayAndLength(const Ray& ray, float length)
    {
        return LineSegment(ray.GetOrigin(), ray.GetOrigin() + ray.GetDirection() * length);
    }

    Ray Ray::CreateFromLineSegment(const LineSegment& segment)
    {
        return Ray(segment.GetStart(), segment.GetDifference());
    }
} // namespace VQ
