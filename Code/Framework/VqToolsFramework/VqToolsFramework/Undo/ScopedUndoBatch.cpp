#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

namespace VqToolsFramework
{
    ScopedUndoBatch::ScopedUndoBatch(const char* batchName)
    {
        if (ToolsApplicationRequests* host = ToolsApplicationRequestBus::FindFirstHandler())
        {
            m_hostSerial = host->GetHostSerial();
            ToolsApplicationRequestBus::BroadcastResult(m_undoBatch, &ToolsApplicationRequests::BeginUndoBatch, batchName);
        }
    }

    ScopedUndoBatch::~ScopedUndoBatch()
    {
        // A host that came up during the scope, or took the place of the one that opened this batch, never opened
        // it: closing would end one of its own.
        const ToolsApplicationRequests* host = ToolsApplicationRequestBus::FindFirstHandler();
        if (m_hostSerial != 0 && host && host->GetHostSerial() == m_hostSerial)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
        }
    }

    void ScopedUndoBatch::MarkEntityDirty(const VQ::EntityId& entityId)
    {
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, entityId);
    }
} // namespace VqToolsFramework
