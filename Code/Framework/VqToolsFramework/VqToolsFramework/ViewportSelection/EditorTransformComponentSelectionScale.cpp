// The scale group of the selection: whatever handle is dragged, the entities
// scale uniformly, together about the manipulators' position or each in place
// with Alt; with Ctrl the drag resizes the manipulators on screen instead.
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Manipulators/ScaleManipulators.h>
#include <VqToolsFramework/ToolsComponents/EditorTransformChangeBus.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformEdits.h>

#include <VqFramework/Viewport/ViewportColors.h>

#include <algorithm>
#include <cmath>

namespace VqToolsFramework
{
    namespace
    {
        constexpr float MinManipulatorViewBaseScale = 0.25f;
        constexpr float MaxManipulatorViewBaseScale = 2.0f;
        //! A drag never makes an entity vanish or turn inside out.
        constexpr float MinScaleFactor = 0.0001f;
        constexpr float MaxScaleFactor = 1e9f;

        struct SharedScaleState
        {
            VQ::Vector3 m_savedScaleOffset = VQ::Vector3::CreateZero();
            float m_savedViewBaseScale = 1.0f;
            EntityIdList m_entityIds;
            //! Kept for the life of the group.
            ViewportInteraction::KeyboardModifiers m_prevModifiers;
        };
    } // namespace

    void EditorTransformComponentSelection::CreateScaleManipulators()
    {
        auto scaleManipulators = std::make_unique<ScaleManipulators>(VQ::Transform::CreateIdentity());
        scaleManipulators->SetLineBoundWidth(ManipulatorLineBoundWidth(ViewportInteraction::AnyViewportId));
        InitializeManipulators(*scaleManipulators);
        scaleManipulators->SetLocalTransform(
            RecalculateAverageManipulatorTransform(m_entityIdManipulators.m_lookups, m_pivotOverrideFrame, m_pivotMode, m_referenceFrame));
        scaleManipulators->SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
        scaleManipulators->ConfigureView(LinearManipulatorAxisLength(), VqFramework::ViewportColors::XAxisColor,
            VqFramework::ViewportColors::YAxisColor, VqFramework::ViewportColors::ZAxisColor);

        auto sharedScaleState = VQStd::make_shared<SharedScaleState>();

        const auto mouseDown = [this, sharedScaleState](const LinearManipulator::Action& action)
        {
            // The modifiers held at the press are this drag's own: those the last drag ended with, taken for a
            // change, would re-base its first move and lose it.
            sharedScaleState->m_prevModifiers = action.m_modifiers;
            sharedScaleState->m_savedScaleOffset = VQ::Vector3::CreateZero();
            sharedScaleState->m_savedViewBaseScale = ManipulatorViewBaseScale();
            // Scale drags record no manipulator state: the manipulators end where they started, at the centre.
            sharedScaleState->m_entityIds = BeginManipulatorDrag(true);
        };

        const auto mouseUp = [this, sharedScaleState](const LinearManipulator::Action&)
        {
            EditorTransformChangeNotificationBus::Broadcast(
                &EditorTransformChangeNotifications::OnEntityTransformChanged, sharedScaleState->m_entityIds);
            // Back at the (possibly moved) centre of the selection, at scale 1. A listener may have ended the group
            // on hearing of the change (a deselection): then there is nothing left to put back.
            if (Manipulators* manipulators = m_entityIdManipulators.m_manipulators.get())
            {
                manipulators->SetLocalTransform(RecalculateAverageManipulatorTransform(
                    m_entityIdManipulators.m_lookups, m_pivotOverrideFrame, m_pivotMode, m_referenceFrame));
            }
        };

        const auto mouseMove = [this, sharedScaleState](const LinearManipulator::Action& action)
        {
            SharedScaleState& state = *sharedScaleState;
            const ViewportInteraction::KeyboardModifiers modifiers = action.m_modifiers;
            const VQ::Vector3& scaleOffset = action.m_current.m_localScaleOffset;

            if (modifiers != state.m_prevModifiers)
            {
                for (auto& entry : m_entityIdManipulators.m_lookups)
                {
                    entry.second.m_initial = GetWorldTransform(entry.first);
                }
                state.m_savedScaleOffset = scaleOffset;
                state.m_savedViewBaseScale = ManipulatorViewBaseScale();
            }

            const VQ::Vector3 sinceRebase = scaleOffset - state.m_savedScaleOffset;
            const float amount = action.m_start.m_sign * (sinceRebase.GetX() + sinceRebase.GetY() + sinceRebase.GetZ());

            if (modifiers.Ctrl())
            {
                SetManipulatorViewBaseScale(
                    std::clamp(state.m_savedViewBaseScale + amount, MinManipulatorViewBaseScale, MaxManipulatorViewBaseScale));
            }
            else
            {
                // Read before any entity is written, as a rotation does: a listener may rebuild the group.
                const VQ::Vector3 pivot = m_entityIdManipulators.m_manipulators->GetLocalTransform().GetTranslation();
                const HeldDragStep held;
                // A listener of a grown entity may also end the whole selection, and the drag with it: nothing of the
                // selection is left to grow or to flag then.
                const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
                for (const auto& [entityId, initial] : TakeDragStarts(state.m_entityIds, m_entityIdManipulators.m_lookups))
                {
                    const float initialScale = initial.GetUniformScale();
                    // Every entity grows by the same amount, whatever its own scale.
                    const float unclamped = amount / initialScale + 1.0f;
                    if (!std::isfinite(unclamped))
                    {
                        // A scale of 0 cannot grow by a factor; the clamp would fling it away or a
                        // standstill would write NaN into its transform.
                        continue;
                    }
                    const float factor = std::clamp(unclamped, MinScaleFactor, MaxScaleFactor);
                    const VQ::Vector3 translation =
                        modifiers.Alt() ? initial.GetTranslation() : pivot + (initial.GetTranslation() - pivot) * factor;
                    Etcs::SetEntityWorldTransform(
                        entityId, VQ::Transform(translation, initial.GetRotation(), initialScale * factor), m_transformChangedInternally, &watch);
                    if (watch.Destroyed())
                    {
                        return;
                    }
                }
            }
            state.m_prevModifiers = modifiers;
        };

        scaleManipulators->InstallAxisLeftMouseDownCallback(mouseDown);
        scaleManipulators->InstallAxisLeftMouseUpCallback(mouseUp);
        scaleManipulators->InstallAxisMouseMoveCallback(mouseMove);
        scaleManipulators->InstallUniformLeftMouseDownCallback(mouseDown);
        scaleManipulators->InstallUniformLeftMouseUpCallback(mouseUp);
        scaleManipulators->InstallUniformMouseMoveCallback(mouseMove);

        m_entityIdManipulators.m_manipulators = std::move(scaleManipulators);
    }
} // namespace VqToolsFramework
