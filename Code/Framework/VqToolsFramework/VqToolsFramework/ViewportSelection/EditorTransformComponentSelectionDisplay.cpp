// The selection's part of every viewport frame. The 3D pass also does the
// per-frame housekeeping (deferred refresh of the selection, hover accents,
// the effective reference frame); the 2D pass only draws.
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Manipulators/LinearManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>
#include <VqToolsFramework/ViewportSelection/EditorHelpers.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionAccents.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionDisplay.h>
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>
#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <VqFramework/Viewport/ViewportScreen.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/MathReflection.h>

#include <QGuiApplication>

#include <cstdio>

// These values are read during the display passes and have no change callback, so a new value
// shows at the next draw.
VQ_CVAR(bool, ed_viewportDrawPivot, false, nullptr, VQ::ConsoleFunctorFlags::Null, "Draw entity pivot.");
VQ_CVAR(bool, ed_viewportDisplayManipulatorPosition, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Display the position of the manipulator to the viewport as debug text");
VQ_CVAR(float, ed_viewportGizmoAxisLineWidth, 4.0f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The width of the line for the viewport axis gizmo");
// The length is in the units of the gizmo's own small scene, whose camera stands 10 units from the
// origin, not in pixels.
VQ_CVAR(float, ed_viewportGizmoAxisLineLength, 0.7f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The length of the line for the viewport axis gizmo");
// A fraction of the drawn axis: 0.2 puts the label at 1.2 times the distance from the gizmo's
// origin to the end of the line.
VQ_CVAR(float, ed_viewportGizmoAxisLabelOffset, 0.2f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The offset of the label for the viewport axis gizmo");
VQ_CVAR(float, ed_viewportGizmoAxisLabelSize, 1.0f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The size of each label for the viewport axis gizmo");
// Measured against the middle of the viewport: 0.9 moves the gizmo by 0.9 - 0.5 = 0.4 of the
// width.
VQ_CVAR(float, ed_viewportGizmoAxisScreenPosition_x, 0.9f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The screen position x of the gizmo in normalized (0-1) ndc space");
VQ_CVAR(float, ed_viewportGizmoAxisScreenPosition_y, 0.1f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The screen position y of the gizmo in normalized (0-1) ndc space");

namespace VqToolsFramework
{
    namespace
    {
        const VQ::Color LockedPivotColor(0.5f, 0.5f, 0.5f, 1.0f);
        const VQ::Color VisiblePivotColor(1.0f, 1.0f, 0.0f, 0.9f);
        const VQ::Color HiddenPivotColor(1.0f, 1.0f, 1.0f, 1.0f);
        const VQ::Color PreviewAxisColors[] = { VQ::Color(200.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f, 1.0f),
            VQ::Color(127.0f / 255.0f, 190.0f / 255.0f, 127.0f / 255.0f, 1.0f), VQ::Color(120.0f / 255.0f, 120.0f / 255.0f, 180.0f / 255.0f, 1.0f) };
        const VQ::Color GizmoAxisColors[] = { VQ::Color(1.0f, 0.349f, 0.369f, 1.0f), VQ::Color(0.541f, 0.788f, 0.149f, 1.0f),
            VQ::Color(0.098f, 0.51f, 0.769f, 1.0f) };
        const VQ::Color LabelColor(1.0f, 1.0f, 1.0f, 1.0f);
        // The colour arrays, these unit axes and the labels are indexed by the same axis number,
        // so all must keep the order X, Y, Z.
        const VQ::Vector3 UnitAxes[] = { VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f) };
        const char* const AxisLabels[] = { "X", "Y", "Z" };
        constexpr float PreviewAxisLineWidth = 4.0f;

        // Builds the button mask from the state Qt holds, because a frame has no mouse event to
        // read it from. Left and right held together give both bits, and buttons other than left,
        // middle and right are dropped.
        ViewportInteraction::MouseButtons HeldMouseButtons()
        {
            const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
            ViewportInteraction::MouseButtons mouseButtons;
            mouseButtons.m_mouseButtons = (buttons & Qt::LeftButton ? static_cast<VQ::u32>(ViewportInteraction::MouseButton::Left) : 0u) |
                (buttons & Qt::MiddleButton ? static_cast<VQ::u32>(ViewportInteraction::MouseButton::Middle) : 0u) |
                (buttons & Qt::RightButton ? static_cast<VQ::u32>(ViewportInteraction::MouseButton::Right) : 0u);
            return mouseButtons;
        }

        //! (x, 1 - y) of a projected point, moved to the gizmo's place on screen.
        VQ::Vector2 GizmoScreenPoint(const VQ::Vector3& ndc, const VQ::Vector2& screenPosition)
        {
            // Subtracting 0.5 makes the configured position the place where the middle of the view
            // lands. A point at (0.5, 0.5) with position (0.9, 0.1) gives x = 0.5 + 0.9 - 0.5 =
            // 0.9 and y = 1 - 0.5 + 0.1 - 0.5 = 0.1.
            return VQ::Vector2(ndc.GetX() + screenPosition.GetX() - 0.5f, 1.0f - ndc.GetY() + screenPosition.GetY() - 0.5f);
        }
    } // namespace

    // Draws three lines from the transform's origin, with depth testing off so that geometry in
    // front does not cut them. axisLength is a world length; callers multiply it by the
    // screen-to-world factor so the axes keep their size on screen at any distance.
    void DrawPreviewAxis(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Transform& transform, float axisLength,
        const VqFramework::CameraState& cameraState)
    {
        const VQ::u32 previousState = debugDisplay.GetState();
        debugDisplay.CullOff();
        debugDisplay.DepthTestOff();
        debugDisplay.DepthWriteOff();
        debugDisplay.SetLineWidth(PreviewAxisLineWidth);

        const VQ::Vector3 translation = transform.GetTranslation();
        const VQ::Vector3 toTransform = translation - cameraState.m_position;
        for (int axis = 0; axis < 3; ++axis)
        {
            debugDisplay.SetColor(PreviewAxisColors[axis]);
            const VQ::Vector3 rotatedAxis = transform.GetRotation().TransformVector(UnitAxes[axis]);
            VQ::Vector3 direction = rotatedAxis * transform.GetUniformScale();
            // Normalizing removes the scale, so a parent scaled by 3 gets axes no longer than an
            // unscaled one. Below a squared length of 0.000001, a scale under about 0.001, the
            // direction becomes zero instead of being divided by almost nothing, and the line has
            // no length.
            direction = direction.GetLengthSq() < 0.000001f ? VQ::Vector3::CreateZero() : direction.GetNormalized();
            // Every axis points to the camera's side, so none hides behind the selection.
            if (toTransform.Dot(rotatedAxis) > 0.0f)
            {
                // With the camera at the origin and the transform at (0, 5, 0) without rotation,
                // the product for Y is 5, so Y is drawn towards the camera. For X and Z it is 0,
                // and they keep their direction.
                direction = -direction;
            }
            debugDisplay.DrawLine(translation, translation + direction * axisLength);
        }

        // The saved state is restored last, so for whatever it covers the caller's earlier value
        // wins over the ones set here. The line width is put to 1 whatever it was before.
        debugDisplay.CullOn();
        debugDisplay.DepthTestOn();
        debugDisplay.DepthWriteOn();
        debugDisplay.SetLineWidth(1.0f);
        debugDisplay.SetState(previousState);
    }

    // The housekeeping comes first because the drawing below reads what it updates: the selected
    // ids, the manipulators and m_referenceFrame. The camera is fetched once and shared by the
    // helpers, the axes, the pivots and the manipulators.
    void EditorTransformComponentSelection::DisplayViewportSelection(
        const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EditorTransformComponentSelection::DisplayViewportSelection");
        const ViewportInteraction::KeyboardModifiers modifiers = ViewportInteraction::QueryKeyboardModifiers();

        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "DisplayViewportSelection::CheckDirtyAndInput");
            {
                VQ_PROFILE_SCOPE(VqToolsFramework, "CheckDirtyAndInput::CheckDirtyEntityIds");
                // A pending refresh has to land before the accents and the drawing read the
                // selection, or this frame would still show the old one.
                CheckDirtyEntityIds();
            }
            VQ_PROFILE_SCOPE(VqToolsFramework, "CheckDirtyAndInput::CursorAndAccents");
            m_cursorState.Update();

            HandleAccentsContext context;
            // The context is filled anew each frame from the current selection, modifiers and box.
            // An accent therefore follows a key press or a starting box even when the mouse does
            // not move.
            context.m_selectionNotEmpty = !m_selectedEntityIds.empty();
            context.m_ctrlPressed = modifiers.Ctrl();
            context.m_boxSelectActive = m_boxSelect.BoxRegion().has_value();
            context.m_stickySelect = StickySelectEnabled(viewportInfo.m_viewportId);
            HandleAccents(m_cachedEntityIdUnderCursor, m_hoveredEntityId, context, HeldMouseButtons(),
                [](VQ::EntityId entityId, bool highlighted)
                { ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetEntityHighlightState, entityId, highlighted); });
        }

        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "DisplayViewportSelection::UpdateSpaceCluster");
            // A space lock wins over the keyboard: locked to Local, holding Shift still gives
            // Local. Without a lock, Shift gives World and its release returns to Local.
            const ReferenceFrame referenceFrame = m_spaceCluster.m_spaceLock
                ? *m_spaceCluster.m_spaceLock
                : (modifiers.Shift() ? ReferenceFrame::World : ReferenceFrame::Local);
            UpdateSpaceCluster(referenceFrame);

            VQ_PROFILE_SCOPE(VqToolsFramework, "DisplayViewportSelection::RefreshManipulators");
            if (referenceFrame != m_referenceFrame)
            {
                // The new frame is stored before the refresh, so the refresh and the pivot
                // calculation further down both see it. Comparing first keeps an unchanged frame
                // from causing a refresh on every draw.
                m_referenceFrame = referenceFrame;
                RefreshManipulators(RefreshType::Orientation);
            }
            else if (m_refreshManipulatorsPending && m_entityIdManipulators.m_manipulators &&
                !m_entityIdManipulators.m_manipulators->PerformingAction())
            {
                // A postponed refresh waits until no manipulator action is running, so the handles
                // do not turn during a drag. A change of reference frame, handled above, does not
                // wait.
                RefreshManipulators(RefreshType::Orientation);
            }
        }

        // Declared outside the block so that the profile scope covers only the fetch while the
        // value stays available to the rest of the function.
        VqFramework::CameraState cameraState;
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "DisplayViewportSelection::GetCameraState");
            cameraState = GetCameraState(viewportInfo.m_viewportId);
        }

        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "DisplayViewportSelection::DisplayHelpers");
            // Entities being manipulated show no icon: the manipulators stand in their place.
            m_editorHelpers->DisplayHelpers(viewportInfo, cameraState, debugDisplay,
                [this](VQ::EntityId entityId) { return m_entityIdManipulators.m_lookups.count(entityId) == 0; });
        }

        if (!m_selectedEntityIds.empty())
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "DisplayViewportSelection::DrawSelection");
            const Etcs::PivotOrientationResult pivotOrientation =
                Etcs::CalculateSelectionPivotOrientation(m_entityIdManipulators.m_lookups, m_pivotOverrideFrame, m_referenceFrame);
            // The parent axes need both a valid parent id and the cache that supplies its
            // transform.
            if (pivotOrientation.m_parentId.IsValid() && m_entityDataCache)
            {
                // A parent that is not in the visible cache gets no axes; the rest of the
                // selection is drawn as usual.
                if (const std::optional<size_t> parentIndex = m_entityDataCache->GetVisibleEntityIndexFromId(pivotOrientation.m_parentId))
                {
                    const VQ::Transform& parentWorld = m_entityDataCache->GetVisibleEntityTransform(*parentIndex);
                    DrawPreviewAxis(debugDisplay, parentWorld,
                        CalculateScreenToWorldMultiplier(parentWorld.GetTranslation(), cameraState), cameraState);
                }
            }

            // Without the cache the pivots are skipped as a whole, since transforms and the locked
            // and visible flags come from it.
            if (ed_viewportDrawPivot && m_entityDataCache)
            {
                debugDisplay.DepthTestOff();
                debugDisplay.CullOff();
                for (const VQ::EntityId& entityId : m_selectedEntityIds)
                {
                    // Selected entities can be missing from the visible cache, so each id is
                    // looked up and those without an index are passed over.
                    const std::optional<size_t> index = m_entityDataCache->GetVisibleEntityIndexFromId(entityId);
                    if (!index)
                    {
                        continue;
                    }
                    const VQ::Transform& worldFromLocal = m_entityDataCache->GetVisibleEntityTransform(*index);
                    // The centre offset is in the entity's local space. Sending it through the
                    // entity's transform applies its rotation, scale and position.
                    const VQ::Vector3 pivot = worldFromLocal.TransformPoint(CalculateCenterOffset(entityId, m_pivotMode));
                    // The factor is taken at the entity's own translation, not at the offset
                    // pivot. The value reaches out to both sides of the pivot, so the box is twice
                    // as wide as it.
                    const float halfExtent = PivotBoxScreenSize * CalculateScreenToWorldMultiplier(worldFromLocal.GetTranslation(), cameraState);
                    // A locked entity is grey whether it is hidden or not.
                    debugDisplay.SetColor(m_entityDataCache->IsVisibleEntityLocked(*index)
                            ? LockedPivotColor
                            : (m_entityDataCache->IsVisibleEntityVisible(*index) ? VisiblePivotColor : HiddenPivotColor));
                    debugDisplay.DrawWireBox(pivot - VQ::Vector3(halfExtent), pivot + VQ::Vector3(halfExtent));
                }
                // No state was saved for this block, so culling and depth testing are switched
                // back on by hand.
                debugDisplay.CullOn();
                debugDisplay.DepthTestOn();
            }

            // The grid belongs to moving entities only: the other modes and component mode draw
            // none, and neither does a viewport that hides its grid.
            if (ShowingGrid(viewportInfo.m_viewportId) && m_mode == Mode::Translation && !ComponentModeFramework::InComponentMode())
            {
                const GridSnapParameters gridSnap = GridSnapSettings(viewportInfo.m_viewportId);
                // The grid is placed by the manipulators' transform, so without manipulators there
                // is nowhere to put it, even with snapping on.
                if (gridSnap.m_gridSnap && m_entityIdManipulators.m_manipulators)
                {
                    const VQ::Transform& manipulatorTransform = m_entityIdManipulators.m_manipulators->GetLocalTransform();
                    DrawSnappingGrid(debugDisplay,
                        VQ::Transform::CreateFromMatrix3x3AndTranslation(
                            VQ::Matrix3x3::CreateFromTransform(manipulatorTransform), manipulatorTransform.GetTranslation()),
                        gridSnap.m_gridSize);
                }
            }
        }

        if (m_entityIdManipulators.m_manipulators)
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "DisplayViewportSelection::ManipulatorDraw");
            Manipulators& manipulators = *m_entityIdManipulators.m_manipulators;
            // The view is refreshed with this viewport's camera before anything is drawn. The same
            // manipulators can appear in several viewports, and each draw needs its own camera
            // position.
            manipulators.RefreshView(cameraState.m_position);
            manipulators.DisplayFeedback(debugDisplay, cameraState);
            if (manipulators.PerformingAction())
            {
                // While a drag runs, the preview axes come from m_axisPreview with a scale of 1,
                // and the factor 2 makes them twice as long on screen as the parent's axes.
                DrawPreviewAxis(debugDisplay, VQ::Transform(m_axisPreview.m_translation, m_axisPreview.m_orientation, 1.0f),
                    2.0f * CalculateScreenToWorldMultiplier(m_axisPreview.m_translation, cameraState), cameraState);
            }
        }

        VQ_PROFILE_SCOPE(VqToolsFramework, "DisplayViewportSelection::End");
        // The scene callback installed by SetupBoxSelect can change the selection here when a
        // modifier key has changed. The selection drawing above has already run, so it shows that
        // change from the next frame on.
        m_boxSelect.DisplayScene(viewportInfo, debugDisplay);
    }

    // Draws the optional manipulator text, then the axis gizmo, and last the 2D parts of the box
    // and the helpers. The gizmo does not depend on the selection, so it appears with nothing
    // selected too.
    void EditorTransformComponentSelection::DisplayViewportSelection2d(
        const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        const VqFramework::CameraState cameraState = GetCameraState(viewportInfo.m_viewportId);
        const float viewportWidth = static_cast<float>(cameraState.m_viewportSize.m_width);
        const float viewportHeight = static_cast<float>(cameraState.m_viewportSize.m_height);

        if (ed_viewportDisplayManipulatorPosition)
        {
            // This text stays when there is no manipulator transform, so the label is still drawn
            // and says so.
            VQStd::string position = "none";
            if (const std::optional<VQ::Transform> manipulatorTransform = GetManipulatorTransform())
            {
                VQStd::to_string(position, manipulatorTransform->GetTranslation());
            }
            char text[256];
            // snprintf cuts an overlong text to the buffer and always ends it with a null
            // character.
            std::snprintf(text, sizeof text, "Manipulator World Position: %s", position.c_str());
            debugDisplay.SetColor(LabelColor);
            debugDisplay.Draw2dTextLabel(15.0f, viewportHeight - 25.0f, 0.6f, text, false);
        }

        // The orientation gizmo: a camera turned like the viewport's, looking at the origin from a fixed distance.
        VQ::Transform cameraRotation = VQ::Transform::CreateFromMatrix3x4(VqFramework::CameraTransform(cameraState));
        // Only the turning of the viewport's camera matters to the gizmo. Dropping the translation
        // keeps it still while the camera travels.
        cameraRotation.SetTranslation(VQ::Vector3::CreateZero());
        const float cameraScale = cameraRotation.GetUniformScale();
        const VQ::Transform gizmoCameraTransform(cameraRotation.GetRotation().TransformVector(VQ::Vector3(0.0f, 10.0f * cameraScale, 0.0f)),
            cameraRotation.GetRotation(), cameraScale);
        // The viewport's own size is reused, so the gizmo is projected with the same aspect ratio
        // as the scene.
        const VqFramework::CameraState gizmoCamera = VqFramework::CreateDefaultCamera(gizmoCameraTransform, cameraState.m_viewportSize);
        const VQ::Matrix3x4 cameraView = VqFramework::CameraView(gizmoCamera);
        const VQ::Matrix4x4 cameraProjection = VqFramework::CameraProjection(gizmoCamera);

        const float axisLength = ed_viewportGizmoAxisLineLength;
        const VQ::Vector2 screenPosition(ed_viewportGizmoAxisScreenPosition_x, ed_viewportGizmoAxisScreenPosition_y);
        const VQ::Vector2 origin =
            GizmoScreenPoint(VqFramework::WorldToScreenNdc(VQ::Vector3::CreateZero(), cameraView, cameraProjection), screenPosition);
        VQ::Vector2 ends[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            // The negated axes belong together with the camera's place at plus 10 along its own Y
            // axis. Changing the sign of only one of the two would draw the axes reversed.
            ends[axis] = GizmoScreenPoint(
                VqFramework::WorldToScreenNdc(UnitAxes[axis] * -axisLength, cameraView, cameraProjection), screenPosition);
        }

        debugDisplay.SetLineWidth(ed_viewportGizmoAxisLineWidth);
        for (int axis = 0; axis < 3; ++axis)
        {
            debugDisplay.SetColor(GizmoAxisColors[axis]);
            // The line takes its end points as fractions of the viewport, whereas the labels below
            // are given in pixels and have to be multiplied by its width and height.
            debugDisplay.DrawLine2d(origin, ends[axis], 1.0f);
        }
        debugDisplay.SetLineWidth(1.0f);

        debugDisplay.SetColor(LabelColor);
        const float labelOffset = ed_viewportGizmoAxisLabelOffset;
        for (int axis = 0; axis < 3; ++axis)
        {
            // With the origin at x = 0.9, an end at 0.95 and an offset of 0.2, the label lands at
            // 0.95 + 0.05 * 0.2 = 0.96, which is pixel 1843.2 in a viewport 1920 wide. An axis
            // pointing along the view shrinks to almost nothing, and its label then sits on the
            // origin.
            const VQ::Vector2 label = ends[axis] + (ends[axis] - origin) * labelOffset;
            debugDisplay.Draw2dTextLabel(
                label.GetX() * viewportWidth, label.GetY() * viewportHeight, ed_viewportGizmoAxisLabelSize, AxisLabels[axis], true);
        }

        m_boxSelect.Display2d(viewportInfo, debugDisplay);
        m_editorHelpers->Display2d(viewportInfo, debugDisplay);
    }
} // namespace VqToolsFramework
