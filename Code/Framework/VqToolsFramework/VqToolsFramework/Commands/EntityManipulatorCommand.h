#pragma once
// Records where the viewport's entity manipulator stood and how its pivot was
// overridden, before and after a change; undo and redo hand one of the two
// states to the transform selection of the editor entity context.

#include <VqToolsFramework/Undo/UndoSystem.h>

#include <VqCore/Math/Transform.h>

#include <cstdint>

namespace VqToolsFramework
{
    //! Bit 0: the pivot's translation is overridden; bit 1: its orientation.
    std::uint8_t BuildPivotOverride(bool translationOverride, bool orientationOverride);
    bool PivotHasTranslationOverride(std::uint8_t pivotOverride);
    bool PivotHasOrientationOverride(std::uint8_t pivotOverride);
    bool PivotHasTransformOverride(std::uint8_t pivotOverride);

    class EntityManipulatorCommand : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(EntityManipulatorCommand, VQ::SystemAllocator);
        VQ_RTTI(EntityManipulatorCommand, "{A50E3220-B690-4DB3-B067-549626F477D8}", UndoSystem::URSequencePoint);

        struct State
        {
            State() = default;
            State(std::uint8_t pivotOverride, const VQ::Transform& transform);

            VQ::Transform m_transform = VQ::Transform::CreateIdentity();
            std::uint8_t m_pivotOverride = 0;
        };

        //! Before and after both start as the given state.
        EntityManipulatorCommand(const State& stateBefore, const VQStd::string& friendlyName);

        void SetManipulatorAfter(const State& stateAfter) { m_stateAfter = stateAfter; }

        void Undo() override;
        void Redo() override;
        bool Changed() const override;

    private:
        State m_stateBefore;
        State m_stateAfter;
    };

    //! Same pivot flags and transforms within 0.001 (rotation strictly).
    bool operator==(const EntityManipulatorCommand::State& lhs, const EntityManipulatorCommand::State& rhs);
    bool operator!=(const EntityManipulatorCommand::State& lhs, const EntityManipulatorCommand::State& rhs);
} // namespace VqToolsFramework
