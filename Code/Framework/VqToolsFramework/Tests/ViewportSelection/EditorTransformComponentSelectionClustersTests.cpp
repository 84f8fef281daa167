// Before any Qt header: the registry's implementation names a member "signals".
#include <Support/ScopedSettingsRegistry.h>

#include "TransformSelectionViewportUi.h"

#include <VqToolsFramework/ComponentMode/ComponentModeSwitcher.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using namespace TransformSelectionWorld;
    using Mode = EditorTransformComponentSelectionRequests::Mode;
    using ViewportUi::Alignment;
    using ViewportUi::ButtonId;
    using ViewportUi::ClusterId;

    // Icon("Move") gives ":/stylesheet/img/UI20/toolbar/Move.svg", a path into Qt's embedded
    // resources. Tests compare the whole path, so a change of folder has to be followed here.
    std::string Icon(const char* name)
    {
        return std::string(":/stylesheet/img/UI20/toolbar/") + name + ".svg";
    }

    //! Entity 1 selected off the grid, entity 2 on it.
    class TransformSelectionClustersTest : public OverlayWorldTest
    {
    protected:
        // The host's selection is filled in before a test body first calls Selection(), so the
        // selection object starts out with entity 1.
        TransformSelectionClustersTest()
        {
            // The coordinates tell a grid of 1 from a grid of 2: 0.6 rounds to 1 on the first and
            // to 0 on the second, while -2.3 and 0.4 go to -2 and 0 on both.
            m_world.Add(1, VQ::Vector3(-2.3f, 0.4f, 0.6f));
            m_world.Add(2, VQ::Vector3(2.0f, 0.0f, 0.0f));
            m_world.m_host.m_selection = Ids({ 1 });
        }

        //! The transform-mode, space and snapping clusters, made in that order.
        std::vector<ClusterId> CreateAllClusters()
        {
            // The order is part of the expectations: tests compare the overlay's log with requests
            // listed in the order of the ids returned below.
            Selection().CreateTransformModeSelectionCluster();
            Selection().CreateSpaceSelectionCluster();
            Selection().CreateSnappingCluster();
            return { Selection().GetTransformModeClusterId(), Selection().GetSpaceCluster().m_spaceSelectionClusterId,
                Selection().GetSnappingCluster().m_clusterId };
        }

        //! Whether each cluster is shown, in the order given.
        std::vector<bool> ShownClusters(const std::vector<ClusterId>& clusters) const
        {
            std::vector<bool> shown;
            for (const ClusterId clusterId : clusters)
            {
                shown.push_back(m_ui.Shown(clusterId));
            }
            return shown;
        }

        std::vector<std::string> Tooltips(const RecordingViewportUi::Cluster& cluster)
        {
            // The cluster holds button ids, and the tooltip is on the button's action. ButtonOf
            // gets no cluster, so the id alone must find the button; the tests that call this have
            // one cluster on the overlay.
            std::vector<std::string> tooltips;
            for (ButtonId buttonId : cluster.m_buttons)
            {
                tooltips.push_back(m_ui.ButtonOf(buttonId).m_action->toolTip().toStdString());
            }
            return tooltips;
        }

        std::vector<std::string> Icons(const RecordingViewportUi::Cluster& cluster)
        {
            std::vector<std::string> icons;
            for (ButtonId buttonId : cluster.m_buttons)
            {
                icons.push_back(m_ui.ButtonOf(buttonId).m_icon);
            }
            return icons;
        }

        //! The space cluster's buttons in the order they were made: world, parent, local.
        const std::vector<ButtonId>& SpaceButtons() { return m_ui.ClusterOf(Selection().GetSpaceCluster().m_spaceSelectionClusterId).m_buttons; }
    };

    // A click has two results that must stay together: the selection's mode changes and the
    // checked button moves with it.
    TEST_F(TransformSelectionClustersTest, TheTransformModeClusterSitsTopLeftWithMoveActiveAndItsButtonsSwitchTheMode)
    {
        EditorTransformComponentSelection& selection = Selection();
        selection.CreateTransformModeSelectionCluster();
        const ClusterId clusterId = selection.GetTransformModeClusterId();
        const RecordingViewportUi::Cluster& cluster = m_ui.ClusterOf(clusterId);
        EXPECT_EQ(cluster.m_alignment, Alignment::TopLeft);
        // Compared as ordered lists, so two swapped buttons fail here even if both still work.
        EXPECT_EQ(Icons(cluster), (std::vector<std::string>{ Icon("Move"), Icon("Rotate"), Icon("Scale") }));
        EXPECT_EQ(Tooltips(cluster), (std::vector<std::string>{ "Switch to translate mode (1)", "Switch to rotate mode (2)",
                                         "Switch to scale mode (3)" }));
        // Stops the test if a button is missing, since the indexing below would read past the end
        // of the vector.
        ASSERT_EQ(cluster.m_buttons.size(), 3u);
        EXPECT_EQ(m_ui.CheckedButtons(clusterId), std::vector<ButtonId>{ cluster.m_buttons[0] });

        // Translation is active at the start, so its button is clicked last: each click then asks
        // for a mode other than the current one, and a click without effect shows.
        const std::pair<std::size_t, Mode> clicks[] = { { 1, Mode::Rotation }, { 2, Mode::Scale }, { 0, Mode::Translation } };
        for (const auto& [button, mode] : clicks)
        {
            m_ui.Click(cluster.m_buttons[button]);
            EXPECT_EQ(selection.GetTransformMode(), mode) << button;
            // Comparing the whole list means that the button just left must be unchecked as well.
            EXPECT_EQ(m_ui.CheckedButtons(clusterId), std::vector<ButtonId>{ cluster.m_buttons[button] }) << button;
        }
    }

    // The three buttons share one lock. The table checks both the lock that remains after the
    // presses and the requests sent to the overlay on the way.
    TEST_F(TransformSelectionClustersTest, TheSpaceClusterSitsTopRightWithNoActiveButtonAndItsButtonsToggleOneLock)
    {
        EditorTransformComponentSelection& selection = Selection();
        selection.CreateSpaceSelectionCluster();
        // A reference, not a copy: the clicks change the lock inside the selection, and later
        // reads of m_spaceLock must see that.
        const SpaceCluster& space = selection.GetSpaceCluster();
        const RecordingViewportUi::Cluster& cluster = m_ui.ClusterOf(space.m_spaceSelectionClusterId);
        EXPECT_EQ(cluster.m_alignment, Alignment::TopRight);
        EXPECT_EQ(Icons(cluster), (std::vector<std::string>{ Icon("World"), Icon("Parent"), Icon("Local") }));
        EXPECT_EQ(Tooltips(cluster), (std::vector<std::string>{ "Toggle world space lock", "Toggle parent space lock", "Toggle local space lock" }));
        EXPECT_EQ(SpaceButtons(), (std::vector<ButtonId>{ space.m_worldButtonId, space.m_parentButtonId, space.m_localButtonId }));
        EXPECT_TRUE(m_ui.CheckedButtons(space.m_spaceSelectionClusterId).empty());
        EXPECT_FALSE(space.m_spaceLock.has_value());

        // Builds the text the overlay logs for a lock request; for a button with id 2 that is
        // "locked 2 on" or "locked 2 off".
        const auto locked = [](ButtonId buttonId, bool on) { return "locked " + std::to_string(buttonId.Value()) + (on ? " on" : " off"); };
        struct Case
        {
            const char* m_name;
            std::vector<ButtonId> m_presses;
            std::optional<ReferenceFrame> m_lock;
            // The complete log of the presses in order; one request too many fails the case just
            // as a missing one does.
            std::vector<std::string> m_requests;
        };
        // In "local then world" the first press sets Local and logs local on. The second finds
        // another frame held, so local is logged off before world is logged on, and World remains:
        // two presses, three requests.
        const Case cases[] = {
            { "local twice", { space.m_localButtonId, space.m_localButtonId }, std::nullopt,
                { locked(space.m_localButtonId, true), locked(space.m_localButtonId, false) } },
            // When the lock moves on, the button it leaves shows it released: one lock, one locked button.
            { "local then world", { space.m_localButtonId, space.m_worldButtonId }, ReferenceFrame::World,
                { locked(space.m_localButtonId, true), locked(space.m_localButtonId, false), locked(space.m_worldButtonId, true) } },
            { "world then parent", { space.m_worldButtonId, space.m_parentButtonId }, ReferenceFrame::Parent,
                { locked(space.m_worldButtonId, true), locked(space.m_worldButtonId, false), locked(space.m_parentButtonId, true) } },
            { "parent", { space.m_parentButtonId }, ReferenceFrame::Parent, { locked(space.m_parentButtonId, true) } },
        };
        for (const Case& c : cases)
        {
            // Every case starts unlocked: pressing the locked frame again releases it.
            if (space.m_spaceLock)
            {
                // Picks the button of the frame that is held; what is neither World nor Parent is
                // taken as Local.
                m_ui.Click(*space.m_spaceLock == ReferenceFrame::World ? space.m_worldButtonId
                                                                       : (*space.m_spaceLock == ReferenceFrame::Parent ? space.m_parentButtonId
                                                                                                                       : space.m_localButtonId));
            }
            ASSERT_FALSE(space.m_spaceLock.has_value()) << c.m_name;
            // Cleared after the release above, whose own "off" request would otherwise head this
            // case's log.
            m_ui.m_log.clear();
            for (ButtonId buttonId : c.m_presses)
            {
                m_ui.Click(buttonId);
            }
            EXPECT_EQ(space.m_spaceLock, c.m_lock) << c.m_name;
            EXPECT_EQ(m_ui.m_log, c.m_requests) << c.m_name;
        }
    }

    // Three presses give the last three log entries: 999 off while nothing is held, world on, then
    // 999 on because World is held. The unknown button leaves the lock alone but is still answered
    // with its state.
    TEST_F(TransformSelectionClustersTest, APressOfAnUnknownButtonKeepsTheLockAndReportsWhetherOneIsHeld)
    {
        EditorTransformComponentSelection& selection = Selection();
        selection.CreateSpaceSelectionCluster();
        const SpaceCluster& space = selection.GetSpaceCluster();
        const ButtonId unknown(999);
        m_ui.PressButton(space.m_spaceSelectionClusterId, unknown);
        m_ui.Click(space.m_worldButtonId);
        m_ui.PressButton(space.m_spaceSelectionClusterId, unknown);
        EXPECT_EQ(space.m_spaceLock, ReferenceFrame::World);
        EXPECT_EQ(m_ui.m_log.back(), "locked 999 on");
        EXPECT_EQ(m_ui.m_log[m_ui.m_log.size() - 3], "locked 999 off");
    }

    TEST_F(TransformSelectionClustersTest, TheSnappingClusterStartsHiddenAndItsButtonSnapsTheSelectionToTheViewportsGrid)
    {
        struct Case
        {
            // False takes the viewport's settings handler off its bus, so questions about the grid
            // get no answer.
            bool m_settingsAnswer;
            float m_gridSize;
            VQ::Vector3 m_snapped;
        };
        // (-2.3, 0.4, 0.6) on a grid of 2, and on the grid of 1 that stands in when nobody answers the settings.
        const Case cases[] = { { true, 2.0f, VQ::Vector3(-2.0f, 0.0f, 0.0f) }, { false, 2.0f, VQ::Vector3(-2.0f, 0.0f, 1.0f) } };
        // The answered case must come first: the other one disconnects the settings handler, and
        // nothing in the loop connects it again.
        for (const Case& c : cases)
        {
            // The first pass leaves entity 1 at (-2, 0, 0); started from there, the second could
            // not reach its expected z of 1.
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.3f, 0.4f, 0.6f)));
            m_world.m_viewport.m_gridSize = c.m_gridSize;
            if (!c.m_settingsAnswer)
            {
                m_world.m_viewport.ViewportInteraction::ViewportSettingsRequestBus::Handler::BusDisconnect();
            }
            // The old selection goes before the log is cleared, because its destruction logs the
            // removal of its cluster and the log is compared in full below.
            m_selection.reset();
            m_ui.m_log.clear();
            EditorTransformComponentSelection& selection = Selection();
            selection.CreateSnappingCluster();
            const SnappingCluster& snapping = selection.GetSnappingCluster();
            const RecordingViewportUi::Cluster& cluster = m_ui.ClusterOf(snapping.m_clusterId);
            EXPECT_EQ(cluster.m_alignment, Alignment::TopRight);
            EXPECT_EQ(Icons(cluster), std::vector<std::string>{ Icon("Grid") });
            EXPECT_EQ(Tooltips(cluster), std::vector<std::string>{ "Snap selected entities to the world space grid" });
            EXPECT_FALSE(m_ui.Shown(snapping.m_clusterId));
            const std::string id = std::to_string(snapping.m_clusterId.Value());
            // Creation is these three requests, the last of which hides the cluster. Making the
            // button leaves no entry.
            EXPECT_EQ(m_ui.m_log, (std::vector<std::string>{ "create cluster " + id, "handler " + id, "visible " + id + " off" }));

            // A change of grid snapping asks the setting again, whatever the notification carries, and shows the cluster over the
            // selection only while snapping is on.
            m_world.m_viewport.m_gridSnapping = true;
            // The notification says false while the setting is true, so a handler that relied on
            // the argument would leave the cluster hidden in the answered case. With no answer the
            // setting counts as off.
            ViewportInteraction::ViewportSettingNotificationBus::Event(
                TestViewportId, &ViewportInteraction::ViewportSettingNotifications::OnGridSnappingChanged, false);
            EXPECT_EQ(m_ui.Shown(snapping.m_clusterId), c.m_settingsAnswer);

            selection.SetAllViewportUiVisible(true);
            m_ui.Click(snapping.m_snapToWorldButtonId);
            // Each coordinate goes to the nearest multiple of the grid size. On a grid of 2, -2.3
            // / 2 = -1.15 rounds to -1 and gives -2, and 0.6 / 2 = 0.3 rounds to 0. On a grid of
            // 1, 0.6 rounds to 1.
            EXPECT_TRUE(Near(m_world[1].m_transform.WorldTM().GetTranslation(), c.m_snapped)) << c.m_settingsAnswer;
            EXPECT_TRUE(Near(selection.GetManipulatorTransform()->GetTranslation(), c.m_snapped)) << "the manipulator follows";
            EXPECT_TRUE(Near(m_world[2].m_transform.WorldTM().GetTranslation(), VQ::Vector3(2.0f, 0.0f, 0.0f))) << "not selected";
            EXPECT_EQ(m_world.m_host.m_undoSteps.back(), "Snap to world grid");
        }
    }

    // A grid size that cannot be snapped to leaves the entity in place, gives one warning per
    // click and records no undo step.
    TEST_F(TransformSelectionClustersTest, AGridOfNoSizeSnapsNothingAndIsReported)
    {
        EditorTransformComponentSelection& selection = Selection();
        selection.CreateSnappingCluster();
        selection.SetAllViewportUiVisible(true);
        const VQ::Vector3 before = m_world[1].m_transform.WorldTM().GetTranslation();
        // Not-a-number needs its own entry: its comparisons with numbers come out false, so a
        // check written as size <= 0 would let it through to the arithmetic.
        for (const float gridSize : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
        {
            m_world.m_viewport.m_gridSize = gridSize;
            m_trace.Clear();
            m_ui.Click(selection.GetSnappingCluster().m_snapToWorldButtonId);
            EXPECT_TRUE(Near(m_world[1].m_transform.WorldTM().GetTranslation(), before)) << gridSize;
            ASSERT_EQ(m_trace.Warnings().size(), 1u) << gridSize;
            // Found at position 0 means that the warning begins with this prefix, not merely that
            // it contains it.
            EXPECT_EQ(m_trace.Warnings()[0].find("EditorTransformComponentSelection: "), 0u) << m_trace.Warnings()[0];
        }
        EXPECT_TRUE(m_world.m_host.m_undoSteps.empty()) << "nothing to undo";
    }

    // Grid snapping is off throughout, yet the snapping cluster follows SetAllViewportUiVisible
    // like the other two. SnappingCluster::TrySetVisible differs in that it asks the setting as
    // well.
    TEST_F(TransformSelectionClustersTest, AllClustersShowAndHideTogetherTheSnappingOneWhateverTheGridSetting)
    {
        m_world.m_viewport.m_gridSnapping = false;
        EditorTransformComponentSelection& selection = Selection();
        const std::vector<ClusterId> clusters = CreateAllClusters();

        // Starting with false covers a snapping cluster that is hidden from its creation: the
        // request to hide it is still sent, as the log must hold three entries in each pass.
        for (const bool visible : { false, true, false })
        {
            m_ui.m_log.clear();
            selection.SetAllViewportUiVisible(visible);
            EXPECT_EQ(selection.IsViewportUiVisible(), visible);
            std::vector<std::string> expected;
            for (const ClusterId clusterId : clusters)
            {
                EXPECT_EQ(m_ui.Shown(clusterId), visible) << clusterId.Value();
                expected.push_back("visible " + std::to_string(clusterId.Value()) + (visible ? " on" : " off"));
            }
            EXPECT_EQ(m_ui.m_log, expected) << "transform mode, space, snapping";
        }
    }

    // Two causes of hiding are tried in turn: a component mode reported through the mode tracker,
    // and play in editor announced by a broadcast. Both hide the three clusters in creation order
    // and show them again at the end.
    TEST_F(TransformSelectionClustersTest, ComponentModeAndPlayInEditorHideTheClustersUntilTheyEnd)
    {
        EditorTransformComponentSelection& selection = Selection();
        const std::vector<ClusterId> clusters = CreateAllClusters();
        const std::vector<bool> allShown(3, true);
        const std::vector<bool> allHidden(3, false);
        std::vector<std::string> hideRequests;
        for (const ClusterId clusterId : clusters)
        {
            hideRequests.push_back("visible " + std::to_string(clusterId.Value()) + " off");
        }
        ViewportEditorModeTracker tracker;
        const ViewportEditorModeTrackerInfo info{ GetEntityContextId() };

        m_ui.m_log.clear();
        (void)tracker.ActivateMode(info, ViewportEditorMode::Component);
        EXPECT_EQ(m_ui.m_log, hideRequests);
        EXPECT_EQ(ShownClusters(clusters), allHidden);
        EXPECT_FALSE(selection.IsViewportUiVisible());
        // While component mode lasts, selection changes elsewhere are not followed.
        m_world.m_host.SetSelectedEntities(Ids({ 2 }));
        // The host now holds entity 2 while the selection keeps entity 1; the two differ until the
        // mode ends.
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 1 }));
        (void)tracker.DeactivateMode(info, ViewportEditorMode::Component);
        EXPECT_TRUE(selection.IsViewportUiVisible());
        // The snapping cluster was hidden when made, yet it comes back shown with the rest: the
        // end of the mode shows the three rather than restoring what each was before.
        EXPECT_EQ(ShownClusters(clusters), allShown);
        // The same set is sent once more after the mode has ended, and this time the selection
        // takes it over.
        m_world.m_host.SetSelectedEntities(Ids({ 2 }));
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 2 }));

        m_ui.m_log.clear();
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnStartPlayInEditor);
        EXPECT_EQ(m_ui.m_log, hideRequests);
        EXPECT_EQ(ShownClusters(clusters), allHidden);
        EXPECT_FALSE(selection.IsViewportUiVisible());
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnStopPlayInEditor);
        EXPECT_TRUE(selection.IsViewportUiVisible());
        EXPECT_EQ(ShownClusters(clusters), allShown);
    }

    // The log must hold the three removals in creation order and nothing else, so no request to
    // hide goes out first.
    TEST_F(TransformSelectionClustersTest, DestroyingTheSelectionRemovesItsClustersFromTheOverlay)
    {
        const std::vector<ClusterId> clusters = CreateAllClusters();
        m_ui.m_log.clear();
        m_selection.reset();
        std::vector<std::string> removals;
        for (const ClusterId clusterId : clusters)
        {
            removals.push_back("remove " + std::to_string(clusterId.Value()));
        }
        EXPECT_EQ(m_ui.m_log, removals);
    }

    // A host that builds the clusters again (a second call, or after its overlay came back) must not leave the first
    // ones on the overlay with buttons that no longer answer and that nothing ever removes.
    TEST_F(TransformSelectionClustersTest, ClustersBuiltAgainReplaceTheFirstOnesOnTheOverlay)
    {
        const std::vector<ClusterId> first = CreateAllClusters();
        const std::vector<ClusterId> second = CreateAllClusters();
        // Three, not six: the second round took the first round's clusters off the overlay as it
        // made its own.
        EXPECT_EQ(m_ui.ClusterCount(), 3u) << "the first clusters stay on the overlay";
        for (const ClusterId clusterId : first)
        {
            // The count alone would also be right if the second round had kept the first clusters,
            // so the ids must be new too.
            EXPECT_EQ(std::count(second.begin(), second.end(), clusterId), 0) << "a first cluster still in use: " << clusterId.Value();
        }

        // Built last, so that its button ids (each cluster numbers its own) are the ones the overlay clicks.
        Selection().CreateTransformModeSelectionCluster();
        EXPECT_EQ(m_ui.ClusterCount(), 3u);
        const RecordingViewportUi::Cluster& modes = m_ui.ClusterOf(Selection().GetTransformModeClusterId());
        ASSERT_EQ(modes.m_buttons.size(), 3u);
        // Button 2 stands for scale, which is not the mode at the start, so the result shows that
        // the press reached the selection through the rebuilt cluster.
        m_ui.Click(modes.m_buttons[2]);
        EXPECT_EQ(Selection().GetTransformMode(), Mode::Scale) << "the cluster built again answers its buttons";

        m_selection.reset();
        EXPECT_EQ(m_ui.ClusterCount(), 0u) << "clusters outlive the selection";
    }

    // The lock outlives the space cluster it was pressed on: one built again shows it, or no button would show the
    // frame the manipulators are locked to.
    TEST_F(TransformSelectionClustersTest, ASpaceClusterBuiltAgainShowsTheLockThatIsHeld)
    {
        EditorTransformComponentSelection& selection = Selection();
        selection.CreateSpaceSelectionCluster();
        m_ui.Click(selection.GetSpaceCluster().m_localButtonId);
        ASSERT_EQ(selection.GetSpaceCluster().m_spaceLock, ReferenceFrame::Local);
        m_ui.m_log.clear();
        selection.CreateSpaceSelectionCluster();
        EXPECT_EQ(selection.GetSpaceCluster().m_spaceLock, ReferenceFrame::Local);
        // The id is read again because the rebuilt cluster made its own buttons. The log was
        // cleared before the rebuild, so this "on" cannot come from the earlier press.
        EXPECT_EQ(m_ui.m_log.back(), "locked " + std::to_string(selection.GetSpaceCluster().m_localButtonId.Value()) + " on");
    }

    // The cluster is shown when both the caller and the grid setting say so, which is one of the
    // four combinations.
    TEST_F(TransformSelectionClustersTest, TrySetVisibleShowsTheSnappingClusterOnlyWhileGridSnappingIsOn)
    {
        // Filled in by hand from ids the overlay gave out, so the struct is tried without a
        // selection behind it.
        SnappingCluster snapping;
        snapping.m_clusterId = m_ui.CreateCluster(Alignment::TopRight);
        snapping.m_snapToWorldButtonId = m_ui.CreateClusterButton(snapping.m_clusterId, Icon("Grid"));
        struct Case
        {
            bool m_gridSnapping;
            bool m_visible;
            bool m_shown;
        };
        for (const Case& c : { Case{ false, true, false }, Case{ true, true, true }, Case{ true, false, false }, Case{ false, false, false } })
        {
            m_world.m_viewport.m_gridSnapping = c.m_gridSnapping;
            snapping.TrySetVisible(c.m_visible);
            EXPECT_EQ(m_ui.Shown(snapping.m_clusterId), c.m_shown) << c.m_gridSnapping << c.m_visible;
        }
        // Nobody answering counts as grid snapping off.
        m_world.m_viewport.ViewportInteraction::ViewportSettingsRequestBus::Handler::BusDisconnect();
        snapping.TrySetVisible(true);
        EXPECT_FALSE(m_ui.Shown(snapping.m_clusterId));
    }

    // UpdateSpaceCluster moves the checked button and leaves the lock alone. A frame without a
    // button of its own falls back to the parent button, so exactly one is checked after each
    // call.
    TEST_F(TransformSelectionClustersTest, UpdateSpaceClusterActivatesTheFramesButtonAndTheParentOneForAnyOtherValue)
    {
        EditorTransformComponentSelection& selection = Selection();
        selection.CreateSpaceSelectionCluster();
        const SpaceCluster& space = selection.GetSpaceCluster();
        const std::pair<ReferenceFrame, ButtonId> cases[] = { { ReferenceFrame::Local, space.m_localButtonId },
            { ReferenceFrame::World, space.m_worldButtonId }, { ReferenceFrame::Parent, space.m_parentButtonId },
            { static_cast<ReferenceFrame>(7), space.m_parentButtonId } };
        for (const auto& [frame, button] : cases)
        {
            selection.UpdateSpaceCluster(frame);
            EXPECT_EQ(m_ui.CheckedButtons(space.m_spaceSelectionClusterId), std::vector<ButtonId>{ button }) << int(frame);
        }
        EXPECT_FALSE(space.m_spaceLock.has_value()) << "showing a frame locks nothing";
    }

    // With no cluster made, the selection still remembers the visibility, but neither call may
    // send the overlay a request for a cluster that does not exist.
    TEST_F(TransformSelectionClustersTest, WithoutClustersTheVisibilityAndFrameOperationsAskTheOverlayNothing)
    {
        EditorTransformComponentSelection& selection = Selection();
        m_ui.m_log.clear();
        selection.SetAllViewportUiVisible(false);
        selection.UpdateSpaceCluster(ReferenceFrame::World);
        EXPECT_TRUE(m_ui.m_log.empty());
        EXPECT_FALSE(selection.IsViewportUiVisible());
    }

    TEST_F(TransformSelectionClustersTest, TheComponentModeSwitcherIsMadeOnlyWhileEnabledAndAnOverrideReplacesIt)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        EditorTransformComponentSelection& selection = Selection();
        // The setting is looked at when CreateComponentModeSwitcher is called, so changing it
        // between two calls on the same selection changes the result.
        ASSERT_TRUE(registry->Set("/Vantor/Preferences/Editor/ComponentSwitcherEnabled", false));
        selection.CreateComponentModeSwitcher();
        EXPECT_EQ(selection.GetComponentModeSwitcher(), nullptr);

        ASSERT_TRUE(registry->Set("/Vantor/Preferences/Editor/ComponentSwitcherEnabled", true));
        selection.CreateComponentModeSwitcher();
        ASSERT_NE(selection.GetComponentModeSwitcher(), nullptr);
        // A weak pointer, since a shared one would keep the old switcher alive and the check for
        // its release could not hold.
        std::weak_ptr<ComponentModeFramework::ComponentModeSwitcher> made = selection.GetComponentModeSwitcher();

        auto replacement = VQStd::make_shared<ComponentModeFramework::ComponentModeSwitcher>();
        // Sent over the request bus by context id, which also shows that the selection is
        // connected there; the null override below calls it directly.
        EditorTransformComponentSelectionRequestBus::Event(
            GetEntityContextId(), &EditorTransformComponentSelectionRequests::OverrideComponentModeSwitcher, replacement);
        EXPECT_EQ(selection.GetComponentModeSwitcher(), replacement);
        EXPECT_TRUE(made.expired()) << "the selection let go of the switcher it made";

        selection.OverrideComponentModeSwitcher(nullptr);
        EXPECT_EQ(selection.GetComponentModeSwitcher(), nullptr);
    }
} // namespace
