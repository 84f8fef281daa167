// The rotation group of the selection: the entities turn together about the
// manipulators' position, or each about its own pivot with Alt; with Ctrl the
// drag turns only the manipulators.
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Manipulators/RotationManipulators.h>
#include <VqToolsFramework/ToolsComponents/EditorTransformChangeBus.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformEdits.h>

#include <VqFramework/Viewport/ViewportColors.h>

namespace VqToolsFramework
{
    namespace
    {
        struct SharedRotationState
        {
            //! Cancels the part of the drag made before the last re-base.
            VQ::Quaternion m_savedOrientation = VQ::Quaternion::CreateIdentity();
            ReferenceFrame m_referenceFrameAtMouseDown = ReferenceFrame::Local;
            EntityIdList m_entityIds;
            //! Kept for the life of the group.
            ViewportInteraction::KeyboardModifiers m_prevModifiers;
        };
    } // namespace

    void EditorTransformComponentSelection::CreateRotationManipulators()
    {
        auto rotationManipulators = std::make_unique<RotationManipulators>(VQ::Transform::CreateIdentity());
        rotationManipulators->SetCircleBoundWidth(ManipulatorCicleBoundWidth(ViewportInteraction::AnyViewportId));
        InitializeManipulators(*rotationManipulators);
        rotationManipulators->SetLocalTransform(
            RecalculateAverageManipulatorTransform(m_entityIdManipulators.m_lookups, m_pivotOverrideFrame, m_pivotMode, m_referenceFrame));
        rotationManipulators->SetLocalAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
        rotationManipulators->ConfigureView(RotationManipulatorRadius(), VqFramework::ViewportColors::XAxisColor,
            VqFramework::ViewportColors::YAxisColor, VqFramework::ViewportColors::ZAxisColor);

        auto sharedRotationState = VQStd::make_shared<SharedRotationState>();

        rotationManipulators->InstallLeftMouseDownCallback(
            [this, sharedRotationState](const AngularManipulator::Action& action)
            {
                // The modifiers held at the press are this turn's own: those the last turn ended with, taken for a
                // change, would re-base its first move and lose it.
                sharedRotationState->m_prevModifiers = action.m_modifiers;
                sharedRotationState->m_savedOrientation = VQ::Quaternion::CreateIdentity();
                sharedRotationState->m_referenceFrameAtMouseDown = m_referenceFrame;
                sharedRotationState->m_entityIds = BeginManipulatorDrag(true);
                BeginRecordManipulatorCommand();
            });

        rotationManipulators->InstallMouseMoveCallback(
            [this, sharedRotationState](const AngularManipulator::Action& action)
            {
                SharedRotationState& state = *sharedRotationState;
                const ViewportInteraction::KeyboardModifiers modifiers = action.m_modifiers;
                const ReferenceFrame referenceFrame = m_spaceCluster.m_spaceLock
                    ? *m_spaceCluster.m_spaceLock
                    : (modifiers.Shift() ? ReferenceFrame::World : ReferenceFrame::Local);
                const VQ::Quaternion& delta = action.m_current.m_delta;
                const VQ::Quaternion manipulatorOrientation = action.m_start.m_rotation * delta;
                Manipulators& manipulators = *m_entityIdManipulators.m_manipulators;

                if (modifiers.Ctrl())
                {
                    m_pivotOverrideFrame.m_orientationOverride = manipulatorOrientation;
                }
                // In the World or Parent frame the axes stay put while the entities turn.
                if (state.m_referenceFrameAtMouseDown == ReferenceFrame::Local || modifiers.Ctrl())
                {
                    manipulators.SetLocalTransform(VQ::Transform(manipulators.GetLocalTransform().GetTranslation(), manipulatorOrientation, 1.0f));
                }

                const auto rebase = [this, &state, &delta]()
                {
                    for (auto& entry : m_entityIdManipulators.m_lookups)
                    {
                        entry.second.m_initial = GetWorldTransform(entry.first);
                    }
                    state.m_savedOrientation = delta.GetInverseFull();
                };
                if (modifiers != state.m_prevModifiers)
                {
                    rebase();
                }
                if (modifiers.Ctrl())
                {
                    rebase();
                    state.m_prevModifiers = modifiers;
                    return;
                }

                if (referenceFrame == ReferenceFrame::Local && state.m_entityIds.size() > 1)
                {
                    m_pivotOverrideFrame.m_orientationOverride = manipulatorOrientation;
                }

                const VQ::Quaternion rotation = state.m_savedOrientation * delta;
                // The pivot and the starts are read before any entity turns: a listener of a turned entity may
                // rebuild the group (a mode switch, a lock), which destroys these manipulators, and the fresh
                // group's lookups would start the entities after it from the origin.
                const VQ::Vector3 pivot = manipulators.GetLocalTransform().GetTranslation();
                const HeldDragStep held;
                // A listener of a turned entity may also end the whole selection, and the drag with it: nothing of the
                // selection is left to turn or to flag then.
                const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
                for (const auto& [entityId, initial] : TakeDragStarts(state.m_entityIds, m_entityIdManipulators.m_lookups))
                {
                    const VQ::Quaternion entityRotation = initial.GetRotation();
                    const VQ::Vector3 entityTranslation = initial.GetTranslation();
                    VQ::Transform worldFromLocal;
                    if (modifiers.Alt())
                    {
                        // Each entity turns about its own pivot: that point stays where it is.
                        const VQ::Quaternion normalized = entityRotation.GetNormalized();
                        const VQ::Vector3 centerOffset = CalculateCenterOffset(entityId, m_pivotMode);
                        const VQ::Quaternion turned = normalized * rotation;
                        worldFromLocal = VQ::Transform(
                            entityTranslation + normalized.TransformVector(centerOffset) - turned.TransformVector(centerOffset), turned,
                            initial.GetUniformScale());
                    }
                    else
                    {
                        const VQ::Quaternion worldRotation = manipulatorOrientation * rotation;
                        const VQ::Quaternion inverseManipulator = manipulatorOrientation.GetConjugate();
                        worldFromLocal = VQ::Transform(
                            pivot + worldRotation.TransformVector(inverseManipulator.TransformVector(entityTranslation - pivot)),
                            worldRotation * inverseManipulator * entityRotation, initial.GetUniformScale());
                    }
                    Etcs::SetEntityWorldTransform(entityId, worldFromLocal, m_transformChangedInternally, &watch);
                    if (watch.Destroyed())
                    {
                        return;
                    }
                }
                state.m_prevModifiers = modifiers;
            });

        rotationManipulators->InstallLeftMouseUpCallback(
            [this, sharedRotationState](const AngularManipulator::Action&)
            {
                // A listener of the turn may end the whole selection (the level closes): there is then no record
                // left to finish.
                const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
                EditorTransformChangeNotificationBus::Broadcast(
                    &EditorTransformChangeNotifications::OnEntityTransformChanged, sharedRotationState->m_entityIds);
                if (watch.Destroyed())
                {
                    return;
                }
                EndRecordManipulatorCommand();
            });

        m_entityIdManipulators.m_manipulators = std::move(rotationManipulators);
    }
} // namespace VqToolsFramework
