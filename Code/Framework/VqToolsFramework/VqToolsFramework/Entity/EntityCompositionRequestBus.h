#pragma once
// How editor tools change which components an editor entity carries. An
// entity keeps its components in three places: its own list (the valid
// ones), the pending list and the disabled list; every move between them
// goes through this bus, which the editor's entity action component answers.
// One address, any number of handlers; a call nobody answers leaves the
// caller's default. Main thread only.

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

        //! Components that an addition put on an entity, or on its pending list when their services were missing.
        struct AddComponentsResults
        {
            VQ::Entity::ComponentArrayType m_addedValidComponents;
            VQ::Entity::ComponentArrayType m_addedPendingComponents;
        };
        using AddComponentsOutcome = VQStd::expected<VQStd::unordered_map<VQ::EntityId, AddComponentsResults>, VQStd::string>;

        virtual ~EntityCompositionRequests() = default;

        //! Adds one new component of each type to each entity; the error names what could not be added.
        virtual AddComponentsOutcome AddComponentsToEntities(const VQStd::vector<VQ::EntityId>& entityIds, const VQStd::vector<VQ::Uuid>& componentTypeIds)
        {
            VQ_UNUSED(entityIds);
            VQ_UNUSED(componentTypeIds);
            return VQStd::unexpected(VQStd::string("No editor answers component additions."));
        }

        //! Brings each entity into a consistent composition: components whose
        //! services are missing go pending, pending ones that now fit join.
        virtual ScrubEntitiesOutcome ScrubEntities(const VQStd::vector<VQ::Entity*>& entities) = 0;
        //! Takes the components off their entities, moving what no longer fits to pending.
        virtual RemoveComponentsOutcome RemoveComponents(std::span<VQ::Component* const> componentsToRemove) = 0;
        //! Moves disabled components back onto their entities.
        virtual void EnableComponents(std::span<VQ::Component* const> componentsToEnable) = 0;
        //! Moves components onto their entities' disabled lists.
        virtual void DisableComponents(std::span<VQ::Component* const> componentsToDisable) = 0;
    };
    using EntityCompositionRequestBus = VQ::EBus<EntityCompositionRequests>;
} // namespace VqToolsFramework
