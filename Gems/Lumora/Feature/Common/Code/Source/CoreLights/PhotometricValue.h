#pragma once
// The brightness of a light or an emissive surface in one photometric unit,
// with its colour (chroma), the emitter's area and its effective solid angle,
// and the conversions between units. Every conversion goes through lumens;
// an area of 0 or below counts as one square metre. A plain value type,
// saved inside light and material settings (the solid angle is not saved).

#include <VqCore/Math/Color.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/ReflectContext.h>

#include <cstdint>

namespace VQ::Render
{
    enum class PhotometricUnit : uint8_t
    {
        Lumen = 0,
        Candela = 1,
        Lux = 2,
        Nit = 3,
        Ev100Luminance = 4,
        Ev100Illuminance = 5,
        Unknown = 6,
    };

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<PhotometricUnit>)
    {
        return VQ::Uuid::CreateString("{C4A7E1D2-3B5F-4E68-9A0C-7D1E2F3A4B5C}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<PhotometricUnit>)
    {
        return VQ::TypeNameString("PhotometricUnit");
    }

    class PhotometricValue
    {
    public:
        VQ_RTTI(PhotometricValue, "{8F6B1A2C-5D3E-4F70-8B9A-0C1D2E3F4A5B}")
        VQ_CLASS_ALLOCATOR(PhotometricValue, VQ::SystemAllocator)

        //! 4π: the solid angle of a point light that shines in every direction.
        static constexpr float DefaultSolidAngle = 12.566371f;

        static void Reflect(VQ::ReflectContext* context);

        PhotometricValue() = default;
        PhotometricValue(float intensity, const VQ::Color& chroma, PhotometricUnit unit);
        virtual ~PhotometricValue() = default;

        void SetChroma(const VQ::Color& chroma) { m_chroma = chroma; }
        void SetIntensity(float intensity) { m_intensity = intensity; }
        void SetArea(float area) { m_area = area; }
        void SetEffectiveSolidAngle(float steradians) { m_effectiveSolidAngle = steradians; }

        const VQ::Color& GetChroma() const { return m_chroma; }
        float GetIntensity() const { return m_intensity; }
        float GetArea() const { return m_area; }
        float GetEffectiveSolidAngle() const { return m_effectiveSolidAngle; }
        PhotometricUnit GetType() const { return m_unit; }

        //! Converts the intensity into the unit, then takes the unit (also when the conversion refused it).
        void ConvertToPhotometricUnit(PhotometricUnit unit);

        //! The chroma, all four components scaled by the intensity.
        VQ::Color GetCombinedRgb() const;
        //! The luminance of the chroma scaled by the intensity.
        float GetCombinedIntensity() const;
        //! As above, with the intensity first converted to the unit.
        float GetCombinedIntensity(PhotometricUnit unit) const;

        //! Rec. 709 luminance: 0.2126 R + 0.7152 G + 0.0722 B.
        static float GetPerceptualLuminance(const VQ::Color& color);
        //! " lm", " cd", " lx", " nt", " ev"; empty for the unknown unit and anything above.
        static const char* GetTypeSuffix(PhotometricUnit unit);
        //! The intensity in the other unit; unchanged from or to the unknown unit (the latter reported) or the same unit.
        //! A solid angle of 0 is not guarded: candela conversions then give infinity or NaN.
        static float ConvertIntensityBetweenUnits(PhotometricUnit fromUnit, PhotometricUnit toUnit, float intensity,
            float effectiveSolidAngle, float area);

    private:
        VQ::Color m_chroma = VQ::Color(0.0f, 0.0f, 0.0f, 0.0f);
        float m_intensity = 1.0f;
        float m_area = 0.0f;
        float m_effectiveSolidAngle = DefaultSolidAngle;
        PhotometricUnit m_unit = PhotometricUnit::Unknown;
    };
} // namespace VQ::Render
