// How the transform-component selection records where its manipulators stood,
// so that undo and redo put them and their overrides back.
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionUndo.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework
{
    EntityManipulatorCommand::State EditorTransformComponentSelection::ManipulatorState() const
    {
        VQ::Transform transform = m_entityIdManipulators.m_manipulators->GetLocalTransform();
        transform.SetUniformScale(1.0f);
        return EntityManipulatorCommand::State(
            BuildPivotOverride(m_pivotOverrideFrame.HasTranslationOverride(), m_pivotOverrideFrame.HasOrientationOverride()), transform);
    }

    EntityManipulatorCommand::State EditorTransformComponentSelection::CreateManipulatorCommandStateFromSelf() const
    {
        if (m_entityIdManipulators.m_manipulators)
        {
            return ManipulatorState();
        }
        return EntityManipulatorCommand::State(BuildPivotOverride(false, false), VQ::Transform::CreateIdentity());
    }

    void EditorTransformComponentSelection::BeginRecordManipulatorCommand()
    {
        UndoSystem::URSequencePoint* currentUndoOperation = nullptr;
        ToolsApplicationRequestBus::BroadcastResult(currentUndoOperation, &ToolsApplicationRequests::GetCurrentUndoBatch);
        // An earlier record that never found its batch is dropped here, batch or not: left in place, the end of a drag
        // that records nothing would hand it, with its long-stale before-state, to whatever batch is open by then.
        m_manipulatorMoveCommand.reset();
        if (currentUndoOperation == nullptr)
        {
            return;
        }
        m_manipulatorMoveCommand = std::make_unique<EntityManipulatorCommand>(CreateManipulatorCommandStateFromSelf(), ManipulatorUndoRedoName);
    }

    void EditorTransformComponentSelection::EndRecordManipulatorCommand()
    {
        if (!m_manipulatorMoveCommand)
        {
            return;
        }
        m_manipulatorMoveCommand->SetManipulatorAfter(CreateManipulatorCommandStateFromSelf());

        UndoSystem::URSequencePoint* currentUndoOperation = nullptr;
        ToolsApplicationRequestBus::BroadcastResult(currentUndoOperation, &ToolsApplicationRequests::GetCurrentUndoBatch);
        if (currentUndoOperation == nullptr)
        {
            VQ_Assert(false,
                "The only way we should have reached this block is if m_manipulatorMoveCommand was created by calling "
                "BeginRecordManipulatorMouseMoveCommand. If we've reached this point and currentUndoOperation is null, something bad "
                "has happened in the undo system");
            return;
        }
        m_manipulatorMoveCommand->SetParent(currentUndoOperation);
        // The batch owns the record now.
        (void)m_manipulatorMoveCommand.release();
    }
} // namespace VqToolsFramework
