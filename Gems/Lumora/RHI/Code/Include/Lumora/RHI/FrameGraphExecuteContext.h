#pragma once
// What a scope producer sees while it records: its scope, the command list it
// records into and the slice of the scope's items it records there.

#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/Scope.h>

namespace VQ::RHI
{
    class FrameGraphExecuteContext
    {
    public:
        struct Descriptor
        {
            ScopeId m_scopeId;
            int m_deviceIndex = 0;
            uint32_t m_commandListIndex = 0;
            uint32_t m_commandListCount = 1;
            CommandList* m_commandList = nullptr;
            CommandList::SubmitRange m_submitRange;
        };

        explicit FrameGraphExecuteContext(const Descriptor& descriptor)
            : m_descriptor(descriptor)
        {
        }

        //! Also gives the list this context's submit range.
        void SetCommandList(CommandList& commandList)
        {
            m_descriptor.m_commandList = &commandList;
            commandList.SetSubmitRange(m_descriptor.m_submitRange);
        }

        const ScopeId& GetScopeId() const { return m_descriptor.m_scopeId; }
        int GetDeviceIndex() const { return m_descriptor.m_deviceIndex; }
        uint32_t GetCommandListIndex() const { return m_descriptor.m_commandListIndex; }
        uint32_t GetCommandListCount() const { return m_descriptor.m_commandListCount; }
        CommandList* GetCommandList() const { return m_descriptor.m_commandList; }
        const CommandList::SubmitRange& GetSubmitRange() const { return m_descriptor.m_submitRange; }

    private:
        Descriptor m_descriptor;
    };
} // namespace VQ::RHI
