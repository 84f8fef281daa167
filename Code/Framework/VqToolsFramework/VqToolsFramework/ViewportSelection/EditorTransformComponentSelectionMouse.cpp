// What a click, a double click, a middle click and a wheel turn do in the
// viewport with each combination of modifier keys: select, toggle, deselect,
// copy transforms between entities ("ditto") and snap to surfaces.
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/ViewportSelection/EditorHelpers.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionUndo.h>
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>

#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework
{
    namespace
    {
        // Reach of the ray that PerformSnapToSurface casts to look for a surface. PickAlongRay
        // does not use it.
        constexpr float SnapToSurfaceRayLength = 1000.0f;

        // Turns a click into a world point on the given entity: the ray's origin plus its
        // direction times the picked distance. With origin (0, 0, 2), direction (0, 1, 0) and a
        // distance of 5 the result is (0, 5, 2). An invalid id, or a ray that misses the entity,
        // still yields a point, at the default placement distance, so callers have no failed pick
        // to handle.
        VQ::Vector3 PickAlongRay(VQ::EntityId entityId, const ViewportInteraction::MouseInteraction& interaction)
        {
            const VQ::Vector3& origin = interaction.m_mousePick.m_rayOrigin;
            const VQ::Vector3& direction = interaction.m_mousePick.m_rayDirection;
            float distance = 0.0f;
            // The validity test short-circuits, so PickEntity is not asked about an invalid id. On
            // a miss the distance is overwritten, whatever PickEntity left in it.
            if (!entityId.IsValid() || !PickEntity(entityId, origin, direction, distance, interaction.m_interactionId.m_viewportId))
            {
                distance = GetDefaultEntityPlacementDistance();
            }
            return origin + direction * distance;
        }
    } // namespace

    // Tries the gestures in a fixed order, and the first that applies ends the call, so moving a
    // case changes which gesture wins. Only box select and the Ctrl+wheel mode switch return true;
    // the selection, ditto and snap cases return false even after they have acted.
    bool EditorTransformComponentSelection::HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        const VqFramework::ViewportId viewportId = interaction.m_interactionId.m_viewportId;
        const ViewportInteraction::KeyboardModifiers modifiers = interaction.m_keyboardModifiers;
        const ViewportInteraction::MouseEvent event = mouseInteraction.m_mouseEvent;

        CheckDirtyEntityIds();

        const VqFramework::CameraState cameraState = GetCameraState(viewportId);
        const CursorEntityIdQuery cursorQuery = m_editorHelpers->FindEntityIdUnderCursor(cameraState, mouseInteraction);
        m_cachedEntityIdUnderCursor = cursorQuery.ContainerAncestorEntityId();

        m_cursorState.SetCurrentPosition(interaction.m_mousePick.m_screenCoordinates);
        // The detector is fed ahead of every early return, so it also sees the events that box
        // select or the wheel case use up. The cursor position is stored first because the delta
        // is read from the same state.
        const VqFramework::ClickDetector::ClickOutcome clickOutcome =
            m_clickDetector.DetectClick(ClickDetectorEventFromViewportInteraction(mouseInteraction), m_cursorState.CursorDelta());

        // A click on a selected entity's manipulator centre names that entity, whatever lies in front of it.
        if (m_entityDataCache)
        {
            for (const VQ::EntityId& entityId : m_selectedEntityIds)
            {
                // A selected entity need not be in the visible cache, in which case there is no
                // index. The test for that must stay first in the condition, since the second half
                // dereferences the index.
                const std::optional<size_t> index = m_entityDataCache->GetVisibleEntityIndexFromId(entityId);
                if (!index || !m_entityDataCache->IsVisibleEntityIndividuallySelectableInViewport(*index))
                {
                    continue;
                }
                const VQ::Transform& worldFromLocal = m_entityDataCache->GetVisibleEntityTransform(*index);
                const VQ::Vector3 center = worldFromLocal.TransformPoint(CalculateCenterOffset(entityId, m_pivotMode));
                // The multiplier keeps the box at a steady size on screen: where it is ten times
                // larger, so is the half extent in world units. It is taken at the entity's
                // origin, while the box itself sits at the centre offset chosen by the pivot mode.
                const float halfExtent =
                    PivotBoxScreenSize * CalculateScreenToWorldMultiplier(worldFromLocal.GetTranslation(), cameraState);
                if (AabbIntersectMouseRay(interaction, VQ::Aabb::CreateCenterHalfExtents(center, VQ::Vector3(halfExtent))))
                {
                    // The loop goes on after a hit, so where boxes overlap the last match in
                    // iteration order wins. Only the cached id changes; cursorQuery keeps the
                    // original pick, and the double-click case below reads that one.
                    m_cachedEntityIdUnderCursor = entityId;
                }
            }
        }

        EditorContextMenuUpdate(m_contextMenu, mouseInteraction);

        if (m_boxSelect.HandleMouseInteraction(mouseInteraction))
        {
            return true;
        }

        // The choice rests on the lowest bit of the mode's number: Rotation (0) and Scale (2) give
        // 0, Translation (1) gives 1. Renumbering Mode would change the result. The direction of
        // the wheel plays no part.
        if (event == ViewportInteraction::MouseEvent::Wheel && modifiers.Ctrl())
        {
            // Rotation and Translation swap; Scale goes to Translation.
            SetTransformMode((static_cast<int>(m_mode) & 1) == 0 ? Mode::Translation : Mode::Rotation);
            return true;
        }

        const VQ::EntityId entityId = m_cachedEntityIdUnderCursor;
        const bool leftDoubleClick = event == ViewportInteraction::MouseEvent::DoubleClick && interaction.m_mouseButtons.Left();

        // If no focus interface is registered, this case does not return, and the same double
        // click can still clear the selection under sticky select.
        if (leftDoubleClick && cursorQuery.HasContainerAncestorEntityId())
        {
            if (auto* prefabFocus = VQ::Interface<Prefab::PrefabFocusInterface>::Get())
            {
                (void)prefabFocus->FocusOnPrefabInstanceOwningEntityId(cursorQuery.ContainerAncestorEntityId());
                return false;
            }
        }

        const bool stickySelect = StickySelectEnabled(viewportId);
        // Under sticky select a plain click leaves an existing selection alone, as the last case
        // of this method shows, so a double click clears it in one go.
        if (stickySelect && leftDoubleClick)
        {
            DeselectEntities();
            return false;
        }

        const bool clicked = clickOutcome == VqFramework::ClickDetector::ClickOutcome::Click;
        // Alt and Shift are ruled out because Ctrl with either of them belongs to the ditto case
        // further down. If SelectDeselect returns false, the click is not used up: without sticky
        // select it ends in ChangeSelectedEntity, like a plain click.
        if (clicked && modifiers.Ctrl() && !modifiers.Alt() && !modifiers.Shift())
        {
            if (SelectDeselect(entityId))
            {
                if (m_selectedEntityIds.empty())
                {
                    // The toggle removed the last entity, and a kept override would outlive the
                    // selection it was set for.
                    m_pivotOverrideFrame.Reset();
                }
                return false;
            }
        }

        // The ditto and snap cases below can count on a non-empty selection because of this
        // return. With nothing selected the modifiers no longer matter, so Ctrl+Alt+click selects
        // the entity instead of copying from it.
        if (m_selectedEntityIds.empty())
        {
            if (clicked)
            {
                if (stickySelect)
                {
                    SelectDeselect(entityId);
                }
                else
                {
                    ChangeSelectedEntity(entityId);
                }
            }
            return false;
        }

        const bool ctrlAndAlt = modifiers.Ctrl() && modifiers.Alt();
        const bool ctrlAndShift = modifiers.Ctrl() && modifiers.Shift();
        // Acts on the button press, not on a detected click. Ctrl+Shift is tested first, so
        // Ctrl+Alt+Shift snaps too, and Alt then picks the individual variant inside
        // PerformSnapToSurface.
        if (event == ViewportInteraction::MouseEvent::Down && interaction.m_mouseButtons.Middle())
        {
            if (ctrlAndShift)
            {
                PerformSnapToSurface(mouseInteraction);
                return false;
            }
            if (modifiers.Ctrl() && !modifiers.Alt() && PerformGroupDitto(entityId))
            {
                return false;
            }
            if (ctrlAndAlt && PerformIndividualDitto(entityId))
            {
                return false;
            }
        }

        if (clicked && (ctrlAndAlt || ctrlAndShift))
        {
            DittoManipulator(entityId, ctrlAndAlt, ctrlAndShift, mouseInteraction);
            return false;
        }

        if (clicked && !stickySelect)
        {
            ChangeSelectedEntity(entityId);
        }
        return false;
    }

    // Places the manipulators from the clicked entity, where PerformDitto changes the selected
    // entities. In Rotation mode both modifier pairs take the entity's orientation. In Translation
    // mode Ctrl+Alt takes its origin and Ctrl+Shift the point where the mouse ray meets it; with
    // all three keys held over an entity, Ctrl+Alt wins.
    void EditorTransformComponentSelection::DittoManipulator(
        VQ::EntityId entityId, bool ctrlAndAlt, bool ctrlAndShift, const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        // The after-state below dereferences the manipulators. Leaving before the batch is opened
        // also keeps an idle click from starting an undo step.
        if (!m_entityIdManipulators.m_manipulators)
        {
            return;
        }

        ScopedUndoBatch undoBatch(DittoManipulatorUndoRedoDesc);
        // The before-state is captured in this call, so it must come ahead of the overrides below.
        auto* manipulatorCommand = new EntityManipulatorCommand(CreateManipulatorCommandStateFromSelf(), ManipulatorUndoRedoName);

        if (entityId.IsValid())
        {
            if (m_mode == Mode::Rotation)
            {
                OverrideManipulatorOrientation(GetWorldTransform(entityId).GetRotation().GetNormalized());
            }
            else if (m_mode == Mode::Translation)
            {
                if (ctrlAndAlt)
                {
                    OverrideManipulatorTranslation(GetWorldTranslation(entityId));
                }
                else if (ctrlAndShift)
                {
                    OverrideManipulatorTranslation(PickAlongRay(entityId, mouseInteraction.m_mouseInteraction));
                }
            }
        }
        else if (m_mode == Mode::Translation && ctrlAndShift)
        {
            // The id is invalid in this branch, so PickAlongRay returns the point at the default
            // placement distance.
            OverrideManipulatorTranslation(PickAlongRay(entityId, mouseInteraction.m_mouseInteraction));
        }

        // The record keeps the manipulators' scale here: the click moved them, nothing resized them.
        manipulatorCommand->SetManipulatorAfter(EntityManipulatorCommand::State(
            BuildPivotOverride(m_pivotOverrideFrame.HasTranslationOverride(), m_pivotOverrideFrame.HasOrientationOverride()),
            m_entityIdManipulators.m_manipulators->GetLocalTransform()));
        ParentToBatch(manipulatorCommand, undoBatch);
    }

    bool EditorTransformComponentSelection::PerformGroupDitto(VQ::EntityId entityId)
    {
        return PerformDitto(entityId, true);
    }

    bool EditorTransformComponentSelection::PerformIndividualDitto(VQ::EntityId entityId)
    {
        return PerformDitto(entityId, false);
    }

    // Copies from the entity under the cursor to the selection, with the mode deciding which part
    // of the transform is taken. True means there was an entity to copy from, not that something
    // changed: a scale of zero is refused by the copy, yet the result is still true.
    bool EditorTransformComponentSelection::PerformDitto(VQ::EntityId entityId, bool group)
    {
        if (!entityId.IsValid())
        {
            return false;
        }
        // Held by value, so the source stays fixed during the copy even when the entity is itself
        // selected.
        const VQ::Transform worldFromLocal = GetWorldTransform(entityId);
        switch (m_mode)
        {
        case Mode::Scale:
            // Scale has one variant: every entity takes the scale.
            CopyScaleToSelectedEntitiesIndividualWorld(worldFromLocal.GetUniformScale());
            break;
        case Mode::Translation:
            group ? CopyTranslationToSelectedEntitiesGroup(worldFromLocal.GetTranslation())
                  : CopyTranslationToSelectedEntitiesIndividual(worldFromLocal.GetTranslation());
            break;
        case Mode::Rotation:
            group ? CopyOrientationToSelectedEntitiesGroup(worldFromLocal.GetRotation().GetNormalized())
                  : CopyOrientationToSelectedEntitiesIndividual(worldFromLocal.GetRotation().GetNormalized());
            break;
        }
        return true;
    }

    // Alt chooses between the individual and the group copy. Rotation mode does not consult the
    // surface: it sets the identity orientation. Scale mode alters no transform.
    void EditorTransformComponentSelection::PerformSnapToSurface(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        const ViewportInteraction::KeyboardModifiers modifiers = interaction.m_keyboardModifiers;
        const bool middleDown = mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Down && interaction.m_mouseButtons.Middle();

        for (const VQ::EntityId& entityId : m_selectedEntityIds)
        {
            ScopedUndoBatch::MarkEntityDirty(entityId);
        }

        if (m_mode == Mode::Rotation && middleDown)
        {
            if (modifiers.Ctrl() && !modifiers.Alt())
            {
                CopyOrientationToSelectedEntitiesGroup(VQ::Quaternion::CreateIdentity());
            }
            else if (modifiers.Ctrl() && modifiers.Alt())
            {
                CopyOrientationToSelectedEntitiesIndividual(VQ::Quaternion::CreateIdentity());
            }
        }
        else if (m_mode == Mode::Translation)
        {
            // The surface is what lies under the cursor besides the entities being moved: met by the ray, their own
            // faces would pull them towards the camera on every snap.
            VqFramework::RenderGeometry::RayRequest ray;
            RefreshRayRequest(ray,
                ViewportInteraction::ViewportScreenToWorldRay(interaction.m_interactionId.m_viewportId, interaction.m_mousePick.m_screenCoordinates),
                SnapToSurfaceRayLength);
            ray.m_excludedEntities.insert(m_selectedEntityIds.begin(), m_selectedEntityIds.end());
            // The fallback distance is the one PickAlongRay uses. The exclusions have to be in the
            // request by now, since this call runs the query.
            const VQ::Vector3 target = FindClosestPickIntersection(ray, GetDefaultEntityPlacementDistance());
            if (middleDown && modifiers.Ctrl() && modifiers.Alt())
            {
                CopyTranslationToSelectedEntitiesIndividual(target);
            }
            else if (middleDown && modifiers.Ctrl())
            {
                CopyTranslationToSelectedEntitiesGroup(target);
            }
        }
    }
} // namespace VqToolsFramework
