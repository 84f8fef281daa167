#pragma once
// Solid sphere: a centre and a radius.

#include <VqCore/Math/Vector3.h>

namespace VQ
{
    class Sphere
    {
    public:
        Sphere(const Vector3& center, float radius)
            : m_center(center)
            , m_radius(radius)
        {
        }

        const Vector3& GetCenter() const { return m_center; }
        float GetRadius() const { return m_radius; }

    private:
        Vector3 m_center;
        float m_radius;
    };
} // namespace VQ
