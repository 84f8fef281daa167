#include <Lumora/RHI/DeviceQueryPool.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <bit>

namespace VQ::RHI
{
    bool ValidateQueryPoolDescriptor(const QueryPoolDescriptor& descriptor, const char* zeroSizeMessage)
    {
        // With validation on or off: a stored descriptor may hold any number for its type, and the back end and the
        // type masks (one bit per type) would take it as it is.
        if (static_cast<uint32_t>(descriptor.m_type) >= QueryTypeCount)
        {
            VQ_Error("RHI", false, "The query type %u names no type.", static_cast<uint32_t>(descriptor.m_type));
            return false;
        }
            if (!Validation::s_isEnabled)
            {
                return true;
            }
            if (descriptor.m_count == 0)
            {
                VQ_Error("RHI", false, "%s", zeroSizeMessage);
                return false;
            }
            const bool hasMask = uint64_t(descriptor.m_pipelineStatisticsMask) != 0;
            if (descriptor.m_type == QueryType::PipelineStatistics && !hasMask)
            {
                VQ_Error("RHI", false, "Missing pipeline statistics flags");
                return false;
            }
            VQ_Warning("RHI", descriptor.m_type == QueryType::PipelineStatistics || !hasMask,
                "Pipeline statistics flags are only valid for PipelineStatistics pools. Ignoring m_pipelineStatisticsMask");
            return true;
    }

    ResultCode DeviceQueryPool::Init(Device& device, const QueryPoolDescriptor& descriptor)
    {
        // Refused before the slot table is touched, with validation on or off: starting it afresh would hand the slots
        // of live queries out again and make their results unreadable.
        if (IsInitialized())
        {
            VQ_Error("RHI", false, "DeviceQueryPool '%s' is already initialized.", GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        if (!ValidateQueryPoolDescriptor(descriptor, "DeviceQueryPool size can't be zero"))
        {
            return ResultCode::InvalidArgument;
        }
        {
            std::lock_guard lock(m_queriesMutex);
            m_queries.assign(descriptor.m_count, nullptr);
            // A pool initialised again starts from all slots free, never from what its last life left behind.
            m_queryAllocator = QueryPoolSubAllocator();
            m_queryAllocator.Init(descriptor.m_count);
        }
        return DeviceResourcePool::Init(device, descriptor,
            [this, &device, &descriptor]()
            {
                m_descriptor = descriptor;
                return InitInternal(device, descriptor);
            });
    }

    ResultCode DeviceQueryPool::InitQuery(DeviceQuery** queries, uint32_t queryCount)
    {
        VQ_Assert(queries != nullptr, "Null queries");
        if (queries == nullptr || queryCount == 0)
        {
            return ResultCode::InvalidArgument;
        }
        // A query's set-up is the back end's code: it may let this pool's last holder go. Kept alive, the pool still
        // lists or gives back the slots after it.
        const Ptr<DeviceQueryPool> self = try_add_ref() ? Ptr<DeviceQueryPool>(this, false) : nullptr;
        VQStd::vector<QueryPoolSubAllocator::Allocation> allocations;
        {
            std::lock_guard lock(m_queriesMutex);
            allocations = m_queryAllocator.Allocate(queryCount);
        }
        if (allocations.empty())
        {
            return ResultCode::OutOfMemory;
        }

        // On a refusal the slots from the refused query on were taken for nothing: they go back to the allocator, or the
        // pool would lose them for good.
        const auto giveBack = [this, &allocations](std::size_t piece, uint32_t firstSlot)
        {
            std::lock_guard lock(m_queriesMutex);
            for (; piece < allocations.size(); ++piece)
            {
                const QueryPoolSubAllocator::Allocation& allocation = allocations[piece];
                for (uint32_t slot = std::max(firstSlot, allocation.m_offset); slot < allocation.m_offset + allocation.m_count; ++slot)
                {
                    m_queryAllocator.DeAllocate(slot);
                }
                firstSlot = 0;
            }
        };
        uint32_t next = 0;
        for (std::size_t piece = 0; piece < allocations.size(); ++piece)
        {
            const QueryPoolSubAllocator::Allocation& allocation = allocations[piece];
            for (uint32_t slot = allocation.m_offset; slot < allocation.m_offset + allocation.m_count; ++slot)
            {
                DeviceQuery* query = queries[next++];
                // A query live on a pool is refused below; its handle is its slot there and stays.
                if (query->GetPool() == nullptr)
                {
                    query->m_handle = slot;
                }
                const ResultCode result = InitResource(query, [this, query]() { return InitQueryInternal(*query); });
                if (result != ResultCode::Success)
                {
                    giveBack(piece, slot);
                    // The caller hears that the batch failed and cannot tell which of its queries were set up: those
                    // go again with their slots, so that the batch can be asked for whole once more.
                    for (uint32_t filled = 0; filled + 1 < next; ++filled)
                    {
                        queries[filled]->Shutdown();
                    }
                    return result;
                }
                std::lock_guard lock(m_queriesMutex);
                m_queries[slot] = query;
            }
        }
        return ResultCode::Success;
    }

    uint32_t GetResultsPerQuery(const QueryPoolDescriptor& descriptor)
    {
        return descriptor.m_type == QueryType::PipelineStatistics
            ? uint32_t(std::popcount(uint64_t(descriptor.m_pipelineStatisticsMask)))
            : 1u;
    }

    ResultCode DeviceQueryPool::ValidateQueries(DeviceQuery** queries, uint32_t queryCount)
    {
        if (queryCount == 0)
        {
            VQ_Error("RHI", false, "DeviceQuery count is 0");
            return ResultCode::InvalidArgument;
        }
        for (uint32_t index = 0; index < queryCount; ++index)
        {
            const DeviceQuery* query = queries[index];
            if (query == nullptr)
            {
                VQ_Error("RHI", false, "Null query %i", int(index));
                return ResultCode::InvalidArgument;
            }
            if (query->GetQueryPool() != this)
            {
                VQ_Error("RHI", false, "DeviceQuery does not belong to this pool");
                return ResultCode::InvalidArgument;
            }
            // The slot must hold this query; a slot count of live queries says
            // nothing about which slots they hold once some were given back.
            std::lock_guard lock(m_queriesMutex);
            if (query->m_handle >= m_queries.size())
            {
                VQ_Error("RHI", false, "Invalid query handle for query %d", int(index));
                return ResultCode::InvalidArgument;
            }
            if (m_queries[query->m_handle] != query)
            {
                VQ_Error("RHI", false, "Invalid query");
                return ResultCode::InvalidArgument;
            }
        }
        return ResultCode::Success;
    }

    ResultCode DeviceQueryPool::ValidateSlots(DeviceQuery** queries, uint32_t queryCount)
    {
        // Whose a query is goes unasked without validation; a null query, or a handle past this pool's slots, would
        // still be read through or handed to the back end as a slot outside its native storage.
        std::lock_guard lock(m_queriesMutex);
        for (uint32_t index = 0; queries != nullptr && index < queryCount; ++index)
        {
            if (queries[index] == nullptr)
            {
                VQ_Error("RHI", false, "Null query %i", int(index));
                return ResultCode::InvalidArgument;
            }
            if (queries[index]->m_handle >= m_queries.size())
            {
                VQ_Error("RHI", false, "Invalid query handle for query %d", int(index));
                return ResultCode::InvalidArgument;
            }
        }
        return ResultCode::Success;
    }

    ResultCode DeviceQueryPool::GetResults(
        DeviceQuery** queries, uint32_t queryCount, uint64_t* results, uint32_t resultsCount, QueryResultFlagBits flags)
    {
        VQ_Assert(queries != nullptr && queryCount != 0, "Null queries");
        VQ_Assert(results != nullptr && resultsCount != 0, "Null results");
        const uint32_t perQuery = GetResultsPerQuery();
        if (Validation::s_isEnabled)
        {
            if (const ResultCode result = ValidateQueries(queries, queryCount); result != ResultCode::Success)
            {
                return result;
            }
        }
        else if (const ResultCode result = ValidateSlots(queries, queryCount); result != ResultCode::Success)
        {
            return result;
        }
        // With validation on or off: the back end writes this many values, and past the count lies memory of the caller's.
        const uint64_t needed = uint64_t{ queryCount } * perQuery;
        if (results != nullptr && resultsCount < needed)
        {
            VQ_Error("RHI", false, "Results count is too small. Needed at least %d", int(needed));
            return ResultCode::InvalidArgument;
        }
        if (queries == nullptr || queryCount == 0 || results == nullptr)
        {
            return ResultCode::Success;
        }

        // Caller positions in handle order; a stable sort keeps this a permutation even when a query is listed
        // twice, so every caller position gets its own block and the reordering below always ends.
        VQStd::vector<uint32_t> order(queryCount);
        for (uint32_t index = 0; index < queryCount; ++index)
        {
            order[index] = index;
        }
        std::stable_sort(order.begin(), order.end(),
            [queries](uint32_t a, uint32_t b) { return queries[a]->m_handle < queries[b]->m_handle; });

        uint64_t* write = results;
        for (size_t start = 0; start < order.size();)
        {
            const uint32_t first = queries[order[start]]->m_handle;
            size_t end = start + 1;
            while (end < order.size() && queries[order[end]]->m_handle - first == end - start)
            {
                ++end;
            }
            const uint32_t count = uint32_t(end - start);
            const ResultCode result = GetResultsInternal(first, count, write, count * perQuery, flags);
            if (result != ResultCode::Success)
            {
                return result;
            }
            write += size_t(count) * perQuery;
            start = end;
        }

        // Block i belongs at caller position order[i]; each swap puts one block in its place.
        VQStd::vector<uint64_t> block(perQuery);
        for (uint32_t index = 0; index < queryCount;)
        {
            const uint32_t target = order[index];
            if (target == index)
            {
                ++index;
                continue;
            }
            uint64_t* here = results + size_t(index) * perQuery;
            uint64_t* there = results + size_t(target) * perQuery;
            std::copy(here, here + perQuery, block.begin());
            std::copy(there, there + perQuery, here);
            std::copy(block.begin(), block.end(), there);
            std::swap(order[index], order[target]);
        }
        return ResultCode::Success;
    }

    ResultCode DeviceQueryPool::GetResults(uint64_t* results, uint32_t resultsCount, QueryResultFlagBits flags)
    {
        VQ_Assert(resultsCount >= m_descriptor.m_count * GetResultsPerQuery(), "Invalid size for writing the query results");
        VQStd::vector<DeviceQuery*> queries = GetQueries();
        return GetResults(queries.data(), uint32_t(queries.size()), results, resultsCount, flags);
    }

    DeviceQuery* DeviceQueryPool::GetQuery(Handle<uint32_t> handle)
    {
        std::lock_guard lock(m_queriesMutex);
        VQ_Assert(handle.GetIndex() < m_queries.size(), "VQStd::vector<>::at - position is out of range");
        return handle.GetIndex() < m_queries.size() ? m_queries[handle.GetIndex()] : nullptr;
    }

    const DeviceQuery* DeviceQueryPool::GetQuery(Handle<uint32_t> handle) const
    {
        return const_cast<DeviceQueryPool*>(this)->GetQuery(handle);
    }

    VQStd::vector<DeviceQuery*> DeviceQueryPool::GetQueries()
    {
        std::lock_guard lock(m_queriesMutex);
        VQStd::vector<DeviceQuery*> live;
        for (DeviceQuery* query : m_queries)
        {
            if (query != nullptr)
            {
                live.push_back(query);
            }
        }
        return live;
    }

    void DeviceQueryPool::ShutdownInternal()
    {
        std::lock_guard lock(m_queriesMutex);
        m_queries.clear();
    }

    void DeviceQueryPool::ShutdownResourceInternal(DeviceResource& resource)
    {
        auto& query = static_cast<DeviceQuery&>(resource);
        // A query shut down while begun is idle again: on its next pool it would otherwise stay held open by a list
        // of its last life, refusing every Begin and ending into that list.
        query.m_currentCommandList = nullptr;
        std::lock_guard lock(m_queriesMutex);
        if (query.m_handle < m_queries.size())
        {
            m_queries[query.m_handle] = nullptr;
            m_queryAllocator.DeAllocate(query.m_handle);
        }
    }
} // namespace VQ::RHI
