#pragma once
// Announces each editor mode switched on or off in a viewport, addressed by
// the viewport id (the editor entity context id). Handlers run inside the
// tracker's call and already see the new state.

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>

#include <VqCore/EBus/EBus.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class ViewportEditorModeNotifications : public VQ::EBusTraits
    {
    public:
        VQ_RTTI(ViewportEditorModeNotifications, "{9469DE39-6C21-423C-94FA-EF3A9616B14F}");

        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;

        virtual void OnEditorModeActivated(const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode /*mode*/) {}
        virtual void OnEditorModeDeactivated(const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode /*mode*/) {}

        virtual ~ViewportEditorModeNotifications() = default;

        //! Makes the bus scriptable; contexts other than behavior contexts are ignored.
        static void Reflect(VQ::ReflectContext* context);
    };
    using ViewportEditorModeNotificationsBus = VQ::EBus<ViewportEditorModeNotifications>;
} // namespace VqToolsFramework
