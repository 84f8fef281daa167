/*
 * Puts itself into the global interface slot on construction, so code that looks up the prefab
 * interface reaches it, and takes itself out again on destruction. Its answers are worked out from
 * the public fields at the bottom when a query arrives, so a test can change a field between two
 * queries and the next answer follows. The same-instance query builds on the container query,
 * which is where entities are told apart by instance. Editing calls return a failed outcome and
 * leave the fields as they were.
 */
#pragma once
// Answers the prefab queries the outliner asks, for tests: every entity lies in
// one instance whose container is the entity set as level container; the
// owning prefab's path and its unsaved state are set by the test. Operations
// that would edit prefabs fail.

#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>

#include <VqCore/Interface/Interface.h>

#include <set>

namespace VqTest
{
    class PrefabPublicStandIn : public VqToolsFramework::Prefab::PrefabPublicInterface
    {
    public:
        using Op = VqToolsFramework::Prefab::PrefabOperationResult;
        using Created = VqToolsFramework::Prefab::CreatePrefabResult;

        PrefabPublicStandIn() { Publish(); }
        virtual ~PrefabPublicStandIn() { Withdraw(); }

        //! Withdrawn, another stand-in may be published for a while, as when the prefab system component is
        //! deactivated and activated again while the editor's panels stay open.
        void Publish() { VQ::Interface<VqToolsFramework::Prefab::PrefabPublicInterface>::Register(this); }
        // The destructor comes here too. A test that withdraws by hand publishes again before the
        // object dies, which keeps registering and unregistering paired.
        void Withdraw() { VQ::Interface<VqToolsFramework::Prefab::PrefabPublicInterface>::Unregister(this); }

        Op SavePrefab(VQ::IO::Path) override { return Op::Failure("not here"); }
        Created CreatePrefabInMemory(const VqToolsFramework::EntityIdList&, VQ::IO::PathView) override { return Created::Failure("not here"); }
        Created CreatePrefabAndSaveToDisk(const VqToolsFramework::EntityIdList&, VQ::IO::PathView) override { return Created::Failure("not here"); }
        Created CreatePrefabInDisk(const VqToolsFramework::EntityIdList&, VQ::IO::PathView) override { return Created::Failure("not here"); }
        VqToolsFramework::Prefab::InstantiatePrefabResult InstantiatePrefab(VQStd::string_view, VQ::EntityId, const VQ::Transform&) override
        {
            return VqToolsFramework::Prefab::InstantiatePrefabResult::Failure("not here");
        }
        VqToolsFramework::Prefab::InstantiatePrefabResult InstantiatePrefab(VQStd::string_view, VQ::EntityId, const VQ::Vector3&) override
        {
            return VqToolsFramework::Prefab::InstantiatePrefabResult::Failure("not here");
        }
        VqToolsFramework::Prefab::BatchInstantiatePrefabResult BatchInstantiatePrefab(
            VQStd::string_view, VQ::EntityId, const VQStd::vector<VQ::Vector3>&, const VQStd::string&, int) override
        {
            return VqToolsFramework::Prefab::BatchInstantiatePrefabResult::Failure("not here");
        }
        VqToolsFramework::Prefab::PrefabEntityResult CreateEntity(VQ::EntityId, const VQ::Vector3&) override
        {
            return VqToolsFramework::Prefab::PrefabEntityResult::Failure("not here");
        }
        VqToolsFramework::Prefab::PrefabEntityResult CreateEntityWithComponent(
            VQ::EntityId, const VQ::Vector3&, const VQStd::function<void(VQ::Entity*)>&) override
        {
            return VqToolsFramework::Prefab::PrefabEntityResult::Failure("not here");
        }
        Op GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId, VqToolsFramework::UndoSystem::URSequencePoint*) override
        {
            return Op::Failure("not here");
        }
        // Holds for any id, an invalid one included; a test that needs an unowned entity has to
        // override this.
        bool IsOwnedByPrefabInstance(VQ::EntityId) const override { return true; }
        bool IsOwnedByProceduralPrefabInstance(VQ::EntityId) const override { return false; }
        // Until a test sets m_level it is a default-constructed id, and a query with such an id is
        // answered with true.
        bool IsInstanceContainerEntity(VQ::EntityId entityId) const override { return entityId == m_level; }
        bool IsLevelInstanceContainerEntity(VQ::EntityId entityId) const override { return entityId == m_level; }
        //! Entities listed as foreign belong to another instance.
        VQ::EntityId GetInstanceContainerEntityId(VQ::EntityId entityId) const override
        {
            // With m_level 1 and m_foreign { 7, 8 }, entity 2 yields 1 while 7 and 8 both yield
            // 0xF0F0, so two foreign entities count as sharing one instance with each other.
            return m_foreign.count(VQ::u64(entityId)) ? VQ::EntityId(0xF0F0) : m_level;
        }
        VQ::EntityId GetLevelInstanceContainerEntityId() const override { return m_level; }
        // The entity is ignored: foreign entities get the same path as the others.
        VQ::IO::Path GetOwningInstancePrefabPath(VQ::EntityId) const override { return m_path; }
        VqToolsFramework::Prefab::PrefabRequestResult HasUnsavedChanges(VQ::IO::Path path) const override
        {
            // A failed outcome means that the state is unknown, which callers must keep apart from
            // a successful "false" for a prefab without changes.
            if (path != m_path || !m_loaded)
            {
                return VqToolsFramework::Prefab::PrefabRequestResult::Failure("HasUnsavedChanges - Path error.");
            }
            return VqToolsFramework::Prefab::PrefabRequestResult::Success(m_dirty);
        }
        bool EntitiesBelongToSameInstance(const VqToolsFramework::EntityIdList& entityIds) const override
        {
            // Collects the distinct containers. With m_level 1 and m_foreign { 8 }, the list { 2,
            // 8 } gives { 1, 0xF0F0 } and so false; { 2, 3 } gives { 1 } and true.
            std::set<VQ::u64> containers;
            for (const VQ::EntityId& id : entityIds)
            {
                containers.insert(VQ::u64(GetInstanceContainerEntityId(id)));
            }
            // An empty list leaves the set empty and therefore counts as one instance.
            return containers.size() <= 1;
        }
        Op DeleteEntitiesAndAllDescendantsInInstance(const VqToolsFramework::EntityIdList&) override { return Op::Failure("not here"); }
        VqToolsFramework::Prefab::DuplicatePrefabResult DuplicateEntitiesInInstance(const VqToolsFramework::EntityIdList&) override
        {
            return VqToolsFramework::Prefab::DuplicatePrefabResult::Failure("not here");
        }
        Op DetachPrefab(const VQ::EntityId&) override { return Op::Failure("not here"); }
        Op DetachPrefabAndRemoveContainerEntity(const VQ::EntityId&) override { return Op::Failure("not here"); }

        VQ::EntityId m_level;
        std::set<VQ::u64> m_foreign;
        VQ::IO::Path m_path;
        // Cleared by a test to make HasUnsavedChanges fail even for the matching path.
        bool m_loaded = true;
        bool m_dirty = false;
    };
} // namespace VqTest
