#pragma once
// Colour value: red, green, blue and alpha as four floats in one register.
// No range is enforced: components may be negative or above 1, and packing
// into bytes truncates and wraps rather than clamps.

#include <VqCore/Math/Internal/Simd.h>
#include <VqCore/Math/MathUtils.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;

    class Vector3;

    class alignas(16) Color
    {
    public:
        VQ_TYPE_INFO(Color, "{7894072A-9050-4F0F-901B-34B1A0D29417}")
        //! Registers the type with the serialize context as a primitive with its data serializer.
        static void Reflect(ReflectContext* context);

        Color() = default;
        //! All four components hold the value.
        explicit Color(float value) : m_value(Simd::Splat(value)) {}
        Color(float r, float g, float b, float a) : m_value(Simd::Load(r, g, b, a)) {}
        explicit Color(Simd::Vec4 value) : m_value(value) {}

        static Color CreateOne() { return Color(1.0f); }
        static Color CreateZero() { return Color(0.0f); }
        //! (v.x, v.y, v.z, 1).
        static Color CreateFromVector3(const Vector3& v);
        static Color CreateFromVector3AndFloat(const Vector3& v, float a);
        static Color CreateFromFloat4(const float* values) { return Color(_mm_loadu_ps(values)); }
        //! Each integer divided by 255, unclamped: 510 gives 2.
        static Color ConstructFromValues(s32 r, s32 g, s32 b, s32 a);
        //! r from bits 0-7, g 8-15, b 16-23, a 24-31, each byte times the float nearest 1/255.
        static Color FromU32(u32 value);
        //! FromU32, then the sRGB decoding of r, g and b.
        static Color FromU32GammaToLinear(u32 value);

        void StoreToFloat4(float* values) const { _mm_storeu_ps(values, m_value); }

        float GetR() const { return Simd::Get<0>(m_value); }
        float GetG() const { return Simd::Get<1>(m_value); }
        float GetB() const { return Simd::Get<2>(m_value); }
        float GetA() const { return Simd::Get<3>(m_value); }
        void SetR(float r) { m_value = Simd::SetLane(m_value, 0, r); }
        void SetG(float g) { m_value = Simd::SetLane(m_value, 1, g); }
        void SetB(float b) { m_value = Simd::SetLane(m_value, 2, b); }
        void SetA(float a) { m_value = Simd::SetLane(m_value, 3, a); }
        void Set(float r, float g, float b, float a) { m_value = Simd::Load(r, g, b, a); }
        //! 0 = r, 1 = g, 2 = b, 3 = a; another index is reported and reads 0.
        float GetElement(int index) const;
        //! Another index than 0 to 3 is reported and changes nothing.
        void SetElement(int index, float value);
        Simd::Vec4 GetSimdValue() const { return m_value; }

        float Dot(const Color& c) const { return Simd::Dot4(m_value, c.m_value); }
        //! The dot product of r, g and b only.
        float Dot3(const Color& c) const { return Simd::Dot3(m_value, c.m_value); }

        bool IsClose(const Color& c, float tolerance = Constants::Tolerance) const;
        bool IsZero(float tolerance = Constants::FloatEpsilon) const;
        bool IsLessThan(const Color& c) const { return Simd::Mask(_mm_cmplt_ps(m_value, c.m_value)) == 15; }
        bool IsLessEqualThan(const Color& c) const { return Simd::Mask(_mm_cmple_ps(m_value, c.m_value)) == 15; }
        bool IsGreaterThan(const Color& c) const { return Simd::Mask(_mm_cmpgt_ps(m_value, c.m_value)) == 15; }
        bool IsGreaterEqualThan(const Color& c) const { return Simd::Mask(_mm_cmpge_ps(m_value, c.m_value)) == 15; }

        //! Each component times 255, truncated toward zero, its low 8 bits packed as FromU32 reads them.
        u32 ToU32() const;
        //! The sRGB encoding of r, g and b, then ToU32.
        u32 ToU32LinearToGamma() const;
        //! sRGB encoding of r, g and b; alpha unchanged.
        Color LinearToGamma() const;
        //! sRGB decoding of r, g and b; alpha unchanged.
        Color GammaToLinear() const;

        Color operator-() const { return Color(_mm_sub_ps(_mm_setzero_ps(), m_value)); }
        Color operator+(const Color& c) const { return Color(_mm_add_ps(m_value, c.m_value)); }
        Color operator-(const Color& c) const { return Color(_mm_sub_ps(m_value, c.m_value)); }
        Color operator*(const Color& c) const { return Color(_mm_mul_ps(m_value, c.m_value)); }
        Color operator/(const Color& c) const { return Color(_mm_div_ps(m_value, c.m_value)); }
        Color operator*(float s) const { return Color(_mm_mul_ps(m_value, Simd::Splat(s))); }
        Color operator/(float s) const { return Color(_mm_div_ps(m_value, Simd::Splat(s))); }
        Color& operator+=(const Color& c) { return *this = *this + c; }
        Color& operator-=(const Color& c) { return *this = *this - c; }
        Color& operator*=(const Color& c) { return *this = *this * c; }
        Color& operator/=(const Color& c) { return *this = *this / c; }
        Color& operator*=(float s) { return *this = *this * s; }
        Color& operator/=(float s) { return *this = *this / s; }
        bool operator==(const Color& c) const { return Simd::Mask(_mm_cmpeq_ps(m_value, c.m_value)) == 15; }
        bool operator!=(const Color& c) const { return !(*this == c); }

    private:
        Simd::Vec4 m_value;
    };

    inline Color operator*(float s, const Color& c) { return c * s; }

    //! "(r=%.7f,g=%.7f,b=%.7f,a=%.7f)" with a decimal point whatever the locale.
    VQStd::string ColorToString(const Color& c);
} // namespace VQ
