#pragma once
// The names of the undo steps the transform-component selection records
// (users see them in the undo menu) and the one way its records join a batch.

#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

namespace VqToolsFramework
{
    inline constexpr const char* SelectEntityUndoRedoDesc = "Select Entity";
    inline constexpr const char* DeselectEntityUndoRedoDesc = "Deselect Entity";
    inline constexpr const char* DeselectAllEntitiesUndoRedoDesc = "Deselect Entities";
    inline constexpr const char* ChangeSelectionUndoRedoDesc = "Change Selected Entity";
    inline constexpr const char* DittoManipulatorUndoRedoDesc = "Ditto Manipulator";
    inline constexpr const char* BoxSelectUndoRedoDesc = "Box Select Entities";
    inline constexpr const char* ManipulatorUndoRedoName = "Manipulator Adjustment";

    //! The batch owns the point from now on; without an editor host there is no batch and the point is destroyed.
    inline void ParentToBatch(UndoSystem::URSequencePoint* point, const ScopedUndoBatch& undoBatch)
    {
        if (UndoSystem::URSequencePoint* batch = undoBatch.GetUndoBatch())
        {
            point->SetParent(batch);
        }
        else
        {
            delete point;
        }
    }
} // namespace VqToolsFramework
