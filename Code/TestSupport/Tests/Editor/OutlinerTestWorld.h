#pragma once
// A small editor around the entity outliner, for tests: a hierarchy of fake
// entities that answer the editor entity model's per-entity requests (and the
// lock and visibility requests), real VQ::Entity objects behind them for
// renames and component lookups, the undo tests' tools application (with a
// selection), the UI handler registry, and stand-ins for the focus-mode,
// read-only, container and editor-context services, each steerable by id.
// Tests change the fake hierarchy and then send the notification the editor
// would send. OutlinerWorld is the fixture; OutlinerScene is the same world
// without the fixture, for a window that shows an outliner among other panels.

#include <Editor/UndoTestHost.h>

#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Entity/EditorEntitySortBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerDragAndDropContext.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Interface/Interface.h>

#include <QCoreApplication>
#include <QMimeData>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace VqTest
{
    class OutlinerHost : public UndoTestHost
    {
    public:
        bool IsSelected(VQ::EntityId entityId) override
        {
            return std::find(m_selection.begin(), m_selection.end(), entityId) != m_selection.end();
        }
        void MarkEntitySelected(VQ::EntityId entityId) override
        {
            m_marked.push_back(VQ::u64(entityId));
            if (!IsSelected(entityId))
            {
                m_selection.push_back(entityId);
            }
        }
        void MarkEntitiesSelected(const VqToolsFramework::EntityIdList& entityIds) override
        {
            m_markedTogether.push_back(entityIds);
            for (const VQ::EntityId& entityId : entityIds)
            {
                if (!IsSelected(entityId))
                {
                    m_selection.push_back(entityId);
                }
            }
            // What the editor does in answer, while the caller still waits for the request.
            if (std::function<void()> answer = std::exchange(m_whileMarkingSelected, nullptr))
            {
                answer();
            }
        }
        void MarkEntitiesDeselected(const VqToolsFramework::EntityIdList& entityIds) override
        {
            for (const VQ::EntityId& entityId : entityIds)
            {
                m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), entityId), m_selection.end());
            }
        }
        //! Run once, inside the next request to mark a list selected.
        std::function<void()> m_whileMarkingSelected;
        std::vector<VQ::u64> m_marked;
        //! Each list asked to be selected in one request.
        std::vector<VqToolsFramework::EntityIdList> m_markedTogether;
    };

    class OutlinerScene;

    //! One entity of the fake hierarchy; the one at the invalid id is the root.
    class FakeEntity
        : public VqToolsFramework::EditorEntityInfoRequestBus::Handler
        , public VqToolsFramework::EditorLockComponentRequestBus::Handler
        , public VqToolsFramework::EditorVisibilityRequestBus::Handler
        , public VqToolsFramework::EditorEntitySortRequestBus::Handler
    {
    public:
        FakeEntity(OutlinerScene& world, VQ::EntityId id)
            : m_world(world)
            , m_id(id)
        {
            VqToolsFramework::EditorEntitySortRequestBus::Handler::BusConnect(id);
            VqToolsFramework::EditorEntityInfoRequestBus::Handler::BusConnect(id);
            VqToolsFramework::EditorLockComponentRequestBus::Handler::BusConnect(id);
            VqToolsFramework::EditorVisibilityRequestBus::Handler::BusConnect(id);
        }
        ~FakeEntity() override
        {
            VqToolsFramework::EditorVisibilityRequestBus::Handler::BusDisconnect();
            VqToolsFramework::EditorLockComponentRequestBus::Handler::BusDisconnect();
            VqToolsFramework::EditorEntityInfoRequestBus::Handler::BusDisconnect();
            VqToolsFramework::EditorEntitySortRequestBus::Handler::BusDisconnect();
        }

        VQ::EntityId GetParent() override { return m_parent; }
        VqToolsFramework::EntityIdList GetChildren() override { return m_children; }
        VQ::EntityId GetChild(VQ::u64 index) const override { return index < m_children.size() ? m_children[index] : VQ::EntityId(); }
        VQ::u64 GetChildCount() const override { return m_children.size(); }
        VQ::u64 GetChildIndex(VQ::EntityId childId) const override
        {
            return std::find(m_children.begin(), m_children.end(), childId) - m_children.begin();
        }
        VQStd::string GetName() const override;
        VQ::u64 GetIndexForSorting() const override { return m_sortIndex; }
        bool IsSelected() const override;
        bool IsJustThisEntityLocked() const override { return m_locked; }

        void SetLocked(bool locked) override { m_locked = locked; }
        bool GetLocked() override { return m_locked; }
        // The child order is the order of m_children.
        VqToolsFramework::EntityIdList GetChildEntityOrderArray() override { return m_children; }
        bool SetChildEntityOrderArray(const VqToolsFramework::EntityIdList& order) override
        {
            m_children = order;
            return true;
        }
        std::uint64_t GetChildEntityIndex(const VQ::EntityId& childId) override { return GetChildIndex(childId); }

        void SetVisibilityFlag(bool visible) override { m_visible = visible; }
        bool GetVisibilityFlag() override { return m_visible; }

        OutlinerScene& m_world;
        VQ::EntityId m_id;
        VQ::EntityId m_parent;
        VqToolsFramework::EntityIdList m_children;
        VQ::u64 m_sortIndex = 0;
        bool m_locked = false;
        bool m_visible = true;
    };

    class OutlinerServices
        : public VqToolsFramework::FocusModeInterface
        , public VqToolsFramework::ReadOnlyEntityPublicInterface
        , public VqToolsFramework::ContainerEntityInterface
    {
    public:
        OutlinerServices() { Publish(); }
        ~OutlinerServices() override { Withdraw(); }

        //! Withdrawn, another set of services may stand in for a while, as when their system components are
        //! deactivated and activated again while the outliner stays open.
        void Publish()
        {
            VQ::Interface<VqToolsFramework::FocusModeInterface>::Register(this);
            VQ::Interface<VqToolsFramework::ReadOnlyEntityPublicInterface>::Register(this);
            VQ::Interface<VqToolsFramework::ContainerEntityInterface>::Register(this);
        }
        void Withdraw()
        {
            VQ::Interface<VqToolsFramework::ContainerEntityInterface>::Unregister(this);
            VQ::Interface<VqToolsFramework::ReadOnlyEntityPublicInterface>::Unregister(this);
            VQ::Interface<VqToolsFramework::FocusModeInterface>::Unregister(this);
        }

        // Focus mode: everything is in focus but the listed entities.
        void SetFocusRoot(VQ::EntityId) override {}
        void ClearFocusRoot(VqFramework::EntityContextId) override {}
        VQ::EntityId GetFocusRoot(VqFramework::EntityContextId) override { return {}; }
        const VQStd::vector<VQ::EntityId>& GetFocusedEntities(VqFramework::EntityContextId) override { return m_none; }
        bool IsInFocusSubTree(VQ::EntityId entityId) const override { return !m_outOfFocus.count(VQ::u64(entityId)); }
        bool IsFocusRoot(VQ::EntityId) const override { return false; }

        bool IsReadOnly(const VQ::EntityId& entityId) override { return m_readOnly.count(VQ::u64(entityId)) != 0; }

        // Containers: the listed entities are closed containers.
        VqToolsFramework::ContainerEntityOperationResult RegisterEntityAsContainer(VQ::EntityId) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        VqToolsFramework::ContainerEntityOperationResult UnregisterEntityAsContainer(VQ::EntityId) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        bool IsContainer(VQ::EntityId entityId) const override { return m_closed.count(VQ::u64(entityId)) != 0; }
        VqToolsFramework::ContainerEntityOperationResult SetContainerOpen(VQ::EntityId, bool) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        bool IsContainerOpen(VQ::EntityId entityId) const override { return !m_closed.count(VQ::u64(entityId)); }
        VQ::EntityId FindHighestSelectableEntity(VQ::EntityId entityId) const override { return entityId; }
        void RefreshAllContainerEntities(VQ::Uuid) const override {}
        VqToolsFramework::ContainerEntityOperationResult Clear(VQ::Uuid) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        bool IsUnderClosedContainerEntity(VQ::EntityId) const override { return false; }

        std::set<VQ::u64> m_outOfFocus;
        std::set<VQ::u64> m_readOnly;
        std::set<VQ::u64> m_closed;
        VQStd::vector<VQ::EntityId> m_none;
    };

    class OutlinerContextStandIn : public VqToolsFramework::EditorEntityContextRequestBus::Handler
    {
    public:
        OutlinerContextStandIn() { BusConnect(); }
        ~OutlinerContextStandIn() override { BusDisconnect(); }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return m_contextId; }
        bool IsEditorEntity(VQ::EntityId entityId) override { return !m_notEditor.count(VQ::u64(entityId)); }

        VqFramework::EntityContextId m_contextId = VQ::Uuid::CreateString("{5C1A7E0B-3F52-4D8E-9A61-2B7C4D9E0F13}");
        std::set<VQ::u64> m_notEditor;
    };

    class OutlinerScene
    {
    public:
        OutlinerScene()
        {
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                auto found = m_objects.find(VQ::u64(id));
                return found == m_objects.end() ? nullptr : found->second.get();
            };
            m_fakes[0] = std::make_unique<FakeEntity>(*this, VQ::EntityId());
        }
        ~OutlinerScene() { Clear(); }
        OutlinerScene(const OutlinerScene&) = delete;
        OutlinerScene& operator=(const OutlinerScene&) = delete;

        //! Removes every entity, the root too: nothing answers for them any more.
        void Clear()
        {
            m_fakes.clear();
            m_objects.clear();
            m_app.m_findEntity = nullptr;
        }

        static VQ::u64 Key(VQ::EntityId id) { return id.IsValid() ? VQ::u64(id) : 0; }

        //! The tree most outliner tests start from: 1 Alpha (2 Bravo, 3 Charlie (5 Delta)), 4 Echo.
        void AddSampleTree()
        {
            Add(1, 0, "Alpha");
            Add(2, 1, "Bravo");
            Add(3, 1, "Charlie");
            Add(5, 3, "Delta");
            Add(4, 0, "Echo");
        }

        //! An entity under the parent (0 for the root), appended to the parent's children.
        FakeEntity& Add(VQ::u64 id, VQ::u64 parent = 0, const char* name = nullptr)
        {
            auto fake = std::make_unique<FakeEntity>(*this, VQ::EntityId(id));
            fake->m_parent = parent ? VQ::EntityId(parent) : VQ::EntityId();
            FakeEntity& parentFake = *m_fakes.at(parent);
            fake->m_sortIndex = parentFake.m_children.size();
            parentFake.m_children.push_back(VQ::EntityId(id));
            m_objects[id] = std::make_unique<VQ::Entity>(VQ::EntityId(id), name ? name : ("e" + std::to_string(id)).c_str());
            FakeEntity& made = *fake;
            m_fakes[id] = std::move(fake);
            return made;
        }
        FakeEntity& Fake(VQ::u64 id) { return *m_fakes.at(id); }
        static VqToolsFramework::EntityIdList Ids(std::initializer_list<VQ::u64> ids)
        {
            VqToolsFramework::EntityIdList list;
            for (VQ::u64 id : ids)
            {
                list.push_back(VQ::EntityId(id));
            }
            return list;
        }
        VQ::Entity& Object(VQ::u64 id) { return *m_objects.at(id); }

        void Select(std::initializer_list<VQ::u64> ids)
        {
            m_host.m_selection.clear();
            for (VQ::u64 id : ids)
            {
                m_host.m_selection.push_back(VQ::EntityId(id));
            }
        }

        //! Runs the zero-time timers the model queued.
        static void Turn()
        {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }

        ReflectionApplicationStub m_app;
        OutlinerHost m_host;
        OutlinerServices m_services;
        OutlinerContextStandIn m_context;
        VqToolsFramework::Components::EditorEntityUiSystemComponent m_uiRegistry;
        std::map<VQ::u64, std::unique_ptr<FakeEntity>> m_fakes;
        std::map<VQ::u64, std::unique_ptr<VQ::Entity>> m_objects;
    };

    //! The trace records from before the world exists until after it is gone.
    struct OutlinerTrace
    {
        RecordingTrace m_trace;
    };

    //! The outliner's other drop handler (prefabs and the like): it takes asset browser entries over any row it is
    //! asked about and, unless told to refuse, drops them; it records the parents it was asked about and the drops.
    class OutlinerDropHandler : public VqQtComponents::DragAndDropItemViewEventsBus::Handler
    {
    public:
        OutlinerDropHandler() { BusConnect(VqToolsFramework::EntityOutlinerContextId); }
        ~OutlinerDropHandler() override { BusDisconnect(); }
        void CanDropItemView(bool& accepted, VqQtComponents::DragAndDropContextBase& context) override
        {
            auto& outliner = static_cast<VqToolsFramework::EntityOutlinerDragAndDropContext&>(context);
            m_asked.push_back(VQ::u64(outliner.m_parentEntity));
            accepted = accepted || outliner.m_dataBeingDropped->hasFormat(VqToolsFramework::AssetBrowser::AssetBrowserEntry::GetMimeType());
        }
        void DoDropItemView(bool& accepted, VqQtComponents::DragAndDropContextBase&) override
        {
            ++m_drops;
            accepted = accepted || !m_refuseDrops;
        }
        std::vector<VQ::u64> m_asked;
        int m_drops = 0;
        //! Agrees while the drag is over a row, then fails the drop itself (an asset that cannot be placed).
        bool m_refuseDrops = false;
    };

    class OutlinerWorld
        : public EditorTest
        , public OutlinerTrace
        , public OutlinerScene
    {
    protected:
        void SetUp() override {}
        void TearDown() override { Clear(); }
    };

    inline VQStd::string FakeEntity::GetName() const
    {
        auto found = m_world.m_objects.find(OutlinerScene::Key(m_id));
        return found == m_world.m_objects.end() ? VQStd::string() : found->second->GetName();
    }

    inline bool FakeEntity::IsSelected() const
    {
        return const_cast<OutlinerHost&>(m_world.m_host).IsSelected(m_id);
    }
} // namespace VqTest
