#pragma once
// The editor's registry of container entities and their open states, and the
// rule that turns a click on an entity into the entity to select: the entity
// itself, or a container above it while that container is closed (with
// outliner override management on, also the outermost unselected container).
// Published as ContainerEntityInterface while active. The open states outlive
// unregistration and are cleared only by Clear, which a successful level load
// attempts. Main thread only; the sets are not locked.

#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

#include <deque>
#include <memory>
#include <utility>

namespace VqToolsFramework
{
    class ContainerEntitySystemComponent final
        : public VQ::Component
        , public ContainerEntityInterface
        , private EditorEntityContextNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(ContainerEntitySystemComponent, "{74349759-B36B-44A6-B89F-F45D7111DD11}", VQ::Component, ContainerEntityInterface);

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);

        ~ContainerEntitySystemComponent() override;

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        ContainerEntityOperationResult RegisterEntityAsContainer(VQ::EntityId entityId) override;
        ContainerEntityOperationResult UnregisterEntityAsContainer(VQ::EntityId entityId) override;
        bool IsContainer(VQ::EntityId entityId) const override;
        ContainerEntityOperationResult SetContainerOpen(VQ::EntityId entityId, bool open) override;
        bool IsContainerOpen(VQ::EntityId entityId) const override;
        VQ::EntityId FindHighestSelectableEntity(VQ::EntityId entityId) const override;
        void RefreshAllContainerEntities(VQ::Uuid entityContextId) const override;
        ContainerEntityOperationResult Clear(VQ::Uuid entityContextId) override;
        bool IsUnderClosedContainerEntity(VQ::EntityId entityId) const override;

    private:
        //! A newly loaded level starts with every container closed, if none is registered yet.
        void OnEntityStreamLoadSuccess() override;

        bool IsClosedContainer(VQ::EntityId entityId) const;
        void NotifyContainerStatus(VQ::EntityId entityId, bool open) const;

        VQStd::unordered_set<VQ::EntityId> m_containers;
        VQStd::unordered_set<VQ::EntityId> m_openContainers;
        mutable std::deque<std::pair<VQ::EntityId, bool>> m_statusesToAnnounce; //!< changes not yet heard by every listener
        mutable bool m_announcing = false;
        std::shared_ptr<int> m_lifetime = std::make_shared<int>(0); //!< expires when the component is destroyed
    };
} // namespace VqToolsFramework
