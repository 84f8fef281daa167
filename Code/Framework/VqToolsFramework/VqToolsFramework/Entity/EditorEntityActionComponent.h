#pragma once
// The editor host's system component that carries out every change to the
// components of editor entities (EntityCompositionRequestBus): adding new and
// existing components, removing, enabling and disabling them, scrubbing
// entities into a consistent composition, and the component clipboard.
//
// Where a component goes is decided by services alone: a component joins the
// entity's own list only when the components already there provide all it
// requires and nothing is incompatible; otherwise it waits on the pending
// list. Every move keeps the component's id. Changes are recorded in one undo
// batch per call, unless an undo or redo, or a prefab propagation, is running.
// Main thread only; no state beyond the bus connection.

#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>

#include <VqCore/Component/Component.h>

namespace VqToolsFramework
{
    class EditorPendingCompositionRequests;
}

namespace VqToolsFramework::Components
{
    class EditorEntityActionComponent
        : public VQ::Component
        , public EntityCompositionRequestBus::Handler
    {
    public:
        VQ_COMPONENT(EditorEntityActionComponent, "{2E26C7DF-544E-4A2A-8D0D-D7A6595C8BBD}", VQ::Component)

        ~EditorEntityActionComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        AddComponentsOutcome AddComponentsToEntities(const EntityIdList& entityIds, const VQ::ComponentTypeList& componentsToAdd) override;
        AddExistingComponentsOutcome AddExistingComponentsToEntityById(
            const VQ::EntityId& entityId, std::span<VQ::Component* const> componentsToAdd) override;
        RemoveComponentsOutcome RemoveComponents(std::span<VQ::Component* const> componentsToRemove) override;
        ScrubEntitiesOutcome ScrubEntities(const VQStd::vector<VQ::Entity*>& entities) override;
        void CutComponents(std::span<VQ::Component* const> components) override;
        void CopyComponents(std::span<VQ::Component* const> components) override;
        void PasteComponentsToEntity(VQ::EntityId entityId) override;
        bool HasComponentsToPaste() override;
        void EnableComponents(std::span<VQ::Component* const> componentsToEnable) override;
        void DisableComponents(std::span<VQ::Component* const> componentsToDisable) override;
        PendingComponentInfo GetPendingComponentInfo(const VQ::Component* component) override;
        VQStd::string GetComponentName(const VQ::Component* component) override;

        //! Moves valid pending components on, then (inactive entities only) invalid
        //! ones off; an active entity is deactivated for the scrub and reactivated.
        ScrubEntityResults ScrubEntity(VQ::Entity* entity);
        //! Refuses an active entity: the caller deactivates it first.
        VQStd::expected<VQ::Entity::ComponentArrayType, VQStd::string> AddPendingComponentsToEntity(VQ::Entity* entity);
        //! Whether prefab instances are being rebuilt from their templates now.
        bool AreInstancesUpdated() const;
        //! Takes the component out of the entity's list, its pending list or its
        //! disabled list; false (asserted) when none of them held it.
        bool RemoveComponentFromEntityAndContainers(VQ::Entity* entity, VQ::Component* component);

    private:
        //! Enabling and disabling differ only in these.
        struct MoveToList
        {
            const char* m_batchLabel;
            const char* m_listName;
            bool (*m_hasList)(const VQ::Entity& entity);
            void (*m_addToList)(VQ::Entity& entity, VQ::Component* component);
            void (EntityCompositionNotifications::*m_notification)(const VQ::EntityId&, const VQ::ComponentId&);
        };
        void MoveComponentsToList(std::span<VQ::Component* const> components, const MoveToList& move);
        //! Destroys the removed components once no removal, enabling or disabling is under way any more.
        void DestroyRemovedComponentsWhenOutermost();

        //! Components removed while a removal, enabling or disabling is under way. A listener told of one change
        //! may remove components that are still in the span of the call it was told from: they are kept until
        //! the outermost call is through with its span, which finds them taken off their entity and passes them by.
        VQ::Entity::ComponentArrayType m_removedComponents;
        int m_compositionChangesUnderWay = 0;
    };
} // namespace VqToolsFramework::Components
