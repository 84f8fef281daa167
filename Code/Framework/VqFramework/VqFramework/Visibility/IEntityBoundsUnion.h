#pragma once
// The process-wide keeper of each entity's combined bounds, reached through
// VQ::Interface<IEntityBoundsUnion> (or its one-handler bus). Transforms tell
// it when an entity moved so that the entity's world bounds follow; when no
// keeper is registered nobody needs telling.

#include <VqCore/Component/Entity.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqFramework
{
    class IEntityBoundsUnion
    {
    public:
        VQ_RTTI(IEntityBoundsUnion, "{106968DD-43C0-478E-8045-523E0BF5D0F5}")

        virtual ~IEntityBoundsUnion() = default;

        //! Marks the entity's local bounds for recomputation at the next processing.
        virtual void RefreshEntityLocalBoundsUnion(VQ::EntityId entityId) = 0;
        virtual VQ::Aabb GetEntityLocalBoundsUnion(VQ::EntityId entityId) const = 0;
        virtual VQ::Aabb GetEntityWorldBoundsUnion(VQ::EntityId entityId) const = 0;
        virtual void ProcessEntityBoundsUnionRequests() = 0;
        //! The entity's world transform changed.
        virtual void OnTransformUpdated(VQ::Entity* entity) = 0;
    };

    class IEntityBoundsUnionTraits : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
    };

    using IEntityBoundsUnionRequestBus = VQ::EBus<IEntityBoundsUnion, IEntityBoundsUnionTraits>;
} // namespace VqFramework
