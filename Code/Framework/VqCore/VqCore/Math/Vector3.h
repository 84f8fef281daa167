/*
 * Stores x, y and z in lanes 0 to 2 of one register and does the arithmetic on whole registers,
 * letting lane 3 take whatever value falls out. Code that reads or compares lanes therefore has to
 * leave lane 3 out, by masking with 7 or by using a three-lane dot product. Short operations are
 * inline here and build on one another: compound operators use the binary ones, and in-place
 * methods assign the result of their Get counterparts. Nothing here guards against zero divisors,
 * which yield infinities or NaN.
 */
#pragma once
// Three-component single-precision vector: positions, directions, normals and
// scales. Held in one four-lane register; lane 3 carries no meaning and never
// reaches a result (divisors get 1.0 there).

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/Math/Internal/Simd.h>
#include <VqCore/Math/MathUtils.h>

namespace VQ
{
    class ReflectContext;

    // Alignment to 16 bytes suits the register member and makes the size 16, so an array of
    // Vector3 is not a packed array of float triples. CreateFromFloat3 and StoreToFloat3 convert
    // to and from packed data.
    class alignas(16) Vector3
    {
    public:
        VQ_TYPE_INFO(Vector3, "{8379EB7D-01FA-4538-B64B-A6543B4BE73D}")
        //! Registers the type with the serialize context as a primitive with its data serializer, and the script class with the behavior context.
        static void Reflect(ReflectContext* context);

        // A variable declared without an initialiser has undefined components.
        Vector3() = default;
        //! All four lanes hold the value.
        explicit Vector3(float value) : m_value(Simd::Splat(value)) {}
        Vector3(float x, float y, float z) : m_value(Simd::Load(x, y, z, 0.0f)) {}
        // Takes the register as it is, including lane 3, which is why no method may assume that
        // lane to be zero.
        explicit Vector3(Simd::Vec4 value) : m_value(value) {}

        static Vector3 CreateOne() { return Vector3(1.0f); }
        static Vector3 CreateZero() { return Vector3(0.0f); }
        static Vector3 CreateAxisX(float length = 1.0f) { return Vector3(length, 0.0f, 0.0f); }
        static Vector3 CreateAxisY(float length = 1.0f) { return Vector3(0.0f, length, 0.0f); }
        static Vector3 CreateAxisZ(float length = 1.0f) { return Vector3(0.0f, 0.0f, length); }
        // Reads exactly three floats, so a packed buffer that ends after z is enough.
        static Vector3 CreateFromFloat3(const float* values) { return Vector3(values[0], values[1], values[2]); }

        void StoreToFloat3(float* values) const
        {
            values[0] = GetX();
            values[1] = GetY();
            values[2] = GetZ();
        }

        float GetX() const { return Simd::Get<0>(m_value); }
        float GetY() const { return Simd::Get<1>(m_value); }
        float GetZ() const { return Simd::Get<2>(m_value); }
        void SetX(float x) { m_value = Simd::SetLane(m_value, 0, x); }
        void SetY(float y) { m_value = Simd::SetLane(m_value, 1, y); }
        void SetZ(float z) { m_value = Simd::SetLane(m_value, 2, z); }
        void Set(float x, float y, float z) { m_value = Simd::Load(x, y, z, 0.0f); }
        //! Component by index; an index outside 0 to 2 is reported and reads 0.
        float GetElement(int index) const;
        //! An index outside 0 to 2 is reported and changes nothing.
        void SetElement(int index, float value);
        Simd::Vec4 GetSimdValue() const { return m_value; }

        float Dot(const Vector3& v) const { return Simd::Dot3(m_value, v.m_value); }
        Vector3 Cross(const Vector3& v) const;
        // Equals Cross with the unit X axis, with the products by 0 and 1 worked out beforehand:
        // (x,y,z) x (1,0,0) is (0,z,-y). The Y and Z versions follow the same pattern.
        Vector3 CrossXAxis() const { return Vector3(0.0f, GetZ(), -GetY()); }
        Vector3 CrossYAxis() const { return Vector3(-GetZ(), 0.0f, GetX()); }
        Vector3 CrossZAxis() const { return Vector3(GetY(), -GetX(), 0.0f); }
        // The axis is the left operand in these three, so each is the negation of its counterpart
        // above.
        Vector3 XAxisCross() const { return Vector3(0.0f, -GetZ(), GetY()); }
        Vector3 YAxisCross() const { return Vector3(GetZ(), 0.0f, -GetX()); }
        Vector3 ZAxisCross() const { return Vector3(-GetY(), GetX(), 0.0f); }

        // Avoids the square root, which is enough for comparing lengths. Components beyond about
        // 1.8e19 overflow to infinity when squared.
        float GetLengthSq() const { return Dot(*this); }
        float GetLength() const;
        //! 1 / length, an exact division.
        float GetLengthReciprocal() const;
        void SetLength(float length);
        //! Scales by length times the processor's reciprocal square root estimate (about 12 bits).
        void SetLengthEstimate(float length);
        // Needs a non-zero length, since a zero vector gives 0 / 0 and so NaN.
        Vector3 GetNormalized() const;
        Vector3 GetNormalizedSafe(float tolerance = Constants::Tolerance) const;
        void Normalize();
        float NormalizeWithLength();
        void NormalizeSafe(float tolerance = Constants::Tolerance);
        float NormalizeSafeWithLength(float tolerance = Constants::Tolerance);
        bool IsNormalized(float tolerance = Constants::Tolerance) const;

        float GetDistance(const Vector3& v) const;
        float GetDistanceSq(const Vector3& v) const { return (*this - v).GetLengthSq(); }
        float Angle(const Vector3& v) const;
        float AngleDeg(const Vector3& v) const;
        float AngleSafe(const Vector3& v) const;
        float AngleSafeDeg(const Vector3& v) const;
        // t is not clamped, so values outside 0 to 1 extrapolate: from 0 to 10 with t = 1.5 gives
        // 15.
        Vector3 Lerp(const Vector3& dest, float t) const { return *this + (dest - *this) * t; }
        Vector3 Slerp(const Vector3& dest, float t) const;

        bool IsClose(const Vector3& v, float tolerance = Constants::Tolerance) const;
        bool IsZero(float tolerance = Constants::FloatEpsilon) const;
        // True only if the relation holds in x, y and z together, so this is no total order. For
        // (1,5,0) and (2,3,1), both IsLessThan and IsGreaterEqualThan are false.
        bool IsLessThan(const Vector3& v) const { return (Simd::Mask(_mm_cmplt_ps(m_value, v.m_value)) & 7) == 7; }
        bool IsLessEqualThan(const Vector3& v) const { return (Simd::Mask(_mm_cmple_ps(m_value, v.m_value)) & 7) == 7; }
        bool IsGreaterThan(const Vector3& v) const { return (Simd::Mask(_mm_cmpgt_ps(m_value, v.m_value)) & 7) == 7; }
        bool IsGreaterEqualThan(const Vector3& v) const { return (Simd::Mask(_mm_cmpge_ps(m_value, v.m_value)) & 7) == 7; }
        //! abs(this . v) < tolerance (strict).
        bool IsPerpendicular(const Vector3& v, float tolerance = Constants::Tolerance) const;
        bool IsFinite() const;

        // Where either component is NaN the instruction returns the second operand, so a NaN in
        // this vector is replaced by v's component while a NaN in v is kept.
        Vector3 GetMin(const Vector3& v) const { return Vector3(_mm_min_ps(m_value, v.m_value)); }
        Vector3 GetMax(const Vector3& v) const { return Vector3(_mm_max_ps(m_value, v.m_value)); }
        // The lower bound is applied last and wins if the bounds cross: 5 with min 4 and max 2
        // becomes 2, then 4.
        Vector3 GetClamp(const Vector3& min, const Vector3& max) const { return GetMin(max).GetMax(min); }
        Vector3 GetAbs() const { return Vector3(Simd::Abs(m_value)); }
        Vector3 GetReciprocal() const;
        Vector3 GetMadd(const Vector3& mul, const Vector3& add) const { return *this * mul + add; }
        void Madd(const Vector3& mul, const Vector3& add) { *this = GetMadd(mul, add); }

        Vector3 GetSin() const;
        Vector3 GetCos() const;
        //! Both from one reduction of each component.
        void GetSinCos(Vector3& sin, Vector3& cos) const;
        //! Each component wrapped into [-pi, pi].
        Vector3 GetAngleMod() const;

        //! Treats this as a unit normal (not normalised here) and builds a tangent and a bitangent.
        void BuildTangentBasis(Vector3& tangent, Vector3& bitangent) const;

        void Project(const Vector3& rhs) { *this = GetProjected(rhs); }
        void ProjectOnNormal(const Vector3& normal) { *this = GetProjectedOnNormal(normal); }
        // Dividing by the squared length of rhs lets it have any non-zero length. (3,4,0) onto
        // (2,0,0) gives the factor 6 / 4 = 1.5 and the result (3,0,0).
        Vector3 GetProjected(const Vector3& rhs) const { return rhs * (Dot(rhs) / rhs.Dot(rhs)); }
        // Leaves out that division, so normal must have unit length. With (2,0,0) the same vector
        // would give (12,0,0), too large by the squared length 4.
        Vector3 GetProjectedOnNormal(const Vector3& normal) const { return normal * Dot(normal); }

        // Subtracts from zero, so a component of 0 stays +0 and does not become -0.
        Vector3 operator-() const { return Vector3(_mm_sub_ps(_mm_setzero_ps(), m_value)); }
        Vector3 operator+(const Vector3& v) const { return Vector3(_mm_add_ps(m_value, v.m_value)); }
        Vector3 operator-(const Vector3& v) const { return Vector3(_mm_sub_ps(m_value, v.m_value)); }
        Vector3 operator*(const Vector3& v) const { return Vector3(_mm_mul_ps(m_value, v.m_value)); }
        // The divisor's lane 3 may be 0, and putting 1.0 there avoids a meaningless division by
        // zero in that lane.
        Vector3 operator/(const Vector3& v) const { return Vector3(_mm_div_ps(m_value, Simd::OnesAbove3(v.m_value))); }
        Vector3 operator*(float s) const { return Vector3(_mm_mul_ps(m_value, Simd::Splat(s))); }
        Vector3 operator/(float s) const { return Vector3(_mm_div_ps(m_value, Simd::OnesAbove3(Simd::Splat(s)))); }
        Vector3& operator+=(const Vector3& v) { return *this = *this + v; }
        Vector3& operator-=(const Vector3& v) { return *this = *this - v; }
        Vector3& operator*=(const Vector3& v) { return *this = *this * v; }
        Vector3& operator/=(const Vector3& v) { return *this = *this / v; }
        Vector3& operator*=(float s) { return *this = *this * s; }
        Vector3& operator/=(float s) { return *this = *this / s; }
        // Exact comparison without tolerance: -0 equals 0, and a vector with a NaN component
        // differs from itself.
        bool operator==(const Vector3& v) const { return (Simd::Mask(_mm_cmpeq_ps(m_value, v.m_value)) & 7) == 7; }
        bool operator!=(const Vector3& v) const { return !(*this == v); }

    private:
        // Lanes 0, 1 and 2 are x, y and z.
        Simd::Vec4 m_value;
    };

    inline Vector3 operator*(float s, const Vector3& v) { return v * s; }
} // namespace VQ
