/*
 * Drives a real EditorTransformComponentSelection inside a small test world and checks what it
 * reports to the viewport UI and what it draws. Button presses are sent through
 * m_ui.m_clusterPressed, while settings, mode changes and entity changes arrive through
 * notification buses, the mode tracker or the test world. Results are read back from the
 * recorder's text logs, from recorded display calls, or from the selection and entity transforms.
 * Many checks compare exact log lines with literal ids, so they depend on the order in which the
 * fixture creates the clusters. Tests that compare a whole log clear it first, to drop the lines
 * written during setup.
 */
#include "../ComponentMode/ViewportUiRecorder.h"
#include "TransformSelectionTestWorld.h"

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionDisplay.h>

#include <Common/RecordingTrace.h>
#include <Support/ScopedSettingsRegistry.h>

#include <VqCore/Console/ConsoleDataWrapper.h>

#include <gtest/gtest.h>

#include <algorithm>

// Both variables are defined elsewhere and belong to the whole process; the drawing tests switch
// them on through ConsoleVariable.
VQ_CVAR_EXTERNED(bool, ed_viewportDrawPivot);
VQ_CVAR_EXTERNED(bool, ed_viewportDisplayManipulatorPosition);

namespace
{
    using namespace TransformSelectionWorld;
    using Mode = EditorTransformComponentSelectionRequests::Mode;
    using ViewportUi::ButtonId;

    // Matches a complete log line, not a part of one, and ignores where it stands or how often it
    // occurs. Lines written by the fixture's constructor count too unless the log was cleared.
    bool Has(const std::vector<std::string>& log, const std::string& line)
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    // Gives an id in the decimal form the recorder writes, so that expected log lines can be built
    // for buttons whose number the test does not spell out.
    std::string Id(ButtonId buttonId)
    {
        return std::to_string(buttonId.Value());
    }

    // Starts each test with entity 1 selected and three clusters made in a fixed order. That order
    // gives the ids the tests rely on: the transform cluster is 1 with buttons 2 to 4, the space
    // cluster is 5 and the snapping cluster is 9. Adding a button or moving a Create call shifts
    // the later numbers.
    class ViewportUiTest : public ::testing::Test
    {
    protected:
        ViewportUiTest()
        {
            m_world.Add(1, VQ::Vector3(-2.0f, 0.0f, 0.0f));
            m_world.Add(2, VQ::Vector3(2.2f, 0.0f, 0.0f));
            // The host holds entity 1 before the selection object is built, and the tests count on
            // that entity being selected from the start.
            m_world.m_host.m_selection = Ids({ 1 });
            m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
            m_selection->CreateTransformModeSelectionCluster();
            m_selection->CreateSpaceSelectionCluster();
            m_selection->CreateSnappingCluster();
        }

        VqTest::RecordingTrace m_trace;
        World m_world;
        VqTest::ViewportUiRecorder m_ui;
        // Declared last, so it is destroyed first, while the world whose cache it points to and
        // the recorder that logs its cluster removals are still alive.
        std::unique_ptr<EditorTransformComponentSelection> m_selection;
    };

    TEST_F(ViewportUiTest, TheTransformModeButtonsShowTheirIconsAndTipsAndSwitchTheMode)
    {
        EXPECT_TRUE(Has(m_ui.m_clusterLog, "button 2 :/stylesheet/img/UI20/toolbar/Move.svg"));
        EXPECT_TRUE(Has(m_ui.m_clusterLog, "button 3 :/stylesheet/img/UI20/toolbar/Rotate.svg"));
        EXPECT_TRUE(Has(m_ui.m_clusterLog, "tooltip 4 Switch to scale mode (3)"));
        EXPECT_TRUE(Has(m_ui.m_clusterLog, "active 1 2")) << "translation is active at the start";
        // One event carries the presses of all three clusters, so the button id alone decides
        // which of them reacts.
        m_ui.m_clusterPressed.Signal(ButtonId(3));
        EXPECT_EQ(m_selection->GetTransformMode(), Mode::Rotation);
        EXPECT_TRUE(Has(m_ui.m_clusterLog, "active 1 3"));
        m_ui.m_clusterPressed.Signal(ButtonId(4));
        EXPECT_EQ(m_selection->GetTransformMode(), Mode::Scale);
    }

    TEST_F(ViewportUiTest, ASpaceButtonLocksItsFrameAndPressingItAgainUnlocksIt)
    {
        const SpaceCluster& space = m_selection->GetSpaceCluster();
        m_ui.m_clusterLog.clear();
        m_ui.m_clusterPressed.Signal(space.m_localButtonId);
        EXPECT_EQ(space.m_spaceLock, ReferenceFrame::Local);
        m_ui.m_clusterPressed.Signal(space.m_localButtonId);
        EXPECT_FALSE(space.m_spaceLock.has_value());
        m_ui.m_clusterPressed.Signal(space.m_localButtonId);
        m_ui.m_clusterPressed.Signal(space.m_worldButtonId);
        EXPECT_EQ(space.m_spaceLock, ReferenceFrame::World);
        // The whole log is compared, so it also shows what is not sent. Four presses give four
        // lines: Local on, Local off, Local on, World on. Moving the lock from Local to World adds
        // no "off" line for Local.
        EXPECT_EQ(m_ui.m_clusterLog, (std::vector<std::string>{ "locked " + Id(space.m_localButtonId) + " on", "locked " + Id(space.m_localButtonId) + " off",
                                         "locked " + Id(space.m_localButtonId) + " on", "locked " + Id(space.m_worldButtonId) + " on" }))
            << "the Local button keeps the state it was last given";

        m_ui.m_clusterLog.clear();
        // The highlighted button follows the frame passed in, here Parent, even though the lock is
        // still on World, and no "locked" line is written.
        m_selection->UpdateSpaceCluster(ReferenceFrame::Parent);
        EXPECT_EQ(m_ui.m_clusterLog, (std::vector<std::string>{ "active 5 " + Id(space.m_parentButtonId) }));
    }

    TEST_F(ViewportUiTest, TheSnappingClusterStartsHiddenAndShowsOnlyWhileGridSnappingIsOn)
    {
        const std::string snapping = std::to_string(m_selection->GetSnappingCluster().m_clusterId.Value());
        EXPECT_EQ(m_ui.m_log.back(), "cluster " + snapping + " hidden");
        // A second SnappingCluster holding nothing but the id is enough for TrySetVisible to reach
        // the same recorded cluster.
        SnappingCluster cluster = {};
        cluster.m_clusterId = m_selection->GetSnappingCluster().m_clusterId;
        cluster.TrySetVisible(true);
        EXPECT_EQ(m_ui.m_log.back(), "cluster " + snapping + " hidden") << "grid snapping is off";
        m_world.m_viewport.m_gridSnapping = true;
        cluster.TrySetVisible(true);
        EXPECT_EQ(m_ui.m_log.back(), "cluster " + snapping + " shown");
        cluster.TrySetVisible(false);
        EXPECT_EQ(m_ui.m_log.back(), "cluster " + snapping + " hidden");

        // The event says false, but m_gridSnapping is still true and entity 1 is selected. The
        // previous line was "hidden", so "shown" can only come from this event.
        ViewportInteraction::ViewportSettingNotificationBus::Event(
            TestViewportId, &ViewportInteraction::ViewportSettingNotifications::OnGridSnappingChanged, false);
        EXPECT_EQ(m_ui.m_log.back(), "cluster " + snapping + " shown") << "the setting is asked again; something is selected";
    }

    TEST_F(ViewportUiTest, TheSnapButtonSnapsTheSelectionToTheViewportsGrid)
    {
        // With a grid of 0.5, x = 2.2 lies between 2.0 and 2.5 and goes to the nearer one, 2.0.
        m_world.m_viewport.m_gridSize = 0.5f;
        m_world.m_host.SetSelectedEntities(Ids({ 2 }));
        m_ui.m_clusterPressed.Signal(m_selection->GetSnappingCluster().m_snapToWorldButtonId);
        EXPECT_TRUE(Near(m_world[2].m_transform.WorldTM().GetTranslation(), VQ::Vector3(2.0f, 0.0f, 0.0f)));
    }

    TEST_F(ViewportUiTest, WithoutViewportSettingsTheSnapButtonUsesAGridOfOne)
    {
        // 2.6 tells the fallback apart from a finer grid: a grid of 1 gives 3.0, while 0.5 would
        // give 2.5.
        m_world[2].m_transform.SetWorldTranslation(VQ::Vector3(2.6f, 0.0f, 0.0f));
        m_world.m_host.SetSelectedEntities(Ids({ 2 }));
        // The qualified name picks the settings handler among the bases of the viewport object.
        // After this, requests for the grid size find no handler and the default has to be used.
        m_world.m_viewport.ViewportInteraction::ViewportSettingsRequestBus::Handler::BusDisconnect();
        m_ui.m_clusterPressed.Signal(m_selection->GetSnappingCluster().m_snapToWorldButtonId);
        EXPECT_TRUE(Near(m_world[2].m_transform.WorldTM().GetTranslation(), VQ::Vector3(3.0f, 0.0f, 0.0f)));
    }

    TEST_F(ViewportUiTest, ComponentModeAndPlayInEditorHideTheClustersUntilTheyEnd)
    {
        ViewportEditorModeTracker tracker;
        m_ui.m_log.clear();
        (void)tracker.ActivateMode(ViewportEditorModeTrackerInfo{ ViewportSelectionTest::ContextId }, ViewportEditorMode::Component);
        EXPECT_EQ(m_ui.m_log, (std::vector<std::string>{ "cluster 1 hidden", "cluster 5 hidden", "cluster 9 hidden" }));
        EXPECT_FALSE(m_selection->IsViewportUiVisible());

        // While component mode lasts, selection changes elsewhere are not followed.
        m_world.m_host.SetSelectedEntities(Ids({ 2 }));
        EXPECT_EQ(Sorted(m_selection->GetSelectedEntityIds()), Ids({ 1 }));
        (void)tracker.DeactivateMode(ViewportEditorModeTrackerInfo{ ViewportSelectionTest::ContextId }, ViewportEditorMode::Component);
        EXPECT_TRUE(m_selection->IsViewportUiVisible());
        // The host was already given entity 2 while the mode lasted. The call is repeated because
        // only now, after the mode has ended, is the change followed.
        m_world.m_host.SetSelectedEntities(Ids({ 2 }));
        EXPECT_EQ(Sorted(m_selection->GetSelectedEntityIds()), Ids({ 2 }));

        m_ui.m_log.clear();
        // Play in editor is announced on its own bus, without the tracker, yet hides the same
        // clusters in the same order.
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnStartPlayInEditor);
        EXPECT_EQ(m_ui.m_log, (std::vector<std::string>{ "cluster 1 hidden", "cluster 5 hidden", "cluster 9 hidden" }));
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnStopPlayInEditor);
        EXPECT_TRUE(m_selection->IsViewportUiVisible());
    }

    TEST_F(ViewportUiTest, TheSwitcherIsMadeOnlyWhenEnabledAndAnEmptyOverrideRemovesIt)
    {
        VqFrameworkTest::ScopedSettingsRegistry settings;
        settings->Set("/Vantor/Preferences/Editor/ComponentSwitcherEnabled", false);
        m_selection->CreateComponentModeSwitcher();
        EXPECT_FALSE(m_selection->GetComponentModeSwitcher()) << "the editor settings turned the switcher off";
        // The setting is read when CreateComponentModeSwitcher is called, so changing it and
        // calling again is enough to get a switcher from the same selection object.
        settings->Set("/Vantor/Preferences/Editor/ComponentSwitcherEnabled", true);
        m_selection->CreateComponentModeSwitcher();
        EXPECT_TRUE(m_selection->GetComponentModeSwitcher());
        m_selection->OverrideComponentModeSwitcher(nullptr);
        EXPECT_FALSE(m_selection->GetComponentModeSwitcher());
    }

    TEST_F(ViewportUiTest, DestroyingTheSelectionRemovesItsClusters)
    {
        m_ui.m_clusterLog.clear();
        m_selection.reset();
        // The clusters are removed in the order they were created.
        EXPECT_EQ(m_ui.m_clusterLog, (std::vector<std::string>{ "remove 1", "remove 5", "remove 9" }));
    }

    TEST_F(ViewportUiTest, ShiftTurnsTheManipulatorsToTheWorldForAFrameAndALockOverridesIt)
    {
        // The turn of 0.5 radians about Z makes the local frame differ from the world frame;
        // without it the manipulator rotation would be the identity in both cases.
        m_world[1].m_transform.SetWorldTM(VQ::Transform(VQ::Vector3(-2.0f, 0.0f, 0.0f), VQ::Quaternion::CreateRotationZ(0.5f), 1.0f));
        m_world.Frame(*m_selection);
        EXPECT_FALSE(m_selection->GetManipulatorTransform()->GetRotation().IsClose(VQ::Quaternion::CreateIdentity()));
        const SpaceCluster& space = m_selection->GetSpaceCluster();

        m_world.m_keys.m_modifiers.m_keyModifiers = Shift;
        m_ui.m_clusterLog.clear();
        // The modifier takes effect when a frame is run, so each change of the keys is followed by
        // a Frame call before anything is checked.
        m_world.Frame(*m_selection);
        EXPECT_EQ(m_selection->GetReferenceFrame(), ReferenceFrame::World);
        EXPECT_TRUE(m_selection->GetManipulatorTransform()->GetRotation().IsClose(VQ::Quaternion::CreateIdentity()));
        EXPECT_TRUE(Has(m_ui.m_clusterLog, "active 5 " + Id(space.m_worldButtonId)));

        m_world.m_keys.m_modifiers.m_keyModifiers = 0;
        m_world.Frame(*m_selection);
        EXPECT_EQ(m_selection->GetReferenceFrame(), ReferenceFrame::Local);

        m_ui.m_clusterPressed.Signal(space.m_parentButtonId);
        m_world.m_keys.m_modifiers.m_keyModifiers = Shift;
        m_world.Frame(*m_selection);
        EXPECT_EQ(m_selection->GetReferenceFrame(), ReferenceFrame::Parent) << "a held lock wins over Shift";
    }

    // Adds 3D drawing into a recorder and a guard for console variables to the fixture, and keeps
    // its starting state with entity 1 selected.
    class SelectionDrawingTest : public ViewportUiTest
    {
    protected:
        // Runs one world frame and then records a single draw into a fresh display, so the result
        // holds the calls of that draw alone.
        ViewportSelectionTest::RecordingDisplay Draw3d()
        {
            m_world.Frame();
            ViewportSelectionTest::RecordingDisplay display;
            m_selection->DisplayViewportSelection(VqFramework::ViewportInfo{ TestViewportId }, display);
            return display;
        }

        //! The console variables are the process's; each test puts them back.
        struct ConsoleVariable
        {
            ConsoleVariable(VQ::ConsoleDataWrapper<bool>& variable)
                : m_variable(variable)
            {
                m_variable = true;
            }
            // Writes false instead of a saved value, which fits variables that are off between
            // tests. As a destructor it also runs when a failed ASSERT leaves the test early.
            ~ConsoleVariable() { m_variable = false; }
            VQ::ConsoleDataWrapper<bool>& m_variable;
        };
    };

    TEST_F(SelectionDrawingTest, ThePivotBoxIsGreyForALockedEntityAndNoneIsDrawnForAnEmptySelection)
    {
        m_world.m_host.SetSelectedEntities(Ids({ 1, 2 }));
        m_world[2].m_locked = true;
        m_world[2].m_visible = false;
        m_world.Frame();
        // The cache follows the entity notifications; lock and hide the second entity there too.
        EditorEntityLockComponentNotificationBus::Event(VQ::EntityId(2), &EditorEntityLockComponentNotifications::OnEntityLockChanged, true);
        EditorEntityVisibilityNotificationBus::Event(VQ::EntityId(2), &EditorEntityVisibilityNotifications::OnEntityVisibilityChanged, false);
        EXPECT_TRUE(Draw3d().Named("DrawWireBox").empty()) << "pivots are drawn only with ed_viewportDrawPivot";

        ConsoleVariable drawPivot(ed_viewportDrawPivot);
        const auto display = Draw3d();
        ASSERT_EQ(display.Named("DrawWireBox").size(), 2u);
        std::vector<std::vector<float>> colors;
        const auto& calls = display.Calls();
        // The colour is not part of the box call; it is read from the call recorded just before
        // it. Starting at 1 keeps index - 1 in range.
        for (std::size_t index = 1; index < calls.size(); ++index)
        {
            if (calls[index].m_name == "DrawWireBox")
            {
                colors.push_back(calls[index - 1].m_values);
            }
        }
        // The colours are searched for, not compared by position, so the order in which the two
        // entities are drawn does not matter.
        EXPECT_TRUE(std::find(colors.begin(), colors.end(), std::vector<float>{ 0.5f, 0.5f, 0.5f, 1.0f }) != colors.end()) << "locked and hidden";
        EXPECT_TRUE(std::find(colors.begin(), colors.end(), std::vector<float>{ 1.0f, 1.0f, 0.0f, 0.9f }) != colors.end()) << "visible";

        // The console variable is still on here, so the missing boxes are due to the empty
        // selection.
        m_selection->DeselectEntities();
        EXPECT_TRUE(Draw3d().Named("DrawWireBox").empty()) << "nothing selected, no pivots";
    }

    TEST_F(SelectionDrawingTest, TheManipulatorPositionTextSaysNoneWithoutManipulators)
    {
        ConsoleVariable showPosition(ed_viewportDisplayManipulatorPosition);
        m_selection->DeselectEntities();
        ViewportSelectionTest::RecordingDisplay display;
        m_selection->DisplayViewportSelection2d(VqFramework::ViewportInfo{ TestViewportId }, display);
        const auto labels = display.Named("Draw2dTextLabel");
        ASSERT_FALSE(labels.empty());
        // The axis labels of the orientation gizmo are recorded as Draw2dTextLabel too; the
        // position text comes before them, so it is the front entry.
        EXPECT_EQ(labels.front().m_text, "Manipulator World Position: none");
        EXPECT_EQ(labels.front().m_values, (std::vector<float>{ 15.0f, 75.0f, 0.6f, 0.0f }));
    }

    TEST_F(SelectionDrawingTest, ThePreviewAxesPointToTheCamerasSideAndAZeroScaleGivesZeroLines)
    {
        VqFramework::CameraState camera;
        camera.m_position = VQ::Vector3(0.0f, -10.0f, 0.0f);
        ViewportSelectionTest::RecordingDisplay display;
        DrawPreviewAxis(display, VQ::Transform::CreateIdentity(), 2.0f, camera);
        const auto lines = display.Named("DrawLine");
        ASSERT_EQ(lines.size(), 3u);
        // The values are the start point followed by the end point. The camera sits at y = -10, so
        // the y axis of length 2 ends at -2, while the x axis keeps its positive direction and
        // ends at 2.
        EXPECT_EQ(lines[1].m_values, (std::vector<float>{ 0.0f, 0.0f, 0.0f, 0.0f, -2.0f, 0.0f })) << "the y axis turns towards the camera";
        EXPECT_EQ(lines[0].m_values, (std::vector<float>{ 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f }));
        // One GetState and one SetState show that the display state is fetched and set once for
        // all three lines.
        EXPECT_EQ(display.Named("GetState").size(), 1u);
        EXPECT_EQ(display.Named("SetState").size(), 1u);
        EXPECT_EQ(display.Named("SetLineWidth").front().m_values, (std::vector<float>{ 4.0f }));

        ViewportSelectionTest::RecordingDisplay flat;
        DrawPreviewAxis(flat, VQ::Transform(VQ::Vector3::CreateZero(), VQ::Quaternion::CreateIdentity(), 0.0f), 2.0f, camera);
        for (const auto& line : flat.Named("DrawLine"))
        {
            // A NaN from dividing by the zero scale would compare unequal to 0 and fail here; a
            // negative zero compares equal and passes.
            EXPECT_EQ(line.m_values, (std::vector<float>{ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }));
        }
    }

    TEST_F(SelectionDrawingTest, TheOrientationGizmoIsAlwaysDrawnWithItsLabels)
    {
        ViewportSelectionTest::RecordingDisplay display;
        m_selection->DisplayViewportSelection2d(VqFramework::ViewportInfo{ TestViewportId }, display);
        EXPECT_EQ(display.Named("DrawLine2d").size(), 3u);
        std::vector<std::string> labels;
        for (const auto& label : display.Named("Draw2dTextLabel"))
        {
            labels.push_back(label.m_text);
        }
        // The position text is switched off in this test, so the three axis names are the only
        // labels.
        EXPECT_EQ(labels, (std::vector<std::string>{ "X", "Y", "Z" }));
    }

    TEST_F(SelectionDrawingTest, DuringADragThePreviewAxesOfTheStartAreDrawn)
    {
        m_world.DrawManipulators();
        // The drag exists only if a manipulator takes this press, so the test stops here if none
        // does.
        ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(m_world.At(MouseEvent::Down, -1.0f, 0.0f).m_mouseInteraction));
        const auto display = Draw3d();
        EXPECT_EQ(display.Named("DrawLine").size(), 3u);
        m_world.m_manager->ConsumeViewportMouseRelease(m_world.At(MouseEvent::Up, -1.0f, 0.0f).m_mouseInteraction);
        // Releasing at the same point ends the drag, and the next draw contains no axis lines.
        EXPECT_TRUE(Draw3d().Named("DrawLine").empty());
    }
} // namespace
