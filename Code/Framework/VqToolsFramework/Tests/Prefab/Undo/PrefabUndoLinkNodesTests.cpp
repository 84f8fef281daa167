/*
 * Checks the undo nodes that work on the link between the car's template and a nested wheel:
 * making and removing the link, changing its patches, and adding or deleting entities as
 * overrides. A node is captured first and then switched between its two states with Redo and Undo.
 * For overrides the capture already updates the wheel's cached DOM, while Redo and Undo write the
 * link, whose patches show up in the wheel nested in the car's template. The owning instance has
 * to lie below the focused one; otherwise the capture asserts and the node stays without effect.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoAddEntityAsOverride.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoDeleteAsOverride.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoInstanceLink.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUpdateLink.h>

#include "PrefabUndoTestWorld.h"

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;

    class PrefabUndoLinkNodesTest : public VqTest::NestedPrefabUndoTestWorld
    {
    };

    TEST_F(PrefabUndoLinkNodesTest, ANewLinkKeepsTheIdItWasGivenAcrossUndoAndRedo)
    {
        PrefabUndoInstanceLink node("Create Prefab");
        // The target template comes first, then the source. The last argument decides the
        // direction: InvalidLinkId makes a node whose Redo creates a link, a valid id one whose
        // Redo removes that link.
        node.Capture(m_templateId, m_wheelId, "W", ParsePrefabDom(R"([{"op":"replace","path":"/Entities/E1/Name","value":"big hub"}])"),
            InvalidLinkId);
        node.Redo();
        // Read after Redo, since the node was captured without an id and the link is made there.
        const LinkId created = node.GetLinkId();
        ASSERT_NE(created, InvalidLinkId);
        // The patches given to the capture are applied to the nested copy at once, so E1 reads
        // "big hub" instead of the wheel's own "hub".
        EXPECT_EQ(NestedEntitiesJson(), R"({"E1":{"Id":"[201]","Name":"big hub"},"E2":{"Id":"[202]","Name":"rim"}})");
        node.Undo();
        EXPECT_FALSE(m_system.FindLink(created));
        EXPECT_FALSE(m_system.FindTemplateDom(m_templateId)["Instances"].HasMember("W"));
        node.Redo();
        // Other records, such as PrefabUndoUpdateLink, refer to a link by its id, so redo has to
        // bring back the same one for them to keep working.
        EXPECT_EQ(node.GetLinkId(), created);
        EXPECT_TRUE(m_system.FindLink(created));
    }

    TEST_F(PrefabUndoLinkNodesTest, RemovingALinkRecreatesItWithItsPatchesAndIdOnUndo)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E2/Name","value":"chrome rim"}])"));
        PrefabDom patches;
        // Copied out while the link exists; after Redo the node's copy is the only source for
        // building it again.
        m_system.FindLink(m_linkId)->get().GetLinkPatches(patches, patches.GetAllocator());
        PrefabUndoInstanceLink node("Detach Prefab");
        node.Capture(m_templateId, m_wheelId, "W", std::move(patches), m_linkId);
        node.Redo();
        EXPECT_FALSE(m_system.FindLink(m_linkId));
        node.Undo();
        ASSERT_TRUE(m_system.FindLink(m_linkId));
        // "chrome rim" comes from the restored patch; a link made again without its patches would
        // show the wheel's own "rim".
        EXPECT_EQ(NestedEntitiesJson(), R"({"E1":{"Id":"[201]","Name":"hub"},"E2":{"Id":"[202]","Name":"chrome rim"}})");

        PrefabUndoInstanceLink uncaptured("Nothing");
        uncaptured.Redo();
        uncaptured.Undo();
        EXPECT_TRUE(m_system.FindLink(m_linkId)) << "a record without capture does nothing";
    }

    TEST_F(PrefabUndoLinkNodesTest, ALinkCreatedOnceMoreThanRemovedIsStillTheOneTheRecordRemoves)
    {
        // Creating a link that already exists is refused; the record must still know its link afterwards,
        // or its next step leaves that link behind for good.
        PrefabUndoInstanceLink created("Create Prefab");
        created.Capture(m_templateId, m_wheelId, "W", ParsePrefabDom("[]"), InvalidLinkId);
        created.Redo();
        const LinkId createdId = created.GetLinkId();
        ASSERT_NE(createdId, InvalidLinkId);
        // A second Redo with no Undo between them: the link is there already, and the refusal must
        // not overwrite the id the node holds with an invalid one.
        created.Redo();
        EXPECT_EQ(created.GetLinkId(), createdId);
        created.Undo();
        EXPECT_FALSE(m_system.FindLink(createdId));
        EXPECT_FALSE(m_system.FindTemplateDom(m_templateId)["Instances"].HasMember("W"));

        // The Undo above has taken "W" out of the car's template, so the wheel can be nested under
        // that name again.
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        PrefabUndoInstanceLink detached("Detach Prefab");
        detached.Capture(m_templateId, m_wheelId, "W", ParsePrefabDom("[]"), m_linkId);
        detached.Redo();
        detached.Undo();
        // The mirror case: for a removal it is Undo that creates the link, so the second Undo is
        // the refused one, and the Redo that follows must still find the link to remove.
        detached.Undo();
        EXPECT_EQ(detached.GetLinkId(), m_linkId);
        detached.Redo();
        EXPECT_FALSE(m_system.FindLink(m_linkId));
    }

    TEST_F(PrefabUndoLinkNodesTest, AnUpdatedLinkHoldsTheCompletePatchSetAndUndoesToTheOldOne)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E1/Name","value":"big hub"}])"));
        const std::string oldPatches = LinkPatches();
        // The node's name must make no difference, so both passes expect the same patches. The
        // Undo at the end of a pass gives the next one its starting point.
        for (const char* name : { "Edit Link", "USD_Edit Link" })
        {
            PrefabUndoUpdateLink node(name);
            // Only the patch for E2 is passed in, yet after Redo the link holds the E1 patch as
            // well. If the new patch simply took the place of the old set, E1 would fall back from
            // "big hub" to "hub".
            node.Capture(ParsePrefabDom(R"([{"op":"replace","path":"/Entities/E2/Name","value":"chrome rim"}])"), m_linkId);
            node.Redo();
            EXPECT_EQ(LinkPatches(), R"([{"op":"replace","path":"/Entities/E1/Name","value":"big hub"},)"
                                     R"({"op":"replace","path":"/Entities/E2/Name","value":"chrome rim"}])")
                << name;
            EXPECT_EQ(NestedEntitiesJson(), R"({"E1":{"Id":"[201]","Name":"big hub"},"E2":{"Id":"[202]","Name":"chrome rim"}})") << name;
            // The overrides belong to the car, the link's target, so that template is the one
            // marked as changed.
            EXPECT_TRUE(m_system.IsTemplateDirty(m_templateId));
            node.Undo();
            EXPECT_EQ(LinkPatches(), oldPatches) << name;
            EXPECT_EQ(NestedEntitiesJson(), R"({"E1":{"Id":"[201]","Name":"big hub"},"E2":{"Id":"[202]","Name":"rim"}})") << name;
        }
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(PrefabUndoLinkNodesTest, UpdateLinkCaptureReportsMissingLinksSkippedPatchesAndAStrayLinkId)
    {
        PrefabUndoUpdateLink missing("Edit Link");
        missing.Capture(ParsePrefabDom("[]"), 12345);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: PrefabUndoUpdateLink::Capture - Could not get the link." });
        // The capture found no link, so both calls have to cope with a node that has nothing to
        // apply.
        missing.Redo();
        missing.Undo();

        ASSERT_NO_FATAL_FAILURE(NestWheel());
        // Puts a key into the source template that does not belong there. The capture has to warn
        // about it and also take it out, as the check on the wheel's template shows.
        m_system.FindTemplateDom(m_wheelId).AddMember("LinkId", 9, m_system.FindTemplateDom(m_wheelId).GetAllocator());
        // The checks below count the warnings and read them by index, so messages from before must
        // be gone.
        m_trace.Clear();
        PrefabUndoUpdateLink node("Edit Link");
        // Nothing exists at this path, so the operation is skipped and the link ends up with an
        // empty list after Redo.
        node.Capture(ParsePrefabDom(R"([{"op":"remove","path":"/Entities/Nothing"}])"), m_linkId);
        const std::vector<std::string> warnings = m_trace.Warnings();
        // Ends the test on a wrong count, because the next checks read entries 1 and 2.
        ASSERT_EQ(warnings.size(), 3u) << "the skipped operation, the list of patches and the stray key";
        EXPECT_EQ(warnings[1].rfind("Prefab: Some of the patches are not successfully applied:\n[", 0), 0u) << warnings[1];
        EXPECT_EQ(warnings[2], "Prefab: Source template from link with id '" + std::to_string(m_linkId) + "' shouldn't contains key 'LinkId'");
        EXPECT_FALSE(m_system.FindTemplateDom(m_wheelId).HasMember("LinkId"));
        node.Redo();
        EXPECT_EQ(LinkPatches(), "[]");
    }

    TEST_F(PrefabUndoLinkNodesTest, AnEntityAddedBelowTheFocusBecomesAnOverrideOnTheTopInstancesLink)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        m_wheel->EnableDomCaching(true);
        // The link has no patches yet, so the wheel's own template equals what the car shows for
        // it and can serve as the first cached state.
        m_wheel->SetCachedInstanceDom(m_system.FindTemplateDom(m_wheelId));
        m_wheel->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(203), "bolt"), "E3");
        // The parent is changed along with the new child, so the capture has two things to record:
        // the changed name and the added entity.
        Wheel("E1").SetName("hub with bolt");

        PrefabUndoAddEntityAsOverride node("Add Entity");
        // The arguments are the parent, the new entity, the instance that owns both, and the
        // focused instance.
        node.Capture(Wheel("E1"), Wheel("E3"), *m_wheel, *m_instance);
        EXPECT_TRUE(m_trace.Asserts().empty());
        node.Redo();
        // The parent's patch comes first and covers only the name, since its Id did not change;
        // the new entity is added as a whole.
        EXPECT_EQ(LinkPatches(), R"([{"op":"replace","path":"/Entities/E1/Name","value":"hub with bolt"},)"
                                 R"({"op":"add","path":"/Entities/E3","value":{"Id":"[203]","Name":"bolt"}}])");
        const char* const withBolt = R"({"E1":{"Id":"[201]","Name":"hub with bolt"},"E2":{"Id":"[202]","Name":"rim"},"E3":{"Id":"[203]","Name":"bolt"}})";
        EXPECT_EQ(NestedEntitiesJson(), withBolt);
        EXPECT_EQ(WriteJson(m_wheel->GetCachedInstanceDom()->get()["Entities"]), withBolt);
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_wheelId)["Entities"]["E1"]), R"({"Id":"[201]","Name":"hub"})")
            << "the nested prefab's own template is not edited";
        node.Undo();
        EXPECT_EQ(LinkPatches(), "[]");
        EXPECT_EQ(NestedEntitiesJson(), R"({"E1":{"Id":"[201]","Name":"hub"},"E2":{"Id":"[202]","Name":"rim"}})");
    }

    TEST_F(PrefabUndoLinkNodesTest, OverrideEditsOfAnInstanceOutsideTheFocusAreAsserted)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        PrefabUndoAddEntityAsOverride node("Add Entity");
        // Owner and focus are swapped: the car is not below the wheel, so no climb from it can
        // reach the focus.
        node.Capture(Wheel("E1"), Wheel("E2"), *m_instance, *m_wheel);
        EXPECT_TRUE(m_trace.HasAssert("Owning prefab instance should be owned by a descendant of the focused prefab instance."));
        PrefabUndoDeleteAsOverride del("Delete Selected");
        // Here the owner is the focused instance itself. That would be an edit of its own template
        // and not an override, so it has an assertion of its own.
        del.Capture({ "/Entities/E1" }, {}, {}, *m_wheel, *m_wheel);
        EXPECT_TRUE(m_trace.HasAssert("PrefabUndoDeleteAsOverride::Capture - Owning instance should not be the focused instance for override edit node."));
    }

    // With another car in focus, the climb from the wheel ends at its own car's root, past the focus: the edit was
    // asserted and then put on the wheel's link and into the wheel's cache all the same.
    TEST_F(PrefabUndoLinkNodesTest, OverrideEditsBelowAnInstanceOutsideTheFocusTouchNoLinkAndNoCache)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        EnableWheelCache();
        // A new entity and a changed parent give the capture something it could write, so an
        // unchanged state below is down to the refusal.
        m_wheel->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(203), "bolt"), "E3");
        Wheel("E1").SetName("hub with bolt");
        const std::unique_ptr<Instance> otherCar = AnotherCar();
        struct Case
        {
            const char* m_name;
            const char* m_assert;
            // Builds and captures a node when called and not when the table is filled, so its
            // assertion comes after the trace was cleared for that case.
            std::function<std::unique_ptr<VqToolsFramework::UndoSystem::URSequencePoint>()> m_capture;
        };
        const Case cases[] = {
            { "add", "Owning prefab instance should be owned by a descendant of the focused prefab instance.",
              [&] { return Captured<PrefabUndoAddEntityAsOverride>("Add Entity", [&](auto& node) { node.Capture(Wheel("E1"), Wheel("E3"), *m_wheel, *otherCar); }); } },
            { "delete", "PrefabUndoDeleteAsOverride::Capture - Owning prefab instance should be owned by a descendant of the focused prefab instance.",
              [&] { return Captured<PrefabUndoDeleteAsOverride>("Delete Selected", [&](auto& node) { node.Capture({ "/Entities/E2" }, {}, { &Wheel("E1") }, *m_wheel, *otherCar); }); } },
        };
        // Takes the whole nested instance and not just its entities, together with the link's
        // patches and the wheel's cache.
        const auto state = [this] { return LinkPatches() + " | " + WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]) + " | " + WheelCacheJson(); };
        const std::string before = state();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Drops the messages of the case before, which could otherwise satisfy the check
            // below.
            m_trace.Clear();
            const auto node = c.m_capture();
            EXPECT_TRUE(m_trace.HasAssert(c.m_assert));
            EXPECT_EQ(state(), before) << "captured";
            node->Redo();
            EXPECT_EQ(state(), before) << "redone";
            node->Undo();
            EXPECT_EQ(state(), before) << "undone";
        }

        // The refused capture leaves the node as new: captured again with the wheel's own car in focus, it records the edit once.
        PrefabUndoAddEntityAsOverride node("Add Entity");
        node.Capture(Wheel("E1"), Wheel("E3"), *m_wheel, *otherCar);
        node.Capture(Wheel("E1"), Wheel("E3"), *m_wheel, *m_instance);
        node.Redo();
        // Two patches and no more: had the refused capture kept any of its own, they would be on
        // the link as well.
        EXPECT_EQ(LinkPatches(), R"([{"op":"replace","path":"/Entities/E1/Name","value":"hub with bolt"},)"
                                 R"({"op":"add","path":"/Entities/E3","value":{"Id":"[203]","Name":"bolt"}}])");
        node.Undo();
        EXPECT_EQ(LinkPatches(), "[]");
    }

    TEST_F(PrefabUndoLinkNodesTest, DeletingBelowTheFocusRemovesAsOverridesAndReportsGaps)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        m_wheel->EnableDomCaching(true);
        m_wheel->SetCachedInstanceDom(m_system.FindTemplateDom(m_wheelId));
        // The container is passed as a changed parent below, so its new name has to reach the link
        // under /ContainerEntity.
        m_wheel->GetContainerEntity()->get().SetName("wheel without rim");

        PrefabUndoDeleteAsOverride node("Delete Selected");
        // The empty path and the null parent are reported one by one and skipped, while the valid
        // entries beside them are still recorded.
        node.Capture({ "", "/Entities/E2" }, {}, { nullptr, &m_wheel->GetContainerEntity()->get() }, *m_wheel, *m_instance);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Prefab: PrefabUndoDeleteAsOverride::Capture - Entity alias path is empty.",
                                        "Prefab: PrefabUndoDeleteAsOverride::Capture - Parent entity cannot be nullptr." }));
        // Checked before Redo: E2 has left the cache through the capture alone.
        EXPECT_EQ(WriteJson(m_wheel->GetCachedInstanceDom()->get()["Entities"]), R"({"E1":{"Id":"[201]","Name":"hub"}})");
        EXPECT_EQ(WriteJson(m_wheel->GetCachedInstanceDom()->get()["ContainerEntity"]), R"({"Id":"[200]","Name":"wheel without rim"})");
        node.Redo();
        // The parent's change stands before the removal, although the capture takes the paths
        // ahead of the parents.
        EXPECT_EQ(LinkPatches(), R"([{"op":"replace","path":"/ContainerEntity/Name","value":"wheel without rim"},{"op":"remove","path":"/Entities/E2"}])");
        EXPECT_EQ(NestedEntitiesJson(), R"({"E1":{"Id":"[201]","Name":"hub"}})");
        node.Undo();
        EXPECT_EQ(NestedEntitiesJson(), R"({"E1":{"Id":"[201]","Name":"hub"},"E2":{"Id":"[202]","Name":"rim"}})");
    }

    // An empty alias path would name the nested instance itself on the link.
    TEST_F(PrefabUndoLinkNodesTest, AnEntityWithoutAliasPathEditedBelowTheFocusLeavesTheNestedInstanceWhole)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        // A local entity that was added to no instance, so it has no alias under which a patch
        // could find it.
        VQ::Entity stray(VQ::EntityId(209), "stray");
        // Each entry pairs a name with a function that captures a node, and the last argument
        // reads the state to compare. It returns the whole of "W", because the nested instance
        // itself could be lost here and not just one of its entities.
        ExpectReportedAndHarmless(
            {
                { "added entity without path",
                  [&] { return Captured<PrefabUndoAddEntityAsOverride>("Add Entity", [&](auto& node) { node.Capture(Wheel("E1"), stray, *m_wheel, *m_instance); }); } },
                { "parent of an addition without path",
                  [&] { return Captured<PrefabUndoAddEntityAsOverride>("Add Entity", [&](auto& node) { node.Capture(stray, Wheel("E2"), *m_wheel, *m_instance); }); } },
                { "parent of a deletion without path",
                  [&] { return Captured<PrefabUndoDeleteAsOverride>("Delete Selected", [&](auto& node) { node.Capture({}, {}, { &stray }, *m_wheel, *m_instance); }); } },
            },
            [this] { return WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]); });
    }
} // namespace
