#pragma once
// Tells the outliner and the viewport when a container's open state is set or
// refreshed. Addressed by entity context id; the container entity system
// component sends to every handler, whatever id it connected at.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>

namespace VqToolsFramework
{
    class ContainerEntityNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;

        virtual ~ContainerEntityNotifications() = default;

        virtual void OnContainerEntityStatusChanged(VQ::EntityId /*entityId*/, bool /*open*/) {}
    };
    using ContainerEntityNotificationBus = VQ::EBus<ContainerEntityNotifications>;
} // namespace VqToolsFramework
