#pragma once
// A GPU query of one device: a slot (its handle) of a DeviceQueryPool. It is
// begun and ended in one command list (occlusion and pipeline-statistics
// queries) or takes a timestamp (timestamp queries); with validation on, the
// calls that do not fit the pool's type or the query's state are refused and
// change nothing. The back end records the native commands in the hooks.

#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI.Reflect/Handle.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <cstdint>

namespace VQ::RHI
{
    class CommandList;
    class DeviceQueryPool;

    class DeviceQuery : public DeviceResource
    {
        friend class DeviceQueryPool;

    public:
        VQ_RTTI(DeviceQuery, "{5E4AAD1B-E1A5-45FA-B965-9E212CE58B57}", DeviceResource);

        ResultCode Begin(CommandList& commandList, QueryControlFlags flags = QueryControlFlags::None);
        ResultCode End(CommandList& commandList);
        ResultCode WriteTimestamp(CommandList& commandList);

        Handle<uint32_t> GetHandle() const { return Handle<uint32_t>(m_handle); }
        DeviceQueryPool* GetQueryPool();
        const DeviceQueryPool* GetQueryPool() const;

        void ReportMemoryUsage(MemoryStatisticsBuilder&) const override {}

    protected:
        DeviceQuery() = default;

        virtual ResultCode BeginInternal(CommandList& commandList, QueryControlFlags flags) = 0;
        virtual ResultCode EndInternal(CommandList& commandList) = 0;
        virtual ResultCode WriteTimestampInternal(CommandList& commandList) = 0;

    private:
        QueryType GetPoolType() const;

        uint32_t m_handle = Handle<uint32_t>::NullIndex;
        CommandList* m_currentCommandList = nullptr;
    };
} // namespace VQ::RHI
