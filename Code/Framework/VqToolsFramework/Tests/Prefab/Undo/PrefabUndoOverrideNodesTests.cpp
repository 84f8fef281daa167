/*
 * Runs the undo records that store edits to a nested prefab as overrides on a link, leaving the
 * nested prefab's own template alone. NestWheel places a wheel prefab as instance "W" in the
 * focused template, with optional patches on the link between them. A record then swaps or moves
 * overrides on that link, and the tests compare the link's patch list, the nested part of the
 * focused template and, in places, the cached DOMs. Records for entity edits capture and apply in
 * one call, while revert and apply records are handed a subtree of overrides that the caller has
 * taken out of a link or built. Each record works on one link, so several tests check that a wrong
 * owner or a second capture is turned away.
 */
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoEntityOverrides.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoRevertOverrides.h>

#include "PrefabUndoTestWorld.h"

#include <map>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;

    // Answers the records' questions about override types from a map that the tests fill by hand.
    // It registers itself as the interface for as long as it lives, so records find it without
    // being given it.
    class OverrideTypes : public PrefabOverridePublicInterface
    {
    public:
        OverrideTypes() { VQ::Interface<PrefabOverridePublicInterface>::Register(this); }
        ~OverrideTypes() override { VQ::Interface<PrefabOverridePublicInterface>::Unregister(this); }
        // An entity missing from the map has no override type, which is a different answer from
        // any of the enum's values.
        std::optional<OverrideType> GetEntityOverrideType(VQ::EntityId entityId) override
        {
            auto found = m_types.find(VQ::u64(entityId));
            // The found value is wrapped explicitly because the two branches of the conditional
            // need a common type, and nullopt and a bare enum value have none.
            return found == m_types.end() ? std::nullopt : std::optional<OverrideType>(found->second);
        }
        // The records only ask for entity override types.
        bool AreOverridesPresent(VQ::EntityId, VQStd::string_view) override { return false; }
        bool AreComponentOverridesPresent(VQ::EntityComponentIdPair) override { return false; }
        std::optional<OverrideType> GetComponentOverrideType(const VQ::EntityComponentIdPair&) override { return std::nullopt; }
        bool RevertOverrides(VQ::EntityId, VQStd::string_view) override { return false; }
        bool RevertComponentOverrides(const VQ::EntityComponentIdPair&) override { return false; }
        bool ApplyComponentOverrides(const VQ::EntityComponentIdPair&) override { return false; }
        std::map<VQ::u64, OverrideType> m_types;
    };

    // As a member of the derived fixture, m_overrides is registered after the nested world is
    // built and unregistered before that world is torn down.
    class PrefabUndoOverrideNodesTest : public VqTest::NestedPrefabUndoTestWorld
    {
    protected:
        OverrideTypes m_overrides;
    };

    TEST_F(PrefabUndoOverrideNodesTest, EntityEditsReplaceTheLinksOverridesAndSwapBackOnUndo)
    {
        // An ASSERT that fails inside the helper leaves just the helper. The wrapper ends the test
        // too, so that it does not go on with a half-built world.
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E1/Name","value":"old hub"},{"op":"add","path":"/Entities/E9","value":{"Id":"[209]","Name":"nut"}}])"));
        const std::string before = LinkPatches();
        m_wheel->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(209), "nut"), "E9");
        // E9 exists through an override and has no entry in the wheel's own template. This type is
        // what tells the record to treat it as an added entity and not to skip it.
        m_overrides.m_types[209] = OverrideType::AddEntity;
        // Both DOM caches are on because the record has to update both: the wheel's own one under
        // "/Entities" and the focused instance's one under "/Instances/W/Entities".
        m_wheel->EnableDomCaching(true);
        m_wheel->SetCachedInstanceDom(m_system.FindTemplateDom(m_wheelId));
        EnableCache();
        Wheel("E1").SetName("new hub");
        Wheel("E9").SetName("big nut");

        PrefabUndoEntityOverrides node("Undo Updating Entity List As Override");
        // Captures and applies in one call, so the link already has the new overrides when it
        // returns. The null in the middle costs a warning, and E9 after it is still handled.
        node.CaptureAndRedo({ &Wheel("E1"), nullptr, &Wheel("E9") }, *m_wheel, *m_instance);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Prefab: PrefabUndoEntityOverrides::Capture - Found a null entity. Skipping it." });
        const std::string after = LinkPatches();
        // E1 is compared with its state in the wheel's template, so one replace of the name is
        // enough. E9 has no such state, so it is stored whole as an add.
        EXPECT_NE(after.find(R"({"op":"replace","path":"/Entities/E1/Name","value":"new hub"})"), std::string::npos) << after;
        EXPECT_NE(after.find(R"({"op":"add","path":"/Entities/E9","value":{"Id":"[209]","Name":"big nut"}})"), std::string::npos) << after;
        EXPECT_EQ(after.find("old hub"), std::string::npos) << "the entity's old overrides are replaced, not merged";
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]["Entities"]["E1"]), R"({"Id":"[201]","Name":"new hub"})");
        EXPECT_EQ(WriteJson(m_wheel->GetCachedInstanceDom()->get()["Entities"]["E9"]), R"({"Id":"[209]","Name":"big nut"})");
        EXPECT_EQ(WriteJson(m_instance->GetCachedInstanceDom()->get()["Instances"]["W"]["Entities"]["E1"]), R"({"Id":"[201]","Name":"new hub"})");
        EXPECT_TRUE(m_system.IsTemplateDirty(m_templateId));

        node.Undo();
        // The complete patch list must match, including its order and E9's first value, "nut".
        EXPECT_EQ(LinkPatches(), before);
        // The name goes back to "old hub", which was itself an override, and not to the name in
        // the wheel's own template.
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]["Entities"]["E1"]), R"({"Id":"[201]","Name":"old hub"})");
        node.Redo();
        EXPECT_EQ(LinkPatches(), after);
        // A second undo after the redo shows that each swap keeps the side it takes out, so the
        // record can go back and forth.
        node.Undo();
        EXPECT_EQ(LinkPatches(), before);
        EXPECT_TRUE(node.Changed());
    }

    TEST_F(PrefabUndoOverrideNodesTest, AnEntityListedTwiceStillUndoesToTheOverridesBeforeTheEdit)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E1/Name","value":"old hub"}])"));
        const std::string before = LinkPatches();
        Wheel("E1").SetName("new hub");

        PrefabUndoEntityOverrides node("Undo Updating Entity List As Override");
        // E1 is listed twice on purpose. If the second visit saved the link's overrides again, it
        // would find "new hub" there and Undo would restore that instead of "old hub".
        node.CaptureAndRedo({ &Wheel("E1"), &Wheel("E1") }, *m_wheel, *m_instance);
        const std::string after = LinkPatches();
        EXPECT_EQ(after, R"([{"op":"replace","path":"/Entities/E1/Name","value":"new hub"}])");

        node.Undo();
        EXPECT_EQ(LinkPatches(), before);
        node.Redo();
        EXPECT_EQ(LinkPatches(), after);
    }

    TEST_F(PrefabUndoOverrideNodesTest, AnEntityNeitherInThePrefabNorAddedByAnOverrideIsSkipped)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        m_wheel->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(208), "stray"), "E8");
        // E8 is live in the wheel but absent from its template, and its type says edited, not
        // added. There is nothing to compare it with and no ground to store it whole, so it is
        // skipped.
        m_overrides.m_types[208] = OverrideType::EditEntity;
        Wheel("E2").SetName("new rim");
        PrefabUndoEntityOverrides node("Undo Updating Entity List As Override");
        // The skipped entity stands first to show that E2 behind it still gets its override.
        node.CaptureAndRedo({ &Wheel("E8"), &Wheel("E2") }, *m_wheel, *m_instance);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
                                          "Prefab: PrefabUndoEntityOverrides::Capture - Entity ('stray') is not present in template for override editing. Skipping it." });
        EXPECT_EQ(LinkPatches(), R"([{"op":"replace","path":"/Entities/E2/Name","value":"new rim"}])");
    }

    TEST_F(PrefabUndoOverrideNodesTest, EditsOutsideTheFocusOrWithoutALinkAreReported)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        PrefabUndoEntityOverrides self("Edit");
        // Owner and focus are the same instance, so there is no link between them that could hold
        // an override. This raises an assert, and the error list checked below has no entry for
        // it.
        self.CaptureAndRedo({ &Live("A") }, *m_instance, *m_instance);
        EXPECT_TRUE(m_trace.HasAssert("PrefabUndoEntityOverrides::Capture - Owning instance should not be the focused instance for override edit node."));

        // No link has this id, so the capture ends with an error, and the later Undo has nothing
        // to put back.
        m_wheel->SetLinkId(999);
        PrefabUndoEntityOverrides unlinked("Edit");
        unlinked.CaptureAndRedo({ &Wheel("E1") }, *m_wheel, *m_instance);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: PrefabUndoEntityOverrides::Capture - Could not get the link for override editing." });
        unlinked.Undo();
        EXPECT_EQ(LinkPatches(), "[]");
    }

    TEST_F(PrefabUndoOverrideNodesTest, AnEditOutsideTheFocusedInstanceTouchesNoLinkAndNoCache)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E1/Name","value":"old hub"}])"));
        const std::string before = LinkPatches();
        const std::string nestedBefore = NestedEntitiesJson();
        // A focus that is not above the wheel: the climb ends at the root, one step above the wheel's own link.
        Instance elsewhere(std::make_unique<VQ::Entity>(VQ::EntityId(300), "elsewhere"));
        // The unrelated focus gets a cache of its own, so that a wrong write into it would show up
        // in the comparison below.
        elsewhere.EnableDomCaching(true);
        const PrefabDom elsewhereDom = ParsePrefabDom(R"({"Entities":{}})");
        elsewhere.SetCachedInstanceDom(elsewhereDom);
        Wheel("E1").SetName("new hub");

        PrefabUndoEntityOverrides node("Undo Updating Entity List As Override");
        node.CaptureAndRedo({ &Wheel("E1") }, *m_wheel, elsewhere);
        EXPECT_TRUE(m_trace.HasAssert("PrefabUndoEntityOverrides::Capture - Owning prefab instance should be a descendant of the focused prefab instance."));
        EXPECT_EQ(LinkPatches(), before);
        EXPECT_EQ(WriteJson(elsewhere.GetCachedInstanceDom()->get()), R"({"Entities":{}})");
        EXPECT_EQ(NestedEntitiesJson(), nestedBefore);
        // Nothing was captured, so this Undo must leave "old hub" on the link as well.
        node.Undo();
        EXPECT_EQ(LinkPatches(), before);
    }

    // The node keeps one link: a second capture below another top instance must not swap that one's overrides
    // with the first link's on undo.
    TEST_F(PrefabUndoOverrideNodesTest, ASecondCaptureBelowAnotherTopInstanceIsRefused)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E1/Name","value":"old hub"}])"));
        const PrefabDom sparePatches = ParsePrefabDom(R"([{"op":"replace","path":"/Entities/E1/Name","value":"spare hub"}])");
        // A second link to the same wheel template, under the alias "V" and with an override of
        // its own for E1.
        const VqToolsFramework::Prefab::LinkId spareLink = m_system.CreateLink(m_templateId, m_wheelId, "V", sparePatches);
        ASSERT_NE(spareLink, VqToolsFramework::Prefab::InvalidLinkId);
        auto spareOwned = std::make_unique<Instance>(std::make_unique<VQ::Entity>(VQ::EntityId(300), "spare"), std::nullopt, "V",
            VqToolsFramework::Prefab::EntityIdInstanceRelationship::Exclusive);
        // The instance is put together by hand, so its alias, template id and link id have to
        // agree with the link created above.
        spareOwned->SetTemplateId(m_wheelId);
        spareOwned->SetLinkId(spareLink);
        spareOwned->AddEntity(std::make_unique<VQ::Entity>(VQ::EntityId(301), "spare hub"), "E1");
        // Ownership moves into the parent instance. From here on the spare is reached through the
        // returned reference, as spareOwned is empty.
        Instance& spare = m_instance->AddInstance(std::move(spareOwned));
        // Reads the patches of any link by its id. The result of FindLink is used unchecked, so
        // the id must belong to an existing link.
        const auto patchesOf = [this](VqToolsFramework::Prefab::LinkId id)
        {
            VqToolsFramework::Prefab::PrefabDom patches;
            m_system.FindLink(id)->get().GetLinkPatches(patches, patches.GetAllocator());
            return WriteJson(patches);
        };
        const std::string wheelBefore = patchesOf(m_linkId);
        const std::string spareBefore = patchesOf(spareLink);

        Wheel("E1").SetName("new hub");
        PrefabUndoEntityOverrides node("Undo Updating Entity List As Override");
        node.CaptureAndRedo({ &Wheel("E1") }, *m_wheel, *m_instance);
        const std::string wheelAfter = patchesOf(m_linkId);
        spare.GetEntity("E1")->get().SetName("newer hub");
        // Both instances have an entity E1 from the same template, so the path below the top
        // instance is "/Entities/E1" in both cases. The link is what sets them apart, and the
        // record holds on to the first one.
        node.CaptureAndRedo({ &spare.GetEntity("E1")->get() }, spare, *m_instance);
        EXPECT_FALSE(m_trace.Asserts().empty());
        // The refusal must come before the spare's link is changed, so it still says "spare hub"
        // and not "newer hub".
        EXPECT_EQ(patchesOf(spareLink), spareBefore);

        node.Undo();
        EXPECT_EQ(patchesOf(m_linkId), wheelBefore);
        EXPECT_EQ(patchesOf(spareLink), spareBefore);
        // Redo is checked as well, since a link mixed up by the second capture could show in
        // either direction.
        node.Redo();
        EXPECT_EQ(patchesOf(m_linkId), wheelAfter);
        EXPECT_EQ(patchesOf(spareLink), spareBefore);
    }

    TEST_F(PrefabUndoOverrideNodesTest, RevertStartsRedoneAndApplyIsItsMirror)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E1/Name","value":"big hub"},{"op":"replace","path":"/Entities/E2/Name","value":"chrome"}])"));
        const std::string all = LinkPatches();
        const VQ::Dom::Path path("/Entities/E1");

        PrefabUndoRevertOverrides revert("Revert Overrides");
        // RemoveOverrides takes the subtree out of the link before Capture receives it. The revert
        // has therefore happened already when the record is filled, and its first useful step is
        // Undo.
        revert.Capture(path, m_system.FindLink(m_linkId)->get().RemoveOverrides(path), m_linkId);
        const char* const withoutE1 = R"([{"op":"replace","path":"/Entities/E2/Name","value":"chrome"}])";
        EXPECT_EQ(LinkPatches(), withoutE1);
        revert.Undo();
        // Equal to the starting text, so E1's patch is also back in its old place in front of
        // E2's.
        EXPECT_EQ(LinkPatches(), all);
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]["Entities"]["E1"]), R"({"Id":"[201]","Name":"big hub"})");
        revert.Redo();
        EXPECT_EQ(LinkPatches(), withoutE1);
        // With its override gone, E1 shows the wheel prefab's own name again.
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]["Entities"]["E1"]), R"({"Id":"[201]","Name":"hub"})");

        VqToolsFramework::Prefab::Link::OverrideTree taken = m_system.FindLink(m_linkId)->get().RemoveOverrides(VQ::Dom::Path("/Entities/E2"));
        PrefabUndoApplyOverrides apply("Apply Overrides");
        // The apply record starts from the opposite side: it holds overrides that are not in the
        // link yet, so Capture changes nothing there. Redo puts them in and Undo takes them out.
        apply.Capture(VQ::Dom::Path("/Entities/E2"), std::move(taken), m_linkId);
        EXPECT_EQ(LinkPatches(), "[]");
        apply.Redo();
        EXPECT_EQ(LinkPatches(), withoutE1);
        apply.Undo();
        EXPECT_EQ(LinkPatches(), "[]");
        EXPECT_TRUE(revert.Changed() && apply.Changed());
        EXPECT_STREQ(apply.RTTI_GetTypeName(), "PrefabUndoApplyOverrides");
        EXPECT_STREQ(revert.RTTI_GetTypeName(), "PrefabUndoRevertOverrides");
    }
    // A record holds one subtree: a second one handed over would drop the first, which the link no longer has.
    TEST_F(PrefabUndoOverrideNodesTest, ASecondSubtreeCaptureIsRefusedAndLeftWithTheCaller)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E1/Name","value":"big hub"},{"op":"replace","path":"/Entities/E2/Name","value":"chrome"}])"));
        // Both rounds work on the same link, so each has to end with both overrides back in it or
        // the next one starts from the wrong state.
        for (const bool revert : { true, false })
        {
            SCOPED_TRACE(revert ? "revert" : "apply");
            // Drops the messages of the round before, so the assert expected below has to come
            // from this round.
            m_trace.Clear();
            VqToolsFramework::Prefab::Link& link = m_system.FindLink(m_linkId)->get();
            // Held through the base type, because the two branches create different records and
            // the revert record is undone after the branches join.
            std::unique_ptr<VqToolsFramework::UndoSystem::URSequencePoint> node;
            if (revert)
            {
                auto record = std::make_unique<PrefabUndoRevertOverrides>("Revert Overrides");
                record->Capture(VQ::Dom::Path("/Entities/E1"), link.RemoveOverrides(VQ::Dom::Path("/Entities/E1")), m_linkId);
                // Kept in a variable so that it can be examined after the refused call. For it to
                // survive, Capture must take the tree by reference and move from it on acceptance
                // only; a by-value parameter would empty it either way.
                VqToolsFramework::Prefab::Link::OverrideTree second = link.RemoveOverrides(VQ::Dom::Path("/Entities/E2"));
                record->Capture(VQ::Dom::Path("/Entities/E2"), std::move(second), m_linkId);
                EXPECT_FALSE(second.IsEmpty()) << "the refused subtree stays with the caller";
                // Puts E2's overrides back by hand, as the record refused them. Without this the
                // final comparison would lack "chrome".
                link.AddOverrides(VQ::Dom::Path("/Entities/E2"), std::move(second));
                node = std::move(record);
            }
            else
            {
                auto record = std::make_unique<PrefabUndoApplyOverrides>("Apply Overrides");
                record->Capture(VQ::Dom::Path("/Entities/E1"), link.RemoveOverrides(VQ::Dom::Path("/Entities/E1")), m_linkId);
                VqToolsFramework::Prefab::Link::OverrideTree second = link.RemoveOverrides(VQ::Dom::Path("/Entities/E2"));
                record->Capture(VQ::Dom::Path("/Entities/E2"), std::move(second), m_linkId);
                EXPECT_FALSE(second.IsEmpty()) << "the refused subtree stays with the caller";
                link.AddOverrides(VQ::Dom::Path("/Entities/E2"), std::move(second));
                // An apply record returns its subtree to the link on Redo; the revert record does
                // the same on Undo, after the branches.
                record->Redo();
                node = std::move(record);
            }
            EXPECT_FALSE(m_trace.Asserts().empty());
            const std::string expected = R"([{"op":"replace","path":"/Entities/E1/Name","value":"big hub"},{"op":"replace","path":"/Entities/E2/Name","value":"chrome"}])";
            if (revert)
            {
                node->Undo();
            }
            EXPECT_EQ(LinkPatches(), expected) << "the first subtree is back in the link";
        }
    }

    // Overrides pushed from a nested link into the link above land where that link may hold overrides of its own.
    TEST_F(PrefabUndoOverrideNodesTest, UndoingAnApplyGivesBackTheOverridesItReplaced)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E1/Name","value":"big hub"},{"op":"replace","path":"/Entities/E2/Name","value":"chrome"}])"));
        const std::string before = LinkPatches();
        VqToolsFramework::Prefab::Link::OverrideTree pushed;
        // The tree's key is relative to the path given to Capture: "/Name" below "/Entities/E1".
        // The patch stored under that key spells out the full path.
        pushed.SetValue(VQ::Dom::Path("/Name"),
            VqToolsFramework::Prefab::Link::PrefabOverrideMetadata(
                ParsePrefabDom(R"({"op":"replace","path":"/Entities/E1/Name","value":"pushed hub"})"), 100));

        PrefabUndoApplyOverrides apply("Apply Overrides");
        apply.Capture(VQ::Dom::Path("/Entities/E1"), std::move(pushed), m_linkId);
        // Two rounds show that neither side is used up: the pushed overrides can be applied again,
        // and the replaced "big hub" is still there to come back the second time.
        for (int round = 0; round < 2; ++round)
        {
            apply.Redo();
            const std::string applied = LinkPatches();
            EXPECT_NE(applied.find("pushed hub"), std::string::npos) << applied;
            EXPECT_EQ(applied.find("big hub"), std::string::npos) << applied;
            apply.Undo();
            EXPECT_EQ(LinkPatches(), before) << "round " << round;
        }
    }

    // A record asked for the state it is in already leaves the link as it is: a second redo or undo, or the redo
    // of a revert whose overrides are out of the link since its capture, must not take the link's own ones.
    TEST_F(PrefabUndoOverrideNodesTest, AnUndoOrRedoRepeatedLeavesTheLinkAsOneDid)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E1/Name","value":"big hub"},{"op":"replace","path":"/Entities/E2/Name","value":"chrome"}])"));
        const std::string before = LinkPatches();
        const VQ::Dom::Path path("/Entities/E1");
        // Builds a new tree for each call, because a tree is moved away when it is handed over.
        auto pushed = [this]
        {
            VqToolsFramework::Prefab::Link::OverrideTree tree;
            tree.SetValue(VQ::Dom::Path("/Name"),
                VqToolsFramework::Prefab::Link::PrefabOverrideMetadata(
                    ParsePrefabDom(R"({"op":"replace","path":"/Entities/E1/Name","value":"pushed hub"})"), 100));
            return tree;
        };
        {
            PrefabUndoApplyOverrides apply("Apply Overrides");
            apply.Capture(path, pushed(), m_linkId);
            apply.Redo();
            const std::string applied = LinkPatches();
            // The record already holds "big hub" from the first Redo. Swapping once more would
            // trade it for "pushed hub" and so bring the old override back into the link.
            apply.Redo();
            EXPECT_EQ(LinkPatches(), applied) << "a second redo";
            apply.Undo();
            EXPECT_EQ(LinkPatches(), before) << "undo after two redos";
            apply.Undo();
            EXPECT_EQ(LinkPatches(), before) << "a second undo";
            // The second Undo above must not have replaced the held "pushed hub" with the link's
            // own "big hub", or this Redo would put in the wrong one.
            apply.Redo();
            EXPECT_EQ(LinkPatches(), applied) << "redo after two undos";
            // Takes the pushed override out again, so that the second half starts from the same
            // link.
            apply.Undo();
        }
        // An ASSERT, because the revert half would say nothing useful if it began with other
        // overrides.
        ASSERT_EQ(LinkPatches(), before);
        {
            // The caller took the overrides under E1 out and put one of them back, as a push that keeps a removal does.
            VqToolsFramework::Prefab::Link& link = m_system.FindLink(m_linkId)->get();
            PrefabUndoRevertOverrides revert("Revert Overrides");
            revert.Capture(path, link.RemoveOverrides(path), m_linkId);
            link.AddOverrides(path, pushed());
            // At this point the link has "pushed hub" for E1 and "chrome" for E2, while the record
            // holds "big hub".
            const std::string kept = LinkPatches();
            // A revert record starts in its redone state, so this call has nothing to do. If it
            // cleared E1's path again, the override that the caller put back would be lost.
            revert.Redo();
            EXPECT_EQ(LinkPatches(), kept) << "a redo of the state the revert starts in";
            // The first Undo brings "big hub" back and has to set "pushed hub" aside, since the
            // Redo that follows must restore it. The second Undo must leave both where they are.
            revert.Undo();
            revert.Undo();
            revert.Redo();
            EXPECT_EQ(LinkPatches(), kept) << "redo after two undos";
        }
    }

    // An empty alias path would name the nested instance itself, and all the link's overrides with it.
    TEST_F(PrefabUndoOverrideNodesTest, AnEntityWithoutAliasPathLeavesTheNestedInstanceAndItsOverridesWhole)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E2/Name","value":"chrome"}])"));
        const std::string overrides = LinkPatches();
        const std::string nested = WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]);
        VQ::Entity stray(VQ::EntityId(209), "stray");
        Wheel("E1").SetName("new hub");
        PrefabUndoEntityOverrides node("Undo Updating Entity List As Override");
        // The stray entity belongs to no instance. It comes first, so the test also shows that E1
        // behind it is still recorded.
        node.CaptureAndRedo({ &stray, &Wheel("E1") }, *m_wheel, *m_instance);
        // Passes when there is a warning or an error, so the kind of message is left open.
        EXPECT_FALSE(m_trace.Warnings().empty() && m_trace.Errors().empty()) << "the entity without path is reported";
        EXPECT_EQ(LinkPatches(), R"([{"op":"replace","path":"/Entities/E2/Name","value":"chrome"},{"op":"replace","path":"/Entities/E1/Name","value":"new hub"}])");
        // E1 had no override before the edit, so Undo must remove the new one entirely and leave
        // E2's "chrome" as it was.
        node.Undo();
        EXPECT_EQ(LinkPatches(), overrides);
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]), nested);
    }
} // namespace
