#pragma once
// Solid sphere: a centre and a radius.

#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    class Sphere
    {
    public:
        VQ_TYPE_INFO(Sphere, "{29BD0D2C-5690-44D2-B95C-B5802E9E00B3}")

        //! A point at the origin; lists of spheres, such as those scripts pass to queries, need it.
        Sphere() = default;
        Sphere(const Vector3& center, float radius)
            : m_center(center)
            , m_radius(radius)
        {
        }

        const Vector3& GetCenter() const { return m_center; }
        float GetRadius() const { return m_radius; }

        //! Offers the sphere to scripts as a value with its centre and radius.
        static void Reflect(ReflectContext* context);

    private:
        Vector3 m_center = Vector3::CreateZero();
        float m_radius = 0.0f;
    };
} // namespace VQ
