#pragma once
// What component modes and tools ask of one viewport's overlay, addressed by
// the viewport id; the overlay's manager is the one handler. Requests that name
// an element the manager does not hold do nothing, and the button-creating
// ones then return the invalid id. Main thread only: no mutex.

#include <VqToolsFramework/ViewportUi/ViewportUiIds.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::ViewportUi
{
    //! The viewport that component modes and the switcher draw on.
    inline constexpr int DefaultViewportId = 0;

    class ViewportUiBusTraits : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = int;
    };

    class ViewportUiRequests : public ViewportUiBusTraits
    {
    public:
        virtual ClusterId CreateCluster(Alignment align) = 0;
        virtual SwitcherId CreateSwitcher(Alignment align) = 0;
        virtual void SetClusterActiveButton(ClusterId clusterId, ButtonId buttonId) = 0;
        virtual void SetClusterDisableButton(ClusterId clusterId, ButtonId buttonId, bool disabled) = 0;
        virtual void ClearClusterActiveButton(ClusterId clusterId) = 0;
        virtual void SetSwitcherActiveButton(SwitcherId switcherId, ButtonId buttonId) = 0;
        virtual void SetSwitcherDisableButton(SwitcherId switcherId, ButtonId buttonId, bool disabled) = 0;
        virtual void SetClusterButtonLocked(ClusterId clusterId, ButtonId buttonId, bool isLocked) = 0;
        virtual void SetClusterButtonTooltip(ClusterId clusterId, ButtonId buttonId, const VQStd::string& tooltip) = 0;
        virtual void SetSwitcherButtonTooltip(SwitcherId switcherId, ButtonId buttonId, const VQStd::string& tooltip) = 0;
        virtual ButtonId CreateClusterButton(ClusterId clusterId, const VQStd::string& icon) = 0;
        virtual ButtonId CreateSwitcherButton(SwitcherId switcherId, const VQStd::string& icon, const VQStd::string& name) = 0;
        virtual void RegisterClusterEventHandler(ClusterId clusterId, VQ::EventHandler<ButtonId>& handler) = 0;
        virtual void RegisterSwitcherEventHandler(SwitcherId switcherId, VQ::EventHandler<ButtonId>& handler) = 0;
        virtual void RemoveCluster(ClusterId clusterId) = 0;
        virtual void RemoveSwitcher(SwitcherId switcherId) = 0;
        virtual void RemoveSwitcherButton(SwitcherId switcherId, ButtonId buttonId) = 0;
        virtual void SetClusterVisible(ClusterId clusterId, bool visible) = 0;
        virtual void SetSwitcherVisible(SwitcherId switcherId, bool visible) = 0;
        //! SetClusterVisible for each id, in order.
        virtual void SetClusterGroupVisible(const VQStd::vector<ClusterId>& clusterGroup, bool visible) = 0;
        virtual TextFieldId CreateTextField(
            const VQStd::string& labelText, const VQStd::string& textFieldDefaultText, TextFieldValidationType validationType) = 0;
        virtual void SetTextFieldText(TextFieldId textFieldId, const VQStd::string& text) = 0;
        virtual void RegisterTextFieldCallback(TextFieldId textFieldId, VQ::EventHandler<VQStd::string>& handler) = 0;
        virtual void RemoveTextField(TextFieldId textFieldId) = 0;
        virtual void SetTextFieldVisible(TextFieldId textFieldId, bool visible) = 0;
        //! The back button shows only with a callback; pressing it removes the border, then calls the callback.
        virtual void CreateViewportBorder(const VQStd::string& borderTitle, VQStd::optional<VQStd::function<void()>> backButtonCallback) = 0;
        virtual bool GetViewportBorderVisible() const = 0;
        virtual void ChangeViewportBorderText(const VQStd::string& borderTitle) = 0;
        virtual void RemoveViewportBorder() = 0;
        //! Signals the group's handlers with the button; changes no state.
        virtual void PressButton(ClusterId clusterId, ButtonId buttonId) = 0;
        virtual void PressButton(SwitcherId switcherId, ButtonId buttonId) = 0;

        virtual ~ViewportUiRequests() = default;
    };
    using ViewportUiRequestBus = VQ::EBus<ViewportUiRequests>;
} // namespace VqToolsFramework::ViewportUi
