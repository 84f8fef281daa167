/*
 * Builds rotation quaternions from angles, axes, matrices and vector pairs, combines and blends
 * them, and reads angles back out. The three Euler orders take half-angle sines and cosines from
 * one helper and write out the product of three axis rotations; degree versions convert and
 * forward. Matrix and basis input meet in one routine over nine elements. The Euler getters go the
 * other way, forming rotation-matrix elements from x, y, z and w, which holds for unit quaternions
 * only. Products and blends are not renormalised, so a caller that chains them has to watch the
 * length.
 */
#include <VqCore/Math/Quaternion.h>

#include <VqCore/Math/FloatBasedContainerSerializer.h>
#include <VqCore/Math/Internal/VectorAlgorithms.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/QuaternionScript.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace VQ
{
    namespace
    {
        // Cosine from which Slerp blends linearly. 0.9999 is an angle of about 0.0141 radians
        // between the two four-component vectors; closer still, dividing by the sine would magnify
        // rounding and end in 0 / 0.
        constexpr float LinearSlerpThreshold = 0.9999f;
        // Compared with a plain length in the scaled-axis functions but with a squared cosine in
        // the Euler getters, where it means about 0.000345 radians (0.02 degrees) from the quarter
        // turn.
        constexpr float DegenerateEpsilon = 1.1920929e-07f;
        // One unit in the last place below the single nearest to pi/2.
        const float ExtractionHalfPi = std::bit_cast<float>(0x3FC90FDAu);
        constexpr float DegToRad = 0.017453292f;
        constexpr float RadToDeg = 57.295776f;

        // Sines and cosines of the half angles, all three reduced together.
        void HalfAngleSinCos(const Vector3& angles, Vector3& sines, Vector3& cosines)
        {
            Simd::Vec4 s;
            Simd::Vec4 c;
            MathApprox::SinCos(_mm_mul_ps(angles.GetSimdValue(), Simd::Splat(0.5f)), s, c);
            sines = Vector3(s);
            cosines = Vector3(c);
        }

        // Elements come row by row. Each branch forms t as four times the square of one component
        // and the other entries as four times that component times the rest, so the factor 0.5 /
        // sqrt(t) leaves a unit quaternion with the chosen component positive. A half turn about X
        // has the diagonal 1, -1, -1: t is 4, q is (4, 0, 0, 0), the factor is 0.25 and the result
        // (1, 0, 0, 0).
        Quaternion FromRotationElements(
            float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        {
            float t;
            Quaternion q;
            // For a rotation these tests pick a branch where t is at least 1, which keeps the
            // square root away from zero. Relying on w alone would give t = 0 for every half turn.
            if (m22 < 0.0f)
            {
                if (m00 > m11)
                {
                    t = ((m00 + 1.0f) - m11) - m22;
                    q = Quaternion(t, m01 + m10, m02 + m20, m21 - m12);
                }
                else
                {
                    t = ((1.0f - m00) + m11) - m22;
                    q = Quaternion(m01 + m10, t, m12 + m21, m02 - m20);
                }
            }
            else if (m00 < -m11)
            {
                t = m22 + ((1.0f - m00) - m11);
                q = Quaternion(m02 + m20, m12 + m21, t, m10 - m01);
            }
            else
            {
                t = m22 + ((m00 + 1.0f) + m11);
                q = Quaternion(m21 - m12, m02 - m20, m10 - m01, t);
            }
            return q * ((1.0f / std::sqrt(t)) * 0.5f);
        }

        Vector3 ScaleToDegrees(const Vector3& radians)
        {
            return radians * RadToDeg;
        }

        Vector3 ToRadians(const Vector3& degrees)
        {
            return degrees * DegToRad;
        }

        // The shared scheme of the XYZ and ZYX extractions. (lockedP, lockedE) is the pair
        // whose angle is the combined turn of the outer two axes once the middle one stands
        // at a quarter turn; the whole of it goes to x, and z is 0.
        Vector3 ExtractWithMiddleY(float s, float p, float e, float m, float n, float lockedP, float lockedE)
        {
            // s is the sine of the middle angle. (p, e) and (m, n) are the sine and cosine of the
            // x and z angles, each times the cosine of the middle one, which cancels inside Atan2;
            // g is that cosine squared.
            const float sigma = s >= 0.0f ? 1.0f : -1.0f;
            const float g = p * p + e * e;
            if (g <= DegenerateEpsilon)
            {
                return Vector3(MathApprox::Atan2(lockedP, lockedE), sigma * ExtractionHalfPi, 0.0f);
            }
            const float xAngle = MathApprox::Atan2(p, e);
            // asin loses precision near 1 and gives NaN beyond it, so from 45 degrees on the
            // cosine is used and the sign comes from s. With s = -0.8 and g = 0.36 the result is
            // -acos(0.6) = -0.927; s = 0.5 stays with asin and gives 0.524.
            const float yAngle = s * s < 0.5f ? std::asin(s) : sigma * std::acos(std::sqrt(g));
            const float zAngle = MathApprox::Atan2(m, n);
            return Vector3(xAngle, yAngle, zAngle);
        }
    } // namespace

    // The half angle is used because a quaternion acts on a vector from both sides. A quarter
    // turn, 1.5708, gives s = c = 0.7071.
    Quaternion Quaternion::CreateRotationX(float angle)
    {
        float s;
        float c;
        MathApprox::SinCos(angle * 0.5f, s, c);
        return Quaternion(s, 0.0f, 0.0f, c);
    }

    Quaternion Quaternion::CreateRotationY(float angle)
    {
        float s;
        float c;
        MathApprox::SinCos(angle * 0.5f, s, c);
        return Quaternion(0.0f, s, 0.0f, c);
    }

    Quaternion Quaternion::CreateRotationZ(float angle)
    {
        float s;
        float c;
        MathApprox::SinCos(angle * 0.5f, s, c);
        return Quaternion(0.0f, 0.0f, s, c);
    }

    Quaternion Quaternion::CreateFromAxisAngle(const Vector3& axis, float angle)
    {
        float s;
        float c;
        MathApprox::SinCos(angle * 0.5f, s, c);
        return CreateFromVector3AndValue(axis * s, c);
    }

    Quaternion Quaternion::CreateFromScaledAxisAngle(const Vector3& scaledAxisAngle)
    {
        // h is the axis times the half angle, so its length d is the half angle itself. For (0, 0,
        // 3.1416) d is 1.5708, s / d is 0.6366 and the result is (0, 0, 1, 0).
        const Vector3 h = scaledAxisAngle * 0.5f;
        const float hx = h.GetX();
        const float hy = h.GetY();
        const float hz = h.GetZ();
        const float d = std::sqrt(hz * hz + (hy * hy + hx * hx));
        // Here s / d would be 0 / 0 or close to it. The sine of a tiny angle equals the angle, so
        // h serves as the vector part and the division restores unit length; a zero vector gives
        // the identity.
        if (d < DegenerateEpsilon)
        {
            return CreateFromVector3AndValue(h, 1.0f) / std::sqrt(h.GetLengthSq() + 1.0f);
        }
        float s;
        float c;
        MathApprox::SinCos(d, s, c);
        return CreateFromVector3AndValue(h * (s / d), c);
    }

    Quaternion Quaternion::CreateFromEulerAnglesRadians(const Vector3& angles)
    {
        return CreateFromEulerRadiansXYZ(angles);
    }

    Quaternion Quaternion::CreateFromEulerRadiansXYZ(const Vector3& angles)
    {
        Vector3 s;
        Vector3 c;
        HalfAngleSinCos(angles, s, c);
        const float sx = s.GetX(), sy = s.GetY(), sz = s.GetZ();
        const float cx = c.GetX(), cy = c.GetY(), cz = c.GetZ();
        // The product of the X, Y and Z rotations multiplied out. A quarter turn about X alone has
        // sx = cx = 0.7071, sy = sz = 0 and cy = cz = 1, which leaves (0.7071, 0, 0, 0.7071).
        return Quaternion(cx * sy * sz + sx * cy * cz, cx * sy * cz - sx * cy * sz, cx * cy * sz + sx * sy * cz, cx * cy * cz - sx * sy * sz);
    }

    Quaternion Quaternion::CreateFromEulerRadiansYXZ(const Vector3& angles)
    {
        Vector3 s;
        Vector3 c;
        HalfAngleSinCos(angles, s, c);
        const float sx = s.GetX(), sy = s.GetY(), sz = s.GetZ();
        const float cx = c.GetX(), cy = c.GetY(), cz = c.GetZ();
        // The same sine and cosine products as in the XYZ order; exchanging X and Y changes the
        // sign of the sx * sy term in z and w.
        return Quaternion(cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz, cy * cx * cz + sy * sx * sz);
    }

    Quaternion Quaternion::CreateFromEulerRadiansZYX(const Vector3& angles)
    {
        Vector3 s;
        Vector3 c;
        HalfAngleSinCos(angles, s, c);
        const float sx = s.GetX(), sy = s.GetY(), sz = s.GetZ();
        const float cx = c.GetX(), cy = c.GetY(), cz = c.GetZ();
        // Reversing the XYZ order flips the sign between the two terms in all four components. X
        // now applies first and Z last.
        return Quaternion(cz * cy * sx - sz * sy * cx, cz * sy * cx + sz * cy * sx, sz * cy * cx - cz * sy * sx, cz * cy * cx + sz * sy * sx);
    }

    Quaternion Quaternion::CreateFromEulerAnglesDegrees(const Vector3& degrees)
    {
        return CreateFromEulerRadiansXYZ(ToRadians(degrees));
    }

    Quaternion Quaternion::CreateFromEulerDegreesXYZ(const Vector3& degrees)
    {
        return CreateFromEulerRadiansXYZ(ToRadians(degrees));
    }

    Quaternion Quaternion::CreateFromEulerDegreesYXZ(const Vector3& degrees)
    {
        return CreateFromEulerRadiansYXZ(ToRadians(degrees));
    }

    Quaternion Quaternion::CreateFromEulerDegreesZYX(const Vector3& degrees)
    {
        return CreateFromEulerRadiansZYX(ToRadians(degrees));
    }

    void Quaternion::SetFromEulerRadians(const Vector3& angles)
    {
        *this = CreateFromEulerRadiansXYZ(angles);
    }

    void Quaternion::SetFromEulerDegrees(const Vector3& degrees)
    {
        *this = CreateFromEulerDegreesXYZ(degrees);
    }

    namespace
    {
        // One template serves the three matrix types because it needs only GetElement(row,
        // column). A fourth column or row is not read, so translation has no effect.
        template<class Matrix>
        Quaternion FromUpperLeftBlock(const Matrix& m)
        {
            return FromRotationElements(m.GetElement(0, 0), m.GetElement(0, 1), m.GetElement(0, 2), m.GetElement(1, 0), m.GetElement(1, 1),
                m.GetElement(1, 2), m.GetElement(2, 0), m.GetElement(2, 1), m.GetElement(2, 2));
        }
    } // namespace

    Quaternion Quaternion::CreateFromMatrix3x3(const Matrix3x3& m)
    {
        return FromUpperLeftBlock(m);
    }

    Quaternion Quaternion::CreateFromMatrix3x4(const Matrix3x4& m)
    {
        return FromUpperLeftBlock(m);
    }

    Quaternion Quaternion::CreateFromMatrix4x4(const Matrix4x4& m)
    {
        return FromUpperLeftBlock(m);
    }

    Quaternion Quaternion::CreateFromBasis(const Vector3& basisX, const Vector3& basisY, const Vector3& basisZ)
    {
        // The vectors are columns, so each line of arguments gathers one coordinate of all three.
        // Passing each vector as a row would give the inverse rotation.
        return FromRotationElements(
            basisX.GetX(), basisY.GetX(), basisZ.GetX(),
            basisX.GetY(), basisY.GetY(), basisZ.GetY(),
            basisX.GetZ(), basisY.GetZ(), basisZ.GetZ());
    }

    Quaternion Quaternion::CreateShortestArc(const Vector3& from, const Vector3& to)
    {
        const float c = from.Dot(to);
        const Vector3 n = from.Cross(to);
        // c is k times the cosine of the angle between the vectors, and n has k times its sine as
        // length, so the inputs need not be unit vectors. They must be nonzero, since the
        // normalisation below divides by the length.
        const float k = std::sqrt(from.GetLengthSq() * to.GetLengthSq());
        if (c >= 0.0f)
        {
            // (n, c + k) is a multiple of the half-angle quaternion, so no trigonometry is needed.
            // From the X axis to the Y axis n is (0, 0, 1), c is 0 and k is 1, which normalises to
            // (0, 0, 0.7071, 0.7071), a quarter turn about Z.
            return CreateFromVector3AndValue(n, c + k).GetNormalized();
        }
        // Opposite half-spaces: a half turn about an axis perpendicular to from,
        // then the rotation from from onto -to; exact also for opposite vectors.
        const Vector3 auxiliary = from.GetX() * from.GetX() < 0.5f * from.GetLengthSq() ? Vector3::CreateAxisX() : Vector3::CreateAxisY();
        // The auxiliary axis is at least 45 degrees off the line of from, so this product does not
        // vanish for a nonzero from.
        const Vector3 perpendicular = from.Cross(auxiliary);
        Quaternion result = (CreateFromVector3AndValue(-n, k - c) * CreateFromVector3(perpendicular)).GetNormalized();
        return result.GetW() < 0.0f ? -result : result;
    }

    float Quaternion::GetElement(int index) const
    {
        return Internal::CheckedGetElement(m_value, index, 4, "Quaternion");
    }

    void Quaternion::SetElement(int index, float value)
    {
        Internal::CheckedSetElement(m_value, index, value, 4, "Quaternion");
    }

    float Quaternion::GetLength() const
    {
        return std::sqrt(GetLengthSq());
    }

    float Quaternion::GetLengthReciprocal() const
    {
        return 1.0f / GetLength();
    }

    Quaternion Quaternion::GetNormalized() const
    {
        // The length must not be zero; nothing tests it before the division.
        return Quaternion(_mm_div_ps(m_value, Simd::Splat(GetLength())));
    }

    float Quaternion::NormalizeWithLength()
    {
        const float length = GetLength();
        m_value = _mm_div_ps(m_value, Simd::Splat(length));
        return length;
    }

    Quaternion Quaternion::GetInverseFull() const
    {
        // Holds for any nonzero length: (0, 0, 0, 2) gives (0, 0, 0, 0.5). The fast inverse leaves
        // out the division and fits unit quaternions only.
        return GetConjugate() * (1.0f / GetLengthSq());
    }

    float Quaternion::GetAngle() const
    {
        // Rounding can put w of a unit quaternion slightly past 1, outside the domain of the arc
        // cosine. A negative w gives an angle above pi.
        return 2.0f * MathApprox::Acos(std::clamp(GetW(), -1.0f, 1.0f));
    }

    Vector3 Quaternion::TransformVector(const Vector3& v) const
    {
        const Vector3 u = GetImaginary();
        const float w = GetW();
        // A quaternion that is not of unit length also scales the vector by its squared length. A
        // quarter turn about Z takes (1, 0, 0) to (0, 1, 0): the first two terms are 0 and the
        // cross product (0, 0.7071, 0) is multiplied by 1.4142.
        return v * (w * w - u.Dot(u)) + u * (2.0f * u.Dot(v)) + u.Cross(v) * (2.0f * w);
    }

    bool Quaternion::IsClose(const Quaternion& q, float tolerance) const
    {
        const Simd::Vec4 diff = Simd::Abs(_mm_sub_ps(q.m_value, m_value));
        // 15 means that all four lanes passed. A NaN lane compares false, and q and -q count as
        // different although they are the same rotation.
        return Simd::Mask(_mm_cmplt_ps(diff, Simd::Splat(tolerance))) == 15;
    }

    bool Quaternion::IsFinite() const
    {
        return std::isfinite(GetX()) && std::isfinite(GetY()) && std::isfinite(GetZ()) && std::isfinite(GetW());
    }

    Quaternion Quaternion::operator*(const Quaternion& q) const
    {
        const float x1 = GetX(), y1 = GetY(), z1 = GetZ(), w1 = GetW();
        const float x2 = q.GetX(), y2 = q.GetY(), z2 = q.GetZ(), w2 = q.GetW();
        // Factor order matters through the cross-product terms: (1, 0, 0, 0) * (0, 1, 0, 0) has z
        // = 1, the reverse z = -1.
        return Quaternion(
            w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
            w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2,
            w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2,
            w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2);
    }

    Quaternion Quaternion::Slerp(const Quaternion& b, float t) const
    {
        const Simd::Vec4 m = _mm_mul_ps(m_value, b.m_value);
        const float c = (Simd::Get<0>(m) + Simd::Get<1>(m)) + (Simd::Get<2>(m) + Simd::Get<3>(m));
        float s0;
        float s1;
        if (std::fabs(c) >= LinearSlerpThreshold)
        {
            s0 = 1.0f - t;
            s1 = t;
        }
        else
        {
            const float theta = MathApprox::Acos(std::fabs(c));
            // One call yields the sines of theta, (1 - t) * theta and t * theta. With c = 0.5 and
            // t = 0.5 they are 0.8660, 0.5 and 0.5, so both weights are 0.5774.
            const Simd::Vec4 sines = MathApprox::Sin(Simd::Load(theta, (1.0f - t) * theta, t * theta, 0.0f));
            const float k = 1.0f / Simd::Get<0>(sines);
            s0 = Simd::Get<1>(sines) * k;
            s1 = Simd::Get<2>(sines) * k;
        }
        if (c < 0.0f)
        {
            // Flipping one side takes the shorter way round. The sign falls on this quaternion, so
            // t = 0 returns its negative, the same rotation, and t = 1 returns b.
            s0 = -s0;
        }
        return b * s1 + *this * s0;
    }

    Quaternion Quaternion::Lerp(const Quaternion& b, float t) const
    {
        const float c = Dot(b);
        const Quaternion scaled = b * t;
        // Here the sign falls on b, unlike in Slerp. The result is not normalised: halfway between
        // two perpendicular unit quaternions its length is 0.7071.
        return *this * (1.0f - t) + (c >= 0.0f ? scaled : -scaled);
    }

    Quaternion Quaternion::Squad(const Quaternion& b, const Quaternion& c, const Quaternion& d, float t) const
    {
        // k is 0 at both ends and 0.5 in the middle. The curve therefore runs from c to d, up to
        // sign, while this quaternion and b only draw it towards their own arc in between.
        const float k = ((1.0f - t) + (1.0f - t)) * t;
        const Quaternion r1 = c.Slerp(d, t);
        const Quaternion r2 = Slerp(b, t);
        return r1.Slerp(r2, k);
    }

    Vector3 Quaternion::GetEulerRadians() const
    {
        const float x = GetX(), y = GetY(), z = GetZ(), w = GetW();
        const float s = 2.0f * (x * z + w * y);
        const float zAngle = MathApprox::Atan2(2.0f * (w * z - x * y), 1.0f - 2.0f * (y * y + z * z));
        if (s * s < 0.5f)
        {
            return Vector3(MathApprox::Atan2(2.0f * (w * x - y * z), 1.0f - 2.0f * (x * x + y * y)), std::asin(s), zAngle);
        }
        const float d = 2.0f * (y * z - w * x);
        const float e = 1.0f - 2.0f * (x * x + y * y);
        const float g = d * d + e * e;
        // The cosine route again, as s is too close to 1 for asin. Unlike the shared extraction,
        // this getter keeps the computed angle at the quarter turn too.
        float yAngle = std::acos(std::sqrt(g));
        if (!(s > 0.0f))
        {
            yAngle = -yAngle;
        }
        if (g > DegenerateEpsilon)
        {
            return Vector3(MathApprox::Atan2(-d, e), yAngle, zAngle);
        }
        // A quarter turn about Y: X and Z share one axis, all of it goes to X.
        return Vector3(MathApprox::Atan2(2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + z * z)), yAngle, 0.0f);
    }

    Vector3 Quaternion::GetEulerRadiansXYZ() const
    {
        const float x = GetX(), y = GetY(), z = GetZ(), w = GetW();
        // Elements of the matrix RotX * RotY * RotZ, in the order the helper expects: the sine of
        // y, the pairs for x and z, and last the pair that is used only at the quarter turn.
        return ExtractWithMiddleY(
            2.0f * (x * z + w * y),
            2.0f * (w * x - y * z), 1.0f - 2.0f * (x * x + y * y),
            2.0f * (w * z - x * y), 1.0f - 2.0f * (y * y + z * z),
            2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + z * z));
    }

    Vector3 Quaternion::GetEulerRadiansZYX() const
    {
        const float x = GetX(), y = GetY(), z = GetZ(), w = GetW();
        return ExtractWithMiddleY(
            2.0f * (w * y - x * z),
            2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y),
            2.0f * (x * y + w * z), 1.0f - 2.0f * (y * y + z * z),
            2.0f * (w * x - y * z), 1.0f - 2.0f * (x * x + z * z));
    }

    Vector3 Quaternion::GetEulerRadiansYXZ() const
    {
        const float x = GetX(), y = GetY(), z = GetZ(), w = GetW();
        const float s = 2.0f * (w * x - y * z);
        // p and e are the sine and cosine of the y angle, both times the cosine of x, so p * p + e
        // * e is that cosine squared. X is the middle axis in this order.
        const float p = 2.0f * (x * z + w * y);
        const float e = 1.0f - 2.0f * (x * x + y * y);
        if (p * p + e * e <= DegenerateEpsilon)
        {
            // X at a quarter turn: Y and Z turn about one axis, and their combined turn goes to y.
            return Vector3((s >= 0.0f ? 1.0f : -1.0f) * ExtractionHalfPi,
                MathApprox::Atan2(2.0f * (w * y - x * z), 1.0f - 2.0f * (y * y + z * z)), 0.0f);
        }
        // A unit quaternion rounds s a little past 1 near the quarter turn.
        return Vector3(std::asin(std::clamp(s, -1.0f, 1.0f)), MathApprox::Atan2(p, e),
            MathApprox::Atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)));
    }

    Vector3 Quaternion::GetEulerDegrees() const
    {
        return ScaleToDegrees(GetEulerRadians());
    }

    Vector3 Quaternion::GetEulerDegreesXYZ() const
    {
        return ScaleToDegrees(GetEulerRadiansXYZ());
    }

    Vector3 Quaternion::GetEulerDegreesYXZ() const
    {
        return ScaleToDegrees(GetEulerRadiansYXZ());
    }

    Vector3 Quaternion::GetEulerDegreesZYX() const
    {
        return ScaleToDegrees(GetEulerRadiansZYX());
    }

    void Quaternion::ConvertToAxisAngle(Vector3& outAxis, float& outAngle) const
    {
        const float angle = 2.0f * MathApprox::Acos(GetW());
        outAngle = angle;
        float s;
        float c;
        MathApprox::SinCos(angle * 0.5f, s, c);
        // The vector part is the axis times s, so the division needs a nonzero sine. For (0, 0,
        // 0.7071, 0.7071) the angle is 1.5708, s is 0.7071 and the axis (0, 0, 1).
        if (s > 0.0f)
        {
            outAxis = GetImaginary() / s;
        }
        else
        {
            outAxis = Vector3::CreateAxisY();
            outAngle = 0.0f;
        }
    }

    Vector3 Quaternion::ConvertToScaledAxisAngle() const
    {
        const float x = GetX(), y = GetY(), z = GetZ();
        const float n = std::sqrt((x * x + y * y) + z * z);
        // For a tiny turn the vector part is already the axis times half the angle, so doubling it
        // avoids dividing by a length near zero.
        if (n < DegenerateEpsilon)
        {
            return GetImaginary() * 2.0f;
        }
        const float a = std::acos(std::clamp(GetW(), -1.0f, 1.0f));
        return (GetImaginary() / n) * (a + a);
    }
} // namespace VQ

namespace VQ
{
    void Quaternion::Reflect(ReflectContext* context)
    {
        ReflectFloatBasedType<Quaternion, &Quaternion::CreateFromFloat4, &Quaternion::StoreToFloat4, 4>(context);
        // Only a behavior context gets the script bindings; for another kind of context the cast
        // yields null and just the four-float registration above takes place.
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectQuaternionScript(*behavior);
        }
    }
} // namespace VQ
