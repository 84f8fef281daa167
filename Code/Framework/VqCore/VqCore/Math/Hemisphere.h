#pragma once
// Solid half ball: a centre, a radius and the direction the curved side faces.

#include <VqCore/Math/Vector3.h>

namespace VQ
{
    class Hemisphere
    {
    public:
        Hemisphere(const Vector3& center, float radius, const Vector3& direction)
            : m_center(center)
            , m_radius(radius)
            , m_direction(direction)
        {
        }

        const Vector3& GetCenter() const { return m_center; }
        float GetRadius() const { return m_radius; }
        const Vector3& GetDirection() const { return m_direction; }

    private:
        Vector3 m_center;
        float m_radius;
        Vector3 m_direction;
    };
} // namespace VQ
