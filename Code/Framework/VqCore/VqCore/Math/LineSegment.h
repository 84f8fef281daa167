#pragma once
// Finite segment between a start and an end point; a plain value.

#include <VqCore/Math/Vector3.h>

namespace VQ
{
    class Ray;

    class LineSegment
    {
    public:
        LineSegment(const Vector3& start, const Vector3& end)
            : m_start(start)
            , m_end(end)
        {
        }

        //! From the ray's origin to origin + direction * length.
        static LineSegment CreateFromRayAndLength(const Ray& ray, float length);

        const Vector3& GetStart() const { return m_start; }
        const Vector3& GetEnd() const { return m_end; }
        //! End point minus start point.
        Vector3 GetDifference() const { return m_end - m_start; }
        //! start + (end - start) * t; t is not clamped.
        Vector3 GetPoint(float t) const { return m_start + GetDifference() * t; }

    private:
        Vector3 m_start;
        Vector3 m_end;
    };
} // namespace VQ
