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
} // namespace mujoco
