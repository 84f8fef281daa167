#pragma once
// Capsule: the points within a radius of the segment between two end points.

#include <VqCore/Math/Vector3.h>

namespace VQ
{
    class Capsule
    {
    public:
        Capsule(const Vector3& firstEndPoint, const Vector3& secondEndPoint, float radius)
            : m_firstEndPoint(firstEndPoint)
            , m_secondEndPoint(secondEndPoint)
            , m_radius(radius)
        {
        }

        const Vector3& GetFirstEndPoint() const { return m_firstEndPoint; }
        const Vector3& GetSecondEndPoint() const { return m_secondEndPoint; }
        float GetRadius() const { return m_radius; }

    private:
        Vector3 m_firstEndPoint;
        Vector3 m_secondEndPoint;
        float m_radius;
    };
} // namespace VQ
