/*
 * Shares a fixed set of hardware queries among RPI queries. The constructor makes enough of them
 * for the capacity in every buffered frame and cuts them into equal index blocks; CreateQuery
 * hands out a block and UnregisterQuery takes it back, both under m_queryRegistryMutex, which also
 * guards the registry. A query then passes the interval of one group to the begin, end and result
 * methods, which turn indices into the objects of one device. A pool that could not be set up has
 * no blocks to give, so CreateQuery returns null.
 */
#include <Lumora/RPI.Public/GpuQuery/QueryPool.h>

#include <Lumora/RHI/CommandList.h>
#include <Lumora/RHI/DeviceQuery.h>
#include <Lumora/RHI/DeviceQueryPool.h>

#include <VqCore/Debug/Report.h>

#include <atomic>
#include <bit>
#include <limits>
#include <string>

namespace VQ::RPI
{
    namespace
    {
        // One warning per process, however many pools run out.
        std::atomic<bool> s_warnedNoIndicesLeft{ false };
    } // namespace

    std::unique_ptr<QueryPool> QueryPool::CreateQueryPool(uint32_t queryCapacity, uint32_t queriesPerResult, VQ::RHI::QueryType queryType,
        VQ::RHI::PipelineStatisticsFlags statisticsFlags)
    {
        return std::make_unique<QueryPool>(queryCapacity, queriesPerResult, queryType, statisticsFlags);
    }

    QueryPool::QueryPool(
        uint32_t queryCapacity, uint32_t queriesPerResult, VQ::RHI::QueryType queryType, VQ::RHI::PipelineStatisticsFlags statisticsFlags)
        : m_queryCapacity(queryCapacity)
        , m_queriesPerResult(queriesPerResult)
        , m_statisticsFlags(statisticsFlags)
        , m_queryType(queryType)
    {
        m_queryResultSize = CalculateResultSize();
        m_rhiQueryPool = new VQ::RHI::QueryPool;
        m_rhiQueryPool->SetName(VQ::Name(std::string(GetQueryTypeString(queryType)) + "QueryPool"));

        // Counted in 64 bits: wrapped round in 32, a few hardware queries were made and the blocks handed out over
        // them matched no result, or lay past them. Such a pool hands out no query.
        const uint64_t perFrame = uint64_t{ queryCapacity } * queriesPerResult;
        // Dividing the limit leaves room for the multiplication by BufferedFrames below. A
        // capacity of 65536 with 65536 queries per result needs 4294967296 per frame, which 32
        // bits would have wrapped to 0; here it is over the limit and refused.
        if (perFrame > std::numeric_limits<uint32_t>::max() / Query::BufferedFrames)
        {
            VQ_Error("Gpu QueryPool", false, "%u queries of %u hardware queries for each of %u frames do not fit a query pool", queryCapacity,
                queriesPerResult, Query::BufferedFrames);
            m_queryCapacity = 0;
            return;
        }
        m_rhiQueryCount = static_cast<uint32_t>(perFrame * Query::BufferedFrames);
        m_rhiQueries.resize(m_rhiQueryCount);
        m_availableIntervals.reserve(queryCapacity);
        // Fills the free list before the device is asked for anything; a refusal further down
        // empties it again.
        CreateRhiQueryIntervals();

        VQ::RHI::QueryPoolDescriptor descriptor;
        descriptor.m_count = m_rhiQueryCount;
        descriptor.m_type = queryType;
        descriptor.m_pipelineStatisticsMask = statisticsFlags;
        const VQ::RHI::ResultCode result = m_rhiQueryPool->Init(descriptor);
        VQ_Assert(result == VQ::RHI::ResultCode::Success, "Failed to create the query pool");

        // InitQuery takes raw pointers, while m_rhiQueries keeps the ownership. Both lists follow
        // index order, so an index in a block is also a position in m_rhiQueries.
        VQStd::vector<VQ::RHI::Query*> rawQueries;
        rawQueries.reserve(m_rhiQueryCount);
        for (auto& query : m_rhiQueries)
        {
            query = new VQ::RHI::Query;
            rawQueries.push_back(query.get());
        }
        if (!rawQueries.empty())
        {
            const VQ::RHI::ResultCode queriesResult = m_rhiQueryPool->InitQuery(rawQueries.data(), static_cast<uint32_t>(rawQueries.size()));
            // Queries over a pool the device refused, or over hardware queries it never made, would only fail once
            // recorded, with nothing to say why: such a pool hands out none.
            if (queriesResult != VQ::RHI::ResultCode::Success)
            {
                VQ_Error("Gpu QueryPool", false, "The device refused the %u hardware queries of the %sQueryPool: it hands out no query",
                    m_rhiQueryCount, GetQueryTypeString(queryType));
            }
            if (result != VQ::RHI::ResultCode::Success || queriesResult != VQ::RHI::ResultCode::Success)
            {
                m_availableIntervals.clear();
            }
        }
    }

    QueryPool::~QueryPool()
    {
        // A copy is walked because UnregisterQuery locks the same mutex and erases from the
        // registry: iterating the registry itself under the lock would deadlock, and each erase
        // would invalidate the iterator in use.
        VQStd::vector<Query*> remaining;
        {
            std::lock_guard<std::mutex> lock(m_queryRegistryMutex);
            remaining.assign(m_queryRegistry.begin(), m_queryRegistry.end());
        }
        for (Query* query : remaining)
        {
            // A query that outlives the pool gets its m_queryPool cleared here, so its own
            // destructor does not call into a destroyed pool.
            UnregisterQuery(query);
        }
        VQ_Assert(m_queryRegistry.empty(), "The QueryRegistry should be empty.");
        m_availableIntervals.clear();
        m_rhiQueries.clear();
        m_rhiQueryPool = nullptr;
    }

    // The bytes one result takes in the caller's buffer. Pipeline statistics give one 64-bit
    // counter for each flag set, so three flags make 24 bytes.
    uint32_t QueryPool::CalculateResultSize() const
    {
        switch (m_queryType)
        {
        case VQ::RHI::QueryType::Occlusion:
            return sizeof(uint64_t);
        case VQ::RHI::QueryType::Timestamp:
            // The begin and end ticks.
            return 2 * sizeof(uint64_t);
        case VQ::RHI::QueryType::PipelineStatistics:
            return static_cast<uint32_t>(sizeof(uint64_t) * std::popcount(static_cast<uint64_t>(m_statisticsFlags)));
        default:
            VQ_Assert(false, "Unsupported QueryType");
            return 0;
        }
    }

    // Blocks are inclusive and do not overlap. With two queries per result and four buffered
    // frames a block is 8 indices long, so a capacity of 3 gives 0-7, 8-15 and 16-23, and
    // CreateQuery, which takes from the back, hands out 16-23 first.
    void QueryPool::CreateRhiQueryIntervals()
    {
        const uint32_t blockSize = m_queriesPerResult * Query::BufferedFrames;
        for (uint32_t block = 0; block < m_queryCapacity; ++block)
        {
            m_availableIntervals.emplace_back(block * blockSize, block * blockSize + blockSize - 1);
        }
    }

    // Null means that no block is free, so callers have to test for it. The Query is constructed
    // with the lock held, so its constructor must not call anything that takes
    // m_queryRegistryMutex.
    QueryPtr<Query> QueryPool::CreateQuery(VQ::RHI::QueryPoolScopeAttachmentType attachmentType, VQ::RHI::ScopeAttachmentAccess attachmentAccess)
    {
        std::lock_guard<std::mutex> lock(m_queryRegistryMutex);
        if (m_availableIntervals.empty())
        {
            // The mutex belongs to one pool, so two pools can run out at the same time; exchange
            // sets the flag and returns its old value in one step, and only the first caller
            // warns.
            if (!s_warnedNoIndicesLeft.exchange(true))
            {
                VQ_Warning("Gpu QueryPool", false,
                    "There are no more available query indices left. This will result in Query data not being available for certain "
                    "passes.                     Initialize the RPI::QueryPool with a bigger capacity.");
            }
            return nullptr;
        }
        const VQ::RHI::Interval block = m_availableIntervals.back();
        m_availableIntervals.pop_back();
        QueryPtr<Query> query(new Query(this, block, m_queryType, attachmentType, attachmentAccess));
        m_queryRegistry.insert(query.get());
        return query;
    }

    void QueryPool::UnregisterQuery(Query* query)
    {
        VQ_Assert(query, "The RPI::Query has to be valid");
        if (!query)
        {
            return;
        }
        std::lock_guard<std::mutex> lock(m_queryRegistryMutex);
        // Membership in the registry decides: a query that was unregistered before is not found,
        // so its block cannot enter the free list twice and go to two queries.
        if (m_queryRegistry.erase(query) == 0)
        {
            return;
        }
        m_availableIntervals.push_back(query->m_rhiQueryIndices);
        query->m_queryPool = nullptr;
    }

    // Returns a view into m_rhiQueries, not a copy, so it must not outlive the pool. Interval 4 to
    // 5 becomes offset 4 and length 2; a reversed or out-of-range interval gives an empty span.
    std::span<const QueryPtr<VQ::RHI::Query>> QueryPool::GetRhiQueriesFromInterval(const VQ::RHI::Interval& interval) const
    {
        VQ_Assert(interval.m_max < m_rhiQueryCount, "Query array index is going over the limit");
        if (interval.m_max >= m_rhiQueryCount || interval.m_min > interval.m_max)
        {
            return {};
        }
        return std::span<const QueryPtr<VQ::RHI::Query>>(m_rhiQueries).subspan(interval.m_min, interval.m_max - interval.m_min + 1);
    }

    VQStd::vector<VQ::RHI::DeviceQuery*> QueryPool::GetRawRhiQueriesFromInterval(const VQ::RHI::Interval& interval, int deviceIndex) const
    {
        VQStd::vector<VQ::RHI::DeviceQuery*> deviceQueries;
        for (const auto& query : GetRhiQueriesFromInterval(interval))
        {
            // A missing query keeps its place as null, so the count still matches the interval and
            // the caller can tell which one is absent.
            deviceQueries.push_back(query ? query->GetDeviceQuery(deviceIndex).get() : nullptr);
        }
        return deviceQueries;
    }

    VQ::RHI::DeviceQuery* QueryPool::DeviceQueryOf(uint32_t index, int deviceIndex) const
    {
        if (index >= m_rhiQueryCount || !m_rhiQueries[index])
        {
            return nullptr;
        }
        return m_rhiQueries[index]->GetDeviceQuery(deviceIndex).get();
    }

    QueryResultCode QueryPool::GetQueryResultFromIndices(
        uint64_t* results, const VQ::RHI::Interval& interval, VQ::RHI::QueryResultFlagBits flags, int deviceIndex)
    {
        VQStd::vector<VQ::RHI::DeviceQuery*> deviceQueries = GetRawRhiQueriesFromInterval(interval, deviceIndex);
        VQ::RHI::Ptr<VQ::RHI::DeviceQueryPool> devicePool = m_rhiQueryPool->GetDeviceQueryPool(deviceIndex);
        // A rejected interval arrives as an empty list and fails this count, as does an interval
        // that is not exactly one result long.
        if (deviceQueries.size() != m_queriesPerResult || !devicePool)
        {
            return QueryResultCode::Fail;
        }
        for (VQ::RHI::DeviceQuery* deviceQuery : deviceQueries)
        {
            if (!deviceQuery)
            {
                return QueryResultCode::Fail;
            }
        }
        // The size passed here counts 64-bit values, not bytes: the 16 bytes of a timestamp become
        // 2.
        const VQ::RHI::ResultCode result = devicePool->GetResults(deviceQueries.data(), m_queriesPerResult, results,
            m_queryResultSize / static_cast<uint32_t>(sizeof(uint64_t)), flags);
        return result == VQ::RHI::ResultCode::Success ? QueryResultCode::Success : QueryResultCode::Fail;
    }

    VQ::RHI::ResultCode QueryPool::BeginQueryInternal(const VQ::RHI::Interval& interval, const VQ::RHI::FrameGraphExecuteContext& context)
    {
        VQ::RHI::DeviceQuery* deviceQuery = DeviceQueryOf(interval.m_min, context.GetDeviceIndex());
        // Covers an index past the pool, an empty slot and a context without a command list.
        // Query::BeginQuery reports the code to its caller as Fail.
        if (!deviceQuery || !context.GetCommandList())
        {
            return VQ::RHI::ResultCode::InvalidArgument;
        }
        return deviceQuery->Begin(*context.GetCommandList(), VQ::RHI::QueryControlFlags::None);
    }

    VQ::RHI::ResultCode QueryPool::EndQueryInternal(const VQ::RHI::Interval& interval, const VQ::RHI::FrameGraphExecuteContext& context)
    {
        VQ::RHI::DeviceQuery* deviceQuery = DeviceQueryOf(interval.m_max, context.GetDeviceIndex());
        if (!deviceQuery || !context.GetCommandList())
        {
            return VQ::RHI::ResultCode::InvalidArgument;
        }
        return deviceQuery->End(*context.GetCommandList());
    }

    std::unique_ptr<QueryPool> TimestampQueryPool::CreateTimestampQueryPool(uint32_t queryCapacity)
    {
        return std::make_unique<TimestampQueryPool>(queryCapacity);
    }

    // Each result takes two hardware queries, one for the begin tick and one for the end tick.
    TimestampQueryPool::TimestampQueryPool(uint32_t queryCapacity)
        : QueryPool(queryCapacity, 2, VQ::RHI::QueryType::Timestamp, VQ::RHI::PipelineStatisticsFlags{})
    {
    }

    // Writes a tick instead of opening a query on the device. For interval 8 to 9 the begin tick
    // goes to query 8, and EndQueryInternal writes query 9, so neither write depends on the
    // other's scope.
    VQ::RHI::ResultCode TimestampQueryPool::BeginQueryInternal(
        const VQ::RHI::Interval& interval, const VQ::RHI::FrameGraphExecuteContext& context)
    {
        VQ::RHI::DeviceQuery* deviceQuery = DeviceQueryOf(interval.m_min, context.GetDeviceIndex());
        if (!deviceQuery || !context.GetCommandList())
        {
            return VQ::RHI::ResultCode::InvalidArgument;
        }
        return deviceQuery->WriteTimestamp(*context.GetCommandList());
    }

    VQ::RHI::ResultCode TimestampQueryPool::EndQueryInternal(const VQ::RHI::Interval& interval, const VQ::RHI::FrameGraphExecuteContext& context)
    {
        VQ::RHI::DeviceQuery* deviceQuery = DeviceQueryOf(interval.m_max, context.GetDeviceIndex());
        if (!deviceQuery || !context.GetCommandList())
        {
            return VQ::RHI::ResultCode::InvalidArgument;
        }
        return deviceQuery->WriteTimestamp(*context.GetCommandList());
    }
} // namespace VQ::RPI
