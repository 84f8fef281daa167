/*
 * Lets a test run a real inspector panel without the editor. A test fills the public fields of the
 * fakes, works the panel through its widgets, and then reads what the fakes recorded; calls that
 * the fakes do not model get a fixed refusal or a constant answer. The fixture at the end joins
 * the fakes to an application that owns the entities. Its member order and its ClosePanel step
 * keep the panel's life within that of everything the panel shows or asks.
 */
#pragma once
// The editor around an entity inspector panel in tests: the five editor
// services a panel looks up (answering from plain fields), a console in which
// the panel's switches are set (reflected property editor, no prefab override
// marks), the tools application with its selection, the editor host's
// requests, and entities with reflected components that the application finds.

#include <Editor/UndoTestHost.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Console/ConsoleFixture.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Prefab/InterfaceStandIn.h>
#include <ToolsComponents/RecordingToolsApplication.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystem.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqFramework/InstancePool/InstancePoolManager.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace VqTest
{
    using VqToolsFramework::EntityIdList;
    namespace Prefab = VqToolsFramework::Prefab;

    //! The editor services of the panel, answering from their fields.
    class FakeInspectorServices
        : public Prefab::PrefabPublicInterface
        , public Prefab::InstanceUpdateExecutorInterface
        , public VqToolsFramework::ReadOnlyEntityPublicInterface
        , public VqToolsFramework::FocusModeInterface
        , public VqToolsFramework::ContainerEntityInterface
        , public Prefab::PrefabFocusPublicInterface
    {
    public:
        FakeInspectorServices()
        {
            m_prefabFocus.Install();
            m_prefab.Install();
            m_executor.Install();
            m_readOnly.Install();
            m_focus.Install();
            m_container.Install();
        }

        // Prefab queries: only which entities are container entities.
        Prefab::PrefabOperationResult SavePrefab(VQ::IO::Path) override { return Prefab::PrefabOperationResult::Failure("not used"); }
        // The operations that would change a prefab fail with a fixed text, so an unexpected call
        // can be recognised by "not used" in whatever error the caller passes on.
        Prefab::CreatePrefabResult CreatePrefabInMemory(const EntityIdList&, VQ::IO::PathView) override { return Prefab::CreatePrefabResult::Failure("not used"); }
        Prefab::CreatePrefabResult CreatePrefabAndSaveToDisk(const EntityIdList&, VQ::IO::PathView) override { return Prefab::CreatePrefabResult::Failure("not used"); }
        Prefab::CreatePrefabResult CreatePrefabInDisk(const EntityIdList&, VQ::IO::PathView) override { return Prefab::CreatePrefabResult::Failure("not used"); }
        Prefab::InstantiatePrefabResult InstantiatePrefab(VQStd::string_view, VQ::EntityId, const VQ::Transform&) override { return Prefab::InstantiatePrefabResult::Failure("not used"); }
        Prefab::InstantiatePrefabResult InstantiatePrefab(VQStd::string_view, VQ::EntityId, const VQ::Vector3&) override { return Prefab::InstantiatePrefabResult::Failure("not used"); }
        Prefab::BatchInstantiatePrefabResult BatchInstantiatePrefab(VQStd::string_view, VQ::EntityId, const VQStd::vector<VQ::Vector3>&, const VQStd::string&, int) override { return Prefab::BatchInstantiatePrefabResult::Failure("not used"); }
        Prefab::PrefabEntityResult CreateEntity(VQ::EntityId, const VQ::Vector3&) override { return Prefab::PrefabEntityResult::Failure("not used"); }
        Prefab::PrefabEntityResult CreateEntityWithComponent(VQ::EntityId, const VQ::Vector3&, const VQStd::function<void(VQ::Entity*)>&) override { return Prefab::PrefabEntityResult::Failure("not used"); }
        Prefab::PrefabOperationResult GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId, VqToolsFramework::UndoSystem::URSequencePoint*) override { return Prefab::PrefabOperationResult::Failure("not used"); }
        // The ownership answers do not hang together: no entity counts as owned by an instance,
        // yet GetOwningInstancePrefabPath gives the same path for any id.
        bool IsOwnedByPrefabInstance(VQ::EntityId) const override { return false; }
        bool IsOwnedByProceduralPrefabInstance(VQ::EntityId) const override { return false; }
        // Ids are stored as plain 64-bit numbers, so a test makes an entity a container by
        // inserting VQ::u64(id).
        bool IsInstanceContainerEntity(VQ::EntityId entityId) const override { return m_containers.count(VQ::u64(entityId)) != 0; }
        // Separate from m_containers: the level's container is not reported as an instance
        // container unless its id is in that set too. While m_levelContainer is unset, a
        // default-constructed id matches it.
        bool IsLevelInstanceContainerEntity(VQ::EntityId entityId) const override { return entityId == m_levelContainer; }
        VQ::EntityId GetInstanceContainerEntityId(VQ::EntityId) const override { return {}; }
        VQ::EntityId GetLevelInstanceContainerEntityId() const override { return m_levelContainer; }
        VQ::IO::Path GetOwningInstancePrefabPath(VQ::EntityId) const override { return VQ::IO::Path(m_prefabPath.c_str()); }
        Prefab::PrefabRequestResult HasUnsavedChanges(VQ::IO::Path) const override { return Prefab::PrefabRequestResult::Failure("not used"); }
        bool EntitiesBelongToSameInstance(const EntityIdList&) const override { return false; }
        Prefab::PrefabOperationResult DeleteEntitiesAndAllDescendantsInInstance(const EntityIdList&) override { return Prefab::PrefabOperationResult::Failure("not used"); }
        Prefab::DuplicatePrefabResult DuplicateEntitiesInInstance(const EntityIdList&) override { return Prefab::DuplicatePrefabResult::Failure("not used"); }
        Prefab::PrefabOperationResult DetachPrefab(const VQ::EntityId&) override { return Prefab::PrefabOperationResult::Failure("not used"); }
        Prefab::PrefabOperationResult DetachPrefabAndRemoveContainerEntity(const VQ::EntityId&) override { return Prefab::PrefabOperationResult::Failure("not used"); }

        // Template propagation: only the pause switch is recorded.
        void AddInstanceToQueue(Prefab::InstanceOptionalReference) override {}
        void AddTemplateInstancesToQueue(Prefab::TemplateId, Prefab::InstanceOptionalConstReference) override {}
        bool UpdateTemplateInstancesInQueue() override { return true; }
        bool IsUpdatingTemplateInstancesInQueue() const override { return false; }
        void RemoveTemplateInstanceFromQueue(Prefab::Instance*) override {}
        void QueueRootPrefabLoadedNotificationForNextPropagation() override {}
        // Keeps the calls in order, so a test can check that a pause (true) is followed by its
        // release (false).
        void SetShouldPauseInstancePropagation(bool pause) override { m_pauseCalls.push_back(pause); }

        bool IsReadOnly(const VQ::EntityId& entityId) override
        {
            // Counted whatever the answer is, so a test can tell how often the panel asks, for
            // instance whether it keeps an earlier answer.
            ++m_readOnlyQueries;
            return m_readOnlyEntities.count(VQ::u64(entityId)) != 0;
        }

        void SetFocusRoot(VQ::EntityId) override {}
        void ClearFocusRoot(VqFramework::EntityContextId) override {}
        VQ::EntityId GetFocusRoot(VqFramework::EntityContextId) override { return {}; }
        // Hands out the member itself, so a caller that holds on to the reference sees later
        // changes to m_focused.
        const VQStd::vector<VQ::EntityId>& GetFocusedEntities(VqFramework::EntityContextId) override { return m_focused; }
        // The set lists the exceptions: an entity is in focus until its id is added to
        // m_outOfFocus.
        bool IsInFocusSubTree(VQ::EntityId entityId) const override { return m_outOfFocus.count(VQ::u64(entityId)) == 0; }
        bool IsFocusRoot(VQ::EntityId) const override { return false; }

        // Registration succeeds but is not remembered; IsContainer goes on answering false for the
        // same entity.
        VqToolsFramework::ContainerEntityOperationResult RegisterEntityAsContainer(VQ::EntityId) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        VqToolsFramework::ContainerEntityOperationResult UnregisterEntityAsContainer(VQ::EntityId) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        bool IsContainer(VQ::EntityId) const override { return false; }
        VqToolsFramework::ContainerEntityOperationResult SetContainerOpen(VQ::EntityId, bool) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        // Containers read as open and any entity as its own highest selectable one. To put an
        // entity under a closed container, a test lists that entity in m_underClosedContainer;
        // these two answers do not change with it.
        bool IsContainerOpen(VQ::EntityId) const override { return true; }
        VQ::EntityId FindHighestSelectableEntity(VQ::EntityId entityId) const override { return entityId; }
        void RefreshAllContainerEntities(VQ::Uuid) const override {}
        VqToolsFramework::ContainerEntityOperationResult Clear(VQ::Uuid) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        bool IsUnderClosedContainerEntity(VQ::EntityId entityId) const override { return m_underClosedContainer.count(VQ::u64(entityId)) != 0; }

        // The prefab focus: only which container has it.
        Prefab::PrefabFocusOperationResult FocusOnOwningPrefab(VQ::EntityId) override { return Prefab::PrefabFocusOperationResult::Failure("not used"); }
        Prefab::PrefabFocusOperationResult FocusOnParentOfFocusedPrefab(VQ::Uuid) override { return Prefab::PrefabFocusOperationResult::Failure("not used"); }
        Prefab::PrefabFocusOperationResult FocusOnPathIndex(VQ::Uuid, int) override { return Prefab::PrefabFocusOperationResult::Failure("not used"); }
        Prefab::PrefabFocusOperationResult SetOwningPrefabInstanceOpenState(VQ::EntityId, bool) override { return Prefab::PrefabFocusOperationResult::Failure("not used"); }
        // One container serves all contexts, as the context id is ignored.
        VQ::EntityId GetFocusedPrefabContainerEntityId(VQ::Uuid) const override { return m_focusedContainer; }
        bool IsOwningPrefabBeingFocused(VQ::EntityId) const override { return false; }
        // Goes with the answer above: an entity's owning prefab is not the focused one, but it
        // does lie within the focus hierarchy.
        bool IsOwningPrefabInFocusHierarchy(VQ::EntityId) const override { return true; }
        const VQ::IO::Path& GetPrefabFocusPath(VQ::Uuid) const override { return m_focusPath; }
        int GetPrefabFocusPathLength(VQ::Uuid) const override { return 0; }
        void SetPrefabEditScope(VQ::Uuid, Prefab::PrefabEditScope) override {}

        std::set<VQ::u64> m_containers;
        VQ::EntityId m_levelContainer;
        std::string m_prefabPath = "Prefabs/House.prefab"; //!< every entity's owning prefab
        VQ::EntityId m_focusedContainer;
        VQ::IO::Path m_focusPath;
        std::set<VQ::u64> m_readOnlyEntities;
        int m_readOnlyQueries = 0;
        std::set<VQ::u64> m_outOfFocus;
        std::set<VQ::u64> m_underClosedContainer;
        std::vector<bool> m_pauseCalls;
        VQStd::vector<VQ::EntityId> m_focused;

    private:
        // Declared after the answering fields and so destroyed before them. Each one is given this
        // object as the implementation of its interface.
        InterfaceStandIn<Prefab::PrefabFocusPublicInterface> m_prefabFocus{ this };
        InterfaceStandIn<Prefab::PrefabPublicInterface> m_prefab{ this };
        InterfaceStandIn<Prefab::InstanceUpdateExecutorInterface> m_executor{ this };
        InterfaceStandIn<VqToolsFramework::ReadOnlyEntityPublicInterface> m_readOnly{ this };
        InterfaceStandIn<VqToolsFramework::FocusModeInterface> m_focus{ this };
        InterfaceStandIn<VqToolsFramework::ContainerEntityInterface> m_container{ this };
    };

    //! The editor host's answers and what it was asked to do.
    class FakeEditorHost : public VqToolsFramework::EditorRequestBus::Handler
    {
    public:
        FakeEditorHost() { BusConnect(); }
        ~FakeEditorHost() override { BusDisconnect(); }
        void AddViewPane(const char*, const char*, const VqToolsFramework::ViewPaneSettings&, const VqToolsFramework::WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return m_defaultEntityIcon; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return m_componentIconPath; }
        VQStd::string GetComponentTypeIconPath(const VQ::Uuid& componentType) override
        {
            // A type that is not in the table gets an empty path; there is no fallback to the
            // default entity icon.
            const auto found = m_typeIcons.find(componentType);
            return found == m_typeIcons.end() ? VQStd::string() : found->second;
        }
        bool IsLevelDocumentOpen() override { return m_levelOpen; }
        // Nothing is opened. Each request adds one set of entities, so the number of sets is the
        // number of requests.
        void OpenPinnedInspector(const VQStd::unordered_set<VQ::EntityId>& entities) override { m_pinned.push_back(entities); }
        //! Records the request, then runs m_whileClosing with the inspector, as a host destroying its window would.
        void CloseInspectorWindow(QWidget* inspector) override
        {
            // Recorded before the callback, which may destroy the inspector.
            m_closed.push_back(inspector);
            if (m_whileClosing)
            {
                m_whileClosing(inspector);
            }
        }
        //! Records what the picker was asked to preselect, runs m_whilePicking as the picker's event loop would, and picks
        //! m_pick, if any.
        void OpenAssetPicker(VqToolsFramework::AssetBrowser::AssetSelectionModel& selection) override
        {
            // Read before the callback and the pick, so the record shows what the caller passed in
            // and not what was chosen.
            m_pickerPreselections.push_back(selection.GetSelectedAssetIds());
            if (m_whilePicking)
            {
                // The caller is still waiting inside its call at this point, which lets a test
                // change or close things under an open picker.
                m_whilePicking();
            }
            // Looked at after the callback, so m_whilePicking can still set or clear the pick. A
            // null pick leaves the results as they were, like a picker that is cancelled.
            if (m_pick)
            {
                selection.GetResults().push_back(m_pick);
            }
        }

        bool m_levelOpen = false;
        //! The header icon of every component editor.
        VQStd::string m_componentIconPath;
        std::map<VQ::Uuid, VQStd::string> m_typeIcons;
        std::vector<VQStd::unordered_set<VQ::EntityId>> m_pinned;
        // For comparing addresses only, because a recorded window may be gone by the time a test
        // looks.
        std::vector<QWidget*> m_closed;
        std::function<void(QWidget*)> m_whileClosing;
        std::vector<VQStd::vector<VQ::Data::AssetId>> m_pickerPreselections;
        // Not owned. The entry has to live until the caller has finished with the selection's
        // results.
        const VqToolsFramework::AssetBrowser::AssetBrowserEntry* m_pick = nullptr;
        std::function<void()> m_whilePicking;
        VQStd::string m_defaultEntityIcon;
    };

    //! The editor entity model's composition requests: records what it is asked to do and answers the
    //! pending information of each component from a table.
    class FakeEntityComposition : public VqToolsFramework::EntityCompositionRequestBus::Handler
    {
    public:
        FakeEntityComposition() { BusConnect(); }
        ~FakeEntityComposition() override { BusDisconnect(); }
        AddComponentsOutcome AddComponentsToEntities(const EntityIdList& entityIds, const VQ::ComponentTypeList& types) override
        {
            // Stored before the answer is worked out, so refused adds are recorded too. Without
            // m_add an add ends in an error and the entities stay as they are.
            m_added.emplace_back(entityIds, types);
            return m_add ? m_add(entityIds, types) : VQStd::unexpected<VQStd::string>("recorded only");
        }
        AddExistingComponentsOutcome AddExistingComponentsToEntityById(const VQ::EntityId&, std::span<VQ::Component* const>) override
        {
            return VQStd::unexpected<VQStd::string>("not used");
        }
        RemoveComponentsOutcome RemoveComponents(std::span<VQ::Component* const> components) override
        {
            // Assigning replaces the earlier list, so only the latest request is kept, and an
            // empty request clears it. The copied, enabled and disabled lists work the same way,
            // while m_added gathers every call.
            m_removed.assign(components.begin(), components.end());
            // Answers with an empty result map and leaves the components on their entities, so a
            // test that needs them gone has to remove them itself.
            return RemoveComponentsOutcome(VQStd::unordered_map<VQ::EntityId, RemoveComponentsResults>());
        }
        ScrubEntitiesOutcome ScrubEntities(const VQStd::vector<VQ::Entity*>&) override { return ScrubEntitiesOutcome(EntityToScrubEntityResultsMap()); }
        void CutComponents(std::span<VQ::Component* const>) override {}
        void CopyComponents(std::span<VQ::Component* const> components) override { m_copied.assign(components.begin(), components.end()); }
        void PasteComponentsToEntity(VQ::EntityId entityId) override
        {
            if (m_paste)
            {
                m_paste(entityId);
            }
        }
        // Does not depend on m_paste: there is never anything to paste according to this answer,
        // while a paste that is requested all the same still runs m_paste.
        bool HasComponentsToPaste() override { return false; }
        void EnableComponents(std::span<VQ::Component* const> components) override { m_enabled.assign(components.begin(), components.end()); }
        void DisableComponents(std::span<VQ::Component* const> components) override { m_disabled.assign(components.begin(), components.end()); }
        PendingComponentInfo GetPendingComponentInfo(const VQ::Component* component) override
        {
            // Looked up by the component's address, so an entry means something only while that
            // component lives. A component without an entry gets default pending information.
            const auto found = m_pending.find(component);
            return found == m_pending.end() ? PendingComponentInfo() : found->second;
        }
        VQStd::string GetComponentName(const VQ::Component*) override { return {}; }

        std::vector<std::pair<EntityIdList, VQ::ComponentTypeList>> m_added;
        // These pointers are not owned; they name the components of the latest request for a test
        // to compare.
        std::vector<VQ::Component*> m_removed;
        std::vector<VQ::Component*> m_copied;
        std::vector<VQ::Component*> m_enabled;
        std::vector<VQ::Component*> m_disabled;
        std::map<const VQ::Component*, PendingComponentInfo> m_pending;
        //! What a paste does to the entity; nothing when unset.
        std::function<void(VQ::EntityId)> m_paste;
        //! When set, answers the adds in place of the refusal.
        std::function<AddComponentsOutcome(const EntityIdList&, const VQ::ComponentTypeList&)> m_add;
    };

    //! The document property editor's systems as the editor host runs them: the property editor system and the
    //! property manager with every built-in handler, so that the rows of document-mode editors get their widgets.
    //! Panels must be gone before it is.
    class DocumentEditorSystems
    {
    public:
        // The system is registered before the manager starts and unregistered only after it has
        // stopped, so the manager can count on the interface for the whole time it is active.
        DocumentEditorSystems()
        {
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&m_system);
            m_manager.Activate();
        }
        ~DocumentEditorSystems()
        {
            m_manager.Deactivate();
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&m_system);
        }

    private:
        // Declared first and therefore destroyed last, which keeps the pools alive until the
        // system and the manager are gone.
        VQ::InstancePoolManager m_pools;
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_system;
        VqToolsFramework::Components::PropertyManagerComponent m_manager;
    };

    //! Finds the world's entities.
    class InspectorApplication : public ReflectionApplicationStub
    {
    public:
        //! A new active entity holding the components, which it owns.
        VQ::Entity& AddActiveEntity(VQ::u64 id, const std::string& name, std::initializer_list<VQ::Component*> components)
        {
            // Held by a unique_ptr until it is stored at the end, so the entity and the components
            // already given to it are not lost if a step in between throws.
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), name.c_str());
            for (VQ::Component* component : components)
            {
                entity->AddComponent(component);
            }
            // The components are in by now, so initialising and activating the entity takes them
            // along. Init has to come before Activate.
            entity->Init();
            entity->Activate();
            // The vector stores pointers, so the returned reference stays good when later entities
            // make the vector grow. It ends when m_entities is cleared.
            m_entities.push_back(std::move(entity));
            return *m_entities.back();
        }
        // An unknown id gives null. Ids are not checked when entities are added, so of two with
        // the same id the one added first is found.
        VQ::Entity* FindEntity(const VQ::EntityId& id) override
        {
            for (auto& entity : m_entities)
            {
                if (entity->GetId() == id)
                {
                    return entity.get();
                }
            }
            return nullptr;
        }
        // Owns the entities. The fixture clears it by hand in its destructor, while the console,
        // the services and the hosts are still there for components that use them as they
        // deactivate.
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
    };

    //! The editor around a document-mode inspector panel, for tests that work its widgets as a user does: the
    //! console for the panel's switches, the world's entities (editor components are reflected), the document
    //! property editor's systems, the editor services and host, and a tools application with a real undo stack.
    class DocumentInspectorTest : public EditorTest
    {
    protected:
        // The members are already built when this body runs, so the serialize context is there to
        // reflect into. The console is created here and not by a test because a panel looks up its
        // switches there, and ShowPanel can only be called later.
        DocumentInspectorTest()
        {
            m_console = VqTests::CreateRegisteredConsole();
            m_app.Serialize().Class<VQ::Component>();
            VqToolsFramework::Components::EditorComponentBase::Reflect(&m_app.Serialize());
        }
        // The order is needed: the panel goes first because its editors show components, then the
        // entities that own those components, then the console. The other members follow once this
        // body is done.
        ~DocumentInspectorTest() override
        {
            ClosePanel();
            m_app.m_entities.clear();
            VqTests::DestroyRegisteredConsole(m_console);
        }

        //! The panel as the editor shows it, active (typed keys reach only the active window), with the selected
        //! entities' component editors built; the first of them.
        VqToolsFramework::ComponentEditor& ShowPanel()
        {
            // The new panel is built before an earlier one is released, so a test that shows a
            // second panel should call ClosePanel first if two must not exist at once.
            m_panel = std::make_unique<VqToolsFramework::EntityPropertyEditor>();
            m_panel->resize(400, 600);
            EXPECT_TRUE(VqTest::ShowActive(*m_panel));
            // Asked for directly, so that the component editors are there for the lines below
            // without waiting for a queued refresh.
            m_panel->UpdateContents();
            // ASSERT cannot be used in a function that returns a value, so a failure is recorded
            // and the code goes on. Select an entity that has components before calling this.
            EXPECT_FALSE(m_panel->GetComponentEditors().empty());
            return *m_panel->GetComponentEditors().at(0);
        }
        //! Before anything the panel's editors show goes away.
        void ClosePanel()
        {
            // Does nothing when there is no panel, so the destructor can call this after a test
            // has already done so.
            m_panel.reset();
            // Widgets given up with deleteLater stay until deferred deletes are delivered, and the
            // fixture's teardown runs no event loop to do that. Delivering them here removes them
            // while the entities and services still exist.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }

        std::unique_ptr<VQ::Console> m_console;
        // Comes ahead of the application, the systems and the fakes, so it can record what they
        // raise while being built and, as members are destroyed in reverse, while going away.
        RecordingTrace m_trace;
        InspectorApplication m_app;
        // Built after the application and before the panel, which is declared last. Even without
        // ClosePanel the panel would therefore be destroyed ahead of these systems, the services
        // and the hosts.
        DocumentEditorSystems m_documentEditor;
        FakeInspectorServices m_services;
        FakeEditorHost m_host;
        SelectingUndoTestHost m_tools;
        std::unique_ptr<VqToolsFramework::EntityPropertyEditor> m_panel;
    };
} // namespace VqTest
