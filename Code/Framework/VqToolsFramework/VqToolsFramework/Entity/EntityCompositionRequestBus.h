#pragma once
// How editor tools change which components an editor entity carries. An
// entity keeps its components in three places: its own list (the valid
// ones), the pending list and the disabled list; every move between them
// goes through this bus, which the editor's entity action component answers.
// One address, any number of handlers; a call nobody answers leaves the
// caller's default. Main thread only.
//
// A component is valid when the valid components provide every service it
// requires and none is incompatible with it. Adding never puts a component
// straight on the entity: it goes pending and a scrub moves it on once it fits.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/ComponentTypeList.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/expected.h>
#include <VqCore/std/string/string.h>

#include <span>

namespace VqToolsFramework
{
    class EntityCompositionRequests : public VQ::EBusTraits
    {
    public:
        //! Component lists own nothing.
        struct AddComponentsResults
        {
            //! One entry per non-null component handed in, in input order: the
            //! component as placed (its wrapper when it was wrapped), or null
            //! when it was pasted over an existing one or refused.
            VQ::Entity::ComponentArrayType m_addedComponents;
            //! Placed components that stayed pending.
            VQ::Entity::ComponentArrayType m_pendingComponents;
            //! Placed components that are now on the entity.
            VQ::Entity::ComponentArrayType m_validComponents;
            //! Components pending before the call that it moved onto the entity.
            VQ::Entity::ComponentArrayType m_otherValidatedComponents;
        };
        using AddComponentsOutcome = VQStd::expected<VQStd::unordered_map<VQ::EntityId, AddComponentsResults>, VQStd::string>;
        using AddExistingComponentsOutcome = VQStd::expected<AddComponentsResults, VQStd::string>;

        //! Components that a removal or a scrub moved between the entity and its pending list.
        struct RemoveComponentsResults
        {
            VQ::Entity::ComponentArrayType m_nowPendingComponents;
            VQ::Entity::ComponentArrayType m_nowValidComponents;
        };
        using ScrubEntityResults = RemoveComponentsResults;
        using RemoveComponentsOutcome = VQStd::expected<VQStd::unordered_map<VQ::EntityId, RemoveComponentsResults>, VQStd::string>;
        using EntityToScrubEntityResultsMap = VQStd::unordered_map<VQ::EntityId, ScrubEntityResults>;
        //! Never an error.
        using ScrubEntitiesOutcome = VQStd::expected<EntityToScrubEntityResultsMap, VQStd::string>;

        //! Why a component waits on the pending list.
        struct PendingComponentInfo
        {
            VQ::Entity::ComponentArrayType m_incompatibleEntityComponents;
            //! Pending components that would provide a missing service, once per service.
            VQ::Entity::ComponentArrayType m_providingPendingComponents;
            VQStd::vector<VQStd::string> m_warningTexts;
            VQStd::vector<VQ::ComponentServiceType> m_unprovidedServices;
            VQStd::vector<VQ::ComponentServiceType> m_incompatibleServiceIds;
        };

        virtual ~EntityCompositionRequests() = default;

        //! Creates one component per type on every entity; a null or unreflected
        //! type fails the whole call before anything is created.
        virtual AddComponentsOutcome AddComponentsToEntities(const EntityIdList& entityIds, const VQ::ComponentTypeList& componentsToAdd) = 0;
        //! Places the components on the entity, wrapping run-time ones; the entity
        //! owns what it placed. Pasted-over and refused components stay the caller's.
        virtual AddExistingComponentsOutcome AddExistingComponentsToEntityById(
            const VQ::EntityId& entityId, std::span<VQ::Component* const> componentsToAdd) = 0;
        //! Takes the components off their entities and destroys them, moving what no longer fits to pending.
        virtual RemoveComponentsOutcome RemoveComponents(std::span<VQ::Component* const> componentsToRemove) = 0;
        //! Brings each entity into a consistent composition: components whose
        //! services are missing go pending, pending ones that now fit join.
        virtual ScrubEntitiesOutcome ScrubEntities(const VQStd::vector<VQ::Entity*>& entities) = 0;
        //! Copies the components to the system clipboard, then removes them.
        virtual void CutComponents(std::span<VQ::Component* const> components) = 0;
        virtual void CopyComponents(std::span<VQ::Component* const> components) = 0;
        //! Adds copies of the clipboard's components to the entity.
        virtual void PasteComponentsToEntity(VQ::EntityId entityId) = 0;
        virtual bool HasComponentsToPaste() = 0;
        //! Moves components back onto their entities by way of the pending list.
        virtual void EnableComponents(std::span<VQ::Component* const> componentsToEnable) = 0;
        //! Moves components onto their entities' disabled lists.
        virtual void DisableComponents(std::span<VQ::Component* const> componentsToDisable) = 0;
        virtual PendingComponentInfo GetPendingComponentInfo(const VQ::Component* component) = 0;
        //! The name users know the component by.
        virtual VQStd::string GetComponentName(const VQ::Component* component) = 0;
    };
    using EntityCompositionRequestBus = VQ::EBus<EntityCompositionRequests>;

    //! Broadcast to every listener, synchronously, while the composition changes.
    class EntityCompositionNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~EntityCompositionNotifications() = default;

        virtual void OnEntityCompositionAboutToChange(const EntityIdList& /*entityIds*/) {}
        virtual void OnEntityCompositionChanged(const EntityIdList& /*entityIds*/) {}
        virtual void OnEntityComponentAdded(const VQ::EntityId& /*entityId*/, const VQ::ComponentId& /*componentId*/) {}
        virtual void OnEntityComponentRemoved(const VQ::EntityId& /*entityId*/, const VQ::ComponentId& /*componentId*/) {}
        virtual void OnEntityComponentEnabled(const VQ::EntityId& /*entityId*/, const VQ::ComponentId& /*componentId*/) {}
        virtual void OnEntityComponentDisabled(const VQ::EntityId& /*entityId*/, const VQ::ComponentId& /*componentId*/) {}
    };
    using EntityCompositionNotificationBus = VQ::EBus<EntityCompositionNotifications>;
} // namespace VqToolsFramework
