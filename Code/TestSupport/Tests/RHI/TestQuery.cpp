/*
 * Records query and pool calls and fills result buffers with values computed from device, slot and
 * position. A query reads its device and handle at each call, so it must already belong to a pool,
 * while the pool remembers its device index from InitInternal.
 */
#include <RHI/TestQuery.h>

#include <Lumora/RHI/Device.h>

#include <string>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    ResultCode TestDeviceQuery::Record(const std::string& hook)
    {
        return m_log.Record("Query" + std::to_string(GetDevice().GetDeviceIndex()) + "." + hook + " " +
            std::to_string(GetHandle().GetIndex()));
    }

    ResultCode TestDeviceQuery::BeginInternal(CommandList&, QueryControlFlags flags)
    {
        // The flags come before the handle: flags 1 on slot 5 of device 0 reads
        // "Query0.BeginInternal flags=1 5".
        return Record("BeginInternal flags=" + std::to_string(uint32_t(flags)));
    }

    ResultCode TestDeviceQuery::EndInternal(CommandList&)
    {
        return Record("EndInternal");
    }

    ResultCode TestDeviceQuery::WriteTimestampInternal(CommandList&)
    {
        return Record("WriteTimestampInternal");
    }

    ResultCode TestDeviceQueryPool::InitInternal(Device& device, const QueryPoolDescriptor&)
    {
        m_deviceIndex = device.GetDeviceIndex();
        return m_log.Record("QueryPool" + std::to_string(m_deviceIndex) + ".InitInternal");
    }

    ResultCode TestDeviceQueryPool::InitQueryInternal(DeviceQuery& query)
    {
        return m_log.Record("QueryPool" + std::to_string(m_deviceIndex) + ".InitQueryInternal " +
            std::to_string(query.GetHandle().GetIndex()));
    }

    ResultCode TestDeviceQueryPool::GetResultsInternal(
        uint32_t startIndex, uint32_t queryCount, uint64_t* results, uint32_t resultsCount, QueryResultFlagBits)
    {
        const ResultCode result = m_log.Record("QueryPool" + std::to_string(m_deviceIndex) + ".GetResultsInternal first=" +
            std::to_string(startIndex) + " count=" + std::to_string(queryCount));
        // On failure the caller's buffer is left untouched.
        if (result != ResultCode::Success)
        {
            return result;
        }
        // The buffer is shared evenly among the queries, so queryCount must be at least 1.
        const uint32_t perQuery = resultsCount / queryCount;
        for (uint32_t query = 0; query < queryCount; ++query)
        {
            for (uint32_t value = 0; value < perQuery; ++value)
            {
                // Values of one query lie together: on device 0, start 3, 2 queries and 4 results
                // give 1030, 1031, 1040, 1041.
                results[query * perQuery + value] = ResultOf(m_deviceIndex, startIndex + query, value);
            }
        }
        return ResultCode::Success;
    }
} // namespace VqTest::Rhi
