/*
 * Drives the editor's entity selection through simulated mouse drags, key states and drawn frames,
 * and checks which entities end up selected, what the host records and where the manipulators go.
 * The box tests work on one EditorTransformComponentSelection over a small world. While a drag is
 * open they read the selection object itself; after the release they read the host, whose list,
 * undo steps and notifications change only then. The last two tests go through
 * EditorDefaultSelection instead, to check that clicks, manipulator drags and component mode reach
 * the selection it owns.
 */
#include "TransformSelectionTestWorld.h"

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/ViewportSelection/EditorDefaultSelection.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using namespace TransformSelectionWorld;

    // Places entities 1 and 2 left and right of the centre and 3 above them. A test that needs a
    // starting selection writes it to the host before its first Selection() call, so the object is
    // built with that selection already in place.
    class EntityBoxSelectTest : public ::testing::Test
    {
    protected:
        EntityBoxSelectTest()
        {
            m_world.Add(1, VQ::Vector3(-2.0f, 0.0f, 0.0f));
            m_world.Add(2, VQ::Vector3(2.0f, 0.0f, 0.0f));
            m_world.Add(3, VQ::Vector3(0.0f, 0.0f, 3.0f));
        }

        EditorTransformComponentSelection& Selection()
        {
            // Built on the first call and kept, so later calls in the same test return the same
            // object with its drag state.
            if (!m_selection)
            {
                m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
            }
            return *m_selection;
        }

        //! A box around entities 1 and 2 (both at z = 0), not 3.
        const std::pair<float, float> m_from{ -3.0f, 1.0f };
        // The pairs are x and z in the units of the entity positions: x runs from -3 to 3 and z
        // from 1 down to -1, so entity 3 at z = 3 lies outside.
        const std::pair<float, float> m_to{ 3.0f, -1.0f };
        VqTest::RecordingTrace m_trace;
        World m_world;
        // Declared after m_world because it holds a pointer to that world's cache: members are
        // destroyed in reverse order, so the selection goes first.
        std::unique_ptr<EditorTransformComponentSelection> m_selection;
    };

    TEST_F(EntityBoxSelectTest, ABoxAddsToTheSelectionAsOneUndoStepAndOneNotification)
    {
        m_world.m_host.m_selection = Ids({ 2 });
        EditorTransformComponentSelection& selection = Selection();
        m_world.BoxDrag(selection, m_from, m_to);
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 1, 2 })) << "the box adds; it does not replace";
        EXPECT_EQ(m_world.m_host.m_selectionsSet.size(), 1u);
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Box Select Entities" }));
        // One lookup for each selected entity, so the manipulators must cover entity 1, which the
        // box added, as well as 2.
        EXPECT_EQ(selection.GetEntityIdManipulators().m_lookups.size(), 2u);

        m_world.m_host.Undo();
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 2 }));
        m_world.m_host.Redo();
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 1, 2 }));
    }

    TEST_F(EntityBoxSelectTest, ACtrlBoxRemovesOnlyWhatWasSelectedWhenItStarted)
    {
        m_world.m_host.m_selection = Ids({ 2, 3 });
        EditorTransformComponentSelection& selection = Selection();
        m_world.BoxDrag(selection, m_from, m_to, Ctrl);
        // Entity 1 is in the box but was not selected, so Ctrl does not add it; 2 is in the box
        // and goes; 3 is outside and stays.
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 3 }));
    }

    TEST_F(EntityBoxSelectTest, MovingTheBoxAwayFromAnEntityTakesItOutAgainBeforeTheRelease)
    {
        EditorTransformComponentSelection& selection = Selection();
        // The last argument leaves the button down, so the drag stays open and the preview can be
        // read before anything is committed.
        m_world.BoxDrag(selection, m_from, m_to, 0, false);
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 1, 2 }));
        EXPECT_TRUE(m_world.m_host.m_selectionsSet.empty()) << "nothing is announced during the drag";
        // The box now spans x from -3 to -1: entity 1 at x = -2 is still inside, entity 2 at x = 2
        // is not.
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Move, -1.0f, -1.0f));
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 1 }));
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Up, -1.0f, -1.0f));
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));
    }

    TEST_F(EntityBoxSelectTest, PressingCtrlDuringADragStartsTheBoxOverInTheOtherModeWithoutAMove)
    {
        m_world.m_host.m_selection = Ids({ 2 });
        EditorTransformComponentSelection& selection = Selection();
        m_world.BoxDrag(selection, m_from, m_to, 0, false);
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 1, 2 }));

        // Only the polled key state changes here; no mouse event follows, so the next drawn frame
        // has to notice it.
        m_world.m_keys.m_modifiers.m_keyModifiers = Ctrl;
        ViewportSelectionTest::RecordingDisplay display;
        selection.DisplayViewportSelection(VqFramework::ViewportInfo{ TestViewportId }, display);
        // Starting over first gives back {2}, the selection before the drag, and Ctrl then removes
        // 2 because the box covers it.
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), EntityIdList()) << "1 is no longer added, 2 is taken out";
    }

    //! One selection serves every viewport: the box belongs to the viewport it is dragged in, and another
    //! viewport's frame, drawn with another camera, must not judge the rectangle when a key changes.
    TEST_F(EntityBoxSelectTest, AnotherViewportsFrameLeavesTheBoxToItsOwnViewport)
    {
        m_world.m_host.m_selection = Ids({ 2 });
        EditorTransformComponentSelection& selection = Selection();
        m_world.BoxDrag(selection, m_from, m_to, 0, false);
        ASSERT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 1, 2 }));

        m_world.m_keys.m_modifiers.m_keyModifiers = Ctrl;
        ViewportSelectionTest::RecordingDisplay display;
        const VqFramework::ViewportInfo otherViewport{ TestViewportId + 1 };
        // Both draw passes run for the other viewport, since a mode change picked up in either one
        // would break the rule.
        selection.DisplayViewportSelection(otherViewport, display);
        selection.DisplayViewportSelection2d(otherViewport, display);
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 1, 2 })) << "the other viewport changes nothing";

        m_world.Frame(selection);
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), EntityIdList()) << "its own viewport starts the box over with Ctrl";
        // The release carries Ctrl to agree with the key state, so the box ends in the mode the
        // last frame put it in.
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Up, m_to.first, m_to.second, Left, Ctrl));
        EXPECT_EQ(m_world.m_host.m_selection, EntityIdList());
    }

    //! What the user deselects during a Ctrl drag stays deselected when Ctrl is let go: the box gives back only
    //! what it took itself, not what the user took out meanwhile.
    TEST_F(EntityBoxSelectTest, EntitiesDeselectedDuringACtrlDragStayDeselectedWhenCtrlIsLetGo)
    {
        m_world.m_host.m_selection = Ids({ 2, 3 });
        EditorTransformComponentSelection& selection = Selection();
        // Set in the key state as well as on the mouse events, so that a frame and an event report
        // the same modifiers.
        m_world.m_keys.m_modifiers.m_keyModifiers = Ctrl;
        m_world.BoxDrag(selection, m_from, m_to, Ctrl, false);
        ASSERT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 3 }));

        // Takes out 3, the one entity the box had left, so nothing selected before the drag
        // remains outside the box's own doing.
        selection.DeselectEntities();
        ASSERT_EQ(Sorted(selection.GetSelectedEntityIds()), EntityIdList());
        m_world.m_keys.m_modifiers.m_keyModifiers = 0;
        ViewportSelectionTest::RecordingDisplay display;
        selection.DisplayViewportSelection(VqFramework::ViewportInfo{ TestViewportId }, display);
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 1, 2 })) << "the box now adds what it covers, 1 and 2";
        // Shrinks the box to x from -3 to -1. Entity 2 was selected before the drag, but after the
        // deselection it is there only because the box added it, so it must drop out: {1}, not {1,
        // 2}.
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Move, -1.0f, -1.0f));
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 1 })) << "2 was the box's, and the box left it";
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Up, -1.0f, -1.0f));
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 1 }));
    }

    TEST_F(EntityBoxSelectTest, AddedEntitiesAreHighlightedAtTheirBoundsWhileTheDragLasts)
    {
        EditorTransformComponentSelection& selection = Selection();
        m_world.BoxDrag(selection, m_from, m_to, 0, false);
        ViewportSelectionTest::RecordingDisplay display;
        selection.DisplayViewportSelection(VqFramework::ViewportInfo{ TestViewportId }, display);
        const auto boxes = display.Named("DrawSolidBox");
        // Nothing was selected beforehand, so the two boxes are those of entities 1 and 2, the
        // ones the drag added.
        ASSERT_EQ(boxes.size(), 2u);
        const auto colors = display.Named("SetColor");
        // Stops the test here if no colour was set, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(colors.empty());
        EXPECT_EQ(colors.back().m_values, (std::vector<float>{ 0.6f, 0.6f, 0.6f, 0.4f }));
    }

    // Entity 1 plus a box over entity 1 is still {1}, so the release has no change to record or
    // announce.
    TEST_F(EntityBoxSelectTest, ABoxThatChangesNothingLeavesNoUndoStepAndNoNotification)
    {
        m_world.m_host.m_selection = Ids({ 1 });
        EditorTransformComponentSelection& selection = Selection();
        m_world.BoxDrag(selection, { -3.0f, 1.0f }, { -1.0f, -1.0f }); // only entity 1, already selected
        EXPECT_TRUE(m_world.m_host.m_undoSteps.empty());
        EXPECT_TRUE(m_world.m_host.m_selectionsSet.empty());
    }

    TEST_F(EntityBoxSelectTest, ABoxThatRemovesTheLastEntityClearsTheOverrideAndRecordsTheManipulator)
    {
        m_world.m_host.m_selection = Ids({ 1 });
        EditorTransformComponentSelection& selection = Selection();
        // Put well away from entity 1 at (-2, 0, 0), so the check after the undo can tell a
        // restored override from a manipulator that merely returned to the entity.
        selection.OverrideManipulatorTranslation(VQ::Vector3(0.0f, 0.0f, 8.0f));
        m_world.BoxDrag(selection, m_from, m_to, Ctrl);
        EXPECT_TRUE(m_world.m_host.m_selection.empty());
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasTransformOverride());

        m_world.m_host.Undo();
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));
        // The optional is dereferenced on the next line, so an empty one has to end the test
        // first.
        ASSERT_TRUE(selection.GetManipulatorTransform().has_value());
        // Bringing back the ids alone would not give z = 8; the undo step must also carry the
        // manipulator's position.
        EXPECT_TRUE(Near(selection.GetManipulatorTransform()->GetTranslation(), VQ::Vector3(0.0f, 0.0f, 8.0f)));
    }

    TEST_F(EntityBoxSelectTest, EntitiesTheCameraCannotDrawAreNeverTakenIntoTheBox)
    {
        // Each projects into the box, mirrored from behind the camera or from nearer than its near plane, yet is not drawn.
        const struct
        {
            VQ::u64 m_id;
            VQ::Vector3 m_position;
            const char* m_where;
        } cases[] = {
            { 4, VQ::Vector3(2.0f, -20.0f, 0.0f), "behind the camera, mirrored onto entity 1" },
            { 5, VQ::Vector3(0.0f, -9.95f, 0.0f), "between the camera and its near plane" },
        };
        // With the camera at y = -10, entity 4 has depth -10 and x / depth = 2 / -10 = -0.2, the
        // same as entity 1's -2 / 10. Entity 5 is 0.05 in front of the camera and projects to the
        // centre. A test on projected positions alone would therefore take both.
        for (const auto& entry : cases)
        {
            m_world.Add(entry.m_id, entry.m_position);
        }
        EditorTransformComponentSelection& selection = Selection();
        m_world.BoxDrag(selection, m_from, m_to);
        for (const auto& entry : cases)
        {
            EXPECT_EQ(std::count(m_world.m_host.m_selection.begin(), m_world.m_host.m_selection.end(), VQ::EntityId(entry.m_id)), 0)
                << entry.m_where;
        }
        // Shows that the drawable entities are still taken, so a box that rejected everything
        // would not pass.
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 1, 2 }));
    }

    class DefaultSelectionLinkTest : public VqTest::EditorTest
    {
    protected:
        DefaultSelectionLinkTest()
        {
            m_world.Add(1, VQ::Vector3(-2.0f, 0.0f, 0.0f));
            m_world.Frame();
        }

        VqTest::RecordingTrace m_trace;
        World m_world{ false };
        ViewportEditorModeTracker m_tracker;
        // Declared last because it takes pointers to the cache and the tracker, which must exist
        // before it and outlive it.
        EditorDefaultSelection m_defaultSelection{ &m_world.m_cache, &m_tracker };
    };

    TEST_F(DefaultSelectionLinkTest, ViewportClicksReachTheSelectionAndItsManipulatorsTheManipulatorPass)
    {
        // False does not mean the click was ignored: the press and release on entity 1 return
        // false and still select it.
        EXPECT_FALSE(m_defaultSelection.InternalHandleMouseViewportInteraction(m_world.At(MouseEvent::Down, -2.0f, 0.0f)));
        EXPECT_FALSE(m_defaultSelection.InternalHandleMouseViewportInteraction(m_world.At(MouseEvent::Up, -2.0f, 0.0f)));
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));

        // The next frame draws the manipulators, and from then on they take presses on them.
        ViewportSelectionTest::RecordingDisplay display;
        m_defaultSelection.DisplayViewportSelection(VqFramework::ViewportInfo{ TestViewportId }, display);
        EXPECT_TRUE(m_defaultSelection.InternalHandleMouseManipulatorInteraction(m_world.At(MouseEvent::Down, -1.0f, 0.0f)));
        // The move names no button, yet the drag begun by the press continues and the event is
        // reported as handled.
        EXPECT_TRUE(m_defaultSelection.InternalHandleMouseManipulatorInteraction(m_world.At(MouseEvent::Move, 0.0f, 0.0f, 0)));
        EXPECT_TRUE(m_defaultSelection.InternalHandleMouseManipulatorInteraction(m_world.At(MouseEvent::Up, 0.0f, 0.0f)));
        // The entity moves by the pointer's offset, not to the pointer: from x = -1 to 0 is +1,
        // which takes it from -2 to -1.
        EXPECT_TRUE(Near(m_world[1].m_transform.WorldTM().GetTranslation(), VQ::Vector3(-1.0f, 0.0f, 0.0f)));
    }

    TEST_F(DefaultSelectionLinkTest, ComponentModeTakesTheSelectionsManipulatorsAwayUntilItEnds)
    {
        // Set through the call rather than by writing the field, because the default selection
        // already exists and its manipulators must follow the change.
        m_world.m_host.SetSelectedEntities(Ids({ 1 }));
        EditorTransformComponentSelection* selection = m_defaultSelection.GetTransformComponentSelection();
        ASSERT_NE(selection, nullptr);
        ASSERT_TRUE(selection->GetEntityIdManipulators().m_manipulators);
        EXPECT_TRUE(selection->GetEntityIdManipulators().m_manipulators->Registered());
        // One component to edit: a begin with none enters nothing.
        const VQ::Uuid modeType = VQ::Uuid::CreateString("{D0000000-0000-4000-8000-00000000000E}");
        m_defaultSelection.BeginComponentMode({ ComponentModeFramework::EntityAndComponentModeBuilders(
            VQ::EntityId(1), { ComponentModeFramework::ComponentModeBuilder(1, modeType, {}) }) });
        ASSERT_TRUE(m_defaultSelection.InComponentMode());
        // Component mode ends only the registration; the manipulators object stays, and the same
        // selection registers its manipulators again when the mode ends.
        EXPECT_FALSE(selection->GetEntityIdManipulators().m_manipulators->Registered());
        m_defaultSelection.EndComponentMode();
        EXPECT_TRUE(selection->GetEntityIdManipulators().m_manipulators->Registered());
    }
} // namespace
