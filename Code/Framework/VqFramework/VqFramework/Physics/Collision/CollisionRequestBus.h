#pragma once
// The request bus through which a layer or group is resolved from a name or a
// preset id when no names table is at hand, and two colliders are asked
// whether they may collide. A physics back end answers it;
// nothing in the framework does. Every caller sets its result to the default
// first, so without a handler the default stands.

#include <VqFramework/Physics/Collision/CollisionGroups.h>
#include <VqFramework/Physics/Collision/CollisionLayers.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace Physics
{
    class ColliderConfiguration;

    class CollisionRequestsTraits : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
    };

    class CollisionRequests : public CollisionRequestsTraits
    {
    public:
        virtual ~CollisionRequests() = default;

        virtual VqPhysics::CollisionLayer ResolveCollisionLayer(const VQStd::string& layerName) = 0;
        virtual VqPhysics::CollisionGroup ResolveCollisionGroup(const VQStd::string& groupName) = 0;
        virtual VqPhysics::CollisionGroup ResolveCollisionGroupById(const VqPhysics::CollisionGroups::Id& groupId) = 0;
        //! Whether the layers and groups of the two colliders let them collide.
        virtual bool ShouldCollide(const ColliderConfiguration& first, const ColliderConfiguration& second) = 0;
    };

    using CollisionRequestBus = VQ::EBus<CollisionRequests>;
} // namespace Physics
