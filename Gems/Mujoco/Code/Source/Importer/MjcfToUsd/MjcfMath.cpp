/*
 * Applies a rotation quaternion, either straight to a vector or by way of a 3x3 matrix. Both
 * functions rely on a unit quaternion and do not normalise it.
 */
#include <Importer/MjcfToUsd/MjcfMath.h>

namespace mujoco
{
    Vec3 QuatRotate(const Quat& q, const Vec3& v)
    {
        // v + 2w (u x v) + 2 u x (u x v), u the imaginary part.
        const Vec3 t{ 2.0f * (q.y * v[2] - q.z * v[1]), 2.0f * (q.z * v[0] - q.x * v[2]), 2.0f * (q.x * v[1] - q.y * v[0]) };
        // A quarter turn about Z, q = (0, 0, 0.707, 0.707), takes (1, 0, 0) through t = (0, 1.414,
        // 0) to (0, 1, 0).
        return Vec3{ v[0] + q.w * t[0] + (q.y * t[2] - q.z * t[1]), v[1] + q.w * t[1] + (q.z * t[0] - q.x * t[2]),
                     v[2] + q.w * t[2] + (q.x * t[1] - q.y * t[0]) };
    }

    // The columns are the turned X, Y and Z axes.
    Matrix3 QuatMatrix(const Quat& q)
    {
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        return Matrix3{ { { 1.0f - 2.0f * (yy + zz), 2.0f * (xy - wz), 2.0f * (xz + wy) },
                          { 2.0f * (xy + wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz - wx) },
                          { 2.0f * (xz - wy), 2.0f * (yz + wx), 1.0f - 2.0f * (xx + yy) } } };
    }
} // namespace mujoco
