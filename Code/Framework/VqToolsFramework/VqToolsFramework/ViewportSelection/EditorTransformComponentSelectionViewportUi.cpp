// The viewport buttons of the transform-component selection: transform mode
// (move, rotate, scale), the space lock (world, parent, local) and the snap to
// the world grid. All live on the default viewport.
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/ComponentMode/ComponentModeSwitcher.h>
#include <VqToolsFramework/Viewport/ViewportMessages.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>
#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <cstdio>

namespace VqToolsFramework
{
    namespace
    {
        // Turns a bare button name into a resource path: "Move" becomes
        // ":/stylesheet/img/UI20/toolbar/Move.svg", so the name has to match the icon's file name,
        // case included. snprintf stops at the buffer's size and always terminates, so an overlong
        // name yields a cut path, not an overrun. The return builds a string from the local buffer
        // before it goes out of scope.
        VQStd::string ButtonIconPath(const char* buttonName)
        {
            char path[256];
            std::snprintf(path, sizeof path, ":/stylesheet/img/UI20/toolbar/%s.svg", buttonName);
            return path;
        }

        //! A request about a cluster that was never created (id 0) names nothing and is not sent.
        template<class... Args, class... Values>
        void ViewportUiRequest(void (ViewportUi::ViewportUiRequests::*request)(ViewportUi::ClusterId, Args...), ViewportUi::ClusterId clusterId,
            Values&&... values)
        {
            // The one place where id 0 is filtered, so callers can pass their stored ids without
            // asking whether the cluster was ever built.
            if (clusterId.Value() != 0)
            {
                // The cluster id goes first, then the remaining values in the order of the
                // request's own parameters. Args and Values are deduced separately, so a value
                // only has to convert to its parameter, not match it exactly.
                ViewportUi::ViewportUiRequestBus::Event(ViewportUi::DefaultViewportId, request, clusterId, std::forward<Values>(values)...);
            }
        }

        // The id stays as default-constructed when no overlay answers the request; later requests
        // that go through ViewportUiRequest are then dropped.
        ViewportUi::ClusterId CreateCluster(ViewportUi::Alignment alignment)
        {
            ViewportUi::ClusterId clusterId;
            ViewportUi::ViewportUiRequestBus::EventResult(
                clusterId, ViewportUi::DefaultViewportId, &ViewportUi::ViewportUiRequests::CreateCluster, alignment);
            return clusterId;
        }

        // The creation goes to the bus directly because its result, the new button's id, is needed
        // here and ViewportUiRequest hands no result back. The tooltip follows as a second request
        // since it has to name that id.
        ViewportUi::ButtonId CreateClusterButton(ViewportUi::ClusterId clusterId, const char* buttonName, const char* tooltip)
        {
            ViewportUi::ButtonId buttonId;
            ViewportUi::ViewportUiRequestBus::EventResult(buttonId, ViewportUi::DefaultViewportId,
                &ViewportUi::ViewportUiRequests::CreateClusterButton, clusterId, ButtonIconPath(buttonName));
            ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterButtonTooltip, clusterId, buttonId, VQStd::string(tooltip));
            return buttonId;
        }

        // Counts as off when no viewport settings answer, which keeps the snapping cluster hidden.
        bool GridSnappingEnabled()
        {
            bool enabled = false;
            ViewportInteraction::ViewportSettingsRequestBus::EventResult(
                enabled, ViewportUi::DefaultViewportId, &ViewportInteraction::ViewportSettingsRequests::GridSnappingEnabled);
            return enabled;
        }

        // Falls back to a grid of 1 when no viewport settings answer. A size that is answered is
        // passed on as it comes, zero included, so a caller has to cope with that.
        float GridSize()
        {
            float gridSize = 1.0f;
            ViewportInteraction::ViewportSettingsRequestBus::EventResult(
                gridSize, ViewportUi::DefaultViewportId, &ViewportInteraction::ViewportSettingsRequests::GridSize);
            return gridSize;
        }
    } // namespace

    // The caller's wish is only half of the condition: with grid snapping off, a request to show
    // is sent as a request to hide. The selection is not looked at here, unlike in
    // UpdateSnappingClusterVisibility.
    void SnappingCluster::TrySetVisible(bool visible)
    {
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterVisible, m_clusterId, visible && GridSnappingEnabled());
    }

    // Works the visibility out afresh from three conditions: snapping on, something selected, and
    // the viewport UI not hidden as a whole. Nothing here watches them, so it has to be called
    // again after one of them changes. For example, two selected entities with snapping off still
    // give a hidden cluster.
    void EditorTransformComponentSelection::UpdateSnappingClusterVisibility()
    {
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterVisible, m_snappingCluster.m_clusterId,
            GridSnappingEnabled() && !m_selectedEntityIds.empty() && m_viewportUiVisible);
    }

    // Takes the three clusters off the overlay but leaves the stored ids, the space lock and the
    // component mode switcher as they are. Because the lock survives, a space cluster built later
    // can show it again.
    void EditorTransformComponentSelection::RemoveClusters()
    {
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::RemoveCluster, m_transformModeClusterId);
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::RemoveCluster, m_spaceCluster.m_spaceSelectionClusterId);
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::RemoveCluster, m_snappingCluster.m_clusterId);
    }

    // Moves only the highlight; the mode itself is not changed here. Any mode other than rotation
    // and scale lights the move button.
    void EditorTransformComponentSelection::ShowTransformModeActive(Mode mode)
    {
        const ViewportUi::ButtonId activeButtonId =
            mode == Mode::Rotation ? m_rotateButtonId : (mode == Mode::Scale ? m_scaleButtonId : m_translateButtonId);
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterActiveButton, m_transformModeClusterId, activeButtonId);
    }

    // The switcher exists only if CreateComponentModeSwitcher found the feature enabled, hence the
    // null check. Its id is the switcher's own, so the request bypasses the cluster helper.
    void EditorTransformComponentSelection::SetComponentModeSwitcherVisible(bool visible)
    {
        if (m_componentModeSwitcher)
        {
            ViewportUi::ViewportUiRequestBus::Event(ViewportUi::DefaultViewportId, &ViewportUi::ViewportUiRequests::SetSwitcherVisible,
                m_componentModeSwitcher->GetSwitcherId(), visible);
        }
    }

    // Built again (a second call, or an overlay that came back), a cluster replaces the one made before: left on the
    // overlay, that one would keep buttons nobody answers any more, and nothing would ever remove it.
    void EditorTransformComponentSelection::CreateTransformModeSelectionCluster()
    {
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::RemoveCluster, m_transformModeClusterId);
        m_transformModeClusterId = CreateCluster(ViewportUi::Alignment::TopLeft);
        m_translateButtonId = CreateClusterButton(m_transformModeClusterId, "Move", "Switch to translate mode (1)");
        m_rotateButtonId = CreateClusterButton(m_transformModeClusterId, "Rotate", "Switch to rotate mode (2)");
        m_scaleButtonId = CreateClusterButton(m_transformModeClusterId, "Scale", "Switch to scale mode (3)");

        // The ids are read from the members at each press rather than captured, so the comparison
        // uses the buttons of the latest build. A press with an id that matches none of the three
        // changes nothing.
        m_transformModeSelectionHandler = VQ::EventHandler<ViewportUi::ButtonId>(
            [this](ViewportUi::ButtonId buttonId)
            {
                if (buttonId == m_translateButtonId)
                {
                    SetTransformMode(Mode::Translation);
                }
                else if (buttonId == m_rotateButtonId)
                {
                    SetTransformMode(Mode::Rotation);
                }
                else if (buttonId == m_scaleButtonId)
                {
                    SetTransformMode(Mode::Scale);
                }
            });

        // A new cluster starts with the move button lit, whatever the current mode;
        // ShowTransformModeActive is what moves the highlight to another one.
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterActiveButton, m_transformModeClusterId, m_translateButtonId);
        // Registered last: the overlay is given the handler member itself, so it must already hold
        // the new callback.
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::RegisterClusterEventHandler, m_transformModeClusterId, m_transformModeSelectionHandler);
    }

    void EditorTransformComponentSelection::CreateSnappingCluster()
    {
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::RemoveCluster, m_snappingCluster.m_clusterId);
        m_snappingCluster.m_clusterId = CreateCluster(ViewportUi::Alignment::TopRight);
        m_snappingCluster.m_snapToWorldButtonId =
            CreateClusterButton(m_snappingCluster.m_clusterId, "Grid", "Snap selected entities to the world space grid");

        // Grid size is asked for at the press, not when the cluster is built, so a size changed in
        // between takes effect.
        m_snappingCluster.m_snappingHandler = VQ::EventHandler<ViewportUi::ButtonId>(
            [this](ViewportUi::ButtonId buttonId)
            {
                if (buttonId != m_snappingCluster.m_snapToWorldButtonId)
                {
                    return;
                }
                // The snap itself refuses, with a warning, a grid of no size that the viewport may report.
                SnapSelectedEntitiesToWorldGrid(GridSize());
            });

        ViewportUiRequest(
            &ViewportUi::ViewportUiRequests::RegisterClusterEventHandler, m_snappingCluster.m_clusterId, m_snappingCluster.m_snappingHandler);
        // Shown only once something is selected and grid snapping is on.
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterVisible, m_snappingCluster.m_clusterId, false);
    }

    // Builds three buttons that act as toggles over one optional lock, so at most one frame is
    // locked at a time. Starting unlocked, pressing World locks world; pressing Local then moves
    // the lock to local; pressing Local again releases it. Drags read the same lock: while it is
    // set, it overrides the frame that Shift would choose in a rotation.
    void EditorTransformComponentSelection::CreateSpaceSelectionCluster()
    {
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::RemoveCluster, m_spaceCluster.m_spaceSelectionClusterId);
        m_spaceCluster.m_spaceSelectionClusterId = CreateCluster(ViewportUi::Alignment::TopRight);
        m_spaceCluster.m_worldButtonId = CreateClusterButton(m_spaceCluster.m_spaceSelectionClusterId, "World", "Toggle world space lock");
        m_spaceCluster.m_parentButtonId = CreateClusterButton(m_spaceCluster.m_spaceSelectionClusterId, "Parent", "Toggle parent space lock");
        m_spaceCluster.m_localButtonId = CreateClusterButton(m_spaceCluster.m_spaceSelectionClusterId, "Local", "Toggle local space lock");

        m_spaceCluster.m_spaceHandler = VQ::EventHandler<ViewportUi::ButtonId>(
            [this](ViewportUi::ButtonId buttonId)
            {
                // Stays empty for a button that is none of the three, and the lock is then left
                // untouched.
                std::optional<ReferenceFrame> pressedFrame;
                if (buttonId == m_spaceCluster.m_localButtonId)
                {
                    pressedFrame = ReferenceFrame::Local;
                }
                else if (buttonId == m_spaceCluster.m_parentButtonId)
                {
                    pressedFrame = ReferenceFrame::Parent;
                }
                else if (buttonId == m_spaceCluster.m_worldButtonId)
                {
                    pressedFrame = ReferenceFrame::World;
                }

                // This is the state sent for the pressed button at the end. Both branches below
                // settle it for a known button, so the initial value counts only when no frame was
                // recognised.
                bool locked = m_spaceCluster.m_spaceLock.has_value();
                // Inside, pressedFrame holds a value, and an empty lock compares unequal to it, so
                // the first press goes to the branch that takes the lock.
                if (pressedFrame)
                {
                    // The same button again releases the lock; another frame's button moves it.
                    if (m_spaceCluster.m_spaceLock == pressedFrame)
                    {
                        m_spaceCluster.m_spaceLock.reset();
                        locked = false;
                    }
                    else
                    {
                        // The lock moves: the button of the frame it leaves is told, so that no button still
                        // shows a lock that is no longer held.
                        if (m_spaceCluster.m_spaceLock)
                        {
                            // Has to be worked out before the lock is overwritten below. With
                            // World locked and Local pressed, this picks the world button, which
                            // is unlocked here; the request at the end then locks the local one.
                            const ViewportUi::ButtonId previousButtonId = *m_spaceCluster.m_spaceLock == ReferenceFrame::Local
                                ? m_spaceCluster.m_localButtonId
                                : (*m_spaceCluster.m_spaceLock == ReferenceFrame::World ? m_spaceCluster.m_worldButtonId
                                                                                        : m_spaceCluster.m_parentButtonId);
                            ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterButtonLocked,
                                m_spaceCluster.m_spaceSelectionClusterId, previousButtonId, false);
                        }
                        m_spaceCluster.m_spaceLock = pressedFrame;
                        locked = true;
                    }
                }
                // Covers only the pressed button; the one that lost the lock was told above.
                ViewportUiRequest(
                    &ViewportUi::ViewportUiRequests::SetClusterButtonLocked, m_spaceCluster.m_spaceSelectionClusterId, buttonId, locked);
            });

        ViewportUiRequest(
            &ViewportUi::ViewportUiRequests::RegisterClusterEventHandler, m_spaceCluster.m_spaceSelectionClusterId, m_spaceCluster.m_spaceHandler);
        // A cluster built again finds the lock pressed on the one before still held.
        if (m_spaceCluster.m_spaceLock)
        {
            // The button ids were renewed above, so the held frame is mapped to its new button;
            // the handler is not run for this and the lock itself does not change.
            const ViewportUi::ButtonId lockedButtonId = *m_spaceCluster.m_spaceLock == ReferenceFrame::Local
                ? m_spaceCluster.m_localButtonId
                : (*m_spaceCluster.m_spaceLock == ReferenceFrame::World ? m_spaceCluster.m_worldButtonId : m_spaceCluster.m_parentButtonId);
            ViewportUiRequest(
                &ViewportUi::ViewportUiRequests::SetClusterButtonLocked, m_spaceCluster.m_spaceSelectionClusterId, lockedButtonId, true);
        }
    }

    // When the feature is disabled the pointer is left as it was, so users of the switcher must
    // check it for null.
    void EditorTransformComponentSelection::CreateComponentModeSwitcher()
    {
        if (ComponentSwitcherEnabled())
        {
            m_componentModeSwitcher = VQStd::make_shared<ComponentModeFramework::ComponentModeSwitcher>();
        }
    }

    void EditorTransformComponentSelection::SetAllViewportUiVisible(bool visible)
    {
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterVisible, m_transformModeClusterId, visible);
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterVisible, m_spaceCluster.m_spaceSelectionClusterId, visible);
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterVisible, m_snappingCluster.m_clusterId, visible);
        // Remembered so that UpdateSnappingClusterVisibility, when a selection or snapping change
        // triggers it, does not bring the snapping cluster back while the UI is hidden.
        m_viewportUiVisible = visible;
    }

    // Highlights the frame in use, which is separate from the locked mark: the active button can
    // change while m_spaceLock and the lock shown on the buttons stay the same. A frame that is
    // neither local nor world lights the parent button.
    void EditorTransformComponentSelection::UpdateSpaceCluster(ReferenceFrame referenceFrame)
    {
        const ViewportUi::ButtonId buttonId = referenceFrame == ReferenceFrame::Local
            ? m_spaceCluster.m_localButtonId
            : (referenceFrame == ReferenceFrame::World ? m_spaceCluster.m_worldButtonId : m_spaceCluster.m_parentButtonId);
        ViewportUiRequest(&ViewportUi::ViewportUiRequests::SetClusterActiveButton, m_spaceCluster.m_spaceSelectionClusterId, buttonId);
    }
} // namespace VqToolsFramework
