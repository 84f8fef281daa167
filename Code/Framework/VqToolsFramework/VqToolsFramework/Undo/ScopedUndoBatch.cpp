#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

namespace VqToolsFramework
{
    ScopedUndoBatch::ScopedUndoBatch(const char* batchName)
    {
        m_opened = ToolsApplicationRequestBus::HasHandlers();
        if (m_opened)
        {
            ToolsApplicationRequestBus::BroadcastResult(m_undoBatch, &ToolsApplicationRequests::BeginUndoBatch, batchName);
        }
    }

    ScopedUndoBatch::~ScopedUndoBatch()
    {
        // A host that came up during the scope never opened this batch: closing would end one of its own.
        if (m_opened)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
        }
    }

    void ScopedUndoBatch::MarkEntityDirty(const VQ::EntityId& entityId)
    {
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, entityId);
    }
} // namespace VqToolsFramework
