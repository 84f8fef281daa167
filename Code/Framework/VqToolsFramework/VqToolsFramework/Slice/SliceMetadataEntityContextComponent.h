#pragma once
// Gathers the metadata entities of all slice instances in one entity context
// of their own, as the slice runtime announces them, so that editor code can
// ask which metadata entity describes an editor entity or a slice instance.
// Each registered entity gets the editor components the outliner and the
// inspector need and is activated. Owns no entity: metadata entities belong
// to their slice instances. Main thread only.

#include <VqToolsFramework/Slice/SliceMetadataEntityContextBus.h>

#include <VqFramework/Entity/EntityContext.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Slice/SliceBus.h>
#include <VqCore/Slice/SliceMetadataInfoBus.h>

namespace VqToolsFramework
{
    class SliceMetadataEntityContextComponent
        : public VQ::Component
        , public VqFramework::EntityContext
        , public VQ::SliceInstanceNotificationBus::Handler
        , public SliceMetadataEntityContextRequestBus::Handler
        , public VQ::SliceMetadataInfoNotificationBus::MultiHandler
    {
    public:
        VQ_COMPONENT(SliceMetadataEntityContextComponent, "{F53BF27D-9A95-41CC-BA2F-6496F9BC0C6B}", VQ::Component);

        SliceMetadataEntityContextComponent();
        ~SliceMetadataEntityContextComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        void Activate() override;
        void Deactivate() override;

        // SliceMetadataEntityContextRequests
        VQ::Uuid GetSliceMetadataEntityContextId() override { return GetContextId(); }
        void ResetContext() override;
        bool IsSliceMetadataEntity(const VQ::EntityId entityId) override { return GetMetadataEntity(entityId) != nullptr; }
        VQ::Entity* GetMetadataEntity(const VQ::EntityId entityId) override;
        void GetRequiredComponentTypes(VQStd::vector<VQ::Uuid>& required) override;
        VQ::EntityId GetMetadataEntityIdFromEditorEntity(const VQ::EntityId editorEntityId) override;
        VQ::EntityId GetMetadataEntityIdFromSliceAddress(const VQ::SliceComponent::SliceInstanceAddress& address) override;
        void AddMetadataEntityToContext(const VQ::SliceComponent::SliceInstanceAddress& address, VQ::Entity& entity) override;

        //! Adds the required components the entity lacks.
        void AddRequiredComponents(VQ::Entity& entity);
        //! Forgets the entity; nothing happens for an id that is not registered.
        void RemoveMetadataEntityFromContext(const VQ::EntityId& entityId);

        // SliceInstanceEvents
        void OnMetadataEntityCreated(const VQ::SliceComponent::SliceInstanceAddress& address, VQ::Entity& entity) override;
        void OnMetadataEntityDestroyed(VQ::EntityId entityId) override;

        // SliceMetadataInfoNotifications
        void OnMetadataDependenciesRemoved() override;

    private:
        VQStd::vector<VQ::Uuid> m_requiredMetadataComponentTypes;
        VQStd::unordered_map<VQ::EntityId, VQ::EntityId> m_metadataEntityIdByEditorEntity;
        VQStd::unordered_map<VQ::SliceComponent::SliceInstanceAddress, VQ::EntityId, VQ::SliceComponent::SliceInstanceAddressHash>
            m_metadataEntityIdBySliceAddress;
        VQStd::unordered_map<VQ::EntityId, VQ::Entity*> m_metadataEntitiesById;
        //! Removals whose unregistration is being announced, each with whether a listener registered the entity again.
        VQStd::unordered_map<VQ::EntityId, bool> m_removalsRunning;
    };
} // namespace VqToolsFramework
