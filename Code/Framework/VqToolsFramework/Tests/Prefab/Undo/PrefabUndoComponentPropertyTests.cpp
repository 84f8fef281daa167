/*
 * Checks the two undo nodes that change a single property: one edits the template that owns it,
 * the other puts an override on the link of a nested instance. The template edit works in two
 * steps, since Capture updates the instance's cached DOM and Redo then writes the template,
 * whereas the override writes the link within CaptureAndRedo. The override node takes its limit
 * from the prefab focus, so a FixedFocus has to be installed before it captures. Results are
 * compared as JSON text of the template, the link patches and the cache, which makes key order
 * part of each expectation.
 */
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoComponentPropertyEdit.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoComponentPropertyOverride.h>

#include "PrefabUndoTestWorld.h"
#include "../InterfaceStandIn.h"

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;

    //! Keeps the given instance in focus (the test's car prefab, as a rule), or none when null.
    class FixedFocus : public PrefabFocusInterface
    {
    public:
        // Takes a pointer so that a test can also state that nothing is in focus. The instance is
        // not owned and must outlive this object.
        explicit FixedFocus(Instance* focused)
            : m_focused(focused)
        {
            // Members are initialised before the constructor body runs, so m_focused is set by the
            // time the interface can be asked for it.
            m_registration.Install();
        }
        // Delegates to the pointer form, so Install runs once whichever constructor a test uses.
        explicit FixedFocus(Instance& focused)
            : FixedFocus(&focused)
        {
        }
        void InitializeEditorInterfaces() override {}
        // Reports success without moving the focus: here it changes only through the constructor
        // or a direct write to m_focused.
        PrefabFocusOperationResult FocusOnPrefabInstanceOwningEntityId(VQ::EntityId) override { return PrefabFocusOperationResult::Success(); }
        // The Uuid is ignored, so each caller sees the same focus. With no instance the answer is
        // InvalidTemplateId, in step with the empty reference that GetFocusedPrefabInstance
        // returns.
        TemplateId GetFocusedPrefabTemplateId(VQ::Uuid) const override { return m_focused ? m_focused->GetTemplateId() : InvalidTemplateId; }
        InstanceOptionalReference GetFocusedPrefabInstance(VQ::Uuid) const override
        {
            return m_focused ? InstanceOptionalReference(*m_focused) : std::nullopt;
        }
        bool IsFocusedPrefabInstanceReadOnly(VQ::Uuid) const override { return false; }
        // Leaves the given patches as they are and names no link, so a node under test gets
        // neither a path prefix nor a link id from here.
        LinkId PrependPathFromFocusedInstanceToPatchPaths(PrefabDom&, VQ::EntityId) const override { return InvalidLinkId; }
        Instance* m_focused;
        VqTest::InterfaceStandIn<PrefabFocusInterface> m_registration{ this };
    };

    class PrefabUndoComponentPropertyTest : public VqTest::NestedPrefabUndoTestWorld
    {
    };

    TEST_F(PrefabUndoComponentPropertyTest, AnEditReplacesOrAddsThePropertyAndEqualValuesRecordNothing)
    {
        // The checks below read the cached DOM directly, so caching must be on before the first
        // capture.
        EnableCache();
        PrefabUndoComponentPropertyEdit same("Undo Updating Component");
        // Entity A is named "a" in the template already, so the new value equals the old one and
        // the node has nothing to replay.
        same.Capture(*m_instance, "/Entities/A/Name", ParsePrefabDom(R"("a")"));
        EXPECT_FALSE(same.Changed());
        same.Redo();
        same.Undo();
        // Still zero after both calls: neither Redo nor Undo of an unchanged node may send a
        // patch.
        EXPECT_EQ(m_bridge.m_patchCount, 0);

        PrefabUndoComponentPropertyEdit rename("Undo Updating Component");
        rename.Capture(*m_instance, "/Entities/A/Name", ParsePrefabDom(R"("wheel")"));
        EXPECT_TRUE(rename.Changed());
        // Read before any Redo: the capture alone brings the cache up to the new value, while the
        // template follows with the Redo below.
        EXPECT_EQ(WriteJson(m_instance->GetCachedInstanceDom()->get()["Entities"]["A"]["Name"]), R"("wheel")");
        // Redo can be given the instance as well; the template has to end up as it would with the
        // plain call.
        rename.Redo(*m_instance);
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"wheel"},"B":{"Id":"[102]","Name":"b"}})");
        rename.Undo();
        EXPECT_EQ(EntitiesJson(), R"({"A":{"Id":"[101]","Name":"a"},"B":{"Id":"[102]","Name":"b"}})");

        PrefabUndoComponentPropertyEdit added("Undo Updating Component");
        // Size is not in the template yet, so the edit adds a member, and undo has to remove it
        // again instead of setting an old value. The last argument, false, keeps this capture away
        // from the cached DOM, so the template gains Size 3 while the cache never shows it.
        added.Capture(*m_instance, "/Entities/A/Size", ParsePrefabDom("3"), false);
        added.Redo();
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Entities"]["A"]), R"({"Id":"[101]","Name":"a","Size":3})");
        added.Undo();
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Entities"]["A"]), R"({"Id":"[101]","Name":"a"})");
        EXPECT_FALSE(m_instance->GetCachedInstanceDom()->get()["Entities"]["A"].HasMember("Size")) << "the cache is left alone when asked";
        EXPECT_STREQ(added.RTTI_GetTypeName(), "PrefabUndoComponentPropertyEdit");
    }

    // A template leaves out what holds only defaults, so the object that holds an edited
    // property may be missing too: the edit must create it, not fail while claiming a change,
    // and undo must take away all it created.
    TEST_F(PrefabUndoComponentPropertyTest, AnEditBelowMissingObjectsCreatesThemAndUndoRemovesThem)
    {
        struct Case
        {
            const char* m_path;
            const char* m_after;
        };
        // The cases differ in how many objects are missing above the property: Transform alone,
        // then Transform and Translate, and none for Size, which sits directly in A. The expected
        // text shows that just the missing objects are created, each holding nothing but the next
        // step of the path.
        const Case cases[] = {
            { "/Entities/A/Transform/X", R"({"Id":"[101]","Name":"a","Transform":{"X":3}})" },
            { "/Entities/A/Transform/Translate/X", R"({"Id":"[101]","Name":"a","Transform":{"Translate":{"X":3}}})" },
            { "/Entities/A/Size", R"({"Id":"[101]","Name":"a","Size":3})" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_path);
            // Called for each case, so that the comparison of cache and template does not depend
            // on what an earlier capture left in the cache.
            EnableCache();
            PrefabUndoComponentPropertyEdit edit("Undo Updating Component");
            edit.Capture(*m_instance, c.m_path, ParsePrefabDom("3"));
            EXPECT_TRUE(edit.Changed());
            edit.Redo();
            EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Entities"]["A"]), c.m_after);
            EXPECT_EQ(CachedEntitiesJson(), EntitiesJson()) << "the cache mirrors the template";
            edit.Undo();
            EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Entities"]["A"]), R"({"Id":"[101]","Name":"a"})");
            // A second Redo after the Undo must create the missing objects again, since Undo
            // removed them together with the property.
            edit.Redo();
            EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Entities"]["A"]), c.m_after);
            // The cases share one template, so A has to be back without Transform and Size before
            // the next path is tried.
            edit.Undo();
        }
    }

    TEST_F(PrefabUndoComponentPropertyTest, AnOverrideGoesOnTheTopLinkAndUndoBringsBackTheOldSubtree)
    {
        // A failed ASSERT inside NestWheel would only leave that function; the macro ends the test
        // as well, before m_wheel and its link are used. The patch gives E1 a Size that exists
        // only as an override.
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"add","path":"/Entities/E1/Size","value":{"X":1,"Y":2}}])"));
        FixedFocus focus(*m_instance);

        PrefabUndoComponentPropertyOverride same("Undo overriding Component");
        // The comparison is made against the nested entity with the link's patches applied: the
        // patch above set X to 1, so capturing 1 is no change.
        same.CaptureAndRedo(*m_wheel, VQ::Dom::Path("/Entities/E1/Size/X"), ParsePrefabDom("1"));
        EXPECT_FALSE(same.Changed()) << "the focused template shows the override already";
        const std::string before = LinkPatches();

        PrefabUndoComponentPropertyOverride size("Undo overriding Component");
        // The path names the whole Size and not one key in it, so {"X":1,"Y":2} turns into {"X":5}
        // and Y is gone. The link must end with one patch for this path; with the old one still
        // beside it, the order of the patches would decide what the entity shows.
        size.CaptureAndRedo(*m_wheel, VQ::Dom::Path("/Entities/E1/Size"), ParsePrefabDom(R"({"X":5})"));
        EXPECT_TRUE(size.Changed());
        EXPECT_EQ(LinkPatches(), R"([{"op":"add","path":"/Entities/E1/Size","value":{"X":5}}])") << "only an override added the property";
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]["Entities"]["E1"]["Size"]), R"({"X":5})");
        size.Undo();
        // The old patch has to come back as a whole, including the Y that the edit dropped.
        EXPECT_EQ(LinkPatches(), before);
        size.Redo();
        EXPECT_EQ(LinkPatches(), R"([{"op":"add","path":"/Entities/E1/Size","value":{"X":5}}])");

        PrefabUndoComponentPropertyOverride name("Undo overriding Component");
        // E2 has its name from the wheel's own template, so the patch is a "replace", where Size
        // above stayed an "add". The check searches within the list because the link still holds
        // the Size patch too.
        name.CaptureAndRedo(*m_wheel, VQ::Dom::Path("/Entities/E2/Name"), ParsePrefabDom(R"("chrome")"));
        EXPECT_NE(LinkPatches().find(R"({"op":"replace","path":"/Entities/E2/Name","value":"chrome"})"), std::string::npos)
            << "a property of the nested prefab's own template is replaced";
        // The node asserts that this interface is absent, yet the edits above went through, so
        // making the override does not depend on it. The focus interface is found, because
        // FixedFocus is installed.
        EXPECT_TRUE(m_trace.HasAssert("PrefabUndoComponentPropertyOverride - PrefabOverridePublicInterface not found."));
        EXPECT_FALSE(m_trace.HasAssert("PrefabUndoComponentPropertyOverride - PrefabFocusInterface not found."));
    }
    TEST_F(PrefabUndoComponentPropertyTest, AnOverrideBelowMissingObjectsCreatesThemAndUndoRemovesThem)
    {
        ASSERT_NO_FATAL_FAILURE(NestWheel());
        FixedFocus focus(*m_instance);
        const std::string before = LinkPatches();
        // Reads E1 as the car's template shows it, with the link's patches applied, and looks it
        // up anew on each call because the edits change that DOM.
        const auto hub = [this] { return WriteJson(m_system.FindTemplateDom(m_templateId)["Instances"]["W"]["Entities"]["E1"]); };

        PrefabUndoComponentPropertyOverride edit("Undo overriding Component");
        // Neither Transform nor Translate exists in E1, so the override has to supply both objects
        // around X.
        edit.CaptureAndRedo(*m_wheel, VQ::Dom::Path("/Entities/E1/Transform/Translate/X"), ParsePrefabDom("3"));
        EXPECT_TRUE(edit.Changed());
        const std::string edited = R"({"Id":"[201]","Name":"hub","Transform":{"Translate":{"X":3}}})";
        EXPECT_EQ(hub(), edited);
        edit.Undo();
        // Equal patches mean that no empty Transform or Translate stays behind on the link.
        EXPECT_EQ(LinkPatches(), before);
        EXPECT_EQ(hub(), R"({"Id":"[201]","Name":"hub"})");
        edit.Redo();
        EXPECT_EQ(hub(), edited);
        // A JSON patch can add a member only where its parent object exists. A patch for X alone
        // would be skipped with a warning, so an empty list shows that the parents came with it.
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    // With another car in focus, or none, the climb from the wheel ends at its own car's root, past any focus: the
    // override was asserted and then written to the wheel's link and into the wheel's cache all the same.
    TEST_F(PrefabUndoComponentPropertyTest, AnOverrideBelowAnInstanceOutsideTheFocusTouchesNoLinkAndNoCache)
    {
        // The link starts with an override of the very property that is edited below, so a write
        // to it would show as a changed value.
        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"replace","path":"/Entities/E1/Name","value":"old hub"}])"));
        EnableWheelCache();
        const std::unique_ptr<Instance> otherCar = AnotherCar();
        // Joins the link's patches, the nested entities in the car's template and the wheel's
        // cache, so one comparison covers all three places an override could reach.
        const auto state = [this] { return LinkPatches() + " | " + NestedEntitiesJson() + " | " + WheelCacheJson(); };
        const std::string before = state();
        const std::pair<const char*, Instance*> focuses[] = { { "another car", otherCar.get() }, { "no focus", nullptr } };
        for (const auto& [name, focused] : focuses)
        {
            SCOPED_TRACE(name);
            // Without this, the second focus would be satisfied by the assertion that the first
            // one raised.
            m_trace.Clear();
            // Lives for one pass of the loop, so each case installs its own focus.
            FixedFocus focus(focused);
            PrefabUndoComponentPropertyOverride node("Undo overriding Component");
            node.CaptureAndRedo(*m_wheel, VQ::Dom::Path("/Entities/E1/Name"), ParsePrefabDom(R"("new hub")"));
            EXPECT_TRUE(m_trace.HasAssert(
                "PrefabUndoComponentPropertyOverride::CaptureAndRedo - Owning prefab instance should be a descendant of the focused prefab instance."));
            EXPECT_FALSE(node.Changed());
            EXPECT_EQ(state(), before) << "captured";
            // Undo comes before Redo here on purpose of coverage: a refused node has to stay
            // without effect in whichever order it is called.
            node.Undo();
            EXPECT_EQ(state(), before) << "undone";
            node.Redo();
            EXPECT_EQ(state(), before) << "redone";

            // The refused capture leaves the node free for the edit once the car that holds the wheel is in focus.
            focus.m_focused = m_instance.get();
            node.CaptureAndRedo(*m_wheel, VQ::Dom::Path("/Entities/E1/Name"), ParsePrefabDom(R"("new hub")"));
            EXPECT_TRUE(node.Changed());
            // The new value takes the place of "old hub" in the same patch, so the list still has
            // one entry.
            EXPECT_EQ(LinkPatches(), R"([{"op":"replace","path":"/Entities/E1/Name","value":"new hub"}])");
            node.Undo();
            EXPECT_EQ(LinkPatches(), R"([{"op":"replace","path":"/Entities/E1/Name","value":"old hub"}])");
            // Undo puts the link back, not the cache: the next case starts from a fresh one.
            EnableWheelCache();
        }
    }

    // A node records one edit: a second capture on it would take what its undo puts back from the first edit's
    // result, or pile a second undo entry onto the first, so it is refused and changes nothing.
    TEST_F(PrefabUndoComponentPropertyTest, ASecondCaptureIsRefusedAndUndoStillReturnsToTheStateBeforeTheFirst)
    {
        // Describes the second capture only. The first is the same in each pass: Size 3 for the
        // edit node and {"X":5} for the override node.
        struct Case
        {
            const char* m_name;
            const char* m_path;
            const char* m_value;
        };
        // The case with the same value is the subtle one: the template holds 3 by then, so a
        // capture that started over would compare 3 with 3, find no change and lose the way back
        // to an A without Size.
        const Case editCases[] = {
            { "another value", "/Entities/A/Size", "4" },
            { "the value the first capture set", "/Entities/A/Size", "3" },
            { "another property", "/Entities/A/Name", R"("wheel")" },
        };
        const std::string before = R"({"Id":"[101]","Name":"a"})";
        const std::string added = R"({"Id":"[101]","Name":"a","Size":3})";
        const auto entityA = [this] { return WriteJson(m_system.FindTemplateDom(m_templateId)["Entities"]["A"]); };
        for (const Case& c : editCases)
        {
            SCOPED_TRACE(std::string("edit, ") + c.m_name);
            EnableCache();
            m_trace.Clear();
            PrefabUndoComponentPropertyEdit edit("Undo Updating Component");
            edit.Capture(*m_instance, "/Entities/A/Size", ParsePrefabDom("3"));
            edit.Redo();
            // Ends the test on failure, because the second capture only means something once the
            // first edit is in the template.
            ASSERT_EQ(entityA(), added);
            edit.Capture(*m_instance, c.m_path, ParsePrefabDom(c.m_value));
            EXPECT_TRUE(m_trace.HasAssert("PrefabUndoComponentPropertyEdit::Capture - The node holds an edit already; a second capture is refused."));
            // The node still stands for its first edit, so the refusal must not reset this to
            // false.
            EXPECT_TRUE(edit.Changed());
            EXPECT_EQ(CachedEntitiesJson(), EntitiesJson()) << "the refused capture leaves the cache alone";
            edit.Undo();
            EXPECT_EQ(entityA(), before);
            edit.Redo();
            EXPECT_EQ(entityA(), added);
            edit.Undo();
        }

        ASSERT_NO_FATAL_FAILURE(NestWheel(R"([{"op":"add","path":"/Entities/E1/Size","value":{"X":1,"Y":2}}])"));
        FixedFocus focus(*m_instance);
        const std::string linkBefore = LinkPatches();
        const std::string linkAfter = R"([{"op":"add","path":"/Entities/E1/Size","value":{"X":5}}])";
        const Case overrideCases[] = {
            { "another value", "/Entities/E1/Size", R"({"X":7})" },
            { "the value the first capture set", "/Entities/E1/Size", R"({"X":5})" },
            { "another property", "/Entities/E2/Name", R"("chrome")" },
        };
        for (const Case& c : overrideCases)
        {
            SCOPED_TRACE(std::string("override, ") + c.m_name);
            m_trace.Clear();
            PrefabUndoComponentPropertyOverride size("Undo overriding Component");
            size.CaptureAndRedo(*m_wheel, VQ::Dom::Path("/Entities/E1/Size"), ParsePrefabDom(R"({"X":5})"));
            ASSERT_EQ(LinkPatches(), linkAfter);
            // Taken between the two captures, so the comparison below shows the effect of the
            // second one alone.
            const std::string nested = NestedEntitiesJson();
            size.CaptureAndRedo(*m_wheel, VQ::Dom::Path(c.m_path), ParsePrefabDom(c.m_value));
            EXPECT_TRUE(m_trace.HasAssert(
                "PrefabUndoComponentPropertyOverride::CaptureAndRedo - The node holds an override already; a second capture is refused."));
            EXPECT_TRUE(size.Changed());
            EXPECT_EQ(LinkPatches(), linkAfter);
            EXPECT_EQ(NestedEntitiesJson(), nested);
            size.Undo();
            EXPECT_EQ(LinkPatches(), linkBefore);
            size.Redo();
            EXPECT_EQ(LinkPatches(), linkAfter);
            // Puts {"X":1,"Y":2} back on the link, which the next case needs as its starting
            // point.
            size.Undo();
            EXPECT_EQ(LinkPatches(), linkBefore);
        }
    }

    // A path that runs through a value that holds no properties (the template holds a text where the edit expects
    // an object or a list), or a text that is no path at all, has no place to add to: the edit records nothing and
    // leaves the template, the link and the cache as they are.
    TEST_F(PrefabUndoComponentPropertyTest, AnEditWithNoPlaceToAddToChangesNothing)
    {
        // A's Name is the text "a", so it can hold neither a member X nor an item 0. The third
        // path lacks the leading slash that a JSON pointer needs.
        for (const char* path : { "/Entities/A/Name/X", "/Entities/A/Name/0", "Entities/A/Size" })
        {
            SCOPED_TRACE(path);
            EnableCache();
            const std::string entities = EntitiesJson();
            const std::string cached = CachedEntitiesJson();
            PrefabUndoComponentPropertyEdit edit("Undo Updating Component");
            edit.Capture(*m_instance, path, ParsePrefabDom("3"));
            EXPECT_FALSE(edit.Changed());
            edit.Redo();
            EXPECT_EQ(EntitiesJson(), entities);
            EXPECT_EQ(CachedEntitiesJson(), cached) << "the cache still mirrors the template";
            edit.Undo();
            EXPECT_EQ(EntitiesJson(), entities);
        }

        ASSERT_NO_FATAL_FAILURE(NestWheel());
        EnableWheelCache();
        FixedFocus focus(*m_instance);
        const auto state = [this] { return LinkPatches() + " | " + NestedEntitiesJson() + " | " + WheelCacheJson(); };
        const std::string before = state();
        // The word is reserved only after a member function's declarator, so it is a valid
        // variable name here.
        PrefabUndoComponentPropertyOverride override("Undo overriding Component");
        // The same rule for the link: E1's Name is the text "hub", so no X can be added below it,
        // and no patch may be left on the link for it.
        override.CaptureAndRedo(*m_wheel, VQ::Dom::Path("/Entities/E1/Name/X"), ParsePrefabDom("3"));
        EXPECT_FALSE(override.Changed());
        EXPECT_EQ(state(), before);
        override.Undo();
        EXPECT_EQ(state(), before);
    }
} // namespace
