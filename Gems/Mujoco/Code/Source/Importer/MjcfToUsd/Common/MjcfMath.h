#pragma once
// The small value types of the MJCF records and the arithmetic on them, in
// the precision each caller works in: the reader in float, the writers partly
// in double. Quaternions keep the imaginary part first and the real part
// last; MJCF text gives w first and the readers reorder it. Every operation
// is spelled out in one order of operations, so that a result does not depend
// on which caller asked.

#include <array>
#include <cmath>

namespace mujoco
{
    template<typename Real>
    using Vector3 = std::array<Real, 3>;
    using Vec3 = Vector3<float>;
    using Vec3d = Vector3<double>;

    template<typename Real>
    struct Quaternion
    {
        Real x = 0;
        Real y = 0;
        Real z = 0;
        Real w = 1;

        bool operator==(const Quaternion&) const = default;
    };
    using Quat = Quaternion<float>;
    using QuatD = Quaternion<double>;

    //! An angle in degrees in radians: multiplied by pi first, then divided by
    //! 180. Past a third of the type's range that product overflows although the
    //! angle in radians does not; such an angle is divided first.
    template<typename Real>
    Real DegreesToRadians(Real degrees)
    {
        constexpr Real pi = static_cast<Real>(3.14159265358979323846);
        const Real product = degrees * pi;
        return std::isinf(product) && std::isfinite(degrees) ? degrees / static_cast<Real>(180) * pi : product / static_cast<Real>(180);
    }

    //! An angle in radians in degrees: multiplied by 180 first, then divided by
    //! pi; one whose product would overflow is divided first.
    template<typename Real>
    Real RadiansToDegrees(Real radians)
    {
        constexpr Real pi = static_cast<Real>(3.14159265358979323846);
        const Real product = radians * static_cast<Real>(180);
        return std::isinf(product) && std::isfinite(radians) ? radians / pi * static_cast<Real>(180) : product / pi;
    }

    template<typename Real>
    Real Dot(const Vector3<Real>& a, const Vector3<Real>& b)
    {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    }

    template<typename Real>
    Real Length(const Vector3<Real>& v)
    {
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }

    template<typename Real>
    Vector3<Real> Cross(const Vector3<Real>& a, const Vector3<Real>& b)
    {
        return Vector3<Real>{ a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
    }

    //! Hamilton product a × b.
    template<typename Real>
    Quaternion<Real> QuatMultiply(const Quaternion<Real>& a, const Quaternion<Real>& b)
    {
        return Quaternion<Real>{
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
        };
    }

    //! The unit quaternion of q; a quaternion of zero length (or NaN) becomes the identity.
    template<typename Real>
    Quaternion<Real> QuatNormalized(const Quaternion<Real>& q)
    {
        const Real lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        if (!(lengthSquared > 0))
        {
            return Quaternion<Real>{};
        }
        const Real length = std::sqrt(lengthSquared);
        return Quaternion<Real>{ q.x / length, q.y / length, q.z / length, q.w / length };
    }

    //! v turned by the unit quaternion q.
    Vec3 QuatRotate(const Quat& q, const Vec3& v);

    //! The rotation matrix of the unit quaternion q, row by row; its columns are
    //! the turned x, y and z axes.
    template<typename Real>
    std::array<std::array<Real, 3>, 3> RotationMatrix(const Quaternion<Real>& q)
    {
        const Real xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const Real xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const Real wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        const Real one = 1, two = 2;
        return { { { one - two * (yy + zz), two * (xy - wz), two * (xz + wy) },
                   { two * (xy + wz), one - two * (xx + zz), two * (yz - wx) },
                   { two * (xz - wy), two * (yz + wx), one - two * (xx + yy) } } };
    }

    template<typename Real>
    using Matrix3T = std::array<std::array<Real, 3>, 3>;
    using Matrix3 = Matrix3T<float>;
    using Matrix3d = Matrix3T<double>;
    inline Matrix3 QuatMatrix(const Quat& q)
    {
        return RotationMatrix(q);
    }

    //! The eigenvalues of the symmetric matrix and, in quat, the rotation whose
    //! columns are their axes, by Jacobi rotations, in no particular order
    //! (float and double).
    template<typename Real>
    Vector3<Real> JacobiEigen(const Matrix3T<Real>& matrix, Quaternion<Real>& quat);

    //! A segment given by its end points, as MJCF's fromto states it (start
    //! x y z, end x y z), in the precision of its user.
    template<typename Real>
    struct Segment
    {
        Vector3<Real> from{};
        Vector3<Real> to{};

        static Segment FromTo(const std::array<float, 6>& fromto)
        {
            return Segment{ Vector3<Real>{ fromto[0], fromto[1], fromto[2] }, Vector3<Real>{ fromto[3], fromto[4], fromto[5] } };
        }
        Vector3<Real> Midpoint() const
        {
            return Vector3<Real>{ (from[0] + to[0]) * Real(0.5), (from[1] + to[1]) * Real(0.5), (from[2] + to[2]) * Real(0.5) };
        }
        Vector3<Real> Delta() const { return Vector3<Real>{ to[0] - from[0], to[1] - from[1], to[2] - from[2] }; }
        Real Length() const { return mujoco::Length(Delta()); }
        //! The unit direction from start to end (scaled by the reciprocal of the
        //! length); +Z for a segment of no length.
        Vector3<Real> Direction() const
        {
            const Real length = Length();
            if (!(length > 0))
            {
                return Vector3<Real>{ 0, 0, 1 };
            }
            const Vector3<Real> d = Delta();
            const Real inverse = Real(1) / length;
            return Vector3<Real>{ d[0] * inverse, d[1] * inverse, d[2] * inverse };
        }
    };
} // namespace mujoco
