/*
 * Checks the helper functions that build an undo node, carry out its edit once and hang it under a
 * batch, which can then undo and redo its children together. Tests look at the batch for the kind,
 * name and order of the records, and at the template DOMs and link patches for the effect. Most
 * run on the nested car and wheel world; the successful whole-instance update has a fixture of its
 * own, because it needs instances that can be stored as DOMs.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>

#include <VqToolsFramework/Prefab/Undo/PrefabUndoAddEntity.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoAddEntityAsOverride.h>

#include <Editor/UndoTestHost.h>
#include "PrefabUndoTestWorld.h"

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;
    using VqToolsFramework::UndoSystem::URSequencePoint;

    class PrefabUndoHelpersTest : public VqTest::NestedPrefabUndoTestWorld
    {
    protected:
        // Collects the recorded nodes in order. As a member of the derived fixture it is destroyed
        // before the base part, and so before the world its nodes act on.
        VqTest::BatchPoint m_batch{ "Add Entity" };
    };

    TEST_F(PrefabUndoHelpersTest, AddEntityIsATemplateEditInTheFocusedPrefabAndAnOverrideBelowIt)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        // The helper takes the parent and the new entity as live entities, so both must be in
        // their instances first. Bringing the template or the link in line is then the helper's
        // part.
        m_instance->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(104), "d"), "D");
        m_wheel->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(203), "bolt"), "E3");
        // The last two instances are the owner and the focus. Where they are the same, the entity
        // goes into the focused template itself; in the next call the wheel owns it below the
        // focused car, so it becomes an override on the wheel's link.
        PrefabUndoHelpers::AddEntity(Live("A"), Live("D"), *m_instance, *m_instance, &m_batch);
        PrefabUndoHelpers::AddEntity(Wheel("E1"), Wheel("E3"), *m_wheel, *m_instance, &m_batch);

        ASSERT_EQ(m_batch.GetChildren().size(), 2u);
        EXPECT_EQ(m_batch.GetChildren()[0]->GetName(), "Undo Adding Entity");
        EXPECT_TRUE(m_batch.GetChildren()[0]->RTTI_IsTypeOf(VQ::VqTypeInfo<PrefabUndoAddEntity>::Uuid()));
        EXPECT_EQ(m_batch.GetChildren()[1]->GetName(), "Undo Adding Entity As Override");
        EXPECT_TRUE(m_batch.GetChildren()[1]->RTTI_IsTypeOf(VQ::VqTypeInfo<PrefabUndoAddEntityAsOverride>::Uuid()));
        EXPECT_TRUE(EntitiesJson().find(R"("D":{"Id":"[104]","Name":"d"})") != std::string::npos) << "redone once when recorded";
        // E1 is only the parent and did not change, so the link gets a single patch, for E3.
        EXPECT_EQ(LinkPatches(), R"([{"op":"add","path":"/Entities/E3","value":{"Id":"[203]","Name":"bolt"}}])");

        m_batch.RunUndo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}})");
        EXPECT_EQ(LinkPatches(), "[]");
    }

    TEST_F(PrefabUndoHelpersTest, CreateLinkReturnsTheNewIdWhichSurvivesUndoAndRedoOfTheBatch)
    {
        // The source template comes first here and the target second, the reverse of
        // PrefabUndoInstanceLink::Capture. Both are template ids, so swapped arguments would still
        // compile.
        const LinkId linkId = PrefabUndoHelpers::CreateLink(m_wheelId, m_templateId, ParsePrefabDom("[]"), "W", &m_batch);
        ASSERT_NE(linkId, InvalidLinkId);
        ASSERT_TRUE(m_system.FindLink(linkId));
        EXPECT_EQ(m_system.FindLink(linkId)->get().GetSourceTemplateId(), m_wheelId);
        EXPECT_EQ(m_batch.GetChildren().back()->GetName(), "Create Link");
        m_batch.RunUndo();
        EXPECT_FALSE(m_system.FindLink(linkId));
        m_batch.RunRedo();
        // Looked up by the id handed out at the start: callers keep that id, so redo must not give
        // the link a new one.
        EXPECT_TRUE(m_system.FindLink(linkId));

        PrefabDom patches;
        // Copied out while the link still exists, because the removal needs the patches to build
        // the link again on undo.
        m_system.FindLink(linkId)->get().GetLinkPatches(patches, patches.GetAllocator());
        PrefabUndoHelpers::RemoveLink(m_wheelId, m_templateId, "W", linkId, std::move(patches), &m_batch);
        EXPECT_FALSE(m_system.FindLink(linkId));
        EXPECT_EQ(m_batch.GetChildren().back()->GetName(), "Remove Link");
    }

    TEST_F(PrefabUndoHelpersTest, EveryHelperRecordsUnderItsOwnNameAndPerformsTheEdit)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        // The live entity is renamed first, so it agrees with the after-state that is passed to
        // the helper as the second DOM.
        Live("A").SetName("renamed");
        PrefabUndoHelpers::UpdateEntity(ParsePrefabDom(R"({"Id":"[101]","Name":"a"})"), ParsePrefabDom(R"({"Id":"[101]","Name":"renamed"})"),
            Live("A").GetId(), &m_batch, true, *m_instance);
        // The instance handed to the helper arrives at the bridge as the excluded one; it carries
        // the new name already.
        EXPECT_EQ(m_bridge.m_lastExcluded, m_instance.get());
        PrefabUndoHelpers::DeleteEntities({ "/Entities/B" }, {}, *m_instance, &m_batch);
        m_instance->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(105), "e"), "E");
        PrefabUndoHelpers::AddEntityDoms({ &Live("E") }, m_templateId, &m_batch);
        const PrefabDom eDom = ParsePrefabDom(R"({"Id":"[105]","Name":"e"})");
        // The list holds a pointer to the DOM, so eDom has to be a named variable that outlives
        // the call. Removing E cancels the addition just before it, which is why the end state
        // below shows no E.
        PrefabUndoHelpers::RemoveEntityDoms({ { &eDom, "/Entities/E" } }, m_templateId, &m_batch);
        Wheel("E2").SetName("new rim");
        PrefabUndoHelpers::UpdateEntitiesAsOverrides({ &Wheel("E2") }, *m_wheel, *m_instance, &m_batch);
        PrefabUndoHelpers::DeleteEntitiesAndPrefabsAsOverride({ "/Entities/E1" }, {}, {}, *m_wheel, *m_instance, &m_batch);

        std::vector<std::string> names;
        for (const URSequencePoint* child : m_batch.GetChildren())
        {
            names.emplace_back(child->GetName().c_str());
        }
        // The children stand in the order of the calls, so a mismatch here can mean a wrong name
        // as well as a wrong order.
        EXPECT_EQ(names, (std::vector<std::string>{ "Undo Updating Entity", "Undo Deleting Entities", "Undo Adding Entity DOMs",
                             "Undo Removing Entity DOMs", "Undo Updating Entity List As Override",
                             "Undo Deleting Entities and Prefab Instances As Override" }));
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"renamed"}})");
        EXPECT_EQ(NestedEntitiesJson(), R"({"E2":{"Id":"[202]","Name":"new rim"}})");
        EXPECT_TRUE(m_trace.Errors().empty());

        // The batch has to undo its newest child first. Undoing the removal puts E back and
        // undoing the addition then takes it out; the other way round, E would be left in the
        // template.
        m_batch.RunUndo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}})");
        EXPECT_EQ(NestedEntitiesJson(), R"({"E1":{"Id":"[201]","Name":"hub"},"E2":{"Id":"[202]","Name":"rim"}})");
    }

    TEST_F(PrefabUndoHelpersTest, WithoutABatchTheEditIsStillMade)
    {
        m_instance->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(105), "e"), "E");
        // With no batch nothing keeps the node after the call, so the template has to be changed
        // before the helper returns.
        PrefabUndoHelpers::AddEntityDoms({ &Live("E") }, m_templateId, nullptr);
        EXPECT_TRUE(m_system.FindTemplateDom(m_templateId)["Entities"].HasMember("E"));
        const LinkId linkId = PrefabUndoHelpers::CreateLink(m_wheelId, m_templateId, ParsePrefabDom("[]"), "W", nullptr);
        EXPECT_TRUE(m_system.FindLink(linkId)) << "the link is made and its id handed out before the record goes";
    }
} // namespace

#include "../PrefabSerializationFixture.h"

#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

namespace
{
    TEST_F(PrefabUndoHelpersTest, AnInstanceThatCannotBeStoredLeavesItsTemplateAlone)
    {
        // Nothing here can store an instance (no reflection): no after-state, no record.
        const std::string before = TemplateJson();
        // The before-state is a full copy with its own allocator, so the after-state is the only
        // thing the helper cannot obtain.
        PrefabDom instanceDomBefore;
        instanceDomBefore.CopyFrom(m_system.FindTemplateDom(m_templateId), instanceDomBefore.GetAllocator());
        PrefabUndoHelpers::UpdatePrefabInstance(*m_instance, "Update prior prefab instance", instanceDomBefore, &m_batch);
        EXPECT_TRUE(m_batch.GetChildren().empty());
        EXPECT_EQ(TemplateJson(), before);
        ASSERT_FALSE(m_trace.Errors().empty());
        // A result of 0 from rfind with start 0 means that the message begins with this text; what
        // follows is not compared.
        EXPECT_EQ(m_trace.Errors().back().rfind("Prefab: Failed to serialize prefab instance with source path", 0), 0u);
    }

    // Works on prefabs loaded from files and on instances that can be stored, since
    // UpdatePrefabInstance compares a stored before-state with the instance as it is now.
    class PrefabUndoInstanceUpdateTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        VqTest::BatchPoint m_batch{ "Reparent" };
    };

    TEST_F(PrefabUndoInstanceUpdateTest, TheStoredInstanceIsTheTemplatesNewStateAndUndoRestoresTheOldOne)
    {
        WriteFile("Lamp.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Lamp"},"Entities":{"Entity_[1]":{"Id":"Entity_[1]","Name":"Bulb"}}})");
        std::unique_ptr<Instance> lamp = m_system.InstantiatePrefab(VQ::IO::PathView("Lamp.prefab"));
        ASSERT_NE(lamp, nullptr);
        // Read before the lamp is moved into the list, as the pointer is empty from then on. The
        // alias is how the lamp is found in the car later.
        const InstanceAlias lampAlias = lamp->GetInstanceAlias();
        VQStd::vector<std::unique_ptr<Instance>> nested;
        nested.push_back(std::move(lamp));
        // The map holds raw pointers, so ownership leaves the unique_ptrs here.
        std::map<EntityAlias, VQ::Entity*> entities{ { "Entity_Body", MakeEntity("Body", VQ::EntityId(), 0).release() },
            { "Entity_Door", MakeEntity("Door", VQ::EntityId(), 1).release() } };
        std::unique_ptr<Instance> car = m_system.CreatePrefabWithCustomEntityAliases(entities, std::move(nested), VQ::IO::PathView("Car.prefab"));
        ASSERT_NE(car, nullptr);
        const TemplateId carTemplate = car->GetTemplateId();
        const LinkId linkId = car->FindNestedInstance(lampAlias)->get().GetLinkId();
        ASSERT_NE(linkId, InvalidLinkId);

        PrefabDom before;
        // Must be stored before the door is detached, or both states would be the same and there
        // would be nothing to record.
        ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(*car, before));
        // Only the live instance loses the door; the template still has it until the helper runs.
        std::unique_ptr<VQ::Entity> door = car->DetachEntity(car->GetEntity("Entity_Door")->get().GetId());
        ASSERT_NE(door, nullptr);
        // Kept as text, so that later changes to the template cannot alter what is compared.
        const std::string lampBefore = WriteJson(m_system.FindTemplateDom(carTemplate)["Instances"][lampAlias.c_str()]);

        PrefabUndoHelpers::UpdatePrefabInstance(*car, "Update prior prefab instance", before, &m_batch);
        ASSERT_EQ(m_batch.GetChildren().size(), 1u);
        EXPECT_EQ(m_batch.GetChildren()[0]->GetName(), "Update prior prefab instance");
        const PrefabDom& carDom = m_system.FindTemplateDom(carTemplate);
        EXPECT_FALSE(carDom["Entities"].HasMember("Entity_Door"));
        EXPECT_TRUE(carDom["Entities"].HasMember("Entity_Body"));
        EXPECT_EQ(WriteJson(carDom["Instances"][lampAlias.c_str()]), lampBefore)
            << "both states carry the nested instance's link id, so the update leaves it alone";

        m_batch.RunUndo();
        EXPECT_TRUE(m_system.FindTemplateDom(carTemplate)["Entities"].HasMember("Entity_Door"));
        m_batch.RunRedo();
        EXPECT_FALSE(m_system.FindTemplateDom(carTemplate)["Entities"].HasMember("Entity_Door"));
    }
} // namespace

namespace
{
    // A removal of a link that is not there removes nothing: undoing it must not make a link, nor a nested
    // instance in the target template, out of the patches it was given.
    TEST_F(PrefabUndoHelpersTest, UndoingTheRemovalOfALinkThatWasNotThereMakesNone)
    {
        // NestWheel is not called, so neither this link nor a nested "W" exists in the car's
        // template.
        PrefabUndoHelpers::RemoveLink(m_wheelId, m_templateId, "W", LinkId(4242), ParsePrefabDom("[]"), &m_batch);
        // Taken once the removal has run, so the comparisons below cover the undo and the redo.
        const std::string before = WriteJson(m_system.FindTemplateDom(m_templateId));
        m_batch.RunUndo();
        EXPECT_FALSE(m_system.FindLink(LinkId(4242)));
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)), before);
        m_batch.RunRedo();
        EXPECT_FALSE(m_system.FindLink(LinkId(4242)));
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)), before);
        // The record stays in the batch but must report no change.
        EXPECT_FALSE(m_batch.GetChildren().back()->Changed());
    }
} // namespace
