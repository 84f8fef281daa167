/*
 * Converts light intensities between photometric units and registers the value class for saving
 * and its unit enum for saving and scripts. ToLumens and FromLumens are the two halves of a
 * conversion; ConvertIntensityBetweenUnits joins them once it has dealt with unknown and equal
 * units. ConvertToPhotometricUnit stores such a result in the object, while GetCombinedIntensity
 * with a unit leaves the object as it is. Both read the area and solid angle held at that moment,
 * so these must be set before a conversion that depends on them.
 */
#include <CoreLights/PhotometricValue.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>

namespace VQ::Render
{
    namespace
    {
        // Also the factor between luminance and emitted flux per area: a surface that looks
        // equally bright from all directions emits π lumens per square metre for each nit.
        constexpr float Pi = 3.1415927f;
        // Calibration constants of reflected-light and incident-light exposure meters.
        constexpr float ReflectedLightMeterConstant = 12.5f;
        constexpr float IncidentLightMeterConstant = 250.0f;
        constexpr float Iso = 100.0f;

        // Expects an area already made positive by the caller. At the default solid angle of 4π,
        // 100 candela give about 1256.6 lumens.
        float ToLumens(PhotometricUnit unit, float intensity, float solidAngle, float area)
        {
            switch (unit)
            {
            case PhotometricUnit::Candela:
                return intensity * solidAngle;
            case PhotometricUnit::Lux:
                return intensity * area;
            case PhotometricUnit::Nit:
                return intensity * Pi * area;
            case PhotometricUnit::Ev100Luminance:
                // The EV is undone to nits first, as 2^EV × 12.5 / 100, and then treated like the
                // Nit case: EV 3 is 8 × 0.125 = 1 nit, so about 3.14 lumens from one square metre.
                return std::exp2f(intensity) * ReflectedLightMeterConstant / Iso * Pi * area;
            case PhotometricUnit::Ev100Illuminance:
                // Same steps by way of lux: EV 2 is 4 × 2.5 = 10 lux, so 10 lumens on one square
                // metre.
                return std::exp2f(intensity) * IncidentLightMeterConstant / Iso * area;
            default:
                return intensity;
            }
        }

        // Exact inverse of ToLumens, case by case; a change to a formula in one needs the matching
        // change in the other, or a round trip no longer returns the number it began with.
        float FromLumens(PhotometricUnit unit, float lumens, float solidAngle, float area)
        {
            switch (unit)
            {
            case PhotometricUnit::Candela:
                return lumens / solidAngle;
            case PhotometricUnit::Lux:
                return lumens / area;
            case PhotometricUnit::Nit:
                return lumens / Pi / area;
            case PhotometricUnit::Ev100Luminance:
                // 3.14 lumens from one square metre are 1 nit, and log2(1 × 100 / 12.5) = 3. Zero
                // lumens give minus infinity and negative ones NaN, which ConvertToPhotometricUnit
                // tests for before it stores a result.
                return std::log2f(lumens / Pi / area * Iso / ReflectedLightMeterConstant);
            case PhotometricUnit::Ev100Illuminance:
                return std::log2f(lumens / area * Iso / IncidentLightMeterConstant);
            default:
                return lumens;
            }
        }
    } // namespace

    void PhotometricValue::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Enum<PhotometricUnit>()
                ->Value("Lumen", PhotometricUnit::Lumen)
                ->Value("Candela", PhotometricUnit::Candela)
                ->Value("Lux", PhotometricUnit::Lux)
                ->Value("Nit", PhotometricUnit::Nit)
                ->Value("Ev100Luminance", PhotometricUnit::Ev100Luminance)
                ->Value("Ev100Illuminance", PhotometricUnit::Ev100Illuminance)
                ->Value("Unknown", PhotometricUnit::Unknown);
            serialize->Class<PhotometricValue>()
                ->Version(3)
                ->Field("Chroma", &PhotometricValue::m_chroma)
                ->Field("Intensity", &PhotometricValue::m_intensity)
                ->Field("Area", &PhotometricValue::m_area)
                ->Field("Unit", &PhotometricValue::m_unit);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The script names are a separate set from the saved ones above: here Ev100 and
            // Luminance are parted by an underscore.
            behavior->Enum<static_cast<int>(PhotometricUnit::Candela)>("PhotometricUnit_Candela");
            behavior->Enum<static_cast<int>(PhotometricUnit::Lumen)>("PhotometricUnit_Lumen");
            behavior->Enum<static_cast<int>(PhotometricUnit::Lux)>("PhotometricUnit_Lux");
            behavior->Enum<static_cast<int>(PhotometricUnit::Ev100Luminance)>("PhotometricUnit_Ev100_Luminance");
            behavior->Enum<static_cast<int>(PhotometricUnit::Ev100Illuminance)>("PhotometricUnit_Ev100_Illuminance");
            behavior->Enum<static_cast<int>(PhotometricUnit::Nit)>("PhotometricUnit_Nit");
            behavior->Enum<static_cast<int>(PhotometricUnit::Unknown)>("PhotometricUnit_Unknown");
        }
    }

    // Area and solid angle keep their defaults, 0 and 4π, so until the setters are called
    // conversions count one square metre and a light shining in every direction.
    PhotometricValue::PhotometricValue(float intensity, const VQ::Color& chroma, PhotometricUnit unit)
        : m_chroma(chroma)
        , m_intensity(intensity)
        , m_unit(unit)
    {
    }

    void PhotometricValue::ConvertToPhotometricUnit(PhotometricUnit unit)
    {
        const float converted = ConvertIntensityBetweenUnits(m_unit, unit, m_intensity, m_effectiveSolidAngle, m_area);
        // A solid angle of 0, no light on a logarithmic scale or a number past the float's range has no value in the new
        // unit: stored, the infinity or not-a-number would reach the saved light and stay there through every later
        // conversion. The value keeps its number and its unit instead.
        if (std::isfinite(m_intensity) && !std::isfinite(converted))
        {
            VQ_Error("PhotometricValue", false, "The intensity has no finite value in PhotometricUnit %d; it keeps its unit.",
                static_cast<int>(unit));
            return;
        }
        m_intensity = converted;
        // A refused conversion leaves the number as it was, so it keeps the unit it is in: taking the new one would lose
        // what the number means, and every later conversion would pass it through unchanged.
        if (unit < PhotometricUnit::Unknown)
        {
            m_unit = unit;
        }
    }

    VQ::Color PhotometricValue::GetCombinedRgb() const
    {
        return m_chroma * m_intensity;
    }

    float PhotometricValue::GetCombinedIntensity() const
    {
        return GetPerceptualLuminance(m_chroma) * m_intensity;
    }

    float PhotometricValue::GetCombinedIntensity(PhotometricUnit unit) const
    {
        // The test for the same unit also lets a value of unknown unit be asked for in that unit
        // without the error a conversion to Unknown reports.
        const float intensity = unit == m_unit ? m_intensity : ConvertIntensityBetweenUnits(m_unit, unit, m_intensity, m_effectiveSolidAngle, m_area);
        return GetPerceptualLuminance(m_chroma) * intensity;
    }

    float PhotometricValue::GetPerceptualLuminance(const VQ::Color& color)
    {
        // The weights add up to 1, so white gives 1 and a chroma of (1, 0.5, 0) gives 0.2126 +
        // 0.3576 = 0.5702. Alpha plays no part.
        return 0.2126f * color.GetR() + 0.7152f * color.GetG() + 0.0722f * color.GetB();
    }

    const char* PhotometricValue::GetTypeSuffix(PhotometricUnit unit)
    {
        // Both EV units share one suffix, so the text alone can't tell luminance from illuminance.
        // The results are string literals, which the caller must not free.
        switch (unit)
        {
        case PhotometricUnit::Lumen:
            return " lm";
        case PhotometricUnit::Candela:
            return " cd";
        case PhotometricUnit::Lux:
            return " lx";
        case PhotometricUnit::Nit:
            return " nt";
        case PhotometricUnit::Ev100Luminance:
        case PhotometricUnit::Ev100Illuminance:
            return " ev";
        default:
            return "";
        }
    }

    float PhotometricValue::ConvertIntensityBetweenUnits(PhotometricUnit fromUnit, PhotometricUnit toUnit, float intensity,
        float effectiveSolidAngle, float area)
    {
        // Values past the table (from scripts or stored data) name no unit either.
        if (toUnit >= PhotometricUnit::Unknown)
        {
            VQ_Error("PhotometricValue", false, "Can't convert intensity to PhotometricUnit::Unknown.");
            return intensity;
        }
        // A number without a unit is taken to be in the target unit already: a default value of 1
        // converted to Lumen becomes 1 lumen.
        if (fromUnit >= PhotometricUnit::Unknown || fromUnit == toUnit)
        {
            return intensity;
        }
        // Keeps the divisions in FromLumens away from zero; a NaN area fails the comparison and
        // becomes 1 as well.
        const float effectiveArea = area > 0.0f ? area : 1.0f;
        // With 4π and an area of 2, 100 candela become 1256.6 lumens here and 628.3 lux in the
        // next step.
        const float lumens = ToLumens(fromUnit, intensity, effectiveSolidAngle, effectiveArea);
        return FromLumens(toUnit, lumens, effectiveSolidAngle, effectiveArea);
    }
} // namespace VQ::Render
