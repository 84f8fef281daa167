/*
 * Declares the two brush modes, the settings record with its defaults and limits, and the hooks a
 * derived class can override. Each mode enum sits in a small namespace with the functions that
 * give its type id and name, and an alias brings it back into VqFramework. Setters and editor
 * handlers are not virtual; they all end in the protected OnSettingsChanged, which makes it the
 * one place to observe changes made through them. The size limits are per object, while the
 * smoothing limits are constants.
 */
#pragma once
// The values that drive every paint brush operation. The setters clamp what
// they receive (a value that is no number leaves the setting as it was) and
// keep colour, intensity and opacity consistent (intensity =
// red x 100, opacity = alpha x 100); the script properties write the members
// as they are. Derived classes hide fields and broadcast changes through the
// virtual hooks.

#include <VqCore/Math/Color.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/base.h>

namespace VQ
{
    // Reflect takes only a pointer, so a forward declaration is enough and includers are spared
    // the full definition.
    class ReflectContext;
}

namespace VqFramework
{
    namespace PaintBrushBlendModeNamespace
    {
        // Scripts exchange these as numbers, so the order matters. A mode inserted before Multiply
        // would shift it from 3 to 4 and change what existing scripts select; new modes belong at
        // the end.
        enum class PaintBrushBlendMode : VQ::u8
        {
            Normal = 0,
            Add,
            Subtract,
            Multiply,
            Screen,
            Darken,
            Lighten,
            Average,
            Overlay,
        };

        // Found by argument-dependent lookup: the enum is a template argument of type_identity,
        // which makes the enum's own namespace an associated one. The function must therefore stay
        // in the same namespace as the enum. The arguments carry only types, no values.
        inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<PaintBrushBlendMode>)
        {
            // A function-local static, so the string is parsed on the first call only and later
            // calls copy the result.
            static const VQ::Uuid s_id = VQ::Uuid::CreateString("{8C52DEAF-C45B-4C3B-8300-5DBC44CE30AF}");
            return s_id;
        }
        inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<PaintBrushBlendMode>)
        {
            // The name follows the alias in VqFramework and leaves out the inner namespace.
            return VQ::TypeNameString("VqFramework::PaintBrushBlendMode");
        }
    } // namespace PaintBrushBlendModeNamespace
    using PaintBrushBlendMode = PaintBrushBlendModeNamespace::PaintBrushBlendMode;

    namespace PaintBrushSmoothModeNamespace
    {
        // The same numbering rule holds here: scripts see 0, 1 and 2.
        enum class PaintBrushSmoothMode : VQ::u8
        {
            Gaussian = 0,
            Mean,
            Median,
        };

        // Overloads with the blend mode's function of the same name are told apart by the
        // type_identity argument.
        inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<PaintBrushSmoothMode>)
        {
            static const VQ::Uuid s_id = VQ::Uuid::CreateString("{7FEF32F1-54B8-419C-A11E-1CE821BEDF1D}");
            return s_id;
        }
        inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<PaintBrushSmoothMode>)
        {
            return VQ::TypeNameString("VqFramework::PaintBrushSmoothMode");
        }
    } // namespace PaintBrushSmoothModeNamespace
    using PaintBrushSmoothMode = PaintBrushSmoothModeNamespace::PaintBrushSmoothMode;

    // Base for the settings of particular tools. Two groups of members depend on each other and
    // must change together: the size with its two limits, and the colour with its intensity and
    // opacity. The setters and the On...Changed handlers do this; code that writes a protected
    // member directly has to call the matching handler itself.
    class PaintBrushSettings
    {
    public:
        VQ_RTTI(PaintBrushSettings, "{CE5EFFE2-14E5-4A9F-9B0F-695F66744A50}")
        static void Reflect(VQ::ReflectContext* context);

        //! The property editor's "RefreshValues" level.
        static constexpr VQ::u32 RefreshValues = 0x28E720D4;
        //! The ranges the setters keep; the brush holds values written past them to these too.
        static constexpr size_t MinSmoothingRadius = 1;
        static constexpr size_t MaxSmoothingRadius = 10;
        // There is no matching minimum, since a spacing of 0 is valid and is the default.
        static constexpr size_t MaxSmoothingSpacing = 50;

        PaintBrushSettings() = default;
        virtual ~PaintBrushSettings() = default;

        float GetSize() const { return m_size; }
        float GetSizeMin() const { return m_sizeMin; }
        float GetSizeMax() const { return m_sizeMax; }
        //! The size slider's step: a hundredth of the range.
        float GetSizeStep() const { return (m_sizeMax - m_sizeMin) / 100.0f; }
        // Returned by value, so a caller changing its copy cannot put the colour out of step with
        // the two percentages.
        VQ::Color GetColor() const { return m_brushColor; }
        float GetIntensityPercent() const { return m_intensityPercent; }
        float GetOpacityPercent() const { return m_opacityPercent; }
        float GetHardnessPercent() const { return m_hardnessPercent; }
        float GetFlowPercent() const { return m_flowPercent; }
        float GetDistancePercent() const { return m_distancePercent; }
        size_t GetSmoothingRadius() const { return m_smoothingRadius; }
        size_t GetSmoothingSpacing() const { return m_smoothingSpacing; }
        PaintBrushBlendMode GetBlendMode() const { return m_blendMode; }
        PaintBrushSmoothMode GetSmoothMode() const { return m_smoothMode; }

        void SetSizeRange(float minSize, float maxSize);
        void SetSize(float size);
        void SetColor(const VQ::Color& color);
        void SetHardnessPercent(float hardnessPercent);
        void SetFlowPercent(float flowPercent);
        void SetDistancePercent(float distancePercent);
        void SetSmoothingRadius(size_t radius);
        void SetSmoothingSpacing(size_t spacing);
        void SetBlendMode(PaintBrushBlendMode blendMode);
        void SetSmoothMode(PaintBrushSmoothMode smoothMode);

        // Called by the property editor after it wrote a member directly.
        VQ::u32 OnColorChanged();
        VQ::u32 OnIntensityChanged();
        VQ::u32 OnOpacityChanged();

        // The base shows every field; an override returning false concerns that one field. The
        // value stays in use and is still stored, whatever these return.
        virtual bool GetSizeVisibility() const { return true; }
        virtual bool GetColorVisibility() const { return true; }
        virtual bool GetIntensityVisibility() const { return true; }
        virtual bool GetOpacityVisibility() const { return true; }
        virtual bool GetHardnessVisibility() const { return true; }
        virtual bool GetFlowVisibility() const { return true; }
        virtual bool GetDistanceVisibility() const { return true; }
        virtual bool GetSmoothingRadiusVisibility() const { return true; }
        virtual bool GetBlendModeVisibility() const { return true; }
        virtual bool GetSmoothModeVisibility() const { return true; }

    protected:
        // Called only by SetSizeRange, just before OnSettingsChanged, so an override need not send
        // the general change notification itself.
        virtual void OnSizeRangeChanged() {}
        // The returned level goes back to the property editor through the On...Changed handlers,
        // while the setters drop it. An override must not call a setter unconditionally on the
        // same object: that would lead back here without end.
        virtual VQ::u32 OnSettingsChanged() { return RefreshValues; }

        // All ones, which agrees with the defaults of 100 for intensity and opacity below.
        // Changing one of these defaults means changing the others.
        VQ::Color m_brushColor = VQ::Color::CreateOne();
        PaintBrushBlendMode m_blendMode = PaintBrushBlendMode::Normal;
        PaintBrushSmoothMode m_smoothMode = PaintBrushSmoothMode::Gaussian;
        float m_size = 10.0f;
        float m_sizeMin = 0.0f;
        // With the default limits GetSizeStep gives (1024 - 0) / 100 = 10.24.
        float m_sizeMax = 1024.0f;
        float m_hardnessPercent = 100.0f;
        float m_flowPercent = 100.0f;
        float m_distancePercent = 25.0f;
        size_t m_smoothingRadius = 1;
        size_t m_smoothingSpacing = 0;
        // These two mirror the red and alpha channels of m_brushColor as percentages, so that the
        // editor can offer them as fields of their own.
        float m_intensityPercent = 100.0f;
        float m_opacityPercent = 100.0f;
    };
} // namespace VqFramework
