/*
 * Cuts a finite segment from a ray; a non-unit direction scales its length.
 */
#include <VqCore/Math/LineSegment.h>

#include <VqCore/Math/Ray.h>

namespace VQ
{
    LineSegment LineSegment::CreateFromRayAndLength(const Ray& ray, float length)
    {
        return LineSegment(ray.GetOrigin(), ray.GetOrigin() + ray.GetDirection() * length);
    }
} // namespace VQ
