#pragma once
// The hardware side of one query type: one hardware query pool and all of its
// queries, created once, and the blocks of query indices that RPI queries
// borrow. A block holds the queries of the four buffered frames of one RPI
// query (four times the queries one result needs), so block i covers
// [i * 4k, i * 4k + 4k - 1]. Free blocks are a stack: the first query gets
// the highest block, and a block that comes back is the next one handed out.
// The registry and the free blocks are guarded by one mutex, so queries may be
// created and released on any thread. A pool must outlive every use of its
// queries other than their destruction.

#include <Lumora/RPI.Public/GpuQuery/Query.h>

#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI/Query.h>
#include <Lumora/RHI/QueryPool.h>

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <memory>
#include <mutex>
#include <span>
#include <unordered_set>

namespace VQ::RPI
{
    template<class T>
    using QueryPtr = VQ::RHI::Ptr<T>;

    class QueryPool
    {
        friend class Query;

    public:
        VQ_RTTI(QueryPool, "{8C4A1E2F-5B3D-4C79-A6E0-2D9F7B1C3E58}")
        VQ_CLASS_ALLOCATOR(QueryPool, VQ::SystemAllocator)

        static std::unique_ptr<QueryPool> CreateQueryPool(uint32_t queryCapacity, uint32_t queriesPerResult, VQ::RHI::QueryType queryType,
            VQ::RHI::PipelineStatisticsFlags statisticsFlags);

        QueryPool(uint32_t queryCapacity, uint32_t queriesPerResult, VQ::RHI::QueryType queryType,
            VQ::RHI::PipelineStatisticsFlags statisticsFlags);
        //! Takes back every query still handed out; those live on detached and no longer reach the pool.
        virtual ~QueryPool();

        QueryPool(const QueryPool&) = delete;
        QueryPool& operator=(const QueryPool&) = delete;

        //! A query over the next free block; null, with a warning once per process, when every block is taken.
        QueryPtr<Query> CreateQuery(VQ::RHI::QueryPoolScopeAttachmentType attachmentType, VQ::RHI::ScopeAttachmentAccess attachmentAccess);
        //! Takes the query's block back and detaches the query from the pool.
        void UnregisterQuery(Query* query);

        //! Advances the pool's frame index, which ages every group by one frame.
        void Update() { ++m_poolFrameIndex; }
        uint64_t GetPoolFrameIndex() const { return m_poolFrameIndex; }
        uint32_t GetQueryResultSize() const { return m_queryResultSize; }
        uint32_t GetQueriesPerResult() const { return m_queriesPerResult; }
        VQ::RHI::QueryType GetQueryType() const { return m_queryType; }

        std::span<const QueryPtr<VQ::RHI::Query>> GetRhiQueryArray() const { return m_rhiQueries; }
        //! The queries of the interval; an interval that ends at or past the pool's queries is an assertion and gives none.
        std::span<const QueryPtr<VQ::RHI::Query>> GetRhiQueriesFromInterval(const VQ::RHI::Interval& interval) const;
        //! The device query of each query of the interval for the device.
        VQStd::vector<VQ::RHI::DeviceQuery*> GetRawRhiQueriesFromInterval(const VQ::RHI::Interval& interval, int deviceIndex) const;

        //! Reads one result of the interval's queries from the device into the results (result size / 8 values).
        QueryResultCode GetQueryResultFromIndices(
            uint64_t* results, const VQ::RHI::Interval& interval, VQ::RHI::QueryResultFlagBits flags, int deviceIndex);

    protected:
        //! The first query of the interval begins on the context's command list; the last one ends.
        virtual VQ::RHI::ResultCode BeginQueryInternal(const VQ::RHI::Interval& interval, const VQ::RHI::FrameGraphExecuteContext& context);
        virtual VQ::RHI::ResultCode EndQueryInternal(const VQ::RHI::Interval& interval, const VQ::RHI::FrameGraphExecuteContext& context);

        //! The device query of hardware query number index, or null when the device has none.
        VQ::RHI::DeviceQuery* DeviceQueryOf(uint32_t index, int deviceIndex) const;

    private:
        uint32_t CalculateResultSize() const;
        void CreateRhiQueryIntervals();

        uint32_t m_queryCapacity = 0;
        uint32_t m_queriesPerResult = 0;
        uint32_t m_rhiQueryCount = 0;
        uint32_t m_queryResultSize = 0;
        VQ::RHI::PipelineStatisticsFlags m_statisticsFlags = {};
        VQ::RHI::QueryType m_queryType = static_cast<VQ::RHI::QueryType>(VQ::RHI::QueryTypeCount);
        uint64_t m_poolFrameIndex = 0;
        std::unordered_set<Query*> m_queryRegistry;
        std::mutex m_queryRegistryMutex;
        VQStd::vector<VQ::RHI::Interval> m_availableIntervals;
        VQStd::vector<QueryPtr<VQ::RHI::Query>> m_rhiQueries;
        QueryPtr<VQ::RHI::QueryPool> m_rhiQueryPool;
    };

    //! Writes a timestamp at the first query of an interval and one at the last, the begin and end of the result.
    class TimestampQueryPool final : public QueryPool
    {
    public:
        VQ_RTTI(TimestampQueryPool, "{8C4A1E2F-5B3D-4C79-A6E0-2D9F7B1C3E59}", QueryPool)

        static std::unique_ptr<QueryPool> CreateTimestampQueryPool(uint32_t queryCapacity);

        explicit TimestampQueryPool(uint32_t queryCapacity);

    private:
        VQ::RHI::ResultCode BeginQueryInternal(const VQ::RHI::Interval& interval, const VQ::RHI::FrameGraphExecuteContext& context) override;
        VQ::RHI::ResultCode EndQueryInternal(const VQ::RHI::Interval& interval, const VQ::RHI::FrameGraphExecuteContext& context) override;
    };
} // namespace VQ::RPI
