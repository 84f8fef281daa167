#pragma once
// Tells the editor entity context (addressed by its id) which component type's
// modes became the active ones while in component mode.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>

namespace VqToolsFramework::ComponentModeFramework
{
    class EditorComponentModeNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;

        virtual void ActiveComponentModeChanged(const VQ::Uuid& /*componentType*/) {}

        virtual ~EditorComponentModeNotifications() = default;
    };
    using EditorComponentModeNotificationBus = VQ::EBus<EditorComponentModeNotifications>;
} // namespace VqToolsFramework::ComponentModeFramework
