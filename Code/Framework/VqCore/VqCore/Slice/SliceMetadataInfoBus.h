#pragma once
// The buses of slice metadata entities, all addressed by the metadata entity's
// id: questions about what a metadata entity records, changes to that record,
// and the notification that nothing depends on it any more.

#include <VqCore/Component/ComponentBus.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/std/containers.h>

#include <set>

namespace VQ
{
    using SliceMetadataEntityIdSet = VQStd::set<EntityId>;

    class SliceMetadataInfoRequests : public ComponentBus
    {
    public:
        virtual bool IsAssociated(EntityId entityId) = 0;
        virtual void GetAssociatedEntities(SliceMetadataEntityIdSet& associatedEntityIds) = 0;
        virtual EntityId GetParentId() = 0;
        virtual void GetChildIDs(VQStd::unordered_set<EntityId>& childEntityIds) = 0;
        virtual u64 GetAssociationCount() = 0;
    };
    using SliceMetadataInfoRequestBus = EBus<SliceMetadataInfoRequests>;

    class SliceMetadataInfoManipulationRequests : public ComponentBus
    {
    public:
        virtual void AddChildMetadataEntity(EntityId childEntityId) = 0;
        virtual void RemoveChildMetadataEntity(EntityId childEntityId) = 0;
        virtual void SetParentMetadataEntity(EntityId parentEntityId) = 0;
        virtual void AddAssociatedEntity(EntityId associatedEntityId) = 0;
        virtual void GetAssociatedEntities(SliceMetadataEntityIdSet& associatedEntityIds) = 0;
        virtual void RemoveAssociatedEntity(EntityId associatedEntityId) = 0;
        virtual void MarkAsPersistent(bool isPersistent) = 0;
    };
    using SliceMetadataInfoManipulationBus = EBus<SliceMetadataInfoManipulationRequests>;

    class SliceMetadataInfoNotifications : public ComponentBus
    {
    public:
        // Kept for the interface's order of events; nothing sends them.
        virtual void OnAssociatedEntityAdded(EntityId) {}
        virtual void OnAssociatedEntityRemoved(EntityId) {}
        virtual void OnMetadataEntityParentChanged(EntityId) {}
        //! The last associated and child entity went away from a metadata entity that is not persistent.
        virtual void OnMetadataDependenciesRemoved() {}
    };
    using SliceMetadataInfoNotificationBus = EBus<SliceMetadataInfoNotifications>;
} // namespace VQ
