#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/QueryPool.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <bit>

namespace VQ::RHI
{
    ResultCode QueryPool::Init(const QueryPoolDescriptor& descriptor)
    {
        // Refused before anything changes: the undoing of a failed Init below would otherwise drop the device pools
        // of a live pool, and a second round of device pools would replace them under their queries.
        if (IsInitialized())
        {
            VQ_Error("RHI", false, "QueryPool '%s' is already initialized.", GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        if (!ValidateQueryPoolDescriptor(descriptor, "QueryPool size can't be zero"))
        {
            return ResultCode::InvalidArgument;
        }
        const ResultCode result = ResourcePool::Init(descriptor.m_deviceMask,
            [this, &descriptor]()
            {
                m_descriptor = descriptor;
                ResultCode deviceResult = ResultCode::Success;
                IterateDevices(descriptor.m_deviceMask,
                    [&](int deviceIndex)
                    {
                        Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                        Ptr<DeviceQueryPool> devicePool = Factory::Get().CreateQueryPool();
                        if (device == nullptr || !devicePool)
                        {
                            deviceResult = ResultCode::Fail;
                            return false;
                        }
                        m_deviceObjects[deviceIndex] = devicePool.get();
                        if (!GetName().IsEmpty())
                        {
                            devicePool->SetName(GetName());
                        }
                        deviceResult = devicePool->Init(*device, descriptor);
                        return deviceResult == ResultCode::Success;
                    });
                return deviceResult;
            });
        return result;
    }

    ResultCode QueryPool::InitQuery(Query** queries, uint32_t queryCount)
    {
        VQ_Assert(queries != nullptr, "Null queries");
        if (queries == nullptr || queryCount == 0)
        {
            return ResultCode::InvalidArgument;
        }
        // A registered query is refused before its device queries are made, with validation on or off: they would
        // replace the live ones of its pool, the undoing of a failure below would shut those down, and its
        // registration here would be refused after all, with the query left listed by its pool over this pool's
        // device queries. A null query would be read through.
        for (uint32_t index = 0; index < queryCount; ++index)
        {
            if (!ValidateIsUnregistered(queries[index]))
            {
                return ResultCode::InvalidArgument;
            }
        }
        // The device queries of the devices set up so far hold slots of their device pools for queries that
        // belong to no pool: on a refusal they go again.
        const auto undo = [queries, queryCount]()
        {
            for (uint32_t index = 0; index < queryCount; ++index)
            {
                for (auto& [queryDeviceIndex, deviceQuery] : queries[index]->m_deviceObjects)
                {
                    if (deviceQuery)
                    {
                        deviceQuery->Shutdown();
                    }
                }
                queries[index]->m_deviceObjects.clear();
            }
        };
        // A device pool's set-up of a query is the back end's code: it may shut this pool down, start it again or let
        // it go. The walk is over the device pools held when it began, with this pool kept alive, and queries set up
        // on device pools this pool no longer has are refused.
        const Ptr<QueryPool> self = try_add_ref() ? Ptr<QueryPool>(this, false) : nullptr;
        const auto devicePools = DeviceObjectsInOrder();
        for (const auto& [deviceIndex, deviceObject] : devicePools)
        {
            auto* devicePool = static_cast<DeviceQueryPool*>(deviceObject.get());
            VQStd::vector<Ptr<DeviceQuery>> deviceQueries;
            VQStd::vector<DeviceQuery*> rawQueries;
            for (uint32_t index = 0; index < queryCount; ++index)
            {
                Ptr<DeviceQuery> deviceQuery = Factory::Get().CreateQuery();
                if (!deviceQuery)
                {
                    undo();
                    return ResultCode::Fail;
                }
                rawQueries.push_back(deviceQuery.get());
                deviceQueries.push_back(std::move(deviceQuery));
            }
            if (const ResultCode result = devicePool->InitQuery(rawQueries.data(), queryCount); result != ResultCode::Success)
            {
                undo();
                return result;
            }
            for (uint32_t index = 0; index < queryCount; ++index)
            {
                queries[index]->m_deviceObjects[deviceIndex] = deviceQueries[index].get();
                if (const Name name = queries[index]->GetName(); !name.IsEmpty())
                {
                    deviceQueries[index]->SetName(name);
                }
            }
        }
        if (!IsInitialized() || DeviceObjectsInOrder() != devicePools)
        {
            VQ_Error("RHI", false, "The query pool changed while its queries were set up.");
            undo();
            return ResultCode::InvalidOperation;
        }
        for (uint32_t index = 0; index < queryCount; ++index)
        {
            // Registers the query and passes its name on; the device queries exist already.
            InitResource(queries[index], []() { return ResultCode::Success; });
        }
        return ResultCode::Success;
    }

    ResultCode QueryPool::ValidateQueries(Query** queries, uint32_t queryCount) const
    {
        if (queryCount == 0)
        {
            VQ_Error("RHI", false, "Query count is 0");
            return ResultCode::InvalidArgument;
        }
        for (uint32_t index = 0; index < queryCount; ++index)
        {
            if (queries[index] == nullptr)
            {
                VQ_Error("RHI", false, "Null query %i", int(index));
                return ResultCode::InvalidArgument;
            }
            if (queries[index]->GetQueryPool() != this)
            {
                VQ_Error("RHI", false, "Query does not belong to this pool");
                return ResultCode::InvalidArgument;
            }
        }
        return ResultCode::Success;
    }

    uint32_t QueryPool::CalculatePerDeviceResultsCount(uint32_t queryCount) const
    {
        return (queryCount == 0 ? m_descriptor.m_count : queryCount) * GetResultsPerQuery(m_descriptor);
    }

    uint32_t QueryPool::CalculateResultsCount(uint32_t queryCount) const
    {
        return uint32_t(GetDeviceCount()) * CalculatePerDeviceResultsCount(queryCount);
    }

    bool QueryPool::ValidateResultsCount(uint32_t resultsCount, uint32_t perDeviceCount) const
    {
        // With validation on or off: each device's block is written at its index, past the count it lies in the caller's memory.
        const uint64_t needed = uint64_t(GetDeviceCount()) * perDeviceCount;
        if (resultsCount < needed)
        {
            VQ_Error("RHI", false, "Results count is too small. Needed at least %d", int(needed));
            return false;
        }
        return true;
    }

    template<class ReadDevice>
    ResultCode QueryPool::ReadDevices(uint64_t* results, uint32_t perDeviceCount, ReadDevice&& readDevice)
    {
        for (auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            const ResultCode result = readDevice(deviceIndex, static_cast<DeviceQueryPool&>(*deviceObject),
                results + size_t(deviceIndex) * perDeviceCount);
            if (result != ResultCode::Success)
            {
                return result;
            }
        }
        return ResultCode::Success;
    }

    ResultCode QueryPool::GetResults(Query* query, uint64_t* results, uint32_t resultsCount, QueryResultFlagBits flags)
    {
        if (query == nullptr)
        {
            VQ_Error("RHI", false, "Null query %i", 0);
            return ResultCode::InvalidArgument;
        }
        const uint32_t perDevice = CalculatePerDeviceResultsCount(1);
        if (!ValidateResultsCount(resultsCount, perDevice))
        {
            return ResultCode::InvalidArgument;
        }
        return ReadDevices(results, perDevice,
            [&](int deviceIndex, DeviceQueryPool& devicePool, uint64_t* block)
            { return devicePool.GetResults(query->GetDeviceQuery(deviceIndex).get(), block, perDevice, flags); });
    }

    ResultCode QueryPool::GetResults(Query** queries, uint32_t queryCount, uint64_t* results, uint32_t resultsCount, QueryResultFlagBits flags)
    {
        VQ_Assert(queries != nullptr && queryCount != 0, "Null queries");
        VQ_Assert(results != nullptr && resultsCount != 0, "Null results");
        if (Validation::s_isEnabled)
        {
            if (const ResultCode result = ValidateQueries(queries, queryCount); result != ResultCode::Success)
            {
                return result;
            }
        }
        else
        {
            // Whose a query is goes unasked without validation; a null one would still be read through.
            for (uint32_t index = 0; queries != nullptr && index < queryCount; ++index)
            {
                if (queries[index] == nullptr)
                {
                    VQ_Error("RHI", false, "Null query %i", int(index));
                    return ResultCode::InvalidArgument;
                }
            }
        }
        const uint32_t perDevice = CalculatePerDeviceResultsCount(queryCount);
        if (!ValidateResultsCount(resultsCount, perDevice))
        {
            return ResultCode::InvalidArgument;
        }
        return ReadDevices(results, perDevice,
            [&](int deviceIndex, DeviceQueryPool& devicePool, uint64_t* block)
            {
                VQStd::vector<DeviceQuery*> deviceQueries;
                for (uint32_t index = 0; index < queryCount; ++index)
                {
                    deviceQueries.push_back(queries[index]->GetDeviceQuery(deviceIndex).get());
                }
                return devicePool.GetResults(deviceQueries.data(), queryCount, block, perDevice, flags);
            });
    }

    ResultCode QueryPool::GetResults(uint64_t* results, uint32_t resultsCount, QueryResultFlagBits flags)
    {
        const uint32_t perDevice = CalculatePerDeviceResultsCount(0);
        if (!ValidateResultsCount(resultsCount, perDevice))
        {
            return ResultCode::InvalidArgument;
        }
        return ReadDevices(results, perDevice,
            [&](int, DeviceQueryPool& devicePool, uint64_t* block) { return devicePool.GetResults(block, perDevice, flags); });
    }
} // namespace VQ::RHI
