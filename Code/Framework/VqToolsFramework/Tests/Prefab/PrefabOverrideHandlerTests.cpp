/*
 * Exercises PrefabOverrideHandler on a street that nests a car as Instance_[7], which in turn
 * nests a lamp as Instance_[3]. Overrides are JSON patches held by the link between an instance
 * and the template that nests it, so the tests edit a link's patches, call the handler, then read
 * back both the links and the template text. One fixture runs without an undo host and covers
 * queries and unrecorded moves. The other adds a host and a refresh listener, and follows revert,
 * push to prefab and push to link through undo and redo. The base fixture's SetUp has to run
 * before anything touches the instances or links.
 */
#include "PrefabHierarchyFixture.h"

#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverrideHandler.h>

#include <Editor/UndoTestHost.h>

namespace
{
    using namespace VqToolsFramework::Prefab;

    // Replaces the car link's patches with five that differ in kind: three with an op the handler
    // maps to a PatchType, one "move" and one with no "op". It holds no undo host, so handler
    // calls made here run without a batch to record into.
    class PrefabOverrideHandlerTest : public VqTest::PrefabHierarchyFixture
    {
    protected:
        void SetUp() override
        {
            // Runs first because the next lines dereference m_car and look up its link in
            // m_system.
            PrefabHierarchyFixture::SetUp();
            m_carLink = m_car->GetLinkId();
            // Sets the patches without a following UpdateTarget, so the tests on this fixture
            // check the links and Car.prefab rather than the text of Street.prefab.
            m_system.FindLink(m_carLink)->get().SetLinkPatches(VqTest::ParsePrefabDom(R"([
                {"op":"replace","path":"/Entities/Entity_[2]/Name","value":"Spare"},
                {"op":"add","path":"/Entities/Entity_[9]","value":{"Id":"Entity_[9]"}},
                {"op":"remove","path":"/Entities/Entity_[8]"},
                {"op":"move","from":"/Entities/Entity_[2]/A","path":"/Entities/Entity_[2]/B"},
                {"path":"/Entities/Entity_[2]/C","value":1}])"));
        }
        LinkId m_carLink = InvalidLinkId;
    };

    // Checks type and presence separately, since a patch can count as present and still have no
    // type. Add and Remove are reported for a patch at the asked path itself; a path with patches
    // merely below it is an Edit. "/Entities" shows this: an add and a remove lie below it, yet
    // the answer is Edit.
    TEST_F(PrefabOverrideHandlerTest, PatchTypesComeFromTheOverrideAtThePathOrBelowIt)
    {
        PrefabOverrideHandler handler;
        struct Case
        {
            // Doubles as the failure message, so a failing row can be told from the others.
            const char* path;
            // Empty both where nothing is overridden and where the patch's op has no matching
            // PatchType; the present field tells the two apart.
            std::optional<PatchType> type;
            bool present;
        };
        const Case cases[] = {
            { "/Entities/Entity_[2]/Name", PatchType::Edit, true },
            { "/Entities/Entity_[2]", PatchType::Edit, true },     // overrides below only
            { "/Entities", PatchType::Edit, true },
            { "/Entities/Entity_[9]", PatchType::Add, true },
            { "/Entities/Entity_[8]", PatchType::Remove, true },
            { "/Entities/Entity_[2]/B", std::nullopt, true },      // "move" is no override kind
            { "/Entities/Entity_[2]/C", std::nullopt, true },      // no "op" at all
            { "/Entities/Entity_[7]", std::nullopt, false },       // a sibling with nothing below
            { "/Entities/Entity_[2]/Name/Deeper", std::nullopt, false }, // below an override does not count
        };
        for (const Case& c : cases)
        {
            const VQ::Dom::Path path(c.path);
            EXPECT_EQ(handler.GetPatchType(path, m_carLink), c.type) << c.path;
            EXPECT_EQ(handler.AreOverridesPresent(path, m_carLink), c.present) << c.path;
        }
        // The car link does have overrides under "/Entities", so the empty answers here come from
        // the link id, which finds no link.
        EXPECT_FALSE(handler.GetPatchType(VQ::Dom::Path("/Entities"), LinkId(4242)).has_value());
        EXPECT_FALSE(handler.AreOverridesPresent(VQ::Dom::Path("/Entities"), LinkId(4242)));
    }

    //! Records the property-display refreshes the handler asks for.
    TEST_F(PrefabOverrideHandlerTest, WithoutAnUndoHostOverridesStillMoveAndNoRecordIsLeftBehind)
    {
        // No editor host opens a batch to own the undo records: they do their work and are freed.
        PrefabOverrideHandler handler;
        Link& carLink = m_system.FindLink(m_carLink)->get();
        // AddOverrides joins this patch to the five from SetUp, which the revert and the first
        // push below still need. This one reaches into the nested lamp, so it can be pushed one
        // link down.
        carLink.AddOverrides(VqTest::ParsePrefabDom(R"([{"op":"replace","path":"/Instances/Instance_[3]/Entities/Entity_[1]/Name","value":"Dim"}])"));

        EXPECT_TRUE(handler.RevertOverrides(VQ::Dom::Path("/Entities/Entity_[8]"), m_carLink));
        EXPECT_FALSE(handler.AreOverridesPresent(VQ::Dom::Path("/Entities/Entity_[8]"), m_carLink));

        // Finds the link through the instance rather than by id. The value comes from the
        // "replace" patch in SetUp, and it must land in the car's own template.
        EXPECT_TRUE(handler.PushOverridesToPrefab(VQ::Dom::Path("/Entities/Entity_[2]/Name"), "", *m_car));
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Spare")");

        const VQ::Dom::Path bulb("/Instances/Instance_[3]/Entities/Entity_[1]");
        // The second argument is cut from the front of the patch path:
        // "/Instances/Instance_[3]/Entities/Entity_[1]/Name" on the car link becomes
        // "/Entities/Entity_[1]/Name" on the lamp link.
        EXPECT_TRUE(handler.PushOverridesToLink(bulb, "/Instances/Instance_[3]", m_carLink, m_lamp->GetLinkId()));
        EXPECT_EQ(handler.GetPatchType(VQ::Dom::Path("/Entities/Entity_[1]/Name"), m_lamp->GetLinkId()), PatchType::Edit);
        EXPECT_FALSE(m_trace.HasAssert("A sequence point cannot be given a null parent.")) << "no record is handed to a batch that is not there";
    }

    // Listens on the bus for as long as it lives and keeps the requested levels in call order, so
    // a test can check both how many refreshes were asked for and which level each had.
    class RefreshRecorder : public VqToolsFramework::ToolsApplicationEventBus::Handler
    {
    public:
        RefreshRecorder() { BusConnect(); }
        ~RefreshRecorder() override { BusDisconnect(); }
        // Stored as int so that the expected lists can be written as plain numbers: 3 after a
        // revert, 2 after a push.
        void InvalidatePropertyDisplay(VqToolsFramework::PropertyModificationRefreshLevel level) override { m_levels.push_back(int(level)); }
        std::vector<int> m_levels;
    };

    //! The street's own overrides of the car, as loaded, with undo batches recorded by a host.
    class PrefabOverrideMovesTest : public VqTest::PrefabHierarchyFixture
    {
    protected:
        // The handler looks the prefab system up when it is made, which is once the fixture is set up.
        void SetUp() override
        {
            PrefabHierarchyFixture::SetUp();
            m_handler = std::make_unique<PrefabOverrideHandler>();
        }
        // Looks the link up on every call, so no test holds a reference across a push, undo or
        // redo.
        Link& CarLink() { return m_system.FindLink(m_car->GetLinkId())->get(); }
        Link& LampLink() { return m_system.FindLink(m_lamp->GetLinkId())->get(); }
        // Names the records in the newest batch in the order they were added, which is also the
        // order the tests compare. Gives an empty list when the stack has no top batch.
        std::vector<std::string> TopBatchChildren()
        {
            std::vector<std::string> names;
            if (const auto* batch = m_host.m_stack.GetTop())
            {
                for (const auto* child : batch->GetChildren())
                {
                    names.emplace_back(child->GetName().c_str());
                }
            }
            return names;
        }

        // Members are destroyed in reverse order: the handler goes first, then the recorder leaves
        // the bus, then the host goes, all before the base fixture is torn down.
        VqTest::UndoTestHost m_host;
        RefreshRecorder m_refreshes;
        std::unique_ptr<PrefabOverrideHandler> m_handler;
    };

    TEST_F(PrefabOverrideMovesTest, RevertingThrowsTheOverridesAwayUndoablyAndOnlyOnce)
    {
        const VQ::Dom::Path wheel("/Entities/Entity_[2]");
        // Cleared so that the dirty check after the revert can pass only if the revert set the
        // flag again.
        m_system.SetTemplateDirtyFlag(TemplateOf("Street.prefab"), false);
        ASSERT_TRUE(m_handler->RevertOverrides(wheel, m_car->GetLinkId()));
        EXPECT_FALSE(m_handler->AreOverridesPresent(wheel, m_car->GetLinkId()));
        EXPECT_TRUE(m_handler->AreOverridesPresent(VQ::Dom::Path("/ContainerEntity/Name"), m_car->GetLinkId())) << "a sibling stays";
        // With "Spare" gone from the link, the name the car's own template gives shows through in
        // the street.
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Entities/Entity_[2]/Name"), R"("Wheel")");
        EXPECT_TRUE(m_system.IsTemplateDirty(TemplateOf("Street.prefab")));
        // Compares the whole list, so a second refresh or another level would fail too.
        EXPECT_EQ(m_refreshes.m_levels, std::vector<int>{ 3 });
        ASSERT_EQ(m_host.m_stack.GetRootCount(), 1u);
        EXPECT_EQ(m_host.m_stack.GetTop()->GetName(), "Revert Prefab Overrides");
        EXPECT_EQ(TopBatchChildren(), std::vector<std::string>{ "Capture Override SubTree" });

        m_host.Undo();
        EXPECT_EQ(m_handler->GetPatchType(VQ::Dom::Path("/Entities/Entity_[2]/Name"), m_car->GetLinkId()), PatchType::Edit);
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Entities/Entity_[2]/Name"), R"("Spare")");
        m_host.Redo();
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Entities/Entity_[2]/Name"), R"("Wheel")");

        // Drops earlier messages, so the exact comparison below sees just the warning of the next
        // call.
        m_trace.Clear();
        // The redo above left the wheel without overrides, so this second revert has nothing to
        // take: it returns false, warns, and adds neither a batch nor a refresh.
        EXPECT_FALSE(m_handler->RevertOverrides(wheel, m_car->GetLinkId()));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Prefab: PrefabOverrideHandler::RevertOverrides is called on a path that has no overrides." });
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 1u) << "nothing recorded for a path without overrides";
        EXPECT_FALSE(m_handler->RevertOverrides(wheel, LinkId(4242)));
        // Still the single entry from the first revert: undo, redo and the two refused calls asked
        // for no refresh on this bus.
        EXPECT_EQ(m_refreshes.m_levels, std::vector<int>{ 3 });
    }

    TEST_F(PrefabOverrideMovesTest, PushingToThePrefabWritesTheValuesIntoTheInstancesOwnTemplate)
    {
        const VQ::Dom::Path wheel("/Entities/Entity_[2]");
        // Not a prefix of the patch paths, which are used unchanged.
        ASSERT_TRUE(m_handler->PushOverridesToPrefab(wheel, "/Instances/Instance_[7]", *m_car));
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Spare")");
        // The street reads "Spare" before and after the push, but from another source: first from
        // the link's override, now from the car's template.
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Entities/Entity_[2]/Name"), R"("Spare")");
        EXPECT_FALSE(m_handler->AreOverridesPresent(wheel, m_car->GetLinkId()));
        EXPECT_EQ(m_refreshes.m_levels, std::vector<int>{ 2 });
        EXPECT_EQ(m_host.m_stack.GetTop()->GetName(), "Apply Overrides to Prefab");
        // The order matters to this check: the template change is recorded before the link's
        // captured subtree. A push to a link records its capture first.
        EXPECT_EQ(TopBatchChildren(), (std::vector<std::string>{ "Apply Override", "Capture Override SubTree" }));

        m_host.Undo();
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Wheel")");
        EXPECT_TRUE(m_handler->AreOverridesPresent(wheel, m_car->GetLinkId()));
        // Undo has to restore both halves. The car is back to "Wheel", so "Spare" can reach the
        // street only through the restored override.
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Entities/Entity_[2]/Name"), R"("Spare")");

        m_trace.Clear();
        EXPECT_FALSE(m_handler->PushOverridesToPrefab(VQ::Dom::Path("/Entities/Entity_[5]"), "", *m_car));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Prefab: PrefabOverrideHandler::PushOverrides is called on a path that has no overrides." });
        EXPECT_FALSE(m_handler->PushOverridesToPrefab(wheel, "", std::nullopt));
        EXPECT_FALSE(m_handler->PushOverridesToPrefab(wheel, "", *m_street)) << "the root has no link";
    }

    // What cannot be written into the prefab stays an override of the link: dropped, the removal would be lost and
    // what it removed would come back in every instance.
    TEST_F(PrefabOverrideMovesTest, AnOverrideWithoutAValueStaysOutOfThePrefabAndInTheLink)
    {
        // Puts two patches under one entity, one with a value and one without, so a single push
        // has to split them.
        CarLink().SetLinkPatches(VqTest::ParsePrefabDom(R"([
            {"op":"replace","path":"/Entities/Entity_[2]/Name","value":"Spare"},
            {"op":"remove","path":"/Entities/Entity_[2]/IsRuntimeActive"}])"));
        const VQ::Dom::Path removal("/Entities/Entity_[2]/IsRuntimeActive");
        const VQ::Dom::Path name("/Entities/Entity_[2]/Name");
        // Succeeds although one of the two patches is not written; the warning below names the one
        // held back.
        ASSERT_TRUE(m_handler->PushOverridesToPrefab(VQ::Dom::Path("/Entities/Entity_[2]"), "", *m_car));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "Prefab: PrefabOverrideHandler::PushOverrides - An override without a path or a value ('/Entities/Entity_[2]/IsRuntimeActive') is not written into the prefab." });
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Spare")");
        EXPECT_EQ(m_handler->GetPatchType(removal, m_car->GetLinkId()), PatchType::Remove);
        EXPECT_FALSE(m_handler->AreOverridesPresent(name, m_car->GetLinkId()));
        // The removal must be on the link after the push, the undo and the redo alike, while the
        // Name override comes back with undo and goes again with redo.
        m_host.Undo();
        EXPECT_EQ(m_handler->GetPatchType(removal, m_car->GetLinkId()), PatchType::Remove);
        EXPECT_EQ(m_handler->GetPatchType(name, m_car->GetLinkId()), PatchType::Edit);
        m_host.Redo();
        EXPECT_EQ(m_handler->GetPatchType(removal, m_car->GetLinkId()), PatchType::Remove);
        EXPECT_FALSE(m_handler->AreOverridesPresent(name, m_car->GetLinkId()));
    }

    // The values were written while the overrides were out of the link, so the nesting template was rebuilt
    // without the ones put back afterwards: what a kept removal removed was shown again.
    TEST_F(PrefabOverrideMovesTest, AKeptRemovalStillHoldsInTheNestingTemplate)
    {
        CarLink().SetLinkPatches(VqTest::ParsePrefabDom(R"([
            {"op":"replace","path":"/Entities/Entity_[2]/Name","value":"Spare"},
            {"op":"remove","path":"/Entities/Entity_[2]/IsRuntimeActive"}])"));
        // Setting patches changes the link alone; UpdateTarget applies them to the street's
        // template. The precondition below relies on it, because the property must already be
        // absent before the push.
        CarLink().UpdateTarget();
        const char* removed = "/Instances/Instance_[7]/Entities/Entity_[2]/IsRuntimeActive";
        ASSERT_EQ(TemplateText("Street.prefab", removed), "<missing>");

        ASSERT_TRUE(m_handler->PushOverridesToPrefab(VQ::Dom::Path("/Entities/Entity_[2]"), "", *m_car));
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Spare")");
        // Now inherited from the car's template, as the Name override has left the link. The next
        // check shows the kept removal still being applied on top of it.
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Entities/Entity_[2]/Name"), R"("Spare")");
        EXPECT_EQ(TemplateText("Street.prefab", removed), "<missing>");
        m_host.Undo();
        EXPECT_EQ(TemplateText("Street.prefab", removed), "<missing>");
        m_host.Redo();
        EXPECT_EQ(TemplateText("Street.prefab", removed), "<missing>");
    }

    TEST_F(PrefabOverrideMovesTest, PushingToALinkMovesTheOverridesOneInstanceDown)
    {
        CarLink().SetLinkPatches(VqTest::ParsePrefabDom(R"([
            {"op":"replace","path":"/Instances/Instance_[3]/Entities/Entity_[1]/Name","value":"Dim"},
            {"op":"replace","path":"/Entities/Entity_[2]/Name","value":"Spare"}])"));
        // Brings the street's template in line with the new patches, so that the "Dim" asserted
        // below is there before the push.
        CarLink().UpdateTarget();
        const VQ::Dom::Path bulb("/Instances/Instance_[3]/Entities/Entity_[1]");
        ASSERT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Instances/Instance_[3]/Entities/Entity_[1]/Name"), R"("Dim")");

        ASSERT_TRUE(m_handler->PushOverridesToLink(bulb, "/Instances/Instance_[3]", m_car->GetLinkId(), m_lamp->GetLinkId()));
        EXPECT_FALSE(m_handler->AreOverridesPresent(bulb, m_car->GetLinkId()));
        // Lies outside the pushed path, so it stays on the car link.
        EXPECT_TRUE(m_handler->AreOverridesPresent(VQ::Dom::Path("/Entities/Entity_[2]"), m_car->GetLinkId()));
        const VQ::Dom::Path moved("/Entities/Entity_[1]/Name");
        EXPECT_EQ(m_handler->GetPatchType(moved, m_lamp->GetLinkId()), PatchType::Edit);
        // Asserted first because the next line dereferences the optional.
        ASSERT_TRUE(LampLink().GetOverridePatchAtExactPath(moved).has_value());
        // Compares the whole patch: op and value are carried over unchanged, and only the path
        // loses its "/Instances/Instance_[3]" prefix.
        EXPECT_EQ(VqTest::WriteJson(LampLink().GetOverridePatchAtExactPath(moved)->get()),
            R"({"op":"replace","path":"/Entities/Entity_[1]/Name","value":"Dim"})");
        // The lamp link applies its overrides to the car's template, so "Dim" appears there and
        // reaches the street through the car.
        EXPECT_EQ(TemplateText("Car.prefab", "/Instances/Instance_[3]/Entities/Entity_[1]/Name"), R"("Dim")");
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Instances/Instance_[3]/Entities/Entity_[1]/Name"), R"("Dim")");
        EXPECT_TRUE(m_handler->AreOverridesPresent(VQ::Dom::Path("/ContainerEntity/Name"), m_lamp->GetLinkId())) << "the lamp link keeps its own";
        EXPECT_EQ(m_refreshes.m_levels, std::vector<int>{ 2 });
        EXPECT_EQ(TopBatchChildren(), (std::vector<std::string>{ "Capture Override SubTree", "Apply Overrides" }));

        m_host.Undo();
        EXPECT_EQ(m_handler->GetPatchType(bulb / VQStd::string_view("Name"), m_car->GetLinkId()), PatchType::Edit);
        EXPECT_FALSE(m_handler->AreOverridesPresent(VQ::Dom::Path("/Entities/Entity_[1]"), m_lamp->GetLinkId()));
        EXPECT_EQ(TemplateText("Car.prefab", "/Instances/Instance_[3]/Entities/Entity_[1]/Name"), R"("Bulb")");

        m_trace.Clear();
        EXPECT_FALSE(m_handler->PushOverridesToLink(VQ::Dom::Path("/Instances/Instance_[3]/Entities/Entity_[4]"), "/Instances/Instance_[3]",
            m_car->GetLinkId(), m_lamp->GetLinkId()));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Prefab: PrefabOverrideHandler::PushOverrides is called on a path that has no overrides." });
        // The undo above returned the bulb's override to the car link, so the refusal here is due
        // to the target id, which finds no link.
        EXPECT_FALSE(m_handler->PushOverridesToLink(bulb, "/Instances/Instance_[3]", m_car->GetLinkId(), LinkId(4242)));
    }
    // The deeper link may override other properties of the same entity already: the pushed overrides join them,
    // and undo leaves the deeper link as it was.
    TEST_F(PrefabOverrideMovesTest, PushingToALinkKeepsWhatTheDeeperLinkOverridesThere)
    {
        CarLink().SetLinkPatches(VqTest::ParsePrefabDom(R"([
            {"op":"replace","path":"/Instances/Instance_[3]/Entities/Entity_[1]/Name","value":"Dim"}])"));
        CarLink().UpdateTarget();
        // Added to what the lamp link already holds. Brightness has no counterpart in the push and
        // must survive it; Name collides with the pushed patch and must give way to "Dim".
        LampLink().AddOverrides(VqTest::ParsePrefabDom(R"([
            {"op":"replace","path":"/Entities/Entity_[1]/Brightness","value":3},
            {"op":"replace","path":"/Entities/Entity_[1]/Name","value":"Old"}])"));
        LampLink().UpdateTarget();
        // Writes out the lamp link's complete patch list, so a lost, extra or altered patch shows
        // up as a text difference.
        const auto lampPatches = [this]()
        {
            PrefabDom patches;
            LampLink().GetLinkPatches(patches, patches.GetAllocator());
            return VqTest::WriteJson(patches);
        };
        // Taken after the lamp's additions and before the push, as this is the state both undos
        // must return to.
        const std::string before = lampPatches();

        const VQ::Dom::Path bulb("/Instances/Instance_[3]/Entities/Entity_[1]");
        ASSERT_TRUE(m_handler->PushOverridesToLink(bulb, "/Instances/Instance_[3]", m_car->GetLinkId(), m_lamp->GetLinkId()));
        EXPECT_TRUE(LampLink().GetOverridePatchAtExactPath(VQ::Dom::Path("/Entities/Entity_[1]/Brightness")).has_value());
        ASSERT_TRUE(LampLink().GetOverridePatchAtExactPath(VQ::Dom::Path("/Entities/Entity_[1]/Name")).has_value());
        EXPECT_EQ(VqTest::WriteJson(LampLink().GetOverridePatchAtExactPath(VQ::Dom::Path("/Entities/Entity_[1]/Name"))->get()),
            R"({"op":"replace","path":"/Entities/Entity_[1]/Name","value":"Dim"})") << "the pushed override wins where both hold one";

        m_host.Undo();
        EXPECT_EQ(lampPatches(), before);
        m_host.Redo();
        EXPECT_TRUE(LampLink().GetOverridePatchAtExactPath(VQ::Dom::Path("/Entities/Entity_[1]/Brightness")).has_value());
        EXPECT_EQ(VqTest::WriteJson(LampLink().GetOverridePatchAtExactPath(VQ::Dom::Path("/Entities/Entity_[1]/Name"))->get()),
            R"({"op":"replace","path":"/Entities/Entity_[1]/Name","value":"Dim"})");
        // A second undo, after the redo, checks that redoing did not spoil the state kept for
        // going back.
        m_host.Undo();
        EXPECT_EQ(lampPatches(), before);
    }

    // At the empty path the whole instance is meant: the overrides found there are reverted, pushed or moved,
    // not reported missing while the link holds them.
    TEST_F(PrefabOverrideMovesTest, TheEmptyPathMovesEveryOverrideOfTheLink)
    {
        // A default-constructed path has no segments and so stands for the instance's root.
        const VQ::Dom::Path whole;
        // Text of the whole car instance as the street shows it, kept to check that undo restores
        // everything and not just the wheel's name.
        const std::string overridden = TemplateText("Street.prefab", "/Instances/Instance_[7]");
        ASSERT_TRUE(m_handler->AreOverridesPresent(whole, m_car->GetLinkId()));
        ASSERT_TRUE(m_handler->RevertOverrides(whole, m_car->GetLinkId()));
        EXPECT_FALSE(m_handler->AreOverridesPresent(whole, m_car->GetLinkId()));
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Entities/Entity_[2]/Name"), R"("Wheel")");
        EXPECT_NE(TemplateText("Street.prefab", "/Instances/Instance_[7]"), overridden);
        EXPECT_TRUE(m_trace.Warnings().empty());
        m_host.Undo();
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]"), overridden);
        m_host.Redo();
        EXPECT_FALSE(m_handler->AreOverridesPresent(whole, m_car->GetLinkId()));
        // Puts the overrides back on the link, since the push below needs them there.
        m_host.Undo();

        ASSERT_TRUE(m_handler->PushOverridesToPrefab(whole, "", *m_car));
        EXPECT_FALSE(m_handler->AreOverridesPresent(whole, m_car->GetLinkId()));
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Spare")");
        m_host.Undo();
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]"), overridden);
    }

    // Pushed onto a whole instance one level down (the deeper link's empty path), the overrides join that link's
    // own, and undo and redo, repeated, leave each link as one of them did.
    TEST_F(PrefabOverrideMovesTest, OverridesPushedOntoAWholeInstanceJoinItsLinksOwn)
    {
        CarLink().SetLinkPatches(VqTest::ParsePrefabDom(R"([
            {"op":"replace","path":"/Instances/Instance_[3]/Entities/Entity_[1]/Name","value":"Dim"}])"));
        CarLink().UpdateTarget();
        // Equal to the prefix passed to the push, so nothing of it is left on the lamp link's side
        // and the target is that link's empty path.
        const VQ::Dom::Path lamp("/Instances/Instance_[3]");
        const VQ::Dom::Path lampName("/ContainerEntity/Name");
        ASSERT_TRUE(m_handler->AreOverridesPresent(lampName, m_lamp->GetLinkId()));
        ASSERT_TRUE(m_handler->PushOverridesToLink(lamp, "/Instances/Instance_[3]", m_car->GetLinkId(), m_lamp->GetLinkId()));
        // Each round checks the pushed state, undoes, checks the earlier state and redoes. Round 0
        // therefore tests the push itself, and round 1 tests what the redo of round 0 produced.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            EXPECT_FALSE(m_handler->AreOverridesPresent(lamp, m_car->GetLinkId()));
            EXPECT_TRUE(m_handler->AreOverridesPresent(lampName, m_lamp->GetLinkId())) << "the lamp link keeps its own";
            EXPECT_EQ(m_handler->GetPatchType(VQ::Dom::Path("/Entities/Entity_[1]/Name"), m_lamp->GetLinkId()), PatchType::Edit);
            EXPECT_EQ(TemplateText("Car.prefab", "/Instances/Instance_[3]/Entities/Entity_[1]/Name"), R"("Dim")");
            m_host.Undo();
            EXPECT_TRUE(m_handler->AreOverridesPresent(lamp, m_car->GetLinkId()));
            EXPECT_TRUE(m_handler->AreOverridesPresent(lampName, m_lamp->GetLinkId()));
            // The moved patch must leave the lamp link again, while the link's own ContainerEntity
            // override, checked just above, stays.
            EXPECT_FALSE(m_handler->AreOverridesPresent(VQ::Dom::Path("/Entities/Entity_[1]"), m_lamp->GetLinkId()));
            EXPECT_EQ(TemplateText("Car.prefab", "/Instances/Instance_[3]/Entities/Entity_[1]/Name"), R"("Bulb")");
            m_host.Redo();
        }
    }
} // namespace
