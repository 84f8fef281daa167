/*
 * Checks how entities marked editor-only are cut out of the transform hierarchy and how references
 * still pointing at them are reported. Each test builds entities through the fixture, which owns
 * them, and passes raw pointers plus a set of editor-only ids to a handler.
 * FixTransformRelationships rewrites the parents and local transforms in place, ValidateReferences
 * looks for leftover ids through the serialize context, and HandleEditorOnlyEntities gives the
 * result of both, so the fix has to come before the check. The UI handler is tested against a
 * stand-alone bus listener, because it has no answer of its own without one.
 */
#include <VqToolsFramework/Prefab/Spawnable/EditorOnlyEntityHandler.h>
#include <VqToolsFramework/Prefab/Spawnable/ComponentRequirementsValidator.h>
#include <VqToolsFramework/Slice/UiFrameworkBus.h>

#include <VqFramework/Components/TransformComponent.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace EditorOnlyEntityHandlerTests
{
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;

    //! Holds the id of another entity in a reflected field.
    class ReferenceComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(ReferenceComponent, "{A7D2C4E6-1B3F-4A5C-8D9E-0F1A2B3C4D51}")
        static void Reflect(VQ::ReflectContext* context)
        {
            // The cast gives null for a reflection context of another kind, and then nothing is
            // registered.
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // The handlers receive a serialize context alongside the entities, so this
                // registration is what makes the id in m_target visible to the reference check. An
                // unregistered field would leave the tests below with nothing to find.
                serialize->Class<ReferenceComponent, VQ::Component>()->Field("Target", &ReferenceComponent::m_target);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        VQ::EntityId m_target;
    };

    // Builds a local transform whose translation, rotation and scale all matter, so that composing
    // parent and child in the wrong order gives a visibly different result. Y is fixed at 1, which
    // keeps the translation away from zero even when x is 0.
    VQ::Transform Local(float x, float angle, float scale)
    {
        VQ::Transform transform = VQ::Transform::CreateRotationZ(angle);
        transform.SetTranslation(VQ::Vector3(x, 1.0f, 0.0f));
        transform.SetUniformScale(scale);
        return transform;
    }

    class EditorOnlyEntityHandlerTest : public ::testing::Test
    {
    protected:
        // Registers every type the entities here are made of. m_trace is declared before m_context
        // and is therefore already constructed while this body runs.
        EditorOnlyEntityHandlerTest()
        {
            VQ::MathReflect(&m_context);
            VQ::Entity::Reflect(&m_context);
            VqFramework::TransformComponent::Reflect(&m_context);
            ReferenceComponent::Reflect(&m_context);
        }

        // Creates an entity named "e" plus its id, so id 3 becomes "e3", the name the expected
        // error texts rely on. A parent of 0 stands for no parent. With withTransform false, both
        // parent and local are ignored. The entity is neither initialised nor activated, and the
        // fixture keeps ownership of the returned pointer.
        VQ::Entity* Make(VQ::u64 id, VQ::u64 parent, const VQ::Transform& local, bool withTransform = true)
        {
            m_entities.push_back(std::make_unique<VQ::Entity>(VQ::EntityId(id), "e" + std::to_string(id)));
            VQ::Entity* entity = m_entities.back().get();
            if (withTransform)
            {
                auto* transform = new VqFramework::TransformComponent();
                entity->AddComponent(transform);
                VQ::TransformConfig config(local);
                // The parent is stored as a bare id and need not exist yet, which lets tests
                // create children first or build parent cycles.
                config.m_parentId = parent ? VQ::EntityId(parent) : VQ::EntityId();
                EXPECT_TRUE(transform->SetConfiguration(config));
            }
            return entity;
        }

        static VQ::TransformInterface* TransformOf(VQ::Entity* entity) { return entity->FindComponent<VqFramework::TransformComponent>(); }

        // Gives raw pointers in creation order; they stay valid only until m_entities is cleared
        // or the fixture ends.
        std::vector<VQ::Entity*> All() const
        {
            std::vector<VQ::Entity*> all;
            for (const auto& entity : m_entities)
            {
                all.push_back(entity.get());
            }
            return all;
        }

        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context;
        // Declared last so that the entities are destroyed first, while the serialize context and
        // the trace still exist.
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
    };

    // The result must not depend on whether a parent is listed before or after its child, hence
    // the same chain in both directions.
    TEST_F(EditorOnlyEntityHandlerTest, ChildrenOfEditorOnlyEntitiesMoveUpKeepingTheirPlacementInAnyListOrder)
    {
        struct Case
        {
            const char* m_label;
            std::vector<int> m_order; //!< indices into P, E1, E2, C
            bool m_twoEditorOnly;
        };
        const Case cases[] = {
            { "one editor-only parent", { 0, 1, 3 }, false },
            { "chain, upper first", { 0, 1, 2, 3 }, true },
            { "chain, lower first", { 3, 2, 1, 0 }, true },
        };
        for (const Case& testCase : cases)
        {
            // Every case uses ids 1 to 4 again, so the entities of the previous case are destroyed
            // first.
            m_entities.clear();
            const VQ::Transform e1Local = Local(2.0f, 0.5f, 2.0f);
            const VQ::Transform e2Local = Local(-1.0f, 0.25f, 0.5f);
            const VQ::Transform cLocal = Local(3.0f, -0.75f, 1.5f);
            VQ::Entity* p = Make(1, 0, Local(0.0f, 0.0f, 1.0f));
            VQ::Entity* e1 = Make(2, 1, e1Local);
            VQ::Entity* e2 = Make(3, 2, e2Local);
            // With one editor-only parent C hangs directly under E1 (id 2), and E2 is created but
            // left out of the list. In the chain C hangs under E2 (id 3), which hangs under E1.
            VQ::Entity* c = Make(4, testCase.m_twoEditorOnly ? 3 : 2, cLocal);
            VQ::Entity* pool[] = { p, e1, e2, c };
            VQStd::vector<VQ::Entity*> list;
            for (int index : testCase.m_order)
            {
                list.push_back(pool[index]);
            }
            EditorOnlyEntityIdSet editorOnly{ e1->GetId() };
            // The parent's transform goes on the left. For one parent the scales give 2 * 1.5 = 3
            // and the angles 0.5 - 0.75 = -0.25.
            VQ::Transform expected = e1Local * cLocal;
            if (testCase.m_twoEditorOnly)
            {
                editorOnly.insert(e2->GetId());
                // Both dropped levels are folded into the child: scale 2 * 0.5 * 1.5 = 1.5 and
                // angle 0.5 + 0.25 - 0.75 = 0. Skipping a level or applying one twice would miss
                // these values.
                expected = e1Local * (e2Local * cLocal);
            }

            WorldEditorOnlyEntityHandler::FixTransformRelationships(list, editorOnly);
            // P is the nearest ancestor that is not editor-only, so C ends up there and not at an
            // intermediate entity.
            EXPECT_EQ(TransformOf(c)->GetParentId(), p->GetId()) << testCase.m_label;
            EXPECT_TRUE(TransformOf(c)->GetLocalTM().IsClose(expected, 1e-4f)) << testCase.m_label;
        }
    }

    // With no runtime ancestor left, the child must lose its parent id altogether while still
    // taking over the root's placement.
    TEST_F(EditorOnlyEntityHandlerTest, AChildOfAnEditorOnlyRootBecomesARoot)
    {
        const VQ::Transform rootLocal = Local(5.0f, 1.0f, 3.0f);
        const VQ::Transform childLocal = Local(1.0f, 0.0f, 1.0f);
        VQ::Entity* root = Make(1, 0, rootLocal);
        VQ::Entity* child = Make(2, 1, childLocal);
        // An editor-only entity without a transform component has no parent or placement to pass
        // on; listing it first shows that it does not stop the others from being processed.
        VQ::Entity* bare = Make(3, 0, VQ::Transform::CreateIdentity(), false);
        WorldEditorOnlyEntityHandler::FixTransformRelationships({ bare, child, root }, { root->GetId(), bare->GetId() });
        EXPECT_FALSE(TransformOf(child)->GetParentId().IsValid());
        EXPECT_TRUE(TransformOf(child)->GetLocalTM().IsClose(rootLocal * childLocal, 1e-4f));
    }

    TEST_F(EditorOnlyEntityHandlerTest, RuntimeEntitiesThatStillReferToEditorOnlyOnesFailTheCheck)
    {
        VQ::Entity* editorOnly = Make(1, 0, VQ::Transform::CreateIdentity());
        VQ::Entity* child = Make(2, 1, VQ::Transform::CreateIdentity());
        VQ::Entity* holder = Make(3, 0, VQ::Transform::CreateIdentity());
        VQ::Entity* second = Make(4, 0, VQ::Transform::CreateIdentity());
        auto* reference = new ReferenceComponent();
        holder->AddComponent(reference);
        auto* secondReference = new ReferenceComponent();
        secondReference->m_target = editorOnly->GetId();
        second->AddComponent(secondReference);
        WorldEditorOnlyEntityHandler handler;
        const EditorOnlyEntityIdSet ids{ editorOnly->GetId() };

        // Validation alone changes no parents, so the child's transform still holds id 1 and
        // counts as a reference like any other.
        EXPECT_FALSE(handler.ValidateReferences({ editorOnly, child }, ids, m_context).IsSuccess()) << "the child still names its parent";
        reference->m_target = editorOnly->GetId();
        // The full handling reparents the child first, so e2 no longer fails. Both e3 and e4 now
        // refer to the dropped entity, and the error names e3, the earlier one in the list.
        const auto result = handler.HandleEditorOnlyEntities({ editorOnly, child, holder, second }, ids, m_context);
        ASSERT_FALSE(result.IsSuccess());
        EXPECT_EQ(result.GetError(), "A runtime entity (e3) contains references to an entity marked as editor-only.");
        reference->m_target = VQ::EntityId();
        // With e3 cleared the same input fails on e4, which shows that the check goes on past
        // entities that pass. It also runs the handling again on a hierarchy that was already
        // fixed.
        EXPECT_EQ(handler.HandleEditorOnlyEntities({ editorOnly, child, holder, second }, ids, m_context).GetError(),
            "A runtime entity (e4) contains references to an entity marked as editor-only.");
        second->FindComponent<ReferenceComponent>()->m_target = VQ::EntityId();
        EXPECT_TRUE(handler.HandleEditorOnlyEntities({ editorOnly, child, holder, second }, ids, m_context).IsSuccess());
    }

    // Walking up from C alternates between e1 and e2 for ever, and from D stays on the
    // self-parented entity, so the walk needs an end of its own. Finishing this test at all is
    // part of what it proves.
    TEST_F(EditorOnlyEntityHandlerTest, ParentCyclesAndRepeatedEntitiesEndAndAreReported)
    {
        // A prefab file can hold any parent ids: two editor-only entities parented to each other, one parented to
        // itself, and the same entity listed twice.
        const VQ::Transform cLocal = Local(1.0f, 0.5f, 2.0f);
        VQ::Entity* e1 = Make(1, 2, Local(2.0f, 0.0f, 1.0f));
        VQ::Entity* e2 = Make(2, 1, Local(0.0f, 1.0f, 1.0f));
        VQ::Entity* self = Make(3, 3, Local(4.0f, 0.0f, 1.0f));
        VQ::Entity* c = Make(4, 1, cLocal);
        VQ::Entity* d = Make(5, 3, cLocal);
        VQ::Entity* free = Make(6, 0, cLocal);
        const EditorOnlyEntityIdSet ids{ e1->GetId(), e2->GetId(), self->GetId() };
        const auto result = WorldEditorOnlyEntityHandler().HandleEditorOnlyEntities({ e1, c, e2, c, self, d, free, e1 }, ids, m_context);
        // The children cannot reach a runtime parent: they still name a dropped entity, which the check reports.
        ASSERT_FALSE(result.IsSuccess());
        // C (e4) comes before D (e5) in the list, so it is the one reported.
        EXPECT_EQ(result.GetError(), "A runtime entity (e4) contains references to an entity marked as editor-only.");
        // Either member of the cycle is accepted as C's final parent, since only the fact that it
        // is still a dropped id matters.
        EXPECT_EQ(ids.count(TransformOf(c)->GetParentId()), 1u);
        EXPECT_EQ(TransformOf(d)->GetParentId(), self->GetId());
        EXPECT_FALSE(TransformOf(free)->GetParentId().IsValid());
        // An unrelated root in the same list must come through the cycle handling unchanged, hence
        // the tighter tolerance.
        EXPECT_TRUE(TransformOf(free)->GetLocalTM().IsClose(cLocal, 1e-6f));
    }

    TEST_F(EditorOnlyEntityHandlerTest, TheFailedCheckNamesTheEntityWhateverItsName)
    {
        VQ::Entity* editorOnly = Make(1, 0, VQ::Transform::CreateIdentity());
        VQ::Entity* holder = Make(2, 0, VQ::Transform::CreateIdentity());
        auto* reference = new ReferenceComponent();
        reference->m_target = editorOnly->GetId();
        holder->AddComponent(reference);
        const EditorOnlyEntityIdSet ids{ editorOnly->GetId() };
        // Names come from the prefab file; a long one must not cut off the explanation that follows it.
        for (const std::string& name : { std::string("%s%n"), std::string(5000, 'n') })
        {
            holder->SetName(name.c_str());
            const auto result = WorldEditorOnlyEntityHandler().ValidateReferences({ editorOnly, holder }, ids, m_context);
            ASSERT_FALSE(result.IsSuccess());
            const std::string expected = "A runtime entity (" + name + ") contains references to an entity marked as editor-only.";
            // Compared inside EXPECT_TRUE so that a failure prints the two lengths instead of
            // thousands of characters.
            EXPECT_TRUE(result.GetError() == expected.c_str()) << "a name of " << name.size() << " characters gave "
                                                                << result.GetError().size() << " characters, not " << expected.size();
        }
    }

    class UiSystem : public VqToolsFramework::UiFrameworkBus::Handler
    {
    public:
        UiSystem() { BusConnect(); }
        ~UiSystem() override { BusDisconnect(); }
        bool IsUiElementEntity(VQ::Entity* entity) override { return entity->GetId() == VQ::EntityId(9); }
        // Adds 99 instead of the entity's own id, so the test can tell an id chosen by the UI
        // system from one the handler inserted itself.
        void AddUiEditorOnlyEntity(VQ::Entity*, VqToolsFramework::EntityIdSet& ids) override { ids.insert(VQ::EntityId(99)); }
        void HandleUiEditorOnlyEntities(const VQStd::vector<VQ::Entity*>& entities, const VqToolsFramework::EntityIdSet&) override
        {
            m_handled += entities.size();
        }
        std::size_t m_handled = 0;
    };

    TEST_F(EditorOnlyEntityHandlerTest, HandlersClaimEntitiesByTheirKindAndTheUiHandlerDefersToTheUiSystem)
    {
        VQ::Entity* withTransform = Make(1, 0, VQ::Transform::CreateIdentity());
        VQ::Entity* uiElement = Make(9, 0, VQ::Transform::CreateIdentity(), false);
        WorldEditorOnlyEntityHandler world;
        UiEditorOnlyEntityHandler ui;
        EXPECT_TRUE(world.IsEntityUniquelyForThisHandler(withTransform));
        EXPECT_FALSE(world.IsEntityUniquelyForThisHandler(uiElement));
        // Nothing listens on the UI bus until the UiSystem object is created further down, so the
        // handler must decline the element and leave the set untouched.
        EXPECT_FALSE(ui.IsEntityUniquelyForThisHandler(uiElement)) << "no UI system connected";
        EditorOnlyEntityIdSet ids;
        ui.AddEditorOnlyEntity(uiElement, ids);
        EXPECT_TRUE(ids.empty());
        world.AddEditorOnlyEntity(withTransform, ids);
        EXPECT_EQ(ids, (EditorOnlyEntityIdSet{ withTransform->GetId() }));

        UiSystem system;
        EXPECT_TRUE(ui.IsEntityUniquelyForThisHandler(uiElement));
        // After this call the set holds 1 from the world handler and 99 from the UI system, but
        // not 9.
        ui.AddEditorOnlyEntity(uiElement, ids);
        EXPECT_EQ(ids.count(VQ::EntityId(99)), 1u);
        EXPECT_EQ(ids.count(uiElement->GetId()), 0u);
        EXPECT_TRUE(ui.HandleEditorOnlyEntities({ uiElement }, ids, m_context).IsSuccess());
        EXPECT_EQ(system.m_handled, 1u);
        EXPECT_TRUE(world.RTTI_IsTypeOf(EditorOnlyEntityHandler::RTTI_Type()));
    }

    // Pins the complete namespace-qualified names, so moving or renaming either class fails here
    // instead of silently changing the name it is known by.
    TEST(ExportCheckTypeNames, TheExportChecksGoByTheirFullNames)
    {
        EXPECT_STREQ(EditorOnlyEntityHandler::RTTI_TypeName(), "VqToolsFramework::Prefab::PrefabConversionUtils::EditorOnlyEntityHandler");
        EXPECT_STREQ(ComponentRequirementsValidator::RTTI_TypeName(), "VqToolsFramework::Prefab::PrefabConversionUtils::ComponentRequirementsValidator");
    }
} // namespace EditorOnlyEntityHandlerTests
