/*
 * Turns vectors by unit quaternions and diagonalises symmetric 3x3 matrices. The eigen solver
 * keeps its result as one quaternion and rebuilds the rotated matrix from the input each round, so
 * rounding does not pile up in the matrix.
 */
#include <Importer/MjcfToUsd/Common/MjcfMath.h>

namespace mujoco
{
    namespace
    {
        template<typename Real>
        Real& Component(Quaternion<Real>& q, int index)
        {
            return index == 0 ? q.x : (index == 1 ? q.y : q.z);
        }
    } // namespace

    Vec3 QuatRotate(const Quat& q, const Vec3& v)
    {
        // v + 2w (u x v) + 2 u x (u x v), u the imaginary part.
        const Vec3 t{ 2.0f * (q.y * v[2] - q.z * v[1]), 2.0f * (q.z * v[0] - q.x * v[2]), 2.0f * (q.x * v[1] - q.y * v[0]) };
        // t already carries the factor 2, so u x t is the whole last term.
        return Vec3{ v[0] + q.w * t[0] + (q.y * t[2] - q.z * t[1]), v[1] + q.w * t[1] + (q.z * t[0] - q.x * t[2]),
                     v[2] + q.w * t[2] + (q.x * t[1] - q.y * t[0]) };
    }

    template<typename Real>
    Vector3<Real> JacobiEigen(const Matrix3T<Real>& m, Quaternion<Real>& quat)
    {
        Quaternion<Real> q;
        Matrix3T<Real> d{};
        for (int iteration = 0; iteration < 24; ++iteration)
        {
            const Matrix3T<Real> a = RotationMatrix(q);
            // d = a^T m a
            Matrix3T<Real> ma{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    ma[i][j] = m[i][0] * a[0][j] + m[i][1] * a[1][j] + m[i][2] * a[2][j];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    d[i][j] = a[0][i] * ma[0][j] + a[1][i] * ma[1][j] + a[2][i] * ma[2][j];

            const Real d12 = std::fabs(d[1][2]), d02 = std::fabs(d[0][2]), d01 = std::fabs(d[0][1]);
            // k is the axis to turn about; its plane (b, c) holds the largest off-diagonal entry:
            // d02 largest gives k = 1, b = 2, c = 0.
            const int k = (d12 > d02 && d12 > d01) ? 0 : (d02 > d01 ? 1 : 2);
            const int b = (k + 1) % 3;
            const int c = (k + 2) % 3;
            // The zero test also guards the division below when both diagonal entries are equal.
            if (d[b][c] == Real(0) || std::fabs(d[b][b] - d[c][c]) > Real(2000000) * std::fabs(Real(2) * d[b][c]))
            {
                break;
            }
            const Real w = (d[b][b] - d[c][c]) / (Real(2) * d[b][c]);
            Quaternion<Real> r{ 0, 0, 0, 1 };
            if (std::fabs(w) > Real(1000))
            {
                // For a small turn 1 - h drowns in float rounding (about 1.25e-7 at w = 1000), so
                // the half-angle sine is approximated; r.w stays 1 until normalised.
                Component(r, k) = Real(1) / (Real(4) * w);
            }
            else
            {
                // t is the tangent of the smaller turn that clears d[b][c], h its cosine. With w =
                // 0, t = 1: a 45 degree turn, magnitude about 0.383.
                const Real t = Real(1) / (std::fabs(w) + std::sqrt(w * w + Real(1)));
                const Real h = Real(1) / std::sqrt(t * t + Real(1));
                const Real magnitude = std::sqrt((Real(1) - h) / Real(2));
                Component(r, k) = w < Real(0) ? -magnitude : magnitude;
                r.w = std::sqrt((Real(1) + h) / Real(2));
            }
            q = QuatNormalized(QuatMultiply(q, r));
        }
        quat = q;
        return Vector3<Real>{ d[0][0], d[1][1], d[2][2] };
    }

    // The template body is visible only here, so another Real needs its own instantiation.
    template Vec3 JacobiEigen(const Matrix3&, Quat&);
    template Vec3d JacobiEigen(const Matrix3d&, QuatD&);
} // namespace mujoco
