#pragma once
// The query pool of one device: a fixed number of slots of one query type.
// InitQuery gives each query a slot (its handle, the index into the back end's
// native query storage), consecutive for one call whenever a free run is
// large enough. GetResults asks the back end once per run of consecutive
// handles and then puts the results into the order in which the caller listed
// the queries, in place.
//
// Slot bookkeeping is guarded by the pool's query mutex; the back end is called
// without it, so several GetResults calls may run at once.

#include <Lumora/RHI/DeviceQuery.h>
#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/QueryPoolSubAllocator.h>

#include <mutex>

namespace VQ::RHI
{
    //! With validation on: a size of 0 (reported with the message given) and a
    //! statistics pool without statistics are refused; a mask on another type
    //! is warned about and ignored.
    bool ValidateQueryPoolDescriptor(const QueryPoolDescriptor& descriptor, const char* zeroSizeMessage);

    //! The number of results one query of the pool gives: the number of
    //! statistics of a pipeline-statistics pool, else 1.
    uint32_t GetResultsPerQuery(const QueryPoolDescriptor& descriptor);

    class DeviceQueryPool : public DeviceResourcePool
    {
    public:
        VQ_RTTI(DeviceQueryPool, "{D6744249-953F-45B6-AD90-B98B35E74521}", DeviceResourcePool);

        //! With validation on: refuses a size of 0 and a statistics pool without statistics. A pool that is
        //! initialised already is refused with InvalidOperation and keeps its queries, slots and descriptor.
        ResultCode Init(Device& device, const QueryPoolDescriptor& descriptor);

        //! OutOfMemory, changing nothing, when fewer slots are free than queries
        //! are given; a failing back end stops at that query with its result.
        ResultCode InitQuery(DeviceQuery** queries, uint32_t queryCount);
        ResultCode InitQuery(DeviceQuery* query) { return InitQuery(&query, 1); }

        //! Block k of the results (results per query values) holds the results of queries[k].
        ResultCode GetResults(DeviceQuery** queries, uint32_t queryCount, uint64_t* results, uint32_t resultsCount,
            QueryResultFlagBits flags);
        ResultCode GetResults(DeviceQuery* query, uint64_t* results, uint32_t resultsCount, QueryResultFlagBits flags)
        {
            return GetResults(&query, 1, results, resultsCount, flags);
        }
        //! The results of every live query, in slot order.
        ResultCode GetResults(uint64_t* results, uint32_t resultsCount, QueryResultFlagBits flags);

        //! Null for a free slot.
        DeviceQuery* GetQuery(Handle<uint32_t> handle);
        const DeviceQuery* GetQuery(Handle<uint32_t> handle) const;
        //! The live queries in slot order.
        VQStd::vector<DeviceQuery*> GetQueries();

        const QueryPoolDescriptor& GetDescriptor() const override { return m_descriptor; }

        uint32_t GetResultsPerQuery() const { return VQ::RHI::GetResultsPerQuery(m_descriptor); }

        //! With validation on: every query is live on this pool.
        ResultCode ValidateQueries(DeviceQuery** queries, uint32_t queryCount);
        //! With validation off: every query is there and names one of this pool's slots.
        ResultCode ValidateSlots(DeviceQuery** queries, uint32_t queryCount);

    protected:
        DeviceQueryPool() = default;

        virtual ResultCode InitInternal(Device& device, const QueryPoolDescriptor& descriptor) = 0;
        virtual ResultCode InitQueryInternal(DeviceQuery& query) = 0;
        //! Writes the results of the queries with handles startIndex to startIndex + queryCount - 1.
        virtual ResultCode GetResultsInternal(uint32_t startIndex, uint32_t queryCount, uint64_t* results, uint32_t resultsCount,
            QueryResultFlagBits flags) = 0;

    private:
        void ShutdownInternal() override;
        void ShutdownResourceInternal(DeviceResource& resource) override;
        void ComputeFragmentation() const override {}

        QueryPoolDescriptor m_descriptor;
        mutable std::mutex m_queriesMutex;
        QueryPoolSubAllocator m_queryAllocator;
        VQStd::vector<DeviceQuery*> m_queries;
    };
} // namespace VQ::RHI
