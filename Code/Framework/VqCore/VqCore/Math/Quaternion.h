#pragma once
// Rotation quaternion: vector part (x, y, z), scalar part w, one four-lane
// register. In a product q1 * q2 the rotation q2 applies first. Euler angles
// keep the angle about X in x, about Y in y and about Z in z; an order such
// as "XYZ" names the factors of the product RotX * RotY * RotZ. The
// trigonometry is the library's polynomial approximation throughout.

#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    class Matrix3x3;
    class Matrix3x4;
    class Matrix4x4;

    class alignas(16) Quaternion
    {
    public:
        VQ_TYPE_INFO(Quaternion, "{73103120-3DD3-4873-BAB3-9713FA2804FB}")
        //! Registers the type with the serialize context as a primitive with its data serializer.
        static void Reflect(ReflectContext* context);

        Quaternion() = default;
        explicit Quaternion(float value) : m_value(Simd::Splat(value)) {}
        Quaternion(float x, float y, float z, float w) : m_value(Simd::Load(x, y, z, w)) {}
        explicit Quaternion(Simd::Vec4 value) : m_value(value) {}

        static Quaternion CreateIdentity() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
        static Quaternion CreateZero() { return Quaternion(0.0f); }
        static Quaternion CreateFromVector3(const Vector3& v) { return CreateFromVector3AndValue(v, 0.0f); }
        static Quaternion CreateFromVector3AndValue(const Vector3& v, float w) { return Quaternion(v.GetX(), v.GetY(), v.GetZ(), w); }
        static Quaternion CreateFromFloat4(const float* values) { return Quaternion(_mm_loadu_ps(values)); }
        static Quaternion CreateRotationX(float angle);
        static Quaternion CreateRotationY(float angle);
        static Quaternion CreateRotationZ(float angle);
        //! (axis * sin(angle / 2), cos(angle / 2)); the axis is not normalised.
        static Quaternion CreateFromAxisAngle(const Vector3& axis, float angle);
        static Quaternion CreateFromScaledAxisAngle(const Vector3& scaledAxisAngle);
        static Quaternion CreateFromEulerAnglesRadians(const Vector3& angles);
        static Quaternion CreateFromEulerRadiansXYZ(const Vector3& angles);
        static Quaternion CreateFromEulerRadiansYXZ(const Vector3& angles);
        static Quaternion CreateFromEulerRadiansZYX(const Vector3& angles);
        static Quaternion CreateFromEulerAnglesDegrees(const Vector3& degrees);
        static Quaternion CreateFromEulerDegreesXYZ(const Vector3& degrees);
        static Quaternion CreateFromEulerDegreesYXZ(const Vector3& degrees);
        static Quaternion CreateFromEulerDegreesZYX(const Vector3& degrees);
        //! The rotation of the upper-left 3-by-3 block (taken to be a rotation; nothing is checked).
        static Quaternion CreateFromMatrix3x3(const Matrix3x3& m);
        static Quaternion CreateFromMatrix3x4(const Matrix3x4& m);
        static Quaternion CreateFromMatrix4x4(const Matrix4x4& m);
        //! The rotation whose matrix has the three vectors as columns (taken to be a rotation).
        static Quaternion CreateFromBasis(const Vector3& basisX, const Vector3& basisY, const Vector3& basisZ);
        //! The rotation that takes the direction of from onto the direction of to, also when they are opposite.
        static Quaternion CreateShortestArc(const Vector3& from, const Vector3& to);

        void StoreToFloat4(float* values) const { _mm_storeu_ps(values, m_value); }

        float GetX() const { return Simd::Get<0>(m_value); }
        float GetY() const { return Simd::Get<1>(m_value); }
        float GetZ() const { return Simd::Get<2>(m_value); }
        float GetW() const { return Simd::Get<3>(m_value); }
        void SetX(float x) { m_value = Simd::SetLane(m_value, 0, x); }
        void SetY(float y) { m_value = Simd::SetLane(m_value, 1, y); }
        void SetZ(float z) { m_value = Simd::SetLane(m_value, 2, z); }
        void SetW(float w) { m_value = Simd::SetLane(m_value, 3, w); }
        void Set(float x, float y, float z, float w) { m_value = Simd::Load(x, y, z, w); }
        //! Component by index (0 = x ... 3 = w); another index is reported and reads 0.
        float GetElement(int index) const;
        //! Another index than 0 to 3 is reported and changes nothing.
        void SetElement(int index, float value);
        Simd::Vec4 GetSimdValue() const { return m_value; }
        Vector3 GetImaginary() const { return Vector3(m_value); }

        float Dot(const Quaternion& q) const { return Simd::Dot4(m_value, q.m_value); }
        float GetLengthSq() const { return Dot(*this); }
        float GetLength() const;
        float GetLengthReciprocal() const;
        Quaternion GetNormalized() const;
        void Normalize() { *this = GetNormalized(); }
        float NormalizeWithLength();
        Quaternion GetConjugate() const { return Quaternion(_mm_xor_ps(m_value, Simd::Load(-0.0f, -0.0f, -0.0f, 0.0f))); }
        Quaternion GetInverseFast() const { return GetConjugate(); }
        void InvertFast() { *this = GetConjugate(); }
        Quaternion GetInverseFull() const;
        void InvertFull() { *this = GetInverseFull(); }
        //! 2 * arccos(w clamped to [-1, 1]).
        float GetAngle() const;

        //! Rotates v by this unit quaternion: (w^2 - u.u) v + 2 (u.v) u + 2 w (u x v).
        Vector3 TransformVector(const Vector3& v) const;

        //! Strict: every component differs by less than the tolerance.
        bool IsClose(const Quaternion& q, float tolerance = Constants::Tolerance) const;
        bool IsIdentity(float tolerance = Constants::Tolerance) const { return IsClose(CreateIdentity(), tolerance); }
        bool IsZero(float tolerance = Constants::Tolerance) const { return IsClose(CreateZero(), tolerance); }
        bool IsFinite() const;

        Quaternion Slerp(const Quaternion& b, float t) const;
        Quaternion Lerp(const Quaternion& b, float t) const;
        Quaternion Squad(const Quaternion& b, const Quaternion& c, const Quaternion& d, float t) const;

        Vector3 GetEulerRadians() const;
        Vector3 GetEulerRadiansXYZ() const;
        Vector3 GetEulerRadiansYXZ() const;
        Vector3 GetEulerRadiansZYX() const;
        Vector3 GetEulerDegrees() const;
        Vector3 GetEulerDegreesXYZ() const;
        Vector3 GetEulerDegreesYXZ() const;
        Vector3 GetEulerDegreesZYX() const;
        void SetFromEulerRadians(const Vector3& angles);
        void SetFromEulerDegrees(const Vector3& degrees);

        //! The axis and angle of the rotation; the identity gives the axis (0, 1, 0) and angle 0.
        void ConvertToAxisAngle(Vector3& outAxis, float& outAngle) const;
        //! The axis scaled by the angle.
        Vector3 ConvertToScaledAxisAngle() const;

        Quaternion operator-() const { return Quaternion(_mm_sub_ps(_mm_setzero_ps(), m_value)); }
        Quaternion operator+(const Quaternion& q) const { return Quaternion(_mm_add_ps(m_value, q.m_value)); }
        Quaternion operator-(const Quaternion& q) const { return Quaternion(_mm_sub_ps(m_value, q.m_value)); }
        //! Hamilton product.
        Quaternion operator*(const Quaternion& q) const;
        Quaternion operator*(float f) const { return Quaternion(_mm_mul_ps(m_value, Simd::Splat(f))); }
        Quaternion operator/(float f) const { return *this * (1.0f / f); }
        Quaternion& operator+=(const Quaternion& q) { return *this = *this + q; }
        Quaternion& operator-=(const Quaternion& q) { return *this = *this - q; }
        Quaternion& operator*=(const Quaternion& q) { return *this = *this * q; }
        Quaternion& operator*=(float f) { return *this = *this * f; }
        Quaternion& operator/=(float f) { return *this = *this / f; }
        bool operator==(const Quaternion& q) const { return Simd::Mask(_mm_cmpeq_ps(m_value, q.m_value)) == 15; }
        bool operator!=(const Quaternion& q) const { return !(*this == q); }

    private:
        Simd::Vec4 m_value;
    };

    inline Quaternion operator*(float f, const Quaternion& q) { return q * f; }
} // namespace VQ
