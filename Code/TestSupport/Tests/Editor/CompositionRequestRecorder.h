/*
 * Joins the composition request bus for as long as it lives, so a test only has to create it, run
 * the action and read m_additions. None of its handlers touches an entity or component.
 */
#pragma once
// Stands in for the editor's entity action component: records the component
// additions asked of it and answers them with empty results. Every other
// composition request is refused or answered with nothing.

#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>

#include <vector>

namespace VqTest
{
    class CompositionRequestRecorder : public VqToolsFramework::EntityCompositionRequestBus::Handler
    {
    public:
        struct Addition
        {
            // Held by value, so an entry does not depend on the caller's lists after the call.
            VqToolsFramework::EntityIdList m_entities;
            VQ::ComponentTypeList m_types;
        };

        CompositionRequestRecorder() { BusConnect(); }
        ~CompositionRequestRecorder() override { BusDisconnect(); }

        AddComponentsOutcome AddComponentsToEntities(const VqToolsFramework::EntityIdList& entities, const VQ::ComponentTypeList& types) override
        {
            // One call makes one entry and repeats are not merged: three entities with two types
            // give a single Addition with three ids and two types.
            m_additions.push_back({ entities, types });
            // The outcome is a success with an empty map, so a caller finds no result for the
            // entities it passed.
            return AddComponentsOutcome(VQStd::unordered_map<VQ::EntityId, AddComponentsResults>{});
        }
        AddExistingComponentsOutcome AddExistingComponentsToEntityById(const VQ::EntityId&, std::span<VQ::Component* const>) override
        {
            // An error, not an empty success: the caller takes its failure path, and m_additions
            // stays unchanged.
            return VQStd::unexpected(VQStd::string("not recorded"));
        }
        RemoveComponentsOutcome RemoveComponents(std::span<VQ::Component* const>) override { return VQStd::unexpected(VQStd::string("not recorded")); }
        // Unlike removal, scrubbing succeeds, with no entry for any entity.
        ScrubEntitiesOutcome ScrubEntities(const VQStd::vector<VQ::Entity*>&) override { return ScrubEntitiesOutcome(EntityToScrubEntityResultsMap{}); }
        void CutComponents(std::span<VQ::Component* const>) override {}
        void CopyComponents(std::span<VQ::Component* const>) override {}
        void PasteComponentsToEntity(VQ::EntityId) override {}
        bool HasComponentsToPaste() override { return false; }
        void EnableComponents(std::span<VQ::Component* const>) override {}
        void DisableComponents(std::span<VQ::Component* const>) override {}
        PendingComponentInfo GetPendingComponentInfo(const VQ::Component*) override { return {}; }
        VQStd::string GetComponentName(const VQ::Component*) override { return {}; }

        // In call order and not cleared here, so a test with several actions sees the additions of
        // all of them.
        std::vector<Addition> m_additions;
    };
} // namespace VqTest
