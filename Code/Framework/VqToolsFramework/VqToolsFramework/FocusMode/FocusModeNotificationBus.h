#pragma once
// Changes of the editor's focus root, at the editor entity context's id; any
// number of listeners, no lock: main thread only.

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class FocusModeNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VqFramework::EntityContextId;
        virtual ~FocusModeNotifications() = default;

        //! Either id may be the invalid id (no focus).
        virtual void OnEditorFocusChanged(VQ::EntityId /*previousFocusEntityId*/, VQ::EntityId /*newFocusEntityId*/) {}
    };
    using FocusModeNotificationBus = VQ::EBus<FocusModeNotifications>;
} // namespace VqToolsFramework
