#pragma once
// Traits of the buses that components answer at their own entity's id: one
// address per entity, any number of handlers unless the bus narrows it.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VQ
{
    class ComponentBus : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        using BusIdType = EntityId;

        virtual ~ComponentBus() = default;
    };
} // namespace VQ
