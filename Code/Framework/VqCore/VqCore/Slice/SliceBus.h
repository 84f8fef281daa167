#pragma once
// The notifications of the slice runtime and the hierarchy question it asks of
// entities.
// - SliceInstanceEvents: metadata entities of slice instances created and
//   destroyed; a broadcast bus guarded by a recursive mutex, since handlers may
//   create or destroy further instances while they are told.
// - SliceAssetSerializationNotifications: a slice component finished reading
//   its data, a slice's entities were loaded or instantiated (handlers may fix
//   the entities up in place), a push to a slice started or finished.
// - SliceEntityHierarchyRequestBus: where an entity sits in the entity
//   hierarchy, answered at the entity's id by whichever component owns the
//   hierarchy, so that slice tools need no particular transform component.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/ComponentBus.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ
{
    class Entity;

    class SliceInstanceEvents : public EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual ~SliceInstanceEvents() = default;

        virtual void OnMetadataEntityCreated(const SliceComponent::SliceInstanceAddress& sliceAddress, Entity& entity)
        {
            VQ_UNUSED(sliceAddress);
            VQ_UNUSED(entity);
        }
        virtual void OnMetadataEntityDestroyed(EntityId entityId) { VQ_UNUSED(entityId); }
    };
    using SliceInstanceNotificationBus = EBus<SliceInstanceEvents>;

    class SliceAssetSerializationNotifications : public EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual ~SliceAssetSerializationNotifications() = default;

        virtual void OnSliceComponentLoaded(SliceComponent& component) { VQ_UNUSED(component); }
        virtual void OnSliceEntitiesLoaded(const VQStd::vector<Entity*>& entities) { VQ_UNUSED(entities); }
        virtual void OnSlicePushStarting(const Data::AssetId& sliceAssetId) { VQ_UNUSED(sliceAssetId); }
        virtual void OnSlicePushFinished(const Data::AssetId& targetAssetId, const Data::AssetId& savedAssetId)
        {
            VQ_UNUSED(targetAssetId);
            VQ_UNUSED(savedAssetId);
        }
    };
    using SliceAssetSerializationNotificationBus = EBus<SliceAssetSerializationNotifications>;

    class SliceEntityHierarchyInterface : public ComponentBus
    {
    public:
        VQ_RTTI(SliceEntityHierarchyInterface, "{E5D09F26-217F-4182-8B1D-BB08E4859F12}")

        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;

        ~SliceEntityHierarchyInterface() override = default;

        virtual EntityId GetSliceEntityParentId() { return EntityId(); }
        virtual VQStd::vector<EntityId> GetSliceEntityChildren() { return {}; }
    };
    using SliceEntityHierarchyRequestBus = EBus<SliceEntityHierarchyInterface>;
} // namespace VQ
