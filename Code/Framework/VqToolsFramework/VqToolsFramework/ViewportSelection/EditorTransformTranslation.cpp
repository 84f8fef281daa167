#include <VqToolsFramework/ViewportSelection/EditorTransformTranslation.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformEdits.h>

#include <VqCore/Component/TransformBus.h>

#include <utility>

namespace VqToolsFramework
{
    void UpdateTranslationManipulator(const TranslationAction& action, const EntityIdList& entityIds,
        EntityIdManipulators& entityIdManipulators, OptionalFrame& pivotOverrideFrame,
        ViewportInteraction::KeyboardModifiers& prevModifiers, bool& transformChangedInternally,
        const std::optional<ReferenceFrame>& spaceLock, const VQ::DestroyedWhileCalling& owner)
    {
        Manipulators& manipulators = *entityIdManipulators.m_manipulators;
        manipulators.SetLocalPosition(action.m_localPosition);
        // Read before any entity moves: a listener of a moved entity may rebuild the group (a mode switch, a lock),
        // which destroys this one.
        const VQ::Vector3 movedTo = manipulators.GetLocalTransform().GetTranslation();

        if (action.m_modifiers.Ctrl())
        {
            // Ctrl moves only the manipulators; the entities start again from where they are.
            pivotOverrideFrame.m_translationOverride = movedTo;
            for (auto& entry : entityIdManipulators.m_lookups)
            {
                entry.second.m_initial = VQ::Transform::CreateTranslation(GetWorldTranslation(entry.first));
            }
        }
        else
        {
            const ReferenceFrame referenceFrame =
                spaceLock ? *spaceLock : (action.m_modifiers.Shift() ? ReferenceFrame::World : ReferenceFrame::Local);
            const VQ::Quaternion pivotOrientation =
                Etcs::CalculateSelectionPivotOrientation(entityIdManipulators.m_lookups, pivotOverrideFrame, referenceFrame).m_worldOrientation;
            const VQ::Transform& manipulatorTransform = manipulators.GetLocalTransform();
            const VQ::Quaternion manipulatorRotation = manipulatorTransform.GetRotation();
            const float manipulatorScale = manipulatorTransform.GetUniformScale();
            const VQ::Vector3& offsetInManipulator = action.m_localPositionOffset;

            // An entity moved after a rebuild would otherwise jump to the origin plus the offset.
            DragStarts starts = TakeDragStarts(entityIds, entityIdManipulators.m_lookups);
            const HeldDragStep held;
            for (auto& [entityId, initial] : starts)
            {
                VQ::Vector3 offset;
                if (action.m_modifiers.Alt())
                {
                    VQ::Quaternion entityRotation = VQ::Quaternion::CreateIdentity();
                    VQ::TransformBus::EventResult(entityRotation, entityId, &VQ::TransformInterface::GetWorldRotationQuaternion);
                    offset = (manipulatorRotation.GetConjugate() * entityRotation).TransformVector(offsetInManipulator / manipulatorScale);
                }
                else
                {
                    offset = (pivotOrientation * manipulatorRotation.GetConjugate().GetNormalized()).TransformVector(offsetInManipulator);
                }

                // A change of modifiers re-bases the drag where the entity stands, so it does not jump.
                if (action.m_modifiers != prevModifiers)
                {
                    initial = VQ::Transform::CreateTranslation(GetWorldTranslation(entityId) - offset);
                    if (const auto lookup = entityIdManipulators.m_lookups.find(entityId); lookup != entityIdManipulators.m_lookups.end())
                    {
                        lookup->second.m_initial = initial;
                    }
                }

                Etcs::SetEntityWorldTranslation(entityId, initial.GetTranslation() + offset, transformChangedInternally, &owner);
                if (owner.Destroyed())
                {
                    // Its listeners ended the selection, and the drag with it: nothing of the selection is left to
                    // move or to update.
                    return;
                }
            }
        }

        if (pivotOverrideFrame.m_translationOverride)
        {
            pivotOverrideFrame.m_translationOverride = movedTo;
        }
        prevModifiers = action.m_modifiers;
    }

} // namespace VqToolsFramework
