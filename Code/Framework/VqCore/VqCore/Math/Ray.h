#pragma once
// Half-line from an origin along a direction; distances along it are in
// units of the direction.

#include <VqCore/Math/Vector3.h>

namespace VQ
{
    class LineSegment;

    class Ray
    {
    public:
        Ray(const Vector3& origin, const Vector3& direction)
            : m_origin(origin)
            , m_direction(direction)
        {
        }

        //! Origin at the segment's start, direction the unit vector towards its end; a
        //! zero-length segment gives NaN components.
        static Ray CreateFromLineSegment(const LineSegment& segment);

        const Vector3& GetOrigin() const { return m_origin; }
        const Vector3& GetDirection() const { return m_direction; }

    private:
        Vector3 m_origin;
        Vector3 m_direction;
    };
} // namespace VQ
