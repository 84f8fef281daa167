#include <Importer/MjcfToUsd/MjcfMath.h>

#include <cmath>

namespace mujoco
{
    Quat QuatMultiply(const Quat& a, const Quat& b)
    {
        return Quat{
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
        };
    }

    Quat QuatNormalized(const Quat& q)
    {
        const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        if (!(lengthSquared > 0.0f))
        {
            return Quat{};
        }
        const float length = std::sqrt(lengthSquared);
        return Quat{ q.x / length, q.y / length, q.z / length, q.w / length };
    }

    Vec3 QuatRotate(const Quat& q, const Vec3& v)
    {
        // v + 2w (u x v) + 2 u x (u x v), u the imaginary part.
        const Vec3 t{ 2.0f * (q.y * v[2] - q.z * v[1]), 2.0f * (q.z * v[0] - q.x * v[2]), 2.0f * (q.x * v[1] - q.y * v[0]) };
        return Vec3{ v[0] + q.w * t[0] + (q.y * t[2] - q.z * t[1]), v[1] + q.w * t[1] + (q.z * t[0] - q.x * t[2]),
                     v[2] + q.w * t[2] + (q.x * t[1] - q.y * t[0]) };
    }
} // namespace mujoco
