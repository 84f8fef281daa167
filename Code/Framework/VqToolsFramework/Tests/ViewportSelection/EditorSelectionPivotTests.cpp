/*
 * Checks where the transform manipulator sits and how it is turned for a set of selected entities,
 * and when the entity under the cursor gets its hover accent. The pivot tests share one small
 * hierarchy whose parent and child are turned differently, so a rotation in a result tells which
 * entity it came from. Some call the free functions with a map of ids; others set the host's
 * selection, construct EditorTransformComponentSelection and follow its overrides and undo steps.
 * HandleAccents is checked alone, by recording its callback's calls.
 */
#include "TransformSelectionTestWorld.h"

#include <VqToolsFramework/ViewportSelection/EditorSelectionAccents.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionPivot.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using namespace TransformSelectionWorld;

    // A quaternion and its negative stand for the same rotation, so a result may come back with
    // either sign; comparing a with b alone could reject a right answer.
    bool SameRotation(const VQ::Quaternion& a, const VQ::Quaternion& b)
    {
        return a.IsClose(b, 1e-4f) || a.IsClose(-b, 1e-4f);
    }

    class SelectionPivotTest : public ::testing::Test
    {
    protected:
        SelectionPivotTest()
        {
            // Parent 10 turned about z, its child 11 turned in the world about x, its child 12 not turned itself; 20 is another parent with child 21.
            m_world.Add(10, VQ::Vector3(0.0f, 0.0f, 0.0f)).m_transform.SetWorldTM(VQ::Transform(VQ::Vector3::CreateZero(), m_parentRotation, 1.0f));
            // SetWorldTM replaces the whole world transform, so the position is given a second
            // time; the rotation is the child's own in the world and is not added to the parent's.
            m_world.Add(11, VQ::Vector3(1.0f, 0.0f, 0.0f), 10).m_transform.SetWorldTM(VQ::Transform(VQ::Vector3(1.0f, 0.0f, 0.0f), m_childRotation, 1.0f));
            m_world.Add(12, VQ::Vector3(-1.0f, 0.0f, 0.0f), 10);
            m_world.Add(20, VQ::Vector3(0.0f, 0.0f, 5.0f));
            m_world.Add(21, VQ::Vector3(1.0f, 0.0f, 5.0f), 20);
        }

        // The pivot functions under test are given these for their keys, so default lookups do as
        // values. An id given twice would count once, as emplace keeps the first.
        static EntityIdMap Map(std::initializer_list<VQ::u64> ids)
        {
            EntityIdMap map;
            for (VQ::u64 id : ids)
            {
                map.emplace(VQ::EntityId(id), EntityIdManipulatorLookup());
            }
            return map;
        }

        // Turned about different axes, so neither can pass for the other or for identity. The
        // constructor body uses both, which their initialisers make ready before it runs.
        const VQ::Quaternion m_parentRotation = VQ::Quaternion::CreateRotationZ(0.7f);
        const VQ::Quaternion m_childRotation = VQ::Quaternion::CreateRotationX(1.1f);
        VqTest::RecordingTrace m_trace;
        World m_world;
    };

    TEST_F(SelectionPivotTest, TheOrientationFollowsTheFrameTheEntitiesAndTheirCommonParent)
    {
        struct Case
        {
            const char* m_name;
            std::initializer_list<VQ::u64> m_ids;
            ReferenceFrame m_frame;
            bool m_override;
            VQ::Quaternion m_expected;
            VQ::u64 m_parent;
        };
        const VQ::Quaternion identity = VQ::Quaternion::CreateIdentity();
        const VQ::Quaternion overridden = VQ::Quaternion::CreateRotationY(0.3f);
        // The parent id is reported where the parent's orientation is the one used: entity 11
        // alone gives 0 in Local, though it has parent 10, and gives 10 in Parent. The id lists
        // point into arrays that last as long as this local array does, so cases must not be
        // copied out to outlive it.
        const Case cases[] = {
            { "one entity, local: its own", { 11 }, ReferenceFrame::Local, false, m_childRotation, 0 },
            { "one entity, parent: its parent's", { 11 }, ReferenceFrame::Parent, false, m_parentRotation, 10 },
            { "one root entity, parent: identity", { 10 }, ReferenceFrame::Parent, false, identity, 0 },
            { "siblings, local: their parent's", { 11, 12 }, ReferenceFrame::Local, false, m_parentRotation, 10 },
            { "different parents, parent: identity", { 11, 21 }, ReferenceFrame::Parent, false, identity, 0 },
            { "siblings, world: identity", { 11, 12 }, ReferenceFrame::World, false, identity, 0 },
            { "nothing: identity", {}, ReferenceFrame::Local, false, identity, 0 },
            { "an override in local", { 11, 21 }, ReferenceFrame::Local, true, overridden, 0 },
            { "an override in world still gives identity", { 11 }, ReferenceFrame::World, true, identity, 0 },
        };
        for (const Case& c : cases)
        {
            OptionalFrame frame;
            if (c.m_override)
            {
                frame.m_orientationOverride = overridden;
            }
            const Etcs::PivotOrientationResult result = Etcs::CalculateSelectionPivotOrientation(Map(c.m_ids), frame, c.m_frame);
            EXPECT_TRUE(SameRotation(result.m_worldOrientation, c.m_expected)) << c.m_name;
            EXPECT_EQ(result.m_parentId, c.m_parent ? VQ::EntityId(c.m_parent) : VQ::EntityId()) << c.m_name;
        }
    }

    TEST_F(SelectionPivotTest, ThePivotPositionIsTheCentreOfTheBoxAroundTheEntitiesUnlessOverridden)
    {
        // The box spans x from -1 to 1 and z from 0 to 5, so its centre is (0, 0, 2.5).
        const EntityIdMap map = Map({ 12, 21 }); // (-1, 0, 0) and (1, 0, 5)
        OptionalFrame frame;
        EXPECT_TRUE(Near(RecalculateAverageManipulatorTranslation(map, frame, EditorTransformComponentSelectionRequests::Pivot::Object),
            VQ::Vector3(0.0f, 0.0f, 2.5f)));
        frame.m_translationOverride = VQ::Vector3(9.0f, 9.0f, 9.0f);
        EXPECT_TRUE(Near(RecalculateAverageManipulatorTranslation(map, frame, EditorTransformComponentSelectionRequests::Pivot::Object),
            VQ::Vector3(9.0f, 9.0f, 9.0f)));
        // An empty selection has no box to take a centre of; the answer is the origin.
        EXPECT_TRUE(Near(CalculatePivotTranslationForEntityIds({}, EditorTransformComponentSelectionRequests::Pivot::Object), VQ::Vector3::CreateZero()));
    }

    TEST_F(SelectionPivotTest, AnEntityWithAnAncestorInTheMapIsNotWrittenItself)
    {
        // 11 is a child of 10 and follows it, so writing both would move 11 twice. 21 has a parent
        // too, but 20 is not in the map, so 21 must be written itself.
        const EntityIdMap map = Map({ 10, 11, 21 });
        EXPECT_TRUE(ShouldUpdateEntityTransform(VQ::EntityId(10), map));
        EXPECT_FALSE(ShouldUpdateEntityTransform(VQ::EntityId(11), map));
        EXPECT_TRUE(ShouldUpdateEntityTransform(VQ::EntityId(21), map));
        EXPECT_EQ(TogglePivotMode(EditorTransformComponentSelectionRequests::Pivot::Object), EditorTransformComponentSelectionRequests::Pivot::Center);
        EXPECT_EQ(TogglePivotMode(EditorTransformComponentSelectionRequests::Pivot::Center), EditorTransformComponentSelectionRequests::Pivot::Object);
        // 7 is neither mode: it raises an assert, which m_trace records, and falls back to Object.
        EXPECT_EQ(TogglePivotMode(static_cast<EditorTransformComponentSelectionRequests::Pivot>(7)), EditorTransformComponentSelectionRequests::Pivot::Object);
        EXPECT_TRUE(m_trace.HasAssert("Invalid Pivot"));
    }

    TEST_F(SelectionPivotTest, ResettingTheOrientationOverrideTurnsTheManipulatorToTheParentInOneUndoStep)
    {
        // Set before the selection object is built, which takes up the host's selection as it is
        // constructed.
        m_world.m_host.m_selection = Ids({ 11 });
        EditorTransformComponentSelection selection(&m_world.m_cache);
        EXPECT_TRUE(SameRotation(selection.GetManipulatorTransform()->GetRotation(), m_childRotation));
        selection.OverrideManipulatorOrientation(VQ::Quaternion::CreateRotationY(0.3f));

        selection.ClearManipulatorOrientationOverride();
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasOrientationOverride());
        EXPECT_TRUE(SameRotation(selection.GetManipulatorTransform()->GetRotation(), m_parentRotation)) << "the parent's, not the local frame's";
        // The override itself recorded nothing; only the reset is a step. One undo therefore
        // brings back the override with its old rotation.
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Reset Manipulator Orientation" }));

        m_world.m_host.Undo();
        EXPECT_TRUE(selection.GetPivotOverrideFrame().HasOrientationOverride());
        EXPECT_TRUE(SameRotation(selection.GetManipulatorTransform()->GetRotation(), VQ::Quaternion::CreateRotationY(0.3f)));
    }

    TEST_F(SelectionPivotTest, ResettingTheTranslationOverrideRecentresTheManipulator)
    {
        m_world.m_host.m_selection = Ids({ 12, 21 });
        EditorTransformComponentSelection selection(&m_world.m_cache);
        selection.OverrideManipulatorTranslation(VQ::Vector3(4.0f, 4.0f, 4.0f));
        selection.DelegateClearManipulatorOverride(); // translation mode
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasTranslationOverride());
        EXPECT_TRUE(Near(selection.GetManipulatorTransform()->GetTranslation(), VQ::Vector3(0.0f, 0.0f, 2.5f)));
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Reset Manipulator Translation" }));

        selection.DeselectEntities();
        // Emptied after the deselection, so a step recorded by that does not count against the
        // reset.
        m_world.m_host.m_undoSteps.clear();
        selection.ClearManipulatorTranslationOverride();
        EXPECT_TRUE(m_world.m_host.m_undoSteps.empty()) << "without manipulators nothing is recorded";
    }

    TEST(HandleAccents, TheHoverFollowsTheCursorUnlessACameraButtonIsHeldOrStickySelectWithholdsIt)
    {
        struct Case
        {
            const char* m_name;
            VQ::u64 m_underCursor;
            VQ::u64 m_hoveredBefore;
            HandleAccentsContext m_context;
            VQ::u32 m_buttons;
            std::vector<std::string> m_calls;
            VQ::u64 m_hoveredAfter;
        };
        // Both flags are set, since the rule under test is about sticky select with a selection in
        // place.
        HandleAccentsContext sticky;
        sticky.m_stickySelect = true;
        sticky.m_selectionNotEmpty = true;
        HandleAccentsContext stickyWithCtrl = sticky;
        stickyWithCtrl.m_ctrlPressed = true;
        HandleAccentsContext boxSelect;
        boxSelect.m_boxSelectActive = true;
        // The hovered id is carried from frame to frame. With 1 hovered and 2 under the cursor,
        // the calls are off 1, on 2 and the hovered id ends as 2; with the right button, 4, the
        // calls stop at off 1 and it ends invalid. An unchanged hover is still sent again, so the
        // callback must accept repeats.
        const Case cases[] = {
            { "a new entity takes the accent", 1, 0, {}, 0, { "on 1" }, 1 },
            { "the accent is set again every frame", 1, 1, {}, 0, { "on 1" }, 1 },
            { "moving to another entity moves the accent", 2, 1, {}, 0, { "off 1", "on 2" }, 2 },
            { "leaving the entity removes it", 0, 1, {}, 0, { "off 1" }, 0 },
            { "the right button removes it and puts none back", 1, 1, {}, 4, { "off 1" }, 0 },
            { "the middle button too", 1, 0, {}, 2, {}, 0 },
            { "no accent during a box select", 1, 0, boxSelect, 0, {}, 0 },
            { "sticky select withholds it from a selection", 1, 0, sticky, 0, {}, 0 },
            { "unless Ctrl is held", 1, 0, stickyWithCtrl, 0, { "on 1" }, 1 },
        };
        for (const Case& c : cases)
        {
            std::vector<std::string> calls;
            VQ::EntityId hovered = c.m_hoveredBefore ? VQ::EntityId(c.m_hoveredBefore) : VQ::EntityId();
            ViewportInteraction::MouseButtons buttons;
            buttons.m_mouseButtons = c.m_buttons;
            HandleAccents(c.m_underCursor ? VQ::EntityId(c.m_underCursor) : VQ::EntityId(), hovered, c.m_context, buttons,
                [&calls](VQ::EntityId entityId, bool on) { calls.push_back((on ? "on " : "off ") + std::to_string(VQ::u64(entityId))); });
            EXPECT_EQ(calls, c.m_calls) << c.m_name;
            EXPECT_EQ(hovered, c.m_hoveredAfter ? VQ::EntityId(c.m_hoveredAfter) : VQ::EntityId()) << c.m_name;
        }
    }
} // namespace
