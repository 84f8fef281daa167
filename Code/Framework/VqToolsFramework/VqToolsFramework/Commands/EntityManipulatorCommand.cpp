/*
 * Keeps two snapshots of the manipulator, each a transform plus pivot flags, and sends one of them
 * over the undo/redo bus when the step is undone or redone. The command starts with both snapshots
 * equal, and the caller supplies the later one through SetManipulatorAfter. Changed relies on the
 * tolerant comparison defined here, so tiny differences do not count as a change.
 */
#include <VqToolsFramework/Commands/EntityManipulatorCommand.h>

#include <VqToolsFramework/Commands/EditorManipulatorCommandUndoRedoRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <cmath>

namespace VqToolsFramework
{
    namespace
    {
        constexpr float StateTolerance = 0.001f;

        void SendState(const EntityManipulatorCommand::State& state)
        {
            // Addressed by the editor entity context's id, so only the handler connected under
            // that id receives the state.
            EditorManipulatorCommandUndoRedoRequestBus::Event(GetEntityContextId(),
                &EditorManipulatorCommandUndoRedoRequests::UndoRedoEntityManipulatorCommand, state.m_pivotOverride, state.m_transform);
        }
    } // namespace

    std::uint8_t BuildPivotOverride(bool translationOverride, bool orientationOverride)
    {
        // Translation alone gives 1, orientation alone 2, both give 3 and neither 0. The Pivot
        // queries test these same bits, so both sides must change together.
        return static_cast<std::uint8_t>((translationOverride ? 1 : 0) | (orientationOverride ? 2 : 0));
    }

    bool PivotHasTranslationOverride(std::uint8_t pivotOverride)
    {
        return (pivotOverride & 1) != 0;
    }

    bool PivotHasOrientationOverride(std::uint8_t pivotOverride)
    {
        return (pivotOverride & 2) != 0;
    }

    bool PivotHasTransformOverride(std::uint8_t pivotOverride)
    {
        return PivotHasTranslationOverride(pivotOverride) || PivotHasOrientationOverride(pivotOverride);
    }

    EntityManipulatorCommand::State::State(std::uint8_t pivotOverride, const VQ::Transform& transform)
        : m_transform(transform)
        , m_pivotOverride(pivotOverride)
    {
    }

    bool operator==(const EntityManipulatorCommand::State& lhs, const EntityManipulatorCommand::State& rhs)
    {
        if (lhs.m_pivotOverride != rhs.m_pivotOverride)
        {
            return false;
        }
        const VQ::Quaternion& lhsRotation = lhs.m_transform.GetRotation();
        const VQ::Quaternion& rhsRotation = rhs.m_transform.GetRotation();
        for (int element = 0; element < 4; ++element)
        {
            // The negated test also makes a NaN element count as different. A difference of
            // exactly the tolerance fails here, whereas scale and translation accept it.
            if (!(std::fabs(lhsRotation.GetElement(element) - rhsRotation.GetElement(element)) < StateTolerance))
            {
                return false;
            }
        }
        if (!(std::fabs(lhs.m_transform.GetUniformScale() - rhs.m_transform.GetUniformScale()) <= StateTolerance))
        {
            return false;
        }
        const VQ::Vector3& lhsTranslation = lhs.m_transform.GetTranslation();
        const VQ::Vector3& rhsTranslation = rhs.m_transform.GetTranslation();
        for (int element = 0; element < 3; ++element)
        {
            // Checked per axis, not by distance: offsets of 0.0009 on all three axes still compare
            // equal.
            if (!(std::fabs(lhsTranslation.GetElement(element) - rhsTranslation.GetElement(element)) <= StateTolerance))
            {
                return false;
            }
        }
        return true;
    }

    bool operator!=(const EntityManipulatorCommand::State& lhs, const EntityManipulatorCommand::State& rhs)
    {
        return !(lhs == rhs);
    }

    // Until SetManipulatorAfter supplies a differing state, Changed returns false and Redo sends
    // the same state as Undo.
    EntityManipulatorCommand::EntityManipulatorCommand(const State& stateBefore, const VQStd::string& friendlyName)
        : URSequencePoint(friendlyName, 0)
        , m_stateBefore(stateBefore)
        , m_stateAfter(stateBefore)
    {
    }

    void EntityManipulatorCommand::Undo()
    {
        SendState(m_stateBefore);
    }

    void EntityManipulatorCommand::Redo()
    {
        SendState(m_stateAfter);
    }

    bool EntityManipulatorCommand::Changed() const
    {
        // Moving only from x = 0 to x = 0.0005 stays within tolerance, so it reports no change.
        return m_stateBefore != m_stateAfter;
    }
} // namespace VqToolsFramework
