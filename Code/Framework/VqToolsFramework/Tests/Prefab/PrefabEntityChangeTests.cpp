/*
 * Checks how the handler turns a change to a live entity into undo nodes. A test usually sets the
 * focus, calls Place to give the entity a parent and a cached state, changes it, and then lets the
 * handler record into a batch. Focus and parent decide the outcome: an edit of the owner's
 * template, an override, a transfer to another prefab, or a refusal. The order matters, since the
 * cached state tells the handler which parent the entity had before.
 */
#include "PrefabPublicHandlerTestWorld.h"

#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>
#include <VqToolsFramework/Undo/UndoCacheInterface.h>

#include <VqFramework/Components/TransformComponent.h>

#include <VqCore/Component/TransformBus.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::WriteJson;

    // Extends the shared prefab world with real serialization and with a "before" state read from
    // the template documents, so that the patches come from actual differences.
    class PrefabEntityChangeTest : public VqTest::PrefabPublicHandlerTestWorld
    {
    protected:
        void SetUp() override
        {
            // The base has to run first, because the lines below use its serialize and
            // registration contexts and replace its bridge callbacks.
            PrefabPublicHandlerTestWorld::SetUp();
            // Instances moving between prefabs are stored for real, as the editor stores them.
            Reflect(&m_app.Serialize());
            Reflect(&m_app.Registration());
            m_bridge.m_instanceDom = [](PrefabDom& out, const Instance& instance)
            {
                return PrefabDomUtils::StoreInstanceInPrefabDom(instance, out);
            };
            // The template's state of an entity, as the instance DOM generator gives it.
            m_bridge.m_fromTemplate = [this](PrefabDom& out, const VQ::Entity& entity)
            {
                // Leaving out untouched means that there is no state to compare with. That happens
                // for an entity without an owner and for one its template does not hold.
                auto owner = VQ::Interface<InstanceEntityMapperInterface>::Get()->FindOwningInstance(entity.GetId());
                if (!owner)
                {
                    return;
                }
                // The alias path doubles as a JSON pointer into the owner's template; for the
                // alias "E" it leads to the entity stored under Entities.
                const std::string path = m_bridge.GenerateEntityAliasPath(entity.GetId()).c_str();
                const PrefabDomValue* found = PrefabDomPath(path.c_str()).Get(m_system.FindTemplateDom(owner->get().GetTemplateId()));
                if (found)
                {
                    // A deep copy made with out's own allocator, so later edits of the template
                    // can't change the state handed out.
                    out.CopyFrom(*found, out.GetAllocator());
                }
            };
        }
        void TearDown() override
        {
            // With removal switched on, running the same Reflect again unregisters what SetUp
            // registered. The mode is switched off again before the base tears down its world, and
            // the descriptor is released last, when the base has finished with the entities.
            m_app.Registration().EnableRemoveReflection();
            Reflect(&m_app.Registration());
            m_app.Registration().DisableRemoveReflection();
            PrefabPublicHandlerTestWorld::TearDown();
            m_transformDescriptor->ReleaseDescriptor();
        }

        // Shared by SetUp and TearDown, so a type added here is both registered and removed.
        static void Reflect(VQ::ReflectContext* context)
        {
            VQ::Entity::Reflect(context);
            PrefabSystemComponent::Reflect(context);
            VqFramework::TransformComponent::Reflect(context);
        }
        // Joins the aliases with spaces in document order. An empty string means that the
        // template's Entities object has no members left.
        std::string EntityAliases(const Instance& instance)
        {
            std::string aliases;
            for (const auto& member : m_system.FindTemplateDom(instance.GetTemplateId())["Entities"].GetObject())
            {
                aliases += std::string(aliases.empty() ? "" : " ") + member.name.GetString();
            }
            return aliases;
        }

        //! Gives the entity a transform under the parent and lets the undo cache see it.
        void Place(VQ::Entity& entity, VQ::u64 parent)
        {
            VqTest::PlaceUnder(entity, parent);
            // The cache now holds this parent as the previous one. A later SetParent through the
            // bus changes only the live transform, and that difference is how a move is noticed.
            VQ::Interface<VqToolsFramework::UndoSystem::UndoCacheInterface>::Get()->UpdateCache(entity.GetId());
        }
        // Works for m_a, m_b and m_c alike, because each of them has an entity under the alias
        // "E".
        VQ::Entity& Live(Instance& instance) { return instance.GetEntity("E")->get(); }
        void Focus(VQ::u64 entity) { m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(entity)); }
        // Lists the direct children in the order they were recorded, so tests can check the
        // sequence as well as the content.
        std::vector<std::string> Recorded() const
        {
            std::vector<std::string> names;
            for (const auto* child : m_batch.GetChildren())
            {
                names.emplace_back(child->GetName().c_str());
            }
            return names;
        }

        // Created together with the fixture object, so the component type is known before SetUp
        // reflects it.
        VQ::ComponentDescriptor* m_transformDescriptor = VqFramework::TransformComponent::CreateDescriptor();
        VqTest::BatchPoint m_batch{ "Modify Entities" };
    };

    TEST_F(PrefabEntityChangeTest, AChangeInTheFocusedPrefabIsOneUndoableTemplateEdit)
    {
        Focus(11);
        // The template has no Parent yet, so the single recorded edit contains both the new parent
        // and the new name, and undoing it removes both.
        Place(Live(*m_a), 10);
        Live(*m_a).SetName("renamed");
        ASSERT_TRUE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(11), &m_batch).IsSuccess());
        EXPECT_EQ(Recorded(), std::vector<std::string>{ "Undo Updating Entity" });
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_a->GetTemplateId())["Entities"]["E"]), R"({"Id":"[11]","Name":"renamed","Parent":"[10]"})");
        m_batch.RunUndo();
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_a->GetTemplateId())["Entities"]["E"]), R"({"Id":"[11]","Name":"e"})");

        VqTest::BatchPoint unchanged("Nothing");
        PrefabDom& carDom = m_system.FindTemplateDom(m_b->GetTemplateId());
        // Writing the parent into the template by hand makes it equal to what Place gives the live
        // entity. The comparison then finds no difference, and the call succeeds without a node. A
        // second batch is used because m_batch already holds one.
        carDom["Entities"]["E"].AddMember("Parent", "[20]", carDom.GetAllocator());
        Place(Live(*m_b), 20);
        EXPECT_TRUE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(21), &unchanged).IsSuccess());
        EXPECT_TRUE(unchanged.GetChildren().empty()) << "an empty patch records nothing";
    }

    TEST_F(PrefabEntityChangeTest, AChangeBelowTheFocusIsAnOverride)
    {
        // The focus stays on m_a while the changed entity belongs to m_b, nested below it. The
        // edit is therefore kept as an override, and the template of m_b still reads "e".
        Focus(11);
        Place(Live(*m_b), 20);
        Live(*m_b).SetName("overridden");
        ASSERT_TRUE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(21), &m_batch).IsSuccess());
        EXPECT_EQ(Recorded(), std::vector<std::string>{ "Undo Updating Entity List As Override" });
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_b->GetTemplateId())["Entities"]["E"]), R"({"Id":"[21]","Name":"e"})")
            << "the nested prefab's own template is not edited";
    }

    TEST_F(PrefabEntityChangeTest, UnknownEntitiesAreWarnedAboutAndRecordNothing)
    {
        EXPECT_TRUE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(999), &m_batch).IsSuccess());
        // 11 still has an owning instance but can no longer be found as an entity, which leads to
        // the second warning instead of the first. Both cases count as success, so one stale id
        // does not fail the whole operation.
        m_app.m_entities.erase(VQ::EntityId(11));
        EXPECT_TRUE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(11), &m_batch).IsSuccess());
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{
                                          "Prefab: GenerateUndoNodesForEntityChangeAndUpdateCache - The dirty entity [999] has no owning instance.",
                                          "Prefab: GenerateUndoNodesForEntityChangeAndUpdateCache - The dirty entity is invalid." }));
        EXPECT_TRUE(m_batch.GetChildren().empty());
    }

    TEST_F(PrefabEntityChangeTest, MovingAnEntityUnderANestedPrefabTransfersItThere)
    {
        Focus(11);
        // 21 is about to become a parent, so it needs a transform of its own first.
        Place(Live(*m_b), 20);
        VQ::Entity& house = Live(*m_a);
        Place(house, 10);
        // The live parent becomes 21 while the cache still says 10. The two belong to different
        // prefabs, so the change is a transfer and not a plain edit.
        VQ::TransformBus::Event(house.GetId(), &VQ::TransformInterface::SetParent, VQ::EntityId(21));
        ASSERT_TRUE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(11), &m_batch).IsSuccess());
        // The entity's own change comes first, then its removal from the old template, then its
        // addition to the new one.
        EXPECT_EQ(Recorded(), (std::vector<std::string>{ "Undo Updating Entity", "Update prior prefab instance", "Update new prefab instance" }));
        EXPECT_FALSE(m_a->GetEntity("E").has_value());
        EXPECT_TRUE(m_b->FindInstanceAndAlias(VQ::EntityId(11)).first == m_b) << "the entity now belongs to the nested prefab";
        EXPECT_EQ(EntityAliases(*m_a), "");
        // m_b already has an entity "E", so the moved one can't keep that alias; the count goes
        // from one to two and nothing is replaced.
        EXPECT_EQ(m_system.FindTemplateDom(m_b->GetTemplateId())["Entities"].MemberCount(), 2u)
            << "the nested prefab's template holds the moved entity under a fresh alias";
        EXPECT_TRUE(m_trace.Errors().empty());

        m_batch.RunUndo();
        EXPECT_EQ(EntityAliases(*m_a), "E");
        EXPECT_EQ(EntityAliases(*m_b), "E");
    }

    // A change that cannot be recorded (no usable state to compare with) must not lose the parent the entity had:
    // the next change, a move under a nested prefab, still transfers the entity there.
    TEST_F(PrefabEntityChangeTest, AChangeThatRecordsNothingKeepsTheParentForTheNextChange)
    {
        Focus(11);
        Place(Live(*m_b), 20);
        VQ::Entity& house = Live(*m_a);
        Place(house, 10);
        const auto fromTemplate = m_bridge.m_fromTemplate;
        // This callback writes nothing, so the handler has no earlier state to compare the rename
        // with. The real callback is kept aside and put back for the second change.
        m_bridge.m_fromTemplate = [](PrefabDom&, const VQ::Entity&) {};
        house.SetName("renamed");
        ASSERT_TRUE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(11), &m_batch).IsSuccess());
        ASSERT_TRUE(m_batch.GetChildren().empty());
        m_bridge.m_fromTemplate = fromTemplate;

        // The parent cached by Place, 10, must have survived the call above. Had that call stored
        // a newer state without recording it, the old parent could be lost for this move.
        VQ::TransformBus::Event(house.GetId(), &VQ::TransformInterface::SetParent, VQ::EntityId(21));
        ASSERT_TRUE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(11), &m_batch).IsSuccess());
        EXPECT_EQ(Recorded(), (std::vector<std::string>{ "Undo Updating Entity", "Update prior prefab instance", "Update new prefab instance" }));
        EXPECT_TRUE(m_b->FindInstanceAndAlias(VQ::EntityId(11)).first == m_b) << "the entity now belongs to the nested prefab";
    }

    // A move refused because something it carries belongs to no prefab leaves the entity where it was moved to;
    // once that is put right, the next change must still see it leave its prefab, not edit it in place.
    TEST_F(PrefabEntityChangeTest, AMoveThatFailsKeepsTheParentForTheNextChange)
    {
        Focus(11);
        Place(Live(*m_b), 20);
        VQ::Entity& house = Live(*m_a);
        Place(house, 10);
        // Belongs to no instance. The application's table holds only a pointer to this local
        // object, so the entry has to be erased before the test ends.
        VQ::Entity loose(VQ::EntityId(99), "loose");
        m_app.m_entities[loose.GetId()] = &loose;
        VqTest::EntityChildren children;
        // Makes 99 a child of 11, so moving 11 would carry it along and the move has to be
        // refused.
        children.Set(11, { loose.GetId() });
        VQ::TransformBus::Event(house.GetId(), &VQ::TransformInterface::SetParent, VQ::EntityId(21));
        EXPECT_FALSE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(11), &m_batch).IsSuccess());
        ASSERT_TRUE(m_batch.GetChildren().empty());

        // Only the obstacle is removed; SetParent is not called again. The second attempt must
        // recognise the same move from 10 to 21 by itself.
        children.Set(11, {});
        m_app.m_entities.erase(loose.GetId());
        ASSERT_TRUE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(11), &m_batch).IsSuccess());
        EXPECT_EQ(Recorded(), (std::vector<std::string>{ "Undo Updating Entity", "Update prior prefab instance", "Update new prefab instance" }));
        EXPECT_TRUE(m_b->FindInstanceAndAlias(VQ::EntityId(11)).first == m_b) << "the entity now belongs to the nested prefab";
    }

    TEST_F(PrefabEntityChangeTest, AMovedEntityTakesTheNestedPrefabsItCarriesAlongWithTheirLinks)
    {
        Focus(11);
        VqTest::EntityChildren children;
        // 20 is the container of m_b, so the moved entity carries a whole nested prefab and not
        // just a child entity.
        children.Set(11, { VQ::EntityId(20) });
        VQ::Entity& house = Live(*m_a);
        Place(house, 10);
        Place(m_b->GetContainerEntity()->get(), 11);
        // 2 belongs to the level, so the entity and the car leave m_a for m_root.
        VQ::TransformBus::Event(house.GetId(), &VQ::TransformInterface::SetParent, VQ::EntityId(2));

        ASSERT_TRUE(m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId(11), &m_batch).IsSuccess());
        // The link of the carried prefab is removed before the old owner's template is updated and
        // created anew before the new owner's is.
        EXPECT_EQ(Recorded(), (std::vector<std::string>{ "Undo Updating Entity", "Remove Link", "Update prior prefab instance", "Create Link",
                                  "Update new prefab instance" }));
        EXPECT_TRUE(m_root->FindNestedInstance("B").has_value()) << "the car now sits in the level";
        EXPECT_FALSE(m_a->FindNestedInstance("B").has_value());
        const PrefabDom& levelDom = m_system.FindTemplateDom(m_root->GetTemplateId());
        EXPECT_TRUE(levelDom["Instances"].HasMember("B"));
        // The level's own entity and the moved one.
        EXPECT_EQ(levelDom["Entities"].MemberCount(), 2u);
        EXPECT_FALSE(m_system.FindTemplateDom(m_a->GetTemplateId())["Instances"].HasMember("B"));
        EXPECT_EQ(EntityAliases(*m_a), "");
        EXPECT_TRUE(m_trace.Errors().empty());

        // Undoing the batch must bring back the nested prefab as well as the entity, and leave no
        // trace of the car in the level.
        m_batch.RunUndo();
        EXPECT_TRUE(m_system.FindTemplateDom(m_a->GetTemplateId())["Instances"].HasMember("B"));
        EXPECT_FALSE(m_system.FindTemplateDom(m_root->GetTemplateId())["Instances"].HasMember("B"));
        EXPECT_EQ(EntityAliases(*m_a), "E");
    }

    TEST_F(PrefabEntityChangeTest, NestingAPrefabInsideItselfIsUndoneAndRefused)
    {
        Focus(11);
        VQ::Entity& carContainer = m_b->GetContainerEntity()->get();
        // 31 will be the new parent and needs a transform. Placing the car's container under 10
        // caches the parent to which the refused move must return.
        Place(Live(*m_c), 30);
        Place(carContainer, 10);
        // Paths are limited by the file system alone; the text names both templates whole.
        for (const std::string& carPath : { std::string("Prefabs/Car.prefab"), "Prefabs/" + std::string(1200, 'd') + "/Car.prefab" })
        {
            // Prints the length in a failure message, which tells the two rounds apart without the
            // long path.
            SCOPED_TRACE(carPath.size());
            m_b->SetTemplateSourcePath(VQ::IO::Path(carPath.c_str()));
            // The car already depends on the wheel, so putting it below an entity of the wheel
            // would close a circle.
            VQ::TransformBus::Event(carContainer.GetId(), &VQ::TransformInterface::SetParent, VQ::EntityId(31));
            const PrefabOperationResult result = m_handler->GenerateUndoNodesForEntityChangeAndUpdateCache(carContainer.GetId(), &m_batch);
            ASSERT_FALSE(result.IsSuccess());
            EXPECT_EQ(std::string(result.GetError().c_str()),
                "Reparent Prefab operation aborted - Cyclical dependency detected\n(" + carPath + " depends on Prefabs/Wheel.prefab).");
            VQ::EntityId parent;
            VQ::TransformBus::EventResult(parent, carContainer.GetId(), &VQ::TransformInterface::GetParentId);
            EXPECT_EQ(parent, VQ::EntityId(10)) << "the reparenting is undone";
            // Because the refusal restores the parent and records nothing, the next round can
            // start from the same entity and the same batch.
            EXPECT_TRUE(m_batch.GetChildren().empty());
        }
    }
} // namespace
