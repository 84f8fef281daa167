#pragma once
// The small value types of the MJCF records. Quaternions keep the imaginary
// part first and the real part last; MJCF text gives w first and the readers
// reorder it.

#include <array>

namespace mujoco
{
    using Vec3 = std::array<float, 3>;

    struct Quat
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float w = 1.0f;

        bool operator==(const Quat&) const = default;
    };

    //! Hamilton product a × b.
    Quat QuatMultiply(const Quat& a, const Quat& b);
    //! The unit quaternion of q; a quaternion of zero length becomes the identity.
    Quat QuatNormalized(const Quat& q);
    //! v turned by the unit quaternion q.
    Vec3 QuatRotate(const Quat& q, const Vec3& v);
} // namespace mujoco
