#pragma once
// The record on a slice or slice-instance metadata entity: the entities that
// belong to that slice or instance, the parent metadata entity and the child
// metadata entities. It watches every listed entity; when the last of them is
// removed or destroyed while its entity is active, it tells listeners at its
// entity id that nothing depends on it any more, unless it is persistent.
// Tools-only data: exported run-time entities leave it out.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/ExportedComponent.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Slice/SliceMetadataInfoBus.h>

namespace VQ
{
    class SerializeContext;

    namespace Serialize
    {
        class DataElementNode;
    }

    class SliceMetadataInfoComponent
        : public Component
        , public SliceMetadataInfoRequestBus::Handler
        , public EntityBus::MultiHandler
        , public SliceMetadataInfoManipulationBus::Handler
    {
    public:
        VQ_COMPONENT(SliceMetadataInfoComponent, "{25EE4D75-8A17-4449-81F4-E561005BAABD}", Component)

        static void Reflect(ReflectContext* context);
        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible);

        explicit SliceMetadataInfoComponent(bool persistent = false);
        ~SliceMetadataInfoComponent() override;

        void Activate() override;
        void Deactivate() override;

        // SliceMetadataInfoManipulationRequests
        void AddChildMetadataEntity(EntityId childEntityId) override;
        void RemoveChildMetadataEntity(EntityId childEntityId) override;
        void SetParentMetadataEntity(EntityId parentEntityId) override;
        void AddAssociatedEntity(EntityId associatedEntityId) override;
        void RemoveAssociatedEntity(EntityId associatedEntityId) override;
        void MarkAsPersistent(bool isPersistent) override;

        // EntityEvents
        void OnEntityDestruction(const EntityId& entityId) override;

        // SliceMetadataInfoRequests
        bool IsAssociated(EntityId entityId) override;
        void GetAssociatedEntities(SliceMetadataEntityIdSet& associatedEntityIds) override;
        EntityId GetParentId() override;
        void GetChildIDs(VQStd::unordered_set<EntityId>& childEntityIds) override;
        u64 GetAssociationCount() override;

        //! Sends the no-dependencies notification when it is due (see the class comment).
        void CheckDependencyCount();

        //! Leaves the component out of exported run-time entities.
        static ExportedComponent ExportComponent(Component* thisComponent, const VQStd::unordered_set<Crc32>& platformTags);

    protected:
        static bool VersionConverter(SerializeContext& context, Serialize::DataElementNode& classElement);

        SliceMetadataInfoNotificationBus::BusPtr m_notificationBus;
        SliceMetadataEntityIdSet m_associatedEntities;
        EntityId m_parentId;
        VQStd::unordered_set<EntityId> m_children;
        bool m_persistent = false;
    };
} // namespace VQ
