/*
 * Converts colours between vectors, packed 32-bit integers, gamma and linear encodings, and text.
 * The combined conversions are built from the single ones, and their order matters: reading
 * unpacks the bytes before it decodes the gamma curve, and writing encodes the curve before it
 * packs. Apart from the element setter and the reflection, the functions return a new value and
 * leave their inputs unchanged.
 */
#include <VqCore/Math/Color.h>

#include <VqCore/Math/ColorScript.h>
#include <VqCore/Math/FloatBasedContainerSerializer.h>
#include <VqCore/Math/Internal/VectorAlgorithms.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/Locale.h>

#include <emmintrin.h>

#include <cmath>
#include <cstdio>

namespace VQ
{
    namespace
    {
        //! The float nearest to 1/255 (bits 0x3B808081); byte decoding multiplies by it.
        constexpr float OneOver255 = 0.003921569f;

        // Small values take a straight line and the rest a power curve, so 0.5 gives about 0.735.
        // Negative input falls on the line, which keeps std::pow away from a negative base.
        float EncodeGamma(float component)
        {
            const double v = component;
            return static_cast<float>(v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
        }

        // Inverse of EncodeGamma. The switch point 0.04045 is about 0.0031308 * 12.92, the encoded
        // side of the same joint; 0.735 comes back as about 0.5.
        float DecodeGamma(float component)
        {
            const double v = component;
            return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
    } // namespace

    Color Color::CreateFromVector3(const Vector3& v)
    {
        return CreateFromVector3AndFloat(v, 1.0f);
    }

    Color Color::CreateFromVector3AndFloat(const Vector3& v, float a)
    {
        return Color(v.GetX(), v.GetY(), v.GetZ(), a);
    }

    Color Color::ConstructFromValues(s32 r, s32 g, s32 b, s32 a)
    {
        return Color(_mm_div_ps(_mm_cvtepi32_ps(_mm_setr_epi32(r, g, b, a)), Simd::Splat(255.0f)));
    }

    Color Color::FromU32(u32 value)
    {
        // The top byte needs no mask because the shift is unsigned. 0xFF000080 gives r about
        // 0.502, g and b 0, and a exactly 1, since 255 times the constant rounds to 1.
        const __m128i bytes = _mm_setr_epi32(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>((value >> 16) & 0xFF), static_cast<int>(value >> 24));
        return Color(_mm_mul_ps(_mm_cvtepi32_ps(bytes), Simd::Splat(OneOver255)));
    }

    Color Color::FromU32GammaToLinear(u32 value)
    {
        return FromU32(value).GammaToLinear();
    }

    float Color::GetElement(int index) const
    {
        return Internal::CheckedGetElement(m_value, index, 4, "Color");
    }

    void Color::SetElement(int index, float value)
    {
        Internal::CheckedSetElement(m_value, index, value, 4, "Color");
    }

    bool Color::IsClose(const Color& c, float tolerance) const
    {
        // The tolerance is inclusive and tested per channel, so all four mask bits must be set. A
        // NaN difference compares false and makes the colours not close.
        const Simd::Vec4 difference = Simd::Abs(_mm_sub_ps(c.m_value, m_value));
        return Simd::Mask(_mm_cmple_ps(difference, Simd::Splat(tolerance))) == 15;
    }

    bool Color::IsZero(float tolerance) const
    {
        return Simd::Mask(_mm_cmple_ps(Simd::Abs(m_value), Simd::Splat(tolerance))) == 15;
    }

    u32 Color::ToU32() const
    {
        // The truncating conversion is defined for every input (out-of-range
        // lanes give 0x80000000), so huge or NaN components cannot misbehave.
        alignas(16) s32 bytes[4];
        // 0.5 becomes 127.5 and packs as 127; 2 becomes 510 (0x1FE) and keeps only its low byte,
        // 254.
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_cvttps_epi32(_mm_mul_ps(m_value, Simd::Splat(255.0f))));
        return (static_cast<u32>(bytes[0]) & 0xFF) | ((static_cast<u32>(bytes[1]) & 0xFF) << 8) |
            ((static_cast<u32>(bytes[2]) & 0xFF) << 16) | ((static_cast<u32>(bytes[3]) & 0xFF) << 24);
    }

    u32 Color::ToU32LinearToGamma() const
    {
        return LinearToGamma().ToU32();
    }

    Color Color::LinearToGamma() const
    {
        return Color(EncodeGamma(GetR()), EncodeGamma(GetG()), EncodeGamma(GetB()), GetA());
    }

    Color Color::GammaToLinear() const
    {
        return Color(DecodeGamma(GetR()), DecodeGamma(GetG()), DecodeGamma(GetB()), GetA());
    }

    VQStd::string ColorToString(const Color& c)
    {
        char buffer[256];
        const int length = Locale::Format(buffer, sizeof(buffer), "(r=%.7f,g=%.7f,b=%.7f,a=%.7f)", static_cast<double>(c.GetR()),
            static_cast<double>(c.GetG()), static_cast<double>(c.GetB()), static_cast<double>(c.GetA()));
        if (length < 0)
        {
            return {};
        }
        // The widest finite float prints as 48 characters, so the longest such text is 4 * 48 + 13
        // = 205 and fits. The cap keeps the copy inside the buffer for a larger reported length.
        return VQStd::string(buffer, static_cast<std::size_t>(length) < sizeof(buffer) ? static_cast<std::size_t>(length) : sizeof(buffer) - 1);
    }
} // namespace VQ

namespace VQ
{
    void Color::Reflect(ReflectContext* context)
    {
        ReflectFloatBasedType<Color, &Color::CreateFromFloat4, &Color::StoreToFloat4, 4>(context);
        // The cast gives null for another kind of context, so script binding is added only to a
        // behavior context.
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectColorScript(*behavior);
        }
    }
} // namespace VQ
