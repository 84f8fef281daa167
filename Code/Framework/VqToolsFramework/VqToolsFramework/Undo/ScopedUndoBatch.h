#pragma once
// One undo step for the lifetime of a scope: the tools application opens a
// named batch (nested in the one already open) and closes it, and posts it on
// its undo stack, when the scope ends. Undo nodes made inside the scope hang
// below GetUndoBatch. Without an editor host when the scope starts nothing
// is recorded, the batch is null and nothing is closed at its end; nor when
// another host has taken the place of the one that opened the batch.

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
        //! The host that received the open: only it has a batch to close, whatever it answered. Known by its
        //! serial, since it may be gone by the end of the scope and another made in its place; 0 for none.
        VQ::u64 m_hostSerial = 0;
    };
} // namespace VqToolsFramework
