/*
 * Keeps x, y, z and w in lanes 0 to 3 of one register, with every lane taking part in arithmetic,
 * comparison and length. This is the main difference from Vector3: masks are compared with 15, and
 * divisors are used as they are, without a 1.0 filled in. Conversions from Vector3 supply w
 * explicitly, and GetHomogenized leads back by dividing by w. Compound operators are built on the
 * binary ones, so a change to a binary operator reaches both.
 */
#pragma once
// Four-component single-precision vector: homogeneous coordinates and the
// blocks of VectorN. All four lanes are significant.

#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    // Size and alignment are both 16 bytes and no lane is padding, so consecutive vectors form a
    // packed array of floats.
    class alignas(16) Vector4
    {
    public:
        VQ_TYPE_INFO(Vector4, "{0CE9FA36-1E3A-4C06-9254-B7C73A732053}")
        //! Registers the type with the serialize context as a primitive with its data serializer, and the script class with the behavior context.
        static void Reflect(ReflectContext* context);

        // Leaves the components undefined if a variable is declared without an initialiser.
        Vector4() = default;
        explicit Vector4(float value) : m_value(Simd::Splat(value)) {}
        Vector4(float x, float y, float z, float w) : m_value(Simd::Load(x, y, z, w)) {}
        explicit Vector4(Simd::Vec4 value) : m_value(value) {}

        static Vector4 CreateOne() { return Vector4(1.0f); }
        static Vector4 CreateZero() { return Vector4(0.0f); }
        static Vector4 CreateAxisX(float length = 1.0f) { return Vector4(length, 0.0f, 0.0f, 0.0f); }
        static Vector4 CreateAxisY(float length = 1.0f) { return Vector4(0.0f, length, 0.0f, 0.0f); }
        static Vector4 CreateAxisZ(float length = 1.0f) { return Vector4(0.0f, 0.0f, length, 0.0f); }
        static Vector4 CreateAxisW(float length = 1.0f) { return Vector4(0.0f, 0.0f, 0.0f, length); }
        //! (v.x, v.y, v.z, 1).
        static Vector4 CreateFromVector3(const Vector3& v) { return CreateFromVector3AndFloat(v, 1.0f); }
        // Builds from the three components and not from the register of v, whose lane 3 has no
        // defined meaning.
        static Vector4 CreateFromVector3AndFloat(const Vector3& v, float w) { return Vector4(v.GetX(), v.GetY(), v.GetZ(), w); }
        // Reads four floats and accepts an address without 16-byte alignment.
        static Vector4 CreateFromFloat4(const float* values) { return Vector4(_mm_loadu_ps(values)); }

        // Writes four floats, also to an unaligned address, so the target needs room for w.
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
        //! Component by index; an index outside 0 to 3 is reported and reads 0.
        float GetElement(int index) const;
        //! An index outside 0 to 3 is reported and changes nothing.
        void SetElement(int index, float value);
        Simd::Vec4 GetSimdValue() const { return m_value; }

        // Includes the product of the w components. Dot3 below is the variant that leaves it out.
        float Dot(const Vector4& v) const { return Simd::Dot4(m_value, v.m_value); }
        //! x.v.x + y.v.y + z.v.z; w takes no part.
        float Dot3(const Vector3& v) const { return Simd::Dot3(m_value, v.GetSimdValue()); }
        // w counts here: the homogeneous point (3,4,0,1) has the squared length 26, not 25.
        float GetLengthSq() const { return Dot(*this); }
        float GetLength() const;
        float GetLengthReciprocal() const;
        // Scales w along with the rest and needs a non-zero length.
        Vector4 GetNormalized() const;
        Vector4 GetNormalizedSafe(float tolerance = Constants::Tolerance) const;
        void Normalize();
        float NormalizeWithLength();
        void NormalizeSafe(float tolerance = Constants::Tolerance);
        float NormalizeSafeWithLength(float tolerance = Constants::Tolerance);
        bool IsNormalized(float tolerance = Constants::Tolerance) const;

        //! Divides all four components by w.
        void Homogenize();
        //! (x/w, y/w, z/w).
        Vector3 GetHomogenized() const;

        bool IsClose(const Vector4& v, float tolerance = Constants::Tolerance) const;
        bool IsZero(float tolerance = Constants::FloatEpsilon) const;
        // Needs the relation in all four lanes, so two vectors can be neither less than nor
        // greater than or equal to each other. A NaN lane makes each of these four tests false.
        bool IsLessThan(const Vector4& v) const { return Simd::Mask(_mm_cmplt_ps(m_value, v.m_value)) == 15; }
        bool IsLessEqualThan(const Vector4& v) const { return Simd::Mask(_mm_cmple_ps(m_value, v.m_value)) == 15; }
        bool IsGreaterThan(const Vector4& v) const { return Simd::Mask(_mm_cmpgt_ps(m_value, v.m_value)) == 15; }
        bool IsGreaterEqualThan(const Vector4& v) const { return Simd::Mask(_mm_cmpge_ps(m_value, v.m_value)) == 15; }
        bool IsFinite() const;

        Vector4 GetAbs() const { return Vector4(Simd::Abs(m_value)); }
        // A zero component gives an infinity with the sign of that zero.
        Vector4 GetReciprocal() const { return Vector4(_mm_div_ps(_mm_set1_ps(1.0f), m_value)); }

        // Computes 0 - v, so a component of 0 stays +0.
        Vector4 operator-() const { return Vector4(_mm_sub_ps(_mm_setzero_ps(), m_value)); }
        Vector4 operator+(const Vector4& v) const { return Vector4(_mm_add_ps(m_value, v.m_value)); }
        Vector4 operator-(const Vector4& v) const { return Vector4(_mm_sub_ps(m_value, v.m_value)); }
        Vector4 operator*(const Vector4& v) const { return Vector4(_mm_mul_ps(m_value, v.m_value)); }
        // Each lane is divided by its own counterpart, w included, so a zero w in v gives an
        // infinite or NaN w.
        Vector4 operator/(const Vector4& v) const { return Vector4(_mm_div_ps(m_value, v.m_value)); }
        Vector4 operator*(float s) const { return Vector4(_mm_mul_ps(m_value, Simd::Splat(s))); }
        // Divides w as well, which Homogenize relies on to bring w to 1.
        Vector4 operator/(float s) const { return Vector4(_mm_div_ps(m_value, Simd::Splat(s))); }
        Vector4& operator+=(const Vector4& v) { return *this = *this + v; }
        Vector4& operator-=(const Vector4& v) { return *this = *this - v; }
        Vector4& operator*=(const Vector4& v) { return *this = *this * v; }
        Vector4& operator/=(const Vector4& v) { return *this = *this / v; }
        Vector4& operator*=(float s) { return *this = *this * s; }
        Vector4& operator/=(float s) { return *this = *this / s; }
        // Exact comparison: 0 and -0 are equal, and a NaN lane makes the vector unequal to itself.
        bool operator==(const Vector4& v) const { return Simd::Mask(_mm_cmpeq_ps(m_value, v.m_value)) == 15; }
        bool operator!=(const Vector4& v) const { return !(*this == v); }

    private:
        // Lanes 0 to 3 hold x, y, z and w in the order in which CreateFromFloat4 and StoreToFloat4
        // lay them out in memory.
        Simd::Vec4 m_value;
    };

    // Allows the scalar on the left and gives the same result as v * s.
    inline Vector4 operator*(float s, const Vector4& v) { return v * s; }
} // namespace VQ
