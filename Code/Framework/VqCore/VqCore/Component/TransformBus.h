#pragma once
// The least of the transform interface that entities need: a handler per
// entity id answering for the entity's transform. The transform component
// that implements it lives with the framework's components.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VQ
{
    class TransformInterface : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using BusIdType = EntityId;

        virtual ~TransformInterface() = default;
    };

    using TransformBus = EBus<TransformInterface>;
} // namespace VQ
