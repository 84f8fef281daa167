/*
 * Defines a two-float value type whose arithmetic runs on a whole SSE register at once. Operators
 * and const getters build a new value, and the compound assignments and in-place methods assign
 * such a result back, so a change to the const form reaches both. Because hidden lanes are carried
 * along by the arithmetic, the comparisons mask their result with 3, which keeps the bits of x and
 * y. Longer operations are defined in Vector2.cpp.
 */
#pragma once
// Two-component single-precision vector. Held in one four-lane register:
// lanes 0 and 1 are x and y, lanes 2 and 3 carry no meaning and never reach
// a result (comparisons and sums read lanes 0 and 1 only, divisors get 1.0
// in the hidden lanes).

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/Math/Internal/Simd.h>
#include <VqCore/Math/MathUtils.h>

namespace VQ
{
    class ReflectContext;

    // The alignment suits the SSE register inside, which also makes the object 16 bytes and not 8.
    // An array of Vector2 is therefore not a packed array of float pairs; use CreateFromFloat2 and
    // StoreToFloat2 for such data.
    class alignas(16) Vector2
    {
    public:
        VQ_TYPE_INFO(Vector2, "{3D80F623-C85C-4741-90D0-E4E66164E6BF}")
        //! Registers the type with the serialize context as a primitive with its data serializer, and the script class with the behavior context.
        static void Reflect(ReflectContext* context);

        // Leaves the register uninitialised in a plain "Vector2 v;". Use CreateZero where a known
        // value is needed.
        Vector2() = default;
        //! All four lanes hold the value.
        explicit Vector2(float value) : m_value(Simd::Splat(value)) {}
        Vector2(float x, float y) : m_value(Simd::Load(x, y, 0.0f, 0.0f)) {}
        // Takes the register as it is, including whatever lanes 2 and 3 contain, so code that
        // reads m_value directly must ignore those lanes.
        explicit Vector2(Simd::Vec4 value) : m_value(value) {}

        static Vector2 CreateOne() { return Vector2(1.0f); }
        static Vector2 CreateZero() { return Vector2(0.0f); }
        static Vector2 CreateAxisX(float length = 1.0f) { return Vector2(length, 0.0f); }
        static Vector2 CreateAxisY(float length = 1.0f) { return Vector2(0.0f, length); }
        //! (sin angle, cos angle) by the library's sine and cosine approximation.
        static Vector2 CreateFromAngle(float angle = 0.0f);
        // Reads two separate floats, so the pointer needs no 16-byte alignment and nothing past
        // values[1] is touched.
        static Vector2 CreateFromFloat2(const float* values) { return Vector2(values[0], values[1]); }
        static Vector2 CreateSelectCmpEqual(const Vector2& cmp1, const Vector2& cmp2, const Vector2& a, const Vector2& b);
        static Vector2 CreateSelectCmpGreaterEqual(const Vector2& cmp1, const Vector2& cmp2, const Vector2& a, const Vector2& b);
        static Vector2 CreateSelectCmpGreater(const Vector2& cmp1, const Vector2& cmp2, const Vector2& a, const Vector2& b);

        void StoreToFloat2(float* values) const
        {
            values[0] = GetX();
            values[1] = GetY();
        }

        float GetX() const { return Simd::Get<0>(m_value); }
        float GetY() const { return Simd::Get<1>(m_value); }
        void SetX(float x) { m_value = Simd::SetLane(m_value, 0, x); }
        void SetY(float y) { m_value = Simd::SetLane(m_value, 1, y); }
        void Set(float x, float y) { m_value = Simd::Load(x, y, 0.0f, 0.0f); }
        //! Component by index; an index other than 0 or 1 is reported and reads 0.
        float GetElement(int index) const;
        //! An index other than 0 or 1 is reported and changes nothing.
        void SetElement(int index, float value);
        // Exposes all four lanes; the caller has to mask or overwrite the upper two.
        Simd::Vec4 GetSimdValue() const { return m_value; }

        float Dot(const Vector2& v) const { return Simd::Dot2(m_value, v.m_value); }
        float GetLengthSq() const { return Dot(*this); }
        float GetLength() const;
        void SetLength(float length);
        Vector2 GetNormalized() const;
        Vector2 GetNormalizedSafe(float tolerance = Constants::Tolerance) const;
        void Normalize();
        float NormalizeWithLength();
        void NormalizeSafe(float tolerance = Constants::Tolerance);
        float NormalizeSafeWithLength(float tolerance = Constants::Tolerance);
        bool IsNormalized(float tolerance = Constants::Tolerance) const;

        float GetDistance(const Vector2& v) const;
        // Avoids the square root. To test against a radius, compare with its square: (0, 0) to (3,
        // 4) gives 25, not 5.
        float GetDistanceSq(const Vector2& v) const { return (*this - v).GetLengthSq(); }
        float Angle(const Vector2& v) const;
        float AngleDeg(const Vector2& v) const;
        float AngleSafe(const Vector2& v) const;
        float AngleSafeDeg(const Vector2& v) const;
        // t is not clamped. From (0, 0) to (10, 20), 0.5 gives (5, 10) and 1.5 runs past the end
        // to (15, 30).
        Vector2 Lerp(const Vector2& dest, float t) const { return *this + (dest - *this) * t; }
        Vector2 Slerp(const Vector2& dest, float t) const;
        // A quarter turn from x towards y with the length kept: (3, 4) becomes (-4, 3).
        Vector2 GetPerpendicular() const { return Vector2(-GetY(), GetX()); }

        bool IsClose(const Vector2& v, float tolerance = Constants::Tolerance) const;
        bool IsZero(float tolerance = Constants::FloatEpsilon) const;
        // Both components must pass, so this is no total order: (1, 5) is neither less than,
        // greater than nor equal to (2, 3). Do not replace a test with the negation of its
        // opposite, and do not sort by it. A NaN in x or y makes the result false.
        bool IsLessThan(const Vector2& v) const { return (Simd::Mask(_mm_cmplt_ps(m_value, v.m_value)) & 3) == 3; }
        bool IsLessEqualThan(const Vector2& v) const { return (Simd::Mask(_mm_cmple_ps(m_value, v.m_value)) & 3) == 3; }
        bool IsGreaterThan(const Vector2& v) const { return (Simd::Mask(_mm_cmpgt_ps(m_value, v.m_value)) & 3) == 3; }
        bool IsGreaterEqualThan(const Vector2& v) const { return (Simd::Mask(_mm_cmpge_ps(m_value, v.m_value)) & 3) == 3; }
        bool IsFinite() const;

        // The SSE minimum and maximum return their second operand when either one is NaN, so v's
        // component is taken in that case.
        Vector2 GetMin(const Vector2& v) const { return Vector2(_mm_min_ps(m_value, v.m_value)); }
        Vector2 GetMax(const Vector2& v) const { return Vector2(_mm_max_ps(m_value, v.m_value)); }
        // The lower bound is applied last and wins if the bounds cross: 5 with min 8 and max 3
        // goes to 3 and then to 8.
        Vector2 GetClamp(const Vector2& min, const Vector2& max) const { return GetMin(max).GetMax(min); }
        Vector2 GetAbs() const { return Vector2(Simd::Abs(m_value)); }
        //! Per component: this where cmp is zero, else b.
        Vector2 GetSelect(const Vector2& cmp, const Vector2& b) const;
        void Select(const Vector2& cmp, const Vector2& b) { *this = GetSelect(cmp, b); }
        Vector2 GetMadd(const Vector2& mul, const Vector2& add) const { return *this * mul + add; }
        void Madd(const Vector2& mul, const Vector2& add) { *this = GetMadd(mul, add); }

        void Project(const Vector2& rhs) { *this = GetProjected(rhs); }
        void ProjectOnNormal(const Vector2& normal) { *this = GetProjectedOnNormal(normal); }
        // rhs may have any non-zero length because the result is divided by its squared length.
        // (3, 4) onto (2, 0) gives 6 / 4 = 1.5 and thus (3, 0).
        Vector2 GetProjected(const Vector2& rhs) const { return rhs * (Dot(rhs) / rhs.Dot(rhs)); }
        // Skips that division, so normal must have unit length; (3, 4) with (2, 0) would give (12,
        // 0).
        Vector2 GetProjectedOnNormal(const Vector2& normal) const { return normal * Dot(normal); }

        // Subtracting from zero turns a zero component into positive zero, not negative zero.
        Vector2 operator-() const { return Vector2(_mm_sub_ps(_mm_setzero_ps(), m_value)); }
        Vector2 operator+(const Vector2& v) const { return Vector2(_mm_add_ps(m_value, v.m_value)); }
        Vector2 operator-(const Vector2& v) const { return Vector2(_mm_sub_ps(m_value, v.m_value)); }
        Vector2 operator*(const Vector2& v) const { return Vector2(_mm_mul_ps(m_value, v.m_value)); }
        // Values built from x and y have zeros in the hidden lanes, and 0 / 0 there would produce
        // NaN. A zero in x or y of the divisor is not replaced and gives infinity or NaN.
        Vector2 operator/(const Vector2& v) const { return Vector2(_mm_div_ps(m_value, Simd::OnesAbove2(v.m_value))); }
        Vector2 operator*(float s) const { return Vector2(_mm_mul_ps(m_value, Simd::Splat(s))); }
        Vector2 operator/(float s) const { return Vector2(_mm_div_ps(m_value, Simd::OnesAbove2(Simd::Splat(s)))); }
        Vector2& operator+=(const Vector2& v) { return *this = *this + v; }
        Vector2& operator-=(const Vector2& v) { return *this = *this - v; }
        Vector2& operator*=(const Vector2& v) { return *this = *this * v; }
        Vector2& operator/=(const Vector2& v) { return *this = *this / v; }
        Vector2& operator*=(float s) { return *this = *this * s; }
        Vector2& operator/=(float s) { return *this = *this / s; }
        // Exact comparison: negative and positive zero are equal, and a vector with a NaN in x or
        // y differs even from itself. Use IsClose for computed values.
        bool operator==(const Vector2& v) const { return (Simd::Mask(_mm_cmpeq_ps(m_value, v.m_value)) & 3) == 3; }
        bool operator!=(const Vector2& v) const { return !(*this == v); }

    private:
        Simd::Vec4 m_value;
    };

    inline Vector2 operator*(float s, const Vector2& v) { return v * s; }
} // namespace VQ
