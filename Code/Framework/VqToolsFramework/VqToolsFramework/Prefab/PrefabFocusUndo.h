#pragma once
// The undo record of a user-level focus change: undo focuses the prefab that
// was focused before, redo the prefab that owns the entity it was given.

#include <VqToolsFramework/Undo/UndoSystem.h>

#include <VqCore/Component/EntityId.h>

namespace VqToolsFramework::Prefab
{
    class PrefabFocusUndo : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabFocusUndo, VQ::SystemAllocator);

        explicit PrefabFocusUndo(const VQStd::string& undoOperationName);

        //! Remembers the container entity of the current focus to undo to.
        void Capture(VQ::EntityId entityId);

        void Undo() override;
        void Redo() override;
        bool Changed() const override { return true; }

    private:
        VQ::EntityId m_beforeEntityId;
        VQ::EntityId m_afterEntityId;
    };
} // namespace VqToolsFramework::Prefab
