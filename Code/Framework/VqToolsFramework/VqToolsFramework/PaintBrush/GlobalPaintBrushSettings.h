#pragma once
// The editor's one set of paint-brush settings, shared by every paintable
// component: the runtime brush settings plus what the brush does (paint,
// pick a colour, smooth) and whether its owner paints intensities or colours.
// It decides which fields the settings window shows for the current modes and
// announces every change on GlobalPaintBrushSettingsNotificationBus. Its
// reflection gives the window its labels, ranges and steps and the saved form
// (only the brush mode is saved besides the runtime fields).

#include <VqFramework/PaintBrush/PaintBrushSettings.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <mutex>

namespace VqToolsFramework
{
    //! The name of the settings' view pane, as opened, closed and registered; the
    //! viewport's paint modes open it by this name without knowing the window.
    inline constexpr const char* PaintBrushSettingsPaneName = "Paint Brush Settings";

    namespace PaintBrushModeNamespace
    {
        enum class PaintBrushMode : VQ::u8
        {
            Paintbrush = 0,
            Eyedropper = 1,
            Smooth = 2,
        };

        inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<PaintBrushMode>)
        {
            static const VQ::Uuid s_id = VQ::Uuid::CreateString("{88C6AEA1-5424-4F3A-9E22-6D55C050F06C}");
            return s_id;
        }
        inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<PaintBrushMode>)
        {
            return VQ::TypeNameString("PaintBrushMode");
        }
    } // namespace PaintBrushModeNamespace
    using PaintBrushMode = PaintBrushModeNamespace::PaintBrushMode;

    namespace PaintBrushColorModeNamespace
    {
        enum class PaintBrushColorMode : VQ::u8
        {
            Monochrome = 0, //!< the owner paints single values: the brush shows an intensity
            FullColor = 1, //!< the owner paints colours
        };

        inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<PaintBrushColorMode>)
        {
            static const VQ::Uuid s_id = VQ::Uuid::CreateString("{0D3A9C44-5E77-4E61-8D2B-3C1E4F6A7B82}");
            return s_id;
        }
        inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<PaintBrushColorMode>)
        {
            return VQ::TypeNameString("PaintBrushColorMode");
        }
    } // namespace PaintBrushColorModeNamespace
    using PaintBrushColorMode = PaintBrushColorModeNamespace::PaintBrushColorMode;

    class GlobalPaintBrushSettings : public VqFramework::PaintBrushSettings
    {
    public:
        VQ_RTTI(GlobalPaintBrushSettings, "{524696C2-22A8-4A22-8790-D48093B71497}")
        VQ_CLASS_ALLOCATOR(GlobalPaintBrushSettings, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        PaintBrushMode GetBrushMode() const { return m_brushMode; }
        PaintBrushColorMode GetColorMode() const { return m_colorMode; }
        //! Announces the mode, then that the visible fields may have changed, then the settings.
        void SetBrushMode(PaintBrushMode brushMode);
        void SetColorMode(PaintBrushColorMode colorMode);

        //! After the window stored a new brush mode: announced as SetBrushMode announces it.
        void OnBrushModeChanged();
        void OnColorModeChanged();

        bool GetSizeVisibility() const override;
        bool GetColorVisibility() const override;
        bool GetIntensityVisibility() const override;
        bool GetHardnessVisibility() const override;
        bool GetFlowVisibility() const override;
        bool GetDistanceVisibility() const override;
        bool GetSmoothingRadiusVisibility() const override;
        bool GetBlendModeVisibility() const override;
        bool GetSmoothModeVisibility() const override;

        //! Announces the settings; the property editor then refreshes the shown values.
        VQ::u32 OnSettingsChanged() override;

    protected:
        void OnSizeRangeChanged() override;

    private:
        PaintBrushMode m_brushMode = PaintBrushMode::Paintbrush;
        PaintBrushColorMode m_colorMode = PaintBrushColorMode::Monochrome;
    };

    //! The colour spaces of the settings' colour field: 0 linear, 1 gamma-encoded sRGB.
    //! Any other pair is reported as an error and the colour is returned unchanged.
    VQ::Color ConvertPaintBrushColorSpace(const VQ::Color& color, uint32_t fromColorSpaceId, uint32_t toColorSpaceId);

    //! Heard on the editor's main thread by the brush, the settings window and the mode cluster.
    class GlobalPaintBrushSettingsNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~GlobalPaintBrushSettingsNotifications() = default;

        virtual void OnVisiblePropertiesChanged() {}
        virtual void OnSettingsChanged(const GlobalPaintBrushSettings& newSettings) { VQ_UNUSED(newSettings); }
        virtual void OnPaintBrushModeChanged(PaintBrushMode newBrushMode) { VQ_UNUSED(newBrushMode); }
    };
    using GlobalPaintBrushSettingsNotificationBus = VQ::EBus<GlobalPaintBrushSettingsNotifications>;

    //! Answered by the one owner of the settings; each call is dispatched under the bus's mutex.
    class GlobalPaintBrushSettingsRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~GlobalPaintBrushSettingsRequests() = default;

        //! The live settings, for the property editor only.
        virtual void* GetSettingsPointerForPropertyEditor() = 0;
        virtual GlobalPaintBrushSettings GetSettings() const = 0;
        virtual PaintBrushMode GetBrushMode() const = 0;
        virtual void SetBrushMode(PaintBrushMode brushMode) = 0;
        virtual PaintBrushColorMode GetBrushColorMode() const = 0;
        virtual void SetBrushColorMode(PaintBrushColorMode colorMode) = 0;
        virtual VQ::Color GetColor() const = 0;
        virtual VqFramework::PaintBrushBlendMode GetBlendMode() const = 0;
        virtual VqFramework::PaintBrushSmoothMode GetSmoothMode() const = 0;
        virtual void SetBlendMode(VqFramework::PaintBrushBlendMode blendMode) = 0;
        virtual void SetSmoothMode(VqFramework::PaintBrushSmoothMode smoothMode) = 0;
        virtual void SetColor(const VQ::Color& color) = 0;
        virtual float GetSize() const = 0;
        virtual VQStd::pair<float, float> GetSizeRange() const = 0;
        virtual float GetHardnessPercent() const = 0;
        virtual float GetFlowPercent() const = 0;
        virtual float GetDistancePercent() const = 0;
        virtual void SetSize(float size) = 0;
        virtual void SetSizeRange(float minSize, float maxSize) = 0;
        virtual void SetHardnessPercent(float hardnessPercent) = 0;
        virtual void SetFlowPercent(float flowPercent) = 0;
        virtual void SetDistancePercent(float distancePercent) = 0;
        virtual size_t GetSmoothingRadius() const = 0;
        virtual size_t GetSmoothingSpacing() const = 0;
        virtual void SetSmoothingRadius(size_t smoothingRadius) = 0;
        virtual void SetSmoothingSpacing(size_t smoothingSpacing) = 0;
    };
    using GlobalPaintBrushSettingsRequestBus = VQ::EBus<GlobalPaintBrushSettingsRequests>;
} // namespace VqToolsFramework
