#include "PrefabSerializationFixture.h"

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Prefab/EditorPrefabComponent.h>
#include <VqToolsFramework/Prefab/PrefabSystemScriptingBus.h>
#include <VqToolsFramework/Prefab/PrefabSystemScriptingHandler.h>
#include <VqToolsFramework/ToolsComponents/EditorLockComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorVisibilityComponent.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <Common/ParentChangeListener.h>
#include <Common/PoisonFreedMemory.h>

#include <map>
#include <memory>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::Prefab;

    //! Answers the common-root question: every entity without a parent is top level.
    class HierarchyHost : public ToolsApplicationRequestBus::Handler
    {
    public:
        HierarchyHost() { BusConnect(); }
        ~HierarchyHost() override { BusDisconnect(); }
        void AddDirtyEntity(VQ::EntityId) override {}
        bool IsDuringUndoRedo() override { return false; }
        UndoSystem::URSequencePoint* BeginUndoBatch(const char*) override { return nullptr; }
        UndoSystem::URSequencePoint* ResumeUndoBatch(UndoSystem::URSequencePoint* batch, const char*) override { return batch; }
        bool EndUndoBatch() override { return true; }
        EntityIdList GetSelectedEntities() override { return {}; }
        EntityIdList GetHighlightedEntities() override { return {}; }
        bool FindCommonRoot(const EntityList& entities, VQ::EntityId& root, EntityList* topLevel) override
        {
            root = VQ::EntityId();
            if (topLevel)
            {
                *topLevel = entities;
            }
            return true;
        }
    };

    class PrefabSystemScriptingTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        void SetUp() override
        {
            PrefabSerializationFixture::SetUp();
            for (auto reflect : { &Components::EditorComponentBase::Reflect, &Components::EditorLockComponent::Reflect,
                     &Components::EditorVisibilityComponent::Reflect, &EditorPrefabComponent::Reflect, &Components::TransformComponent::Reflect })
            {
                reflect(&m_app.Serialize());
            }
            m_descriptors = { Components::EditorLockComponent::CreateDescriptor(), Components::EditorVisibilityComponent::CreateDescriptor(),
                EditorPrefabComponent::CreateDescriptor(), Components::TransformComponent::CreateDescriptor() };
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                auto found = m_entities.find(id);
                return found == m_entities.end() ? nullptr : found->second;
            };
        }
        void TearDown() override
        {
            m_app.m_findEntity = nullptr;
            m_system.RemoveAllTemplates();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
            PrefabSerializationFixture::TearDown();
        }

        //! An entity the editor would own, with an editor transform; the prefab takes it over.
        VQ::Entity* MakeEditorEntity(const char* name, Components::TransformComponent** transform = nullptr)
        {
            auto* entity = new VQ::Entity(name);
            auto* component = new Components::TransformComponent();
            entity->AddComponent(component);
            if (transform)
            {
                *transform = component;
            }
            m_entities[entity->GetId()] = entity;
            return entity;
        }
        //! The "Parent Entity" each stored entity's transform names, by entity name.
        std::map<std::string, std::string> StoredParents(TemplateId id)
        {
            std::map<std::string, std::string> parents;
            const PrefabDom& dom = m_system.FindTemplateDom(id);
            for (auto entity = dom["Entities"].MemberBegin(); entity != dom["Entities"].MemberEnd(); ++entity)
            {
                for (auto component = entity->value["Components"].MemberBegin(); component != entity->value["Components"].MemberEnd(); ++component)
                {
                    if (component->value.HasMember("Parent Entity"))
                    {
                        parents[entity->value["Name"].GetString()] = component->value["Parent Entity"].GetString();
                    }
                }
            }
            return parents;
        }
        static TemplateId Create(const VQStd::vector<VQ::EntityId>& ids, const char* path)
        {
            TemplateId id = TemplateId(12345);
            PrefabSystemScriptingBus::BroadcastResult(id, &PrefabSystemScriptingEbusTraits::CreatePrefabTemplate, ids, VQStd::string(path));
            return id;
        }

        HierarchyHost m_host;
        std::vector<VQ::ComponentDescriptor*> m_descriptors;
        std::map<VQ::EntityId, VQ::Entity*> m_entities;
    };

    TEST_F(PrefabSystemScriptingTest, AHandlerGivenNoPrefabSystemAnswersNoScript)
    {
        // Connected without a prefab system, the handler would take every script's request and call through nothing.
        m_system.Deactivate();
        {
            PrefabSystemScriptingHandler handler;
            m_trace.Clear();
            handler.Connect(nullptr);
            EXPECT_TRUE(m_trace.HasAssert("prefabSystemComponentInterface must not be null"));
            // No prefab takes the entity over, so it stays the test's.
            std::unique_ptr<VQ::Entity> lone(MakeEditorEntity("Lone"));
            EXPECT_EQ(Create({ lone->GetId() }, "Scripted/Nowhere.prefab"), TemplateId(12345)) << "no handler answered";
            handler.Disconnect();
            m_entities.erase(lone->GetId());
        }
        m_system.Activate();
        EXPECT_NE(Create({}, "Scripted/Again.prefab"), InvalidTemplateId) << "the prefab system's own handler is back";
    }

    // A connection given no prefab system is refused; the one the handler had goes on answering.
    TEST_F(PrefabSystemScriptingTest, NoPrefabSystemGivenToAConnectedHandlerKeepsTheOneItHad)
    {
        PrefabSystemScriptingHandler handler;
        handler.Connect(&m_system);
        m_trace.Clear();
        handler.Connect(nullptr);
        EXPECT_TRUE(m_trace.HasAssert("prefabSystemComponentInterface must not be null"));
        // The bus holds one handler, this one: it is asked as a script would ask.
        std::vector<TemplateId> made;
        PrefabSystemScriptingBus::EnumerateHandlers(
            [&made](PrefabSystemScriptingEbusTraits* scripting)
            {
                made.push_back(scripting->CreatePrefabTemplate({}, VQStd::string::format("Scripted/Kept%zu.prefab", made.size())));
                return true;
            });
        ASSERT_EQ(made.size(), 1u) << "the handler stays connected";
        for (TemplateId id : made)
        {
            EXPECT_NE(id, InvalidTemplateId);
        }
        handler.Disconnect();
    }

    TEST_F(PrefabSystemScriptingTest, MissingEntitiesAreReportedAndTheOthersGoUnderANewContainer)
    {
        const VQ::EntityId a = MakeEditorEntity("A")->GetId();
        const VQ::EntityId b = MakeEditorEntity("B")->GetId();
        m_trace.Clear();
        const TemplateId id = Create({ a, VQ::EntityId(42), b }, "Scripted/Pair.prefab");
        ASSERT_NE(id, InvalidTemplateId) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "PrefabSystemScriptingHandler: EntityId [42] was not found and will not be added to the prefab" });
        EXPECT_EQ(StoredParents(id), (std::map<std::string, std::string>{ { "A", "ContainerEntity" }, { "B", "ContainerEntity" } }));
        const PrefabDom& dom = m_system.FindTemplateDom(id);
        EXPECT_EQ(dom["ContainerEntity"]["Name"], "Pair");
        EXPECT_EQ(dom["ContainerEntity"]["Components"].MemberCount(), 4u) << VqTest::WriteJson(dom["ContainerEntity"]);

        // The instance went with the call; the template is instantiated afresh.
        EXPECT_TRUE(VQ::Interface<TemplateInstanceMapperInterface>::Get()->FindInstancesOwnedByTemplate(id)->get().empty());
        std::unique_ptr<Instance> fresh = m_system.InstantiatePrefab(id);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->GetEntityAliasCount(), 2u);
    }

    TEST_F(PrefabSystemScriptingTest, AnEmptyListMakesAContainerOnlyPrefabAndAFailureGivesTheInvalidId)
    {
        const TemplateId empty = Create({}, "Scripted/Empty.prefab");
        ASSERT_NE(empty, InvalidTemplateId);
        EXPECT_EQ(m_system.FindTemplateDom(empty)["Entities"].MemberCount(), 0u);

        m_trace.Clear();
        EXPECT_EQ(Create({}, "Scripted/Empty.prefab"), InvalidTemplateId);
        EXPECT_EQ(m_trace.Errors().back(), "PrefabSystemComponenent: Failed to create prefab Scripted/Empty.prefab");
    }

    TEST_F(PrefabSystemScriptingTest, CustomAliasesKeepTheFirstEntityOfAnAliasAndParentEveryOne)
    {
        Components::TransformComponent* transforms[2] = {};
        std::unique_ptr<VQ::Entity> entities[2] = { std::unique_ptr<VQ::Entity>(MakeEditorEntity("First", &transforms[0])),
            std::unique_ptr<VQ::Entity>(MakeEditorEntity("Second", &transforms[1])) };
        VQStd::unordered_map<VQ::EntityId, VQStd::string> aliases{ { entities[0]->GetId(), "Entity_Shared" },
            { entities[1]->GetId(), "Entity_Shared" } };
        TemplateId id = InvalidTemplateId;
        PrefabSystemScriptingBus::BroadcastResult(
            id, &PrefabSystemScriptingEbusTraits::CreatePrefabTemplateWithCustomEntityAliases, aliases, VQStd::string("Scripted/Aliased.prefab"));
        ASSERT_NE(id, InvalidTemplateId);
        const PrefabDom& dom = m_system.FindTemplateDom(id);
        ASSERT_EQ(dom["Entities"].MemberCount(), 1u);
        ASSERT_TRUE(dom["Entities"].HasMember("Entity_Shared"));
        // Which entity keeps the alias follows the map's order; the prefab took that one over.
        const int kept = std::string(dom["Entities"]["Entity_Shared"]["Name"].GetString()) == "First" ? 0 : 1;
        entities[kept].release();
        // The other stays outside the prefab, parented under the container all the same.
        EXPECT_TRUE(transforms[1 - kept]->GetParentId().IsValid());
        EXPECT_EQ(StoredParents(id).begin()->second, "ContainerEntity");
    }

    // Parenting the first entity under the container runs its listeners, which may destroy a later one of the
    // list: the prefab is made of the entities still there.
    TEST_F(PrefabSystemScriptingTest, AnEntityDestroyedWhileAnotherIsParentedIsLeftOutOfThePrefab)
    {
        VQ::Entity* a = MakeEditorEntity("A");
        VQ::Entity* b = MakeEditorEntity("B");
        VQ::Entity* c = MakeEditorEntity("C");
        for (VQ::Entity* entity : { a, b, c })
        {
            entity->Init();
            entity->Activate();
        }
        const VQ::EntityId doomed = b->GetId();
        VqTest::ParentChangeListener listener(a->GetId(),
            [this, doomed](VQ::EntityId, VQ::EntityId)
            {
                if (VQ::Entity* entity = m_entities[doomed])
                {
                    m_entities.erase(doomed);
                    delete entity;
                }
            });
        const VqTest::ScopedFreedMemoryPoison poison;
        const TemplateId id = Create({ a->GetId(), doomed, c->GetId() }, "Scripted/Survivors.prefab");
        ASSERT_NE(id, InvalidTemplateId) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(StoredParents(id), (std::map<std::string, std::string>{ { "A", "ContainerEntity" }, { "C", "ContainerEntity" } }));
    }
    // The aliased form parents the same way, so its listeners may destroy an aliased entity too.
    TEST_F(PrefabSystemScriptingTest, AnAliasedEntityDestroyedWhileAnotherIsParentedIsLeftOutOfThePrefab)
    {
        VQ::Entity* a = MakeEditorEntity("A");
        VQ::Entity* b = MakeEditorEntity("B");
        for (VQ::Entity* entity : { a, b })
        {
            entity->Init();
            entity->Activate();
        }
        const VQ::EntityId doomed = b->GetId();
        VqTest::ParentChangeListener listener(a->GetId(),
            [this, doomed](VQ::EntityId, VQ::EntityId)
            {
                if (VQ::Entity* entity = m_entities[doomed])
                {
                    m_entities.erase(doomed);
                    delete entity;
                }
            });
        const VQStd::unordered_map<VQ::EntityId, VQStd::string> aliases{ { a->GetId(), "Entity_A" }, { doomed, "Entity_B" } };
        const VqTest::ScopedFreedMemoryPoison poison;
        TemplateId id = InvalidTemplateId;
        PrefabSystemScriptingBus::BroadcastResult(
            id, &PrefabSystemScriptingEbusTraits::CreatePrefabTemplateWithCustomEntityAliases, aliases, VQStd::string("Scripted/AliasSurvivors.prefab"));
        ASSERT_NE(id, InvalidTemplateId) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(StoredParents(id), (std::map<std::string, std::string>{ { "A", "ContainerEntity" } }));
    }
} // namespace
