// A rubber-band drag turned into a selection change: entities whose projected
// positions fall inside the rectangle join the selection while the drag lasts
// (or, with Ctrl, leave it), and the whole drag becomes one undo step and one
// selection notification when the button is released.
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionBoxSelect.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionUndo.h>
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>

#include <VqFramework/Viewport/ViewportScreen.h>

#include <VqCore/Math/Color.h>

namespace VqToolsFramework
{
    namespace
    {
        const VQ::Color BoxSelectHighlightColor(0.6f, 0.6f, 0.6f, 0.4f);
    } // namespace

    // Each call tests the visible entities afresh against the rectangle as it stands now. The two
    // potential sets hold only what this box changed itself, so an entity the box leaves again can
    // be put back without disturbing the rest of the selection. SetupBoxSelect passes the live
    // m_selectedEntityIds as selectedEntityIds, not a copy.
    void EntityBoxSelectUpdateGeneral(const VQStd::optional<QRect>& boxSelectRegion, EditorTransformComponentSelection& selection,
        const EntityIdContainer& selectedEntityIds, EntityIdContainer& selectedEntityIdsBeforeBoxSelect,
        EntityIdContainer& potentialSelectedEntityIds, EntityIdContainer& potentialDeselectedEntityIds,
        const EditorVisibleEntityDataCacheInterface& entityDataCache, VqFramework::ViewportId viewportId,
        ViewportInteraction::KeyboardModifiers currentKeyboardModifiers, ViewportInteraction::KeyboardModifiers previousKeyboardModifiers)
    {
        if (!boxSelectRegion)
        {
            return;
        }

        // A change of modifiers starts the box's tentative work over in the other mode.
        if (currentKeyboardModifiers != previousKeyboardModifiers)
        {
            // A difference in any modifier takes this path, not only one in Ctrl. Both sets are
            // emptied, and since each mode fills only its own set, the loop below starts from the
            // selection as it was before the box and rebuilds the result for the new mode.
            for (const VQ::EntityId& entityId : potentialDeselectedEntityIds)
            {
                selection.AddEntityToSelection(entityId);
            }
            potentialDeselectedEntityIds.clear();
            for (const VQ::EntityId& entityId : potentialSelectedEntityIds)
            {
                selection.RemoveEntityFromSelection(entityId);
            }
            potentialSelectedEntityIds.clear();
        }

        // The camera is read once per call, so every entity is tested against the same view.
        const VqFramework::CameraState cameraState = GetCameraState(viewportId);
        const VQ::Matrix3x4 cameraView = VqFramework::CameraView(cameraState);
        const VQ::Matrix4x4 cameraProjection = VqFramework::CameraProjection(cameraState);
        const QRect& box = *boxSelectRegion;
        // Dragging left of or above the press gives a negative size; edges belong to the box.
        const QRect normalized = box.normalized();
        // Only entities in the visible cache are examined. One that is absent from it keeps
        // whatever state the box last gave it.
        for (size_t index = 0; index < entityDataCache.VisibleEntityDataCount(); ++index)
        {
            // The skip comes before both modes, so such an entity is neither taken into the box
            // nor put back by it.
            if (!entityDataCache.IsVisibleEntityIndividuallySelectableInViewport(index))
            {
                continue;
            }
            const VQ::EntityId entityId = entityDataCache.GetVisibleEntityId(index);
            const VQ::Vector3 worldPosition = entityDataCache.GetVisibleEntityPosition(index);
            // An entity behind the camera, or nearer than what it draws, is mirrored onto the screen: it is outside.
            const bool drawn = IsDrawnByCamera(worldPosition, cameraView, cameraProjection);
            const VqFramework::ScreenPoint screenPosition =
                VqFramework::WorldToScreen(worldPosition, cameraView, cameraProjection, cameraState.m_viewportSize);
            const bool inside = drawn && normalized.contains(QPoint(screenPosition.m_x, screenPosition.m_y));

            // With A and B selected at the start, a Ctrl box over A and C removes A and ignores C,
            // which was not selected. Once the box leaves A, its id is erased from the potential
            // set and A is selected again.
            if (currentKeyboardModifiers.Ctrl())
            {
                // The set from the start of the box does not change during the drag, so this stays
                // true on every update while the entity is inside. Inserting the same id again has
                // no effect.
                if (inside && selectedEntityIdsBeforeBoxSelect.count(entityId) != 0)
                {
                    potentialDeselectedEntityIds.insert(entityId);
                    selection.RemoveEntityFromSelection(entityId);
                }
                else if (!inside && potentialDeselectedEntityIds.erase(entityId) != 0)
                {
                    // The erase reports whether the box had removed this entity, so lookup and
                    // clean-up are one step and entities the box never touched are left alone.
                    selection.AddEntityToSelection(entityId);
                }
            }
            else
            {
                // An entity that was already selected is never recorded as the box's own work.
                // With A selected and a box over A and B, only B is recorded; when the box shrinks
                // away from both, B is dropped and A stays.
                if (inside && selectedEntityIds.count(entityId) == 0)
                {
                    potentialSelectedEntityIds.insert(entityId);
                    selection.AddEntityToSelection(entityId);
                }
                else if (!inside && potentialSelectedEntityIds.erase(entityId) != 0)
                {
                    selection.RemoveEntityFromSelection(entityId);
                }
            }
        }
    }

    // The four callbacks share one EntityBoxSelectData: the press fills it, moves and frames
    // change it, and the release consumes and empties it. They capture this as a plain pointer, so
    // they must not run after the selection object is gone.
    void EditorTransformComponentSelection::SetupBoxSelect()
    {
        auto boxSelectData = std::make_shared<EntityBoxSelectData>();
        m_boxSelectData = boxSelectData;

        m_boxSelect.InstallLeftMouseDown(
            [this, boxSelectData](const ViewportInteraction::MouseInteractionEvent& /*mouseInteraction*/)
            {
                // A box adds to what is selected: nothing is cleared at its start.
                boxSelectData->m_boxSelectSelectionCommand = std::make_unique<SelectionCommand>(EntityIdList(), BoxSelectUndoRedoDesc);
                // This is a copy because the live set changes during the drag. Ctrl and the
                // highlight both need to know what was selected beforehand.
                boxSelectData->m_selectedEntityIdsBeforeBoxSelect = m_selectedEntityIds;
            });

        m_boxSelect.InstallMouseMove(
            [this, boxSelectData](const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
            {
                // Without a cache there is nothing to test, and the tentative sets stay as they
                // are.
                if (!m_entityDataCache)
                {
                    return;
                }
                EntityBoxSelectUpdateGeneral(m_boxSelect.BoxRegion(), *this, m_selectedEntityIds,
                    boxSelectData->m_selectedEntityIdsBeforeBoxSelect, boxSelectData->m_potentialSelectedEntityIds,
                    boxSelectData->m_potentialDeselectedEntityIds, *m_entityDataCache,
                    mouseInteraction.m_mouseInteraction.m_interactionId.m_viewportId,
                    mouseInteraction.m_mouseInteraction.m_keyboardModifiers, m_boxSelect.PreviousModifiers());
            });

        m_boxSelect.InstallDisplayScene(
            [this, boxSelectData](const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
            {
                // Drawing a frame brings no mouse event with it, so the modifiers are queried
                // directly.
                const ViewportInteraction::KeyboardModifiers currentKeyboardModifiers = ViewportInteraction::QueryKeyboardModifiers();
                if (m_entityDataCache && m_boxSelect.IsBoxViewport(viewportInfo.m_viewportId) &&
                    currentKeyboardModifiers != m_boxSelect.PreviousModifiers())
                {
                    // Pressing or releasing a key re-evaluates the box without a mouse move, in the viewport whose
                    // camera its rectangle was drawn with.
                    EntityBoxSelectUpdateGeneral(m_boxSelect.BoxRegion(), *this, m_selectedEntityIds,
                        boxSelectData->m_selectedEntityIdsBeforeBoxSelect, boxSelectData->m_potentialSelectedEntityIds,
                        boxSelectData->m_potentialDeselectedEntityIds, *m_entityDataCache, viewportInfo.m_viewportId,
                        currentKeyboardModifiers, m_boxSelect.PreviousModifiers());
                }

                // The state is saved here and restored after the loop, so the highlight colour
                // does not leak into later drawing.
                const VQ::u32 previousState = debugDisplay.GetState();
                debugDisplay.SetColor(BoxSelectHighlightColor);
                // Only entities the box added are highlighted; those removed with Ctrl get no
                // solid box.
                for (const VQ::EntityId& entityId : boxSelectData->m_potentialSelectedEntityIds)
                {
                    if (boxSelectData->m_selectedEntityIdsBeforeBoxSelect.count(entityId) != 0)
                    {
                        continue;
                    }
                    const VQ::Aabb bounds = CalculateEditorEntitySelectionBounds(entityId, viewportInfo);
                    if (bounds.IsValid())
                    {
                        debugDisplay.DrawSolidBox(bounds.GetMin(), bounds.GetMax());
                    }
                }
                debugDisplay.SetState(previousState);
            });

        m_boxSelect.InstallLeftMouseUp(
            [this, boxSelectData]()
            {
                // The live set already contains the result of the box, and the list is a separate
                // copy that can be handed on while the selection itself is being set.
                const EntityIdList selection(m_selectedEntityIds.begin(), m_selectedEntityIds.end());
                // Moving the command out leaves the shared state without one. If it is not
                // released into the batch below, it is destroyed when this callback returns.
                std::unique_ptr<SelectionCommand> selectionCommand = std::move(boxSelectData->m_boxSelectSelectionCommand);
                if (selectionCommand)
                {
                    selectionCommand->UpdateSelection(selection);
                }

                // A box that changed nothing leaves no undo step and sends no notification.
                if (selectionCommand &&
                    (!boxSelectData->m_potentialSelectedEntityIds.empty() || !boxSelectData->m_potentialDeselectedEntityIds.empty()))
                {
                    ScopedUndoBatch undoBatch(BoxSelectUndoRedoDesc);
                    // Manipulators without a selection mean that a Ctrl box removed the last
                    // selected entity. Their removal is recorded before the selection command.
                    if (m_entityIdManipulators.m_manipulators && m_selectedEntityIds.empty())
                    {
                        CreateEntityManipulatorDeselectCommand(undoBatch);
                    }
                    // Ownership leaves the unique_ptr here, so selectionCommand is null afterwards
                    // and must not be used again.
                    ParentToBatch(selectionCommand.release(), undoBatch);
                    SetSelectedEntities(selection);
                    if (m_selectedEntityIds.empty())
                    {
                        m_pivotOverrideFrame.Reset();
                    }
                }

                // The clearing also happens when nothing changed. A press does not reset the
                // potential sets, so leftover ids would count as the next box's work and be
                // deselected as soon as that box missed them.
                boxSelectData->m_selectedEntityIdsBeforeBoxSelect.clear();
                boxSelectData->m_potentialSelectedEntityIds.clear();
                boxSelectData->m_potentialDeselectedEntityIds.clear();
            });
    }
} // namespace VqToolsFramework
