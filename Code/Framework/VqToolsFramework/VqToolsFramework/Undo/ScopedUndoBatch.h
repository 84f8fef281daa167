#pragma once
// One undo step for the lifetime of a scope: the tools application opens a
// named batch (nested in the one already open) and closes it when the scope
// ends. Without an editor host nothing is recorded and the batch is null.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

namespace VqToolsFramework
{
    class ScopedUndoBatch
    {
    public:
        explicit ScopedUndoBatch(const char* batchName)
        {
            ToolsApplicationRequestBus::BroadcastResult(m_batch, &ToolsApplicationRequests::BeginUndoBatch, batchName);
        }
        ~ScopedUndoBatch() { ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch); }
        ScopedUndoBatch(const ScopedUndoBatch&) = delete;
        ScopedUndoBatch& operator=(const ScopedUndoBatch&) = delete;

        UndoSystem::URSequencePoint* GetUndoBatch() const { return m_batch; }

        //! Records the entity as changed in the batch open now.
        static void MarkEntityDirty(VQ::EntityId entityId)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, entityId);
        }

    private:
        UndoSystem::URSequencePoint* m_batch = nullptr;
    };
} // namespace VqToolsFramework
