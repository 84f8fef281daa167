#pragma once
// The editor around an editor entity model, for tests: real entities with a
// framework transform (for the parent) and a sort component (for the child
// order), an editor entity context stand-in that calls every entity it is
// told of an editor entity, the tools application host of the undo tests
// (also recording the child notices and answering the selection query), and
// a log of every structural notification the model and its entries send.
// Entities are registered with the model as the host would: EntityRegistered,
// then activation.

#include <Editor/UndoTestHost.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityModel.h>
#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqFramework/Components/TransformComponent.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace VqTest
{
    class ModelHost : public UndoTestHost
    {
    public:
        void EntityChildrenChanged(VQ::EntityId entityId) override { m_childNotices.push_back(VQ::u64(entityId)); }
        bool IsSelected(VQ::EntityId entityId) override { return m_selected.count(VQ::u64(entityId)) != 0; }
        std::vector<VQ::u64> m_childNotices;
        std::set<VQ::u64> m_selected;
    };

    class EditorContextStandIn : public VqToolsFramework::EditorEntityContextRequestBus::Handler
    {
    public:
        EditorContextStandIn() { BusConnect(); }
        ~EditorContextStandIn() override { BusDisconnect(); }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return m_contextId; }
        bool IsEditorEntity(VQ::EntityId entityId) override { return !m_notEditor.count(VQ::u64(entityId)); }

        VqFramework::EntityContextId m_contextId = VQ::Uuid::CreateString("{0D5E8E43-4C4B-4E57-8D1D-5A1A1C2E7B10}");
        std::set<VQ::u64> m_notEditor;
    };

    //! Every notification as text: "add+ P C", "add P C", "remove+ P C", "remove P C",
    //! "order+ P C i", "order P C i", "reset+", "reset", "selected E 1", "locked E 1",
    //! "visible E 1", "name E text"; the invalid id is written as "-".
    class InfoLog : public VqToolsFramework::EditorEntityInfoNotificationBus::Handler
    {
    public:
        InfoLog() { BusConnect(); }
        ~InfoLog() override { BusDisconnect(); }

        static std::string Id(VQ::EntityId id) { return id.IsValid() ? std::to_string(VQ::u64(id)) : "-"; }

        void OnEntityInfoResetBegin() override { m_log.push_back("reset+"); }
        void OnEntityInfoResetEnd() override { m_log.push_back("reset"); }
        void OnEntityInfoUpdatedAddChildBegin(VQ::EntityId p, VQ::EntityId c) override { m_log.push_back("add+ " + Id(p) + " " + Id(c)); }
        void OnEntityInfoUpdatedAddChildEnd(VQ::EntityId p, VQ::EntityId c) override { m_log.push_back("add " + Id(p) + " " + Id(c)); }
        void OnEntityInfoUpdatedRemoveChildBegin(VQ::EntityId p, VQ::EntityId c) override { m_log.push_back("remove+ " + Id(p) + " " + Id(c)); }
        void OnEntityInfoUpdatedRemoveChildEnd(VQ::EntityId p, VQ::EntityId c) override { m_log.push_back("remove " + Id(p) + " " + Id(c)); }
        void OnEntityInfoUpdatedOrderBegin(VQ::EntityId p, VQ::EntityId c, VQ::u64 i) override
        {
            m_log.push_back("order+ " + Id(p) + " " + Id(c) + " " + std::to_string(i));
        }
        void OnEntityInfoUpdatedOrderEnd(VQ::EntityId p, VQ::EntityId c, VQ::u64 i) override
        {
            m_log.push_back("order " + Id(p) + " " + Id(c) + " " + std::to_string(i));
        }
        void OnEntityInfoUpdatedSelection(VQ::EntityId e, bool on) override { m_log.push_back("selected " + Id(e) + (on ? " 1" : " 0")); }
        void OnEntityInfoUpdatedLocked(VQ::EntityId e, bool on) override { m_log.push_back("locked " + Id(e) + (on ? " 1" : " 0")); }
        void OnEntityInfoUpdatedVisibility(VQ::EntityId e, bool on) override { m_log.push_back("visible " + Id(e) + (on ? " 1" : " 0")); }
        void OnEntityInfoUpdatedName(VQ::EntityId e, const VQStd::string& name) override { m_log.push_back("name " + Id(e) + " " + name.c_str()); }

        //! Only the entries that start with the prefix.
        std::vector<std::string> Only(const std::string& prefix) const
        {
            std::vector<std::string> kept;
            for (const std::string& line : m_log)
            {
                if (line.rfind(prefix, 0) == 0)
                {
                    kept.push_back(line);
                }
            }
            return kept;
        }

        std::vector<std::string> m_log;
    };

    //! Enumerates the test's entities as the component application would.
    //! One entity's children as some answerer of the entity info requests gives them, true or not: child
    //! lists made from stored parents may lead back to an entity above.
    class ChildrenStandIn : public VqToolsFramework::EditorEntityInfoRequestBus::Handler
    {
    public:
        ChildrenStandIn(VQ::EntityId id, VqToolsFramework::EntityIdList children)
            : m_children(std::move(children))
        {
            BusConnect(id);
        }
        ~ChildrenStandIn() override { BusDisconnect(); }
        VqToolsFramework::EntityIdList GetChildren() override { return m_children; }
        VqToolsFramework::EntityIdList m_children;
    };

    class ModelApplication : public ReflectionApplicationStub
    {
    public:
        void EnumerateEntities(const EntityCallback& callback) override
        {
            for (auto& [id, entity] : *m_entities)
            {
                callback(entity.get());
            }
        }
        const std::map<VQ::u64, std::unique_ptr<VQ::Entity>>* m_entities = nullptr;
    };

    class EditorEntityModelTestWorld : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_app.m_entities = &m_entities;
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                auto found = m_entities.find(VQ::u64(id));
                return found == m_entities.end() ? nullptr : found->second.get();
            };
            m_model = std::make_unique<VqToolsFramework::EditorEntityModel>();
            m_log.m_log.clear();
        }
        void TearDown() override
        {
            m_model.reset();
            for (auto& [id, entity] : m_entities)
            {
                if (entity->GetState() == VQ::Entity::State::Active)
                {
                    entity->Deactivate();
                }
            }
            m_entities.clear();
            m_app.m_findEntity = nullptr;
            m_sortDescriptor->ReleaseDescriptor();
            m_transformDescriptor->ReleaseDescriptor();
        }

        //! An initialised entity under the parent (0 for none) at the local position, with a transform and a sort component.
        VQ::Entity& Make(VQ::u64 id, VQ::u64 parent = 0, const char* name = nullptr, const VQ::Vector3& at = VQ::Vector3::CreateZero())
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), name ? name : ("e" + std::to_string(id)).c_str());
            auto* transform = new VqFramework::TransformComponent();
            VQ::TransformConfig config(VQ::Transform::CreateTranslation(at));
            config.m_parentId = parent ? VQ::EntityId(parent) : VQ::EntityId();
            transform->SetConfiguration(config);
            entity->AddComponent(transform);
            entity->AddComponent(new VqToolsFramework::Components::EditorEntitySortComponent());
            entity->Init();
            VQ::Entity& made = *entity;
            m_entities[id] = std::move(entity);
            return made;
        }

        //! As the host does it: registered, then active.
        void Register(VQ::u64 id)
        {
            VqToolsFramework::ToolsApplicationEventBus::Broadcast(&VqToolsFramework::ToolsApplicationEvents::EntityRegistered, VQ::EntityId(id));
        }
        void Activate(VQ::u64 id) { m_entities.at(id)->Activate(); }
        //! Makes, registers and activates each (id, parent) pair, one batch for all.
        void AddAll(std::initializer_list<std::pair<VQ::u64, VQ::u64>> entities)
        {
            for (auto [id, parent] : entities)
            {
                Make(id, parent);
                Register(id);
            }
            for (auto [id, parent] : entities)
            {
                Activate(id);
            }
        }

        static VqToolsFramework::EntityIdList Ids(std::initializer_list<VQ::u64> ids)
        {
            VqToolsFramework::EntityIdList list;
            for (VQ::u64 id : ids)
            {
                list.push_back(VQ::EntityId(id));
            }
            return list;
        }
        VqToolsFramework::EntityIdList ChildrenOf(VQ::EntityId id)
        {
            VqToolsFramework::EntityIdList children;
            VqToolsFramework::EditorEntityInfoRequestBus::EventResult(children, id, &VqToolsFramework::EditorEntityInfoRequests::GetChildren);
            return children;
        }
        VqToolsFramework::EntityIdList ChildrenOf(VQ::u64 id) { return ChildrenOf(VQ::EntityId(id)); }
        VQ::EntityId ParentOf(VQ::u64 id)
        {
            VQ::EntityId parent;
            VqToolsFramework::EditorEntityInfoRequestBus::EventResult(parent, VQ::EntityId(id), &VqToolsFramework::EditorEntityInfoRequests::GetParent);
            return parent;
        }
        VqToolsFramework::EntityIdList OrderOf(VQ::u64 id)
        {
            VqToolsFramework::EntityIdList order;
            VqToolsFramework::EditorEntitySortRequestBus::EventResult(
                order, VQ::EntityId(id), &VqToolsFramework::EditorEntitySortRequests::GetChildEntityOrderArray);
            return order;
        }

        RecordingTrace m_trace;
        ModelApplication m_app;
        VQ::ComponentDescriptor* m_transformDescriptor = VqFramework::TransformComponent::CreateDescriptor();
        VQ::ComponentDescriptor* m_sortDescriptor = VqToolsFramework::Components::EditorEntitySortComponent::CreateDescriptor();
        ModelHost m_host;
        EditorContextStandIn m_context;
        InfoLog m_log;
        std::map<VQ::u64, std::unique_ptr<VQ::Entity>> m_entities;
        std::unique_ptr<VqToolsFramework::EditorEntityModel> m_model;
    };
} // namespace VqTest
