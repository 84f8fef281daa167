/*
 * Describes the brush settings to the serialization and script contexts and implements the setters
 * that keep them in range. Numeric setters share one path: drop a value that is no number, clamp,
 * store, then call the virtual OnSettingsChanged. Colour goes round through OnColorChanged, which
 * derives intensity and opacity before it notifies. The intensity and opacity handlers work the
 * other way and rebuild the colour from a percentage. The script properties touch the members
 * directly and so run none of these hooks.
 */
#include <VqFramework/PaintBrush/PaintBrushSettings.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cmath>

namespace VqFramework
{
    // Called once per context. Each cast gives null for a context of another kind, so one call
    // fills in either the serialization part or the script part.
    void PaintBrushSettings::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            using Blend = PaintBrushBlendMode;
            // The enums are registered ahead of the class because two of its fields have these
            // types.
            serialize->Enum<PaintBrushBlendMode>()
                ->Value("Normal", Blend::Normal)
                ->Value("Add", Blend::Add)
                ->Value("Subtract", Blend::Subtract)
                ->Value("Multiply", Blend::Multiply)
                ->Value("Screen", Blend::Screen)
                ->Value("Darken", Blend::Darken)
                ->Value("Lighten", Blend::Lighten)
                ->Value("Average", Blend::Average)
                ->Value("Overlay", Blend::Overlay);
            serialize->Enum<PaintBrushSmoothMode>()
                ->Value("Gaussian", PaintBrushSmoothMode::Gaussian)
                ->Value("Mean", PaintBrushSmoothMode::Mean)
                ->Value("Median", PaintBrushSmoothMode::Median);
            // The strings are the keys of stored data and need not match the members: "Intensity"
            // is m_intensityPercent. The size limits and the smoothing spacing are not listed, so
            // they are not saved, and loading leaves them as the object has them.
            serialize->Class<PaintBrushSettings>()
                ->Version(7)
                ->Field("Size", &PaintBrushSettings::m_size)
                ->Field("SmoothMode", &PaintBrushSettings::m_smoothMode)
                ->Field("SmoothingRadius", &PaintBrushSettings::m_smoothingRadius)
                ->Field("Color", &PaintBrushSettings::m_brushColor)
                ->Field("Intensity", &PaintBrushSettings::m_intensityPercent)
                ->Field("Opacity", &PaintBrushSettings::m_opacityPercent)
                ->Field("Hardness", &PaintBrushSettings::m_hardnessPercent)
                ->Field("Flow", &PaintBrushSettings::m_flowPercent)
                ->Field("DistancePercent", &PaintBrushSettings::m_distancePercent)
                ->Field("BlendMode", &PaintBrushSettings::m_blendMode);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            using S = PaintBrushSettings;
            // The unary plus turns each captureless lambda into a plain function pointer for the
            // getter and setter. Mode properties convert through u8, so a script reads Multiply as
            // 3 and Median as 2.
            behavior->Class<PaintBrushSettings>("PaintBrushSettings")
                ->Constructor()
                ->Attribute(VQ::Script::Attributes::Category, "PaintBrush")
                ->Property("size", +[](const S* s) { return s->m_size; }, +[](S* s, float v) { s->m_size = v; })
                ->Property("color", +[](const S* s) { return s->m_brushColor; }, +[](S* s, const VQ::Color& v) { s->m_brushColor = v; })
                ->Property("hardnessPercent", +[](const S* s) { return s->m_hardnessPercent; }, +[](S* s, float v) { s->m_hardnessPercent = v; })
                ->Property("flowPercent", +[](const S* s) { return s->m_flowPercent; }, +[](S* s, float v) { s->m_flowPercent = v; })
                ->Property("distancePercent", +[](const S* s) { return s->m_distancePercent; }, +[](S* s, float v) { s->m_distancePercent = v; })
                // Scripts see the modes as their numbers.
                ->Property("blendMode", +[](const S* s) { return VQ::u8(s->m_blendMode); }, +[](S* s, VQ::u8 v) { s->m_blendMode = PaintBrushBlendMode(v); })
                ->Property("smoothMode", +[](const S* s) { return VQ::u8(s->m_smoothMode); }, +[](S* s, VQ::u8 v) { s->m_smoothMode = PaintBrushSmoothMode(v); })
                ->Property("smoothingRadius", +[](const S* s) { return s->m_smoothingRadius; }, +[](S* s, size_t v) { s->m_smoothingRadius = v; });
        }
    }

    // Keeps 0 <= m_sizeMin <= m_size <= m_sizeMax for any pair of arguments. With the default size
    // of 10, a call with (-5, 8) gives the range 0 to 8 and pulls the size down to 8.
    void PaintBrushSettings::SetSizeRange(float minSize, float maxSize)
    {
        // A bound that is no number keeps the bound there is: it would pass the clamps below and let every later
        // size past it.
        if (std::isnan(minSize))
        {
            minSize = m_sizeMin;
        }
        if (std::isnan(maxSize))
        {
            maxSize = m_sizeMax;
        }
        // The maximum is settled first because the minimum is then clamped to it. A reversed pair
        // such as (50, 20) therefore collapses to 20 and 20 instead of leaving the minimum above
        // the maximum.
        m_sizeMax = std::max(maxSize, 0.0f);
        m_sizeMin = std::min(std::max(minSize, 0.0f), m_sizeMax);
        m_size = std::min(std::max(m_size, m_sizeMin), m_sizeMax);
        // Both hooks run after the range and the size are final, so an override never sees a size
        // outside the new limits. The range hook comes first.
        OnSizeRangeChanged();
        OnSettingsChanged();
    }

    void PaintBrushSettings::SetSize(float size)
    {
        // Each comparison with a value that is no number is false, so the clamps would store it as it is.
        if (std::isnan(size))
        {
            return;
        }
        // The limits are the current ones from SetSizeRange, not constants. An infinite size is
        // handled here too and ends up at the nearer limit.
        m_size = std::min(std::max(size, m_sizeMin), m_sizeMax);
        OnSettingsChanged();
    }

    // Stores all four channels unclamped and leaves the notification to OnColorChanged, so the
    // settings hook runs once per call.
    void PaintBrushSettings::SetColor(const VQ::Color& color)
    {
        m_brushColor = color;
        OnColorChanged();
    }

    void PaintBrushSettings::SetHardnessPercent(float hardnessPercent)
    {
        // Leaving here also skips the hook: an ignored value causes no change notification.
        if (std::isnan(hardnessPercent))
        {
            return;
        }
        // std::clamp only compares, so it would hand a value that is no number straight back; the
        // check above has to come first. 150 is stored as 100 and -3 as 0.
        m_hardnessPercent = std::clamp(hardnessPercent, 0.0f, 100.0f);
        OnSettingsChanged();
    }

    void PaintBrushSettings::SetFlowPercent(float flowPercent)
    {
        if (std::isnan(flowPercent))
        {
            return;
        }
        m_flowPercent = std::clamp(flowPercent, 0.0f, 100.0f);
        OnSettingsChanged();
    }

    void PaintBrushSettings::SetDistancePercent(float distancePercent)
    {
        if (std::isnan(distancePercent))
        {
            return;
        }
        // There is only a lower limit here, unlike hardness and flow: 250 stays 250, while -10
        // becomes 0.
        m_distancePercent = std::max(distancePercent, 0.0f);
        OnSettingsChanged();
    }

    void PaintBrushSettings::SetSmoothingRadius(size_t radius)
    {
        // A radius of 0 becomes 1 and one of 25 becomes 10.
        m_smoothingRadius = std::min(std::max(radius, MinSmoothingRadius), MaxSmoothingRadius);
        OnSettingsChanged();
    }

    void PaintBrushSettings::SetSmoothingSpacing(size_t spacing)
    {
        // The type is unsigned and zero is allowed, so an upper limit is enough: 80 becomes 50.
        m_smoothingSpacing = std::min(spacing, MaxSmoothingSpacing);
        OnSettingsChanged();
    }

    void PaintBrushSettings::SetBlendMode(PaintBrushBlendMode blendMode)
    {
        // As in the other setters, the old value is not compared, so setting the same mode again
        // still notifies.
        m_blendMode = blendMode;
        OnSettingsChanged();
    }

    void PaintBrushSettings::SetSmoothMode(PaintBrushSmoothMode smoothMode)
    {
        m_smoothMode = smoothMode;
        OnSettingsChanged();
    }

    // Red alone stands for the intensity; green and blue are kept in the colour but do not count.
    // A colour of (0.5, 0.2, 0.1, 0.25) gives an intensity of 50 and an opacity of 25. The result
    // is whatever refresh level the settings hook returns.
    VQ::u32 PaintBrushSettings::OnColorChanged()
    {
        m_intensityPercent = m_brushColor.GetR() * 100.0f;
        m_opacityPercent = m_brushColor.GetA() * 100.0f;
        return OnSettingsChanged();
    }

    // Makes the colour grey: an intensity of 40 sets red, green and blue to 0.4, and any earlier
    // hue is lost. Alpha is carried over, so the opacity percentage stays valid without being
    // recomputed.
    VQ::u32 PaintBrushSettings::OnIntensityChanged()
    {
        const float intensity = m_intensityPercent / 100.0f;
        m_brushColor = VQ::Color(intensity, intensity, intensity, m_brushColor.GetA());
        return OnSettingsChanged();
    }

    // Only alpha changes, so the hue and the intensity percentage remain as they were.
    VQ::u32 PaintBrushSettings::OnOpacityChanged()
    {
        m_brushColor.SetA(m_opacityPercent / 100.0f);
        return OnSettingsChanged();
    }
} // namespace VqFramework
