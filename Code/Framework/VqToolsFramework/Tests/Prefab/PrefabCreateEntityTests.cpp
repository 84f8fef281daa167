/*
 * Creates entities through the prefab handler and checks what that leaves in the owning instance,
 * the template DOM, the undo stack and the selection. A test first focuses an instance, because
 * the focus decides both the default parent and whether the change is recorded directly or as an
 * override. Parents and positions are read back over the transform bus, which is why the fixture
 * holds the transform component's descriptor for as long as a test runs. Refused creations must
 * leave entity counts and name numbering untouched.
 */
#include "PrefabPublicHandlerTestWorld.h"

#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>

#include <VqFramework/Components/TransformComponent.h>

#include <VqCore/Component/TransformBus.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::WriteJson;

    class PrefabCreateEntityTest : public VqTest::PrefabPublicHandlerTestWorld
    {
    protected:
        // The descriptor goes last, so it still exists while the base class tears down its world
        // and whatever transform components live there.
        void TearDown() override
        {
            PrefabPublicHandlerTestWorld::TearDown();
            m_transformDescriptor->ReleaseDescriptor();
        }
        void Focus(VQ::u64 entity) { m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(entity)); }
        // If nothing answers on the bus, the result stays a default, invalid id, so a comparison
        // with a real parent fails instead of passing by accident.
        VQ::EntityId ParentOf(VQ::EntityId entity)
        {
            VQ::EntityId parent;
            VQ::TransformBus::EventResult(parent, entity, &VQ::TransformInterface::GetParentId);
            return parent;
        }

        VQ::ComponentDescriptor* m_transformDescriptor = VqFramework::TransformComponent::CreateDescriptor();
        // Built after the base class, whose application it takes, and counts the entities added to
        // the editor context.
        VqTest::EditorEntityContext m_context{ m_app };
    };

    TEST_F(PrefabCreateEntityTest, ANewEntityGoesUnderTheFocusedContainerAsOneUndoableStep)
    {
        // 21 belongs to the instance whose container is 20. The invalid parent id passed next
        // makes the handler fall back to that container.
        Focus(21);
        const PrefabEntityResult result = m_handler->CreateEntity(VQ::EntityId(), VQ::Vector3(1.0f, 2.0f, 3.0f));
        ASSERT_TRUE(result.IsSuccess()) << result.GetError();
        const VQ::EntityId id = result.GetValue();
        // Looked up with at(), since operator[] would insert a null pointer for an unknown id and
        // so hide the failure.
        VQ::Entity* entity = m_app.m_entities.at(id);
        EXPECT_EQ(entity->GetName(), "Entity1");
        EXPECT_EQ(ParentOf(id), VQ::EntityId(20));
        VQ::Vector3 local;
        VQ::TransformBus::EventResult(local, id, &VQ::TransformInterface::GetLocalTranslation);
        EXPECT_EQ(local, VQ::Vector3(1.0f, 2.0f, 3.0f)) << "relative to the container";

        // The cast selects the const overload, whose result converts to a string. The non-const
        // one returns an optional, as the next test uses it.
        const VQStd::string alias(static_cast<const Instance&>(*m_b).GetEntityAlias(id));
        ASSERT_FALSE(alias.empty());
        // The expected id is rebuilt from the instance's path plus the alias. As nothing else goes
        // into it, the same alias path gives the same id again.
        VQ::IO::Path aliasPath = m_b->GetAbsoluteInstanceAliasPath();
        aliasPath /= alias;
        EXPECT_EQ(id, InstanceEntityIdMapper::GenerateEntityIdForAliasPath(aliasPath.Native())) << "the id follows from the alias path";

        EXPECT_TRUE(m_system.FindTemplateDom(m_b->GetTemplateId())["Entities"].HasMember(alias.c_str()));
        EXPECT_EQ(m_host.m_selection, VqToolsFramework::EntityIdList{ id });
        EXPECT_EQ(m_context.m_added, 1);
        // One root with two children means that a single Undo reverts the whole creation, which
        // the last step relies on.
        ASSERT_EQ(m_host.m_stack.GetRootCount(), 1u);
        const auto* batch = m_host.m_stack.GetTop();
        EXPECT_EQ(batch->GetName(), "Add Entity");
        ASSERT_EQ(batch->GetChildren().size(), 2u);
        EXPECT_EQ(batch->GetChildren()[0]->GetName(), "Undo Adding Entity");

        m_host.Undo();
        EXPECT_FALSE(m_system.FindTemplateDom(m_b->GetTemplateId())["Entities"].HasMember(alias.c_str()));
    }

    TEST_F(PrefabCreateEntityTest, NamesCountUpAcrossBothOperationsAndBelowTheFocusTheyAreOverrides)
    {
        // 11 is in the focused instance, but 21 is in one nested below it, so the second creation
        // is recorded as an override.
        Focus(11);
        ASSERT_TRUE(m_handler->CreateEntity(VQ::EntityId(11), VQ::Vector3::CreateZero()).IsSuccess());
        bool called = false;
        const PrefabEntityResult second = m_handler->CreateEntityWithComponent(VQ::EntityId(21), VQ::Vector3::CreateZero(),
            [&called](VQ::Entity* entity)
            {
                called = true;
                entity->SetName("renamed by the caller");
            });
        ASSERT_TRUE(second.IsSuccess()) << second.GetError();
        EXPECT_TRUE(called);
        EXPECT_TRUE(m_b->GetEntityAlias(second.GetValue()).has_value()) << "owned by the parent's instance";
        EXPECT_EQ(m_host.m_stack.GetTop()->GetChildren()[0]->GetName(), "Undo Adding Entity As Override");

        // An override is kept as patches on the link of the nested instance, so the new entity is
        // looked for there. Finding the new name shows that the callback ran before the change was
        // recorded.
        PrefabDom patches;
        m_system.FindLink(m_b->GetLinkId())->get().GetLinkPatches(patches, patches.GetAllocator());
        EXPECT_NE(WriteJson(patches).find("renamed by the caller"), std::string::npos) << "what the callback adds is recorded";

        const PrefabEntityResult third = m_handler->CreateEntity(VQ::EntityId(11), VQ::Vector3::CreateZero());
        // The second entity used up number 2 although its callback renamed it, so the third gets
        // 3.
        EXPECT_EQ(m_app.m_entities.at(third.GetValue())->GetName(), "Entity3");
    }

    TEST_F(PrefabCreateEntityTest, ACreationThatCannotBeRecordedLeavesNoEntityBehind)
    {
        struct Case
        {
            VQ::u64 m_focus; // 0: nothing focused
            // 0 passes an invalid parent id.
            VQ::u64 m_parent;
            // When false, the parent is taken out of the application's entities for the call,
            // while its instance still owns it.
            bool m_parentKnown;
            const char* m_error;
        };
        // The order matters: focus is not cleared between cases, so the one without focus has to
        // come first.
        const Case cases[] = {
            { 0, 0, true, "Can't find current focused prefab instance." },
            { 2, 11, false, "Parent entity cannot be found while adding an entity." },
        };
        for (const Case& testCase : cases)
        {
            if (testCase.m_focus)
            {
                Focus(testCase.m_focus);
            }
            VQ::Entity* parent = testCase.m_parent ? Entity(testCase.m_parent) : nullptr;
            if (!testCase.m_parentKnown)
            {
                // This removes the map entry and not the entity, so the pointer stays valid and
                // can be put back after the checks.
                m_app.m_entities.erase(parent->GetId());
            }
            // Counted after the parent was taken out, so the count matches again if the failed
            // call adds nothing.
            const std::size_t entities = m_app.m_entities.size();
            bool called = false;
            const PrefabEntityResult result = m_handler->CreateEntityWithComponent(
                VQ::EntityId(testCase.m_parent ? testCase.m_parent : VQ::u64(VQ::EntityId())), VQ::Vector3::CreateZero(),
                [&called](VQ::Entity*) { called = true; });
            EXPECT_EQ(result.GetError(), testCase.m_error);
            EXPECT_EQ(m_app.m_entities.size(), entities) << testCase.m_error;
            EXPECT_EQ(m_root->GetEntityAliases().size() + m_a->GetEntityAliases().size(), 2u) << "only the two \"E\": " << testCase.m_error;
            EXPECT_EQ(m_context.m_added, 0) << testCase.m_error;
            EXPECT_FALSE(called) << testCase.m_error;
            if (parent)
            {
                m_app.m_entities[parent->GetId()] = parent;
            }
        }
        Focus(2);
        const PrefabEntityResult created = m_handler->CreateEntity(VQ::EntityId(), VQ::Vector3::CreateZero());
        ASSERT_TRUE(created.IsSuccess()) << created.GetError();
        EXPECT_EQ(m_app.m_entities.at(created.GetValue())->GetName(), "Entity1") << "failed creations do not count";
        EXPECT_EQ(ParentOf(created.GetValue()), VQ::EntityId(1)) << "under the level's container";
    }

    TEST_F(PrefabCreateEntityTest, ClosedContainersReadOnlyParentsAndStrangersAreRefused)
    {
        Focus(2);
        m_services.m_open[20] = false;
        EXPECT_EQ(m_handler->CreateEntity(VQ::EntityId(20), VQ::Vector3::CreateZero()).GetError(),
            "Cannot add entity because the parent entity (id '20') is a closed container entity.");
        m_services.m_readOnly = { 11 };
        EXPECT_EQ(m_handler->CreateEntity(VQ::EntityId(11), VQ::Vector3::CreateZero()).GetError(),
            "Cannot add entity because the parent entity (id '11') is marked as read only.");
        // No instance owns 999, so the refusal differs from the one for a parent that is owned but
        // unknown to the application.
        EXPECT_EQ(m_handler->CreateEntity(VQ::EntityId(999), VQ::Vector3::CreateZero()).GetError(),
            "Cannot add entity because the owning instance of parent entity with id '999' could not be found.");
        // The closed container and the read-only mark are still set here, but neither concerns
        // entity 2.
        const PrefabEntityResult created = m_handler->CreateEntity(VQ::EntityId(2), VQ::Vector3::CreateZero());
        ASSERT_TRUE(created.IsSuccess());
        EXPECT_EQ(m_app.m_entities.at(created.GetValue())->GetName(), "Entity1") << "refusals do not count";
    }
} // namespace
