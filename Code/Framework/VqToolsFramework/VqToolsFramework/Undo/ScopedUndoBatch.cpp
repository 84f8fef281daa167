#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

namespace VqToolsFramework
{
    ScopedUndoBatch::ScopedUndoBatch(const char* batchName)
    {
        ToolsApplicationRequestBus::BroadcastResult(m_undoBatch, &ToolsApplicationRequests::BeginUndoBatch, batchName);
    }

    ScopedUndoBatch::~ScopedUndoBatch()
    {
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
    }

    void ScopedUndoBatch::MarkEntityDirty(const VQ::EntityId& entityId)
    {
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, entityId);
    }
} // namespace VqToolsFramework
