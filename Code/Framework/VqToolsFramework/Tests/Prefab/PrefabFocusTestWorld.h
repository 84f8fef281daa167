/*
 * Builds a four-level prefab tree on an activated prefab system and answers the editor interfaces
 * from one fake object whose state tests can read and set. The fake registers itself on
 * construction, so its interfaces are in place before SetUp activates the system, builds the
 * instances and hands the fake the root. Calls then leave their trace in the fake's maps and
 * lists, while FocusEvents keeps the notifications in arrival order. PrefabFocusTestWorld goes one
 * step further and initializes the focus handler once the tree stands.
 */
#pragma once
// The editor around the prefab focus, for tests: a level whose root instance
// (Level.prefab) holds House.prefab under "A", which holds Car.prefab under
// "B", which holds Wheel.prefab under "C"; container entity ids 1, 10, 20, 30
// and one entity each, 2, 11, 21, 31. Stand-ins for the ownership service,
// containers, focus mode, read-only states and the instance update queue
// record what the focus handler asks of them.

#include "PrefabTestSettings.h"

#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>
#include <VqToolsFramework/Prefab/PrefabFocusHandler.h>

#include <Editor/UndoTestHost.h>
#include "Undo/PrefabUndoTestWorld.h"

#include <Common/ReflectionApplicationStub.h>

#include <VqFramework/Components/TransformComponent.h>

#include <functional>
#include <map>
#include <set>

namespace VqTest
{
    using VqToolsFramework::Prefab::Instance;
    using VqToolsFramework::Prefab::InstanceOptionalReference;

    //! Gives the entity a transform under the parent (none for 0) at the local
    //! position and activates it; the transform component's descriptor must exist.
    inline void PlaceUnder(VQ::Entity& entity, VQ::u64 parent, const VQ::Vector3& at = VQ::Vector3::CreateZero())
    {
        // The component is added and configured before Init and Activate, so the entity comes up
        // with its parent and position already set.
        auto* transform = entity.CreateComponent<VqFramework::TransformComponent>();
        VQ::Transform local = VQ::Transform::CreateIdentity();
        local.SetTranslation(at);
        VQ::TransformConfig config(local);
        // An explicit 0 would be an id like any other, so no parent is expressed by the
        // default-constructed id.
        config.m_parentId = parent ? VQ::EntityId(parent) : VQ::EntityId();
        transform->SetConfiguration(config);
        entity.Init();
        entity.Activate();
    }

    // One object plays six interfaces, so what reaches them ends up in shared state:
    // SetContainerOpen feeds IsContainerOpen and IsContainer, and SetFocusRoot feeds GetFocusRoot
    // and IsFocusRoot. Queries that these tests don't vary return fixed answers.
    class FakeEditorServices
        : public VqToolsFramework::PrefabEditorEntityOwnershipInterface
        , public VqToolsFramework::ContainerEntityInterface
        , public VqToolsFramework::FocusModeInterface
        , public VqToolsFramework::ReadOnlyEntityPublicInterface
        , public VqToolsFramework::ReadOnlyEntityQueryInterface
        , public VqToolsFramework::Prefab::InstanceUpdateExecutorInterface
    {
    public:
        // Template propagation and play mode are not part of these tests.
        void AddTemplateInstancesToQueue(VqToolsFramework::Prefab::TemplateId, VqToolsFramework::Prefab::InstanceOptionalConstReference) override {}
        bool UpdateTemplateInstancesInQueue() override { return true; }
        bool IsUpdatingTemplateInstancesInQueue() const override { return false; }
        void RemoveTemplateInstanceFromQueue(VqToolsFramework::Prefab::Instance*) override {}
        void QueueRootPrefabLoadedNotificationForNextPropagation() override {}
        void SetShouldPauseInstancePropagation(bool) override {}
        VqToolsFramework::Prefab::TemplateId GetRootPrefabTemplateId() override { return VqToolsFramework::Prefab::InvalidTemplateId; }
        void ConnectGameModeEventHandler(VqToolsFramework::GameModeEvent::Handler&) override {}
        // Levels and play-in-editor are not part of these tests.
        void CreateNewLevelPrefab(VQStd::string_view, const VQStd::string&) override {}
        void StartPlayInEditor() override {}
        void StopPlayInEditor() override {}
        bool LoadFromStream(VQ::IO::GenericStream&, VQStd::string_view) override { return false; }
        bool SaveToStream(VQ::IO::GenericStream&, VQStd::string_view) override { return false; }

        FakeEditorServices()
        {
            // Each interface type has its own registration, so a newly added base needs a line
            // here and a matching one in the destructor.
            VQ::Interface<PrefabEditorEntityOwnershipInterface>::Register(this);
            VQ::Interface<ContainerEntityInterface>::Register(this);
            VQ::Interface<FocusModeInterface>::Register(this);
            VQ::Interface<ReadOnlyEntityPublicInterface>::Register(this);
            VQ::Interface<ReadOnlyEntityQueryInterface>::Register(this);
            VQ::Interface<InstanceUpdateExecutorInterface>::Register(this);
        }
        ~FakeEditorServices() override
        {
            // Unregisters in the reverse order of the constructor, while the object is still
            // whole.
            VQ::Interface<InstanceUpdateExecutorInterface>::Unregister(this);
            VQ::Interface<ReadOnlyEntityQueryInterface>::Unregister(this);
            VQ::Interface<ReadOnlyEntityPublicInterface>::Unregister(this);
            VQ::Interface<FocusModeInterface>::Unregister(this);
            VQ::Interface<ContainerEntityInterface>::Unregister(this);
            VQ::Interface<PrefabEditorEntityOwnershipInterface>::Unregister(this);
        }

        bool IsRootPrefabAssigned() const override { return m_root != nullptr; }
        InstanceOptionalReference GetRootPrefabInstance() override
        {
            return m_root ? InstanceOptionalReference(*m_root) : std::nullopt;
        }
        // Keeps the last instance the walk reports, which is the one the full path names.
        // "Level/A/B" reports Level, A and B and returns B. "Level/X" reports Level and then
        // nothing, so the earlier hit is overwritten and the result is empty. A path with a wrong
        // root, or no components, reports nothing and is empty too.
        InstanceOptionalReference GetInstanceReferenceFromRootAliasPath(VQ::IO::Path rootAliasPath) const override
        {
            InstanceOptionalReference found;
            GetInstancesInRootAliasPath(rootAliasPath,
                [&found](const InstanceOptionalReference instance)
                {
                    found = instance;
                    // False keeps the walk going; true would end it at the root.
                    return false;
                });
            return found;
        }
        // Walks the aliases from the root down and hands each step to the callback. The result is
        // true only if the callback stopped the walk, so false says nothing about whether the path
        // was found.
        bool GetInstancesInRootAliasPath(
            VQ::IO::Path rootAliasPath, const VQStd::function<bool(const InstanceOptionalReference)>& callback) const override
        {
            Instance* current = nullptr;
            for (const auto& component : rootAliasPath)
            {
                const VQStd::string alias(component.Native());
                if (!current)
                {
                    // The first alias must be the root's own. With no root, or another alias, the
                    // walk ends before the callback has run at all.
                    if (!m_root || alias != m_root->GetInstanceAlias())
                    {
                        return false;
                    }
                    current = m_root;
                }
                else
                {
                    InstanceOptionalReference nested = current->FindNestedInstance(alias);
                    // An alias that isn't nested here becomes null and is still reported once, as
                    // an empty reference, so the caller learns that the path broke off.
                    current = nested ? &nested->get() : nullptr;
                }
                if (callback(current ? InstanceOptionalReference(*current) : std::nullopt))
                {
                    return true;
                }
                // Ends the walk after a broken step. Without it, a null current would send the
                // next alias to the root comparison, and "Level/X/Level" would resolve to the
                // root.
                if (!current)
                {
                    return false;
                }
            }
            return false;
        }

        InstanceOptionalReference CreatePrefab(const VQStd::vector<VQ::Entity*>& entities, VQStd::vector<std::unique_ptr<Instance>>&& nestedInstances,
            VQ::IO::PathView relativePath, InstanceOptionalReference instanceToParentUnder) override
        {
            // The nested instances are passed on as an rvalue, so the hook may take ownership of
            // them. Without a hook nothing is moved and the caller's vector stays as it was.
            return m_createPrefab ? m_createPrefab(entities, std::move(nestedInstances), relativePath, instanceToParentUnder) : std::nullopt;
        }
        InstanceOptionalReference InstantiatePrefab(VQ::IO::PathView relativePrefabPath, InstanceOptionalReference targetInstance) override
        {
            return m_instantiate ? m_instantiate(relativePrefabPath, targetInstance) : std::nullopt;
        }
        // Goes through InstantiatePrefab, so m_instantiate runs once per instance. The first
        // failure stops the loop but leaves earlier results in the list: with a count of 3 and a
        // failing second call, it returns false with one instance added. A count of 0 succeeds and
        // adds nothing.
        bool BatchInstantiatePrefab(
            VQ::IO::PathView relativePrefabPath, InstanceOptionalReference targetInstance, int count, VQStd::vector<Instance*>& instances) override
        {
            for (int index = 0; index < count; ++index)
            {
                InstanceOptionalReference made = InstantiatePrefab(relativePrefabPath, targetInstance);
                if (!made)
                {
                    return false;
                }
                instances.push_back(&made->get());
            }
            return true;
        }

        // A container without a stored state counts as open; only a stored false makes it closed.
        // Tests that need a closed container must therefore store that first.
        bool IsContainerOpen(VQ::EntityId entityId) const override
        {
            auto found = m_open.find(VQ::u64(entityId));
            return found == m_open.end() || found->second;
        }
        VqToolsFramework::ContainerEntityOperationResult SetContainerOpen(VQ::EntityId entityId, bool open) override
        {
            // Stored before the hook runs, so a hook that calls IsContainerOpen sees the new
            // state. The hook also runs when the state is the same as before.
            m_open[VQ::u64(entityId)] = open;
            if (m_onSetContainerOpen)
            {
                m_onSetContainerOpen(entityId, open);
            }
            return VqToolsFramework::ContainerEntityOperationResult::Success();
        }
        // The rest of the container registry is not asked for by the focus handler.
        VqToolsFramework::ContainerEntityOperationResult RegisterEntityAsContainer(VQ::EntityId) override
        {
            return VqToolsFramework::ContainerEntityOperationResult::Success();
        }
        VqToolsFramework::ContainerEntityOperationResult UnregisterEntityAsContainer(VQ::EntityId) override
        {
            return VqToolsFramework::ContainerEntityOperationResult::Success();
        }
        // An id counts as a container once m_open has an entry for it, even a closed one.
        // RegisterEntityAsContainer adds no entry and so doesn't change this answer.
        bool IsContainer(VQ::EntityId entityId) const override { return m_open.count(VQ::u64(entityId)) != 0; }
        VQ::EntityId FindHighestSelectableEntity(VQ::EntityId entityId) const override { return entityId; }
        void RefreshAllContainerEntities(VQ::Uuid) const override {}
        VqToolsFramework::ContainerEntityOperationResult Clear(VQ::Uuid) override
        {
            return VqToolsFramework::ContainerEntityOperationResult::Success();
        }
        bool IsUnderClosedContainerEntity(VQ::EntityId) const override { return false; }
        void SetFocusRoot(VQ::EntityId entityId) override { m_focusRoot = entityId; }
        bool IsInFocusSubTree(VQ::EntityId) const override { return true; }
        // The rest of focus mode is not asked for by the focus handler.
        void ClearFocusRoot(VqFramework::EntityContextId) override { m_focusRoot = VQ::EntityId(); }
        VQ::EntityId GetFocusRoot(VqFramework::EntityContextId) override { return m_focusRoot; }
        const VQStd::vector<VQ::EntityId>& GetFocusedEntities(VqFramework::EntityContextId) override { return m_noFocusedEntities; }
        bool IsFocusRoot(VQ::EntityId entityId) const override { return entityId == m_focusRoot; }
        // Reads m_readOnly directly, so a test makes an entity read-only by inserting its id.
        // RefreshReadOnlyState only records the request and doesn't alter the set.
        bool IsReadOnly(const VQ::EntityId& entityId) override { return m_readOnly.count(VQ::u64(entityId)) != 0; }
        void RefreshReadOnlyState(const VqToolsFramework::EntityIdList& entityIds) override { m_refreshed.push_back(entityIds); }
        void RefreshReadOnlyStateForAllEntities() override {}
        // An empty reference is recorded as a null entry, so that call still shows up in the count
        // and order.
        void AddInstanceToQueue(InstanceOptionalReference instance) override { m_queued.push_back(instance ? &instance->get() : nullptr); }

        // Not owned. It stays null until SetUp has built the tree, and up to then
        // IsRootPrefabAssigned is false and alias paths find nothing.
        Instance* m_root = nullptr;
        //! Builds the prefab that creation asks for; none without it.
        std::function<InstanceOptionalReference(const VQStd::vector<VQ::Entity*>&, VQStd::vector<std::unique_ptr<Instance>>&&, VQ::IO::PathView,
            InstanceOptionalReference)>
            m_createPrefab;
        //! Makes the instances that instantiation asks for; none without it.
        std::function<InstanceOptionalReference(VQ::IO::PathView, InstanceOptionalReference)> m_instantiate;
        // Open state by container id, written by SetContainerOpen and by tests that prepare a
        // state. Comparing the whole map also shows which containers were left alone.
        std::map<VQ::u64, bool> m_open;
        //! Runs after each container state is stored, as the listeners of a real change would.
        std::function<void(VQ::EntityId, bool)> m_onSetContainerOpen;
        // Starts at an id that none of the world's entities has, so a test can tell a focus root
        // that was set from one that was never touched.
        VQ::EntityId m_focusRoot{ 12345 };
        // Stays empty; it exists because GetFocusedEntities returns a reference and needs an
        // object that outlives the call.
        VQStd::vector<VQ::EntityId> m_noFocusedEntities;
        std::set<VQ::u64> m_readOnly;
        // One list per RefreshReadOnlyState call, in call order, so separate requests are not
        // merged.
        std::vector<VqToolsFramework::EntityIdList> m_refreshed;
        // Not owned, so an entry is good for comparing addresses but must not be followed once its
        // instance is gone.
        std::vector<const Instance*> m_queued;
    };

    class FocusEvents : public VqToolsFramework::Prefab::PrefabFocusNotificationBus::MultiHandler
    {
    public:
        // Listens under the null uuid, the same context that FocusPath asks about.
        FocusEvents() { BusConnect(VQ::Uuid::CreateNull()); }
        ~FocusEvents() override { BusDisconnect(); }
        void OnPrefabFocusChanged(VQ::EntityId previous, VQ::EntityId next) override
        {
            // Moving from container 1 to container 20 is recorded as "changed 1 20".
            m_events.push_back("changed " + std::to_string(VQ::u64(previous)) + " " + std::to_string(VQ::u64(next)));
            // Runs after the entry is stored, so events set off by the hook itself come later in
            // the list than the change that caused them.
            if (m_onChanged)
            {
                m_onChanged();
            }
        }
        void OnPrefabFocusRefreshed() override { m_events.push_back("refreshed"); }
        void OnPrefabEditScopeChanged() override { m_events.push_back("scope"); }
        void OnContainerOpened(VQ::EntityId container) override { m_events.push_back("opened " + std::to_string(VQ::u64(container))); }
        std::vector<std::string> m_events;
        //! Runs after each focus change is recorded, as a listener that acts on it would.
        std::function<void()> m_onChanged;
    };

    //! Answers FindEntity for the entities it is given.
    class EntityLookupApplication : public ReflectionApplicationStub
    {
    public:
        VQ::Entity* FindEntity(const VQ::EntityId& id) override
        {
            auto found = m_entities.find(id);
            return found == m_entities.end() ? nullptr : found->second;
        }
        // Filled by NewInstance with both the container and the entity "E" of each instance. The
        // pointers are not owned; the instances hold the entities.
        std::map<VQ::EntityId, VQ::Entity*> m_entities;
    };

    class PrefabEditorTestWorld : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Must come first: NewInstance and Nest add templates and links to this system, and
            // PublicHandler relies on what activation registers.
            m_system.Activate();
            // Linked deepest first, so that each template holds its nested ones when it is linked itself.
            m_root = NewInstance("Level", "Level.prefab", 1);
            auto a = NewInstance("A", "House.prefab", 10);
            auto b = NewInstance("B", "Car.prefab", 20);
            // The wheel goes into the car while the car is still a local, then the car into the
            // house and the house into the level. Moving a unique_ptr leaves the instance where it
            // is on the heap, so the pointers kept here stay valid.
            m_c = &Nest(*b, NewInstance("C", "Wheel.prefab", 30));
            m_b = &Nest(*a, std::move(b));
            m_a = &Nest(*m_root, std::move(a));
            // With the four flags cleared, a dirty template seen later comes from what the test
            // did, not from building the tree.
            for (const Instance* instance : { static_cast<const Instance*>(m_root.get()), static_cast<const Instance*>(m_a),
                     static_cast<const Instance*>(m_b), static_cast<const Instance*>(m_c) })
            {
                m_system.SetTemplateDirtyFlag(instance->GetTemplateId(), false); // linking marked them
            }
            m_services.m_root = m_root.get();
        }
        void TearDown() override
        {
            // Destroys the whole tree while the system is still active, the reverse of SetUp,
            // which activates the system before building any instance.
            m_root.reset();
            m_system.Deactivate();
        }

        //! The public prefab handler that the system component registered on activation.
        VqToolsFramework::Prefab::PrefabPublicHandler& PublicHandler() const
        {
            // The downcast is unchecked: it holds only while the system is active and the
            // registered object really is a PrefabPublicHandler. A test that registers another
            // implementation of the interface must not call this.
            return *static_cast<VqToolsFramework::Prefab::PrefabPublicHandler*>(
                VQ::Interface<VqToolsFramework::Prefab::PrefabPublicInterface>::Get());
        }

        //! Its template, registered under the source name, holds its container
        //! entity and its entity "E" as {"Id":"[<id>]","Name":..}.
        std::unique_ptr<Instance> NewInstance(const char* alias, const char* source, VQ::u64 containerId)
        {
            // The container id decides both ids: 20 gives container 20 and entity 21. Callers must
            // leave a gap of at least two between container ids, or entities would collide.
            auto instance = std::make_unique<Instance>(std::make_unique<VQ::Entity>(VQ::EntityId(containerId), source), std::nullopt, alias,
                VqToolsFramework::Prefab::EntityIdInstanceRelationship::Exclusive);
            const std::string dom = std::string(R"({"Source":"Prefabs/)") + source + R"(","ContainerEntity":{"Id":"[)" + std::to_string(containerId) +
                R"(]","Name":")" + source + R"("},"Entities":{"E":{"Id":"[)" + std::to_string(containerId + 1) + R"(]","Name":"e"}}})";
            // The template is registered under the bare name, such as "Car.prefab", while the
            // Source value and the instance's source path both have "Prefabs/" in front.
            const VqToolsFramework::Prefab::TemplateId templateId = m_system.AddTemplate(VQ::IO::Path(source), ParsePrefabDom(dom.c_str()));
            instance->SetTemplateId(templateId);
            instance->SetTemplateSourcePath(VQ::IO::Path(VQStd::string("Prefabs/") + source));
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(containerId + 1), "e");
            // The raw pointer is taken before the entity is moved into the instance below; after
            // the move this unique_ptr would be null.
            m_app.m_entities[entity->GetId()] = entity.get();
            m_app.m_entities[VQ::EntityId(containerId)] = &instance->GetContainerEntity()->get();
            // The alias must match the key under "Entities" in the template text, so that the live
            // entity and its template value correspond.
            instance->AddEntity(std::move(entity), "E");
            return instance;
        }

        //! Links the nested instance's template into the parent's and adds the instance.
        Instance& Nest(Instance& parent, std::unique_ptr<Instance> nested)
        {
            // An empty patch array means that the link carries no overrides for the nested
            // instance.
            const VqToolsFramework::Prefab::PrefabDom patches = ParsePrefabDom("[]");
            // The link id is set before the instance is handed over, since nested is empty after
            // the move. Both templates must already be registered, which NewInstance sees to.
            nested->SetLinkId(m_system.CreateLink(parent.GetTemplateId(), nested->GetTemplateId(), nested->GetInstanceAlias(), patches));
            return parent.AddInstance(std::move(nested));
        }

        // Members are built from top to bottom and destroyed in reverse, so the names, settings
        // and application exist for the whole life of m_system, and the fake services are gone
        // before it is.
        NameDictionaryScope m_names;
        RecordingTrace m_trace;
        ScopedSettingsRegistry m_settings{ "/project" };
        EntityLookupApplication m_app;
        VqToolsFramework::Prefab::PrefabSystemComponent m_system;
        FakeInstanceToTemplate m_bridge;
        FakeEditorServices m_services;
        UndoTestHost m_host;
        // Owns the whole tree through nesting; m_a, m_b and m_c only point into it and are no
        // longer valid after the reset in TearDown.
        std::unique_ptr<Instance> m_root;
        Instance* m_a = nullptr;
        Instance* m_b = nullptr;
        Instance* m_c = nullptr;
    };

    // For tests that want the focus handler ready to use. Tests that must change a setting before
    // InitializeEditorInterfaces derive from PrefabEditorTestWorld instead and call it themselves.
    class PrefabFocusTestWorld : public PrefabEditorTestWorld
    {
    protected:
        void SetUp() override
        {
            PrefabEditorTestWorld::SetUp();
            m_handler = &PublicHandler().GetPrefabFocusHandler();
            // Runs after the base SetUp, when the fake interfaces are registered and the root
            // instance is in place.
            m_handler->InitializeEditorInterfaces();
        }

        // The text is copied into a std::string within the return statement, so the result doesn't
        // depend on the lifetime of the path object it came from.
        std::string FocusPath() const { return m_handler->GetPrefabFocusPath(VQ::Uuid::CreateNull()).c_str(); }

        //! The system component's, registered with its public handler.
        VqToolsFramework::Prefab::PrefabFocusHandler* m_handler = nullptr;
    };
} // namespace VqTest
