/*
 * Requests from the settings bus are passed one for one to a settings object held by value, so
 * limits and change announcements come from that object's setters and not from here. The component
 * answers only between Activate and Deactivate, since it joins the request bus in one and leaves
 * it in the other. Both finish by announcing a change of the visible properties, upon which an
 * open settings window asks the bus again and finds either this object or no answer.
 */
#pragma once
// Owns the editor's one set of global paint-brush settings, answers their
// requests, saves them as its only field and hooks the paint brush actions
// into the action manager.

#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationBus.h>
#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettings.h>

#include <VqCore/Component/Component.h>

namespace VqToolsFramework
{
    class GlobalPaintBrushSettingsSystemComponent
        : public VQ::Component
        , private ActionManagerRegistrationNotificationBus::Handler
        , private GlobalPaintBrushSettingsRequestBus::Handler
    {
    public:
        VQ_COMPONENT(GlobalPaintBrushSettingsSystemComponent, "{78C4CCDE-BDDE-4A49-9534-6D0B62404338}", VQ::Component);

        //! Reflects the settings first.
        static void Reflect(VQ::ReflectContext* context);

        // The order matters: loaded values go through the setters before the request bus is
        // connected, so no request through the bus reads them unchecked, and the announcement
        // comes last because its listeners may ask the bus for the settings at once.
        void Activate() override;
        // The request bus is left before the announcement, so a window that asks again gets null
        // and drops its pointer. The other way round it would find the same pointer and keep it.
        void Deactivate() override;

    private:
        // ActionManagerRegistrationNotifications
        void OnActionRegistrationHook() override;
        void OnMenuBindingHook() override;

        // GlobalPaintBrushSettingsRequests
        void* GetSettingsPointerForPropertyEditor() override { return &m_settings; }
        // Returns a copy made during the dispatch, so later changes do not show in it.
        GlobalPaintBrushSettings GetSettings() const override { return m_settings; }
        PaintBrushMode GetBrushMode() const override { return m_settings.GetBrushMode(); }
        // The setter announces the change while this request is still being dispatched, and the
        // settings window answers by requesting the settings pointer on the same thread. The bus's
        // mutex must therefore be recursive.
        void SetBrushMode(PaintBrushMode brushMode) override { m_settings.SetBrushMode(brushMode); }
        PaintBrushColorMode GetBrushColorMode() const override { return m_settings.GetColorMode(); }
        void SetBrushColorMode(PaintBrushColorMode colorMode) override { m_settings.SetColorMode(colorMode); }
        VQ::Color GetColor() const override { return m_settings.GetColor(); }
        VqFramework::PaintBrushBlendMode GetBlendMode() const override { return m_settings.GetBlendMode(); }
        VqFramework::PaintBrushSmoothMode GetSmoothMode() const override { return m_settings.GetSmoothMode(); }
        void SetBlendMode(VqFramework::PaintBrushBlendMode blendMode) override { m_settings.SetBlendMode(blendMode); }
        void SetSmoothMode(VqFramework::PaintBrushSmoothMode smoothMode) override { m_settings.SetSmoothMode(smoothMode); }
        void SetColor(const VQ::Color& color) override { m_settings.SetColor(color); }
        float GetSize() const override { return m_settings.GetSize(); }
        // Smallest size first, then largest, both read in one dispatch.
        VQStd::pair<float, float> GetSizeRange() const override { return { m_settings.GetSizeMin(), m_settings.GetSizeMax() }; }
        float GetHardnessPercent() const override { return m_settings.GetHardnessPercent(); }
        float GetFlowPercent() const override { return m_settings.GetFlowPercent(); }
        float GetDistancePercent() const override { return m_settings.GetDistancePercent(); }
        void SetSize(float size) override { m_settings.SetSize(size); }
        void SetSizeRange(float minSize, float maxSize) override { m_settings.SetSizeRange(minSize, maxSize); }
        void SetHardnessPercent(float hardnessPercent) override { m_settings.SetHardnessPercent(hardnessPercent); }
        void SetFlowPercent(float flowPercent) override { m_settings.SetFlowPercent(flowPercent); }
        void SetDistancePercent(float distancePercent) override { m_settings.SetDistancePercent(distancePercent); }
        size_t GetSmoothingRadius() const override { return m_settings.GetSmoothingRadius(); }
        size_t GetSmoothingSpacing() const override { return m_settings.GetSmoothingSpacing(); }
        void SetSmoothingRadius(size_t smoothingRadius) override { m_settings.SetSmoothingRadius(smoothingRadius); }
        void SetSmoothingSpacing(size_t smoothingSpacing) override { m_settings.SetSmoothingSpacing(smoothingSpacing); }

        // The property editor gets this member's address, so the pointer is good only as long as
        // the component exists.
        GlobalPaintBrushSettings m_settings;
    };
} // namespace VqToolsFramework
