#pragma once
// One undo step for the lifetime of a scope: the tools application opens a
// named batch (nested in the one already open) and closes it, and posts it on
// its undo stack, when the scope ends. Undo nodes made inside the scope hang
// below GetUndoBatch. Without an editor host when the scope starts nothing
// is recorded, the batch is null and nothing is closed at its end.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

namespace VqToolsFramework
{
    class ScopedUndoBatch
    {
    public:
        explicit ScopedUndoBatch(const char* batchName);
        ~ScopedUndoBatch();
        ScopedUndoBatch(const ScopedUndoBatch&) = delete;
        ScopedUndoBatch& operator=(const ScopedUndoBatch&) = delete;

        UndoSystem::URSequencePoint* GetUndoBatch() const { return m_undoBatch; }

        //! Records the entity as changed in the batch open now.
        static void MarkEntityDirty(const VQ::EntityId& entityId);

    private:
        UndoSystem::URSequencePoint* m_undoBatch = nullptr;
        //! Whether a host received the open: only then is there a batch to close,
        //! whatever the host answered and whichever host is there at the end.
        bool m_opened = false;
    };
} // namespace VqToolsFramework
