#pragma once
// A query pool on every device of a mask: one DeviceQueryPool per device,
// created through the back-end factory. Results of several devices are laid
// out device after device: the block of device index d starts at d times the
// per-device count, whatever devices the mask leaves out (their blocks are not
// written), so size results arrays with CalculateResultsCount.

#include <Lumora/RHI/DeviceQueryPool.h>
#include <Lumora/RHI/Query.h>
#include <Lumora/RHI/ResourcePool.h>

namespace VQ::RHI
{
    class QueryPool : public ResourcePool
    {
    public:
        VQ_RTTI(QueryPool, "{F46A756D-99F1-4A2A-AE4C-A2A8BE6845CC}", ResourcePool);

        QueryPool() = default;

        //! On failure no device pool is kept and the mask goes back to 0. A pool that is initialised already
        //! is refused with InvalidOperation and stays as it is.
        ResultCode Init(const QueryPoolDescriptor& descriptor);

        //! Gives each query a device query on every device. A failing device pool
        //! stops with its result and registers none of the queries here.
        ResultCode InitQuery(Query** queries, uint32_t queryCount);
        ResultCode InitQuery(Query* query) { return InitQuery(&query, 1); }

        ResultCode GetResults(Query* query, uint64_t* results, uint32_t resultsCount, QueryResultFlagBits flags);
        ResultCode GetResults(Query** queries, uint32_t queryCount, uint64_t* results, uint32_t resultsCount, QueryResultFlagBits flags);
        //! The results of every live query.
        ResultCode GetResults(uint64_t* results, uint32_t resultsCount, QueryResultFlagBits flags);

        //! Results per device of queryCount queries; 0 stands for every slot.
        uint32_t CalculatePerDeviceResultsCount(uint32_t queryCount) const;
        //! Results over every device of the system.
        uint32_t CalculateResultsCount(uint32_t queryCount) const;

        const QueryPoolDescriptor& GetDescriptor() const override { return m_descriptor; }

        Ptr<DeviceQueryPool> GetDeviceQueryPool(int deviceIndex) const { return GetDeviceObject<DeviceQueryPool>(deviceIndex); }

        void Shutdown() override { ResourcePool::Shutdown(); }

    private:
        ResultCode ValidateQueries(Query** queries, uint32_t queryCount) const;
        //! With validation on: the array holds every device's block.
        bool ValidateResultsCount(uint32_t resultsCount, uint32_t perDeviceCount) const;
        template<class ReadDevice>
        ResultCode ReadDevices(uint64_t* results, uint32_t perDeviceCount, ReadDevice&& readDevice);

        QueryPoolDescriptor m_descriptor;
    };
} // namespace VQ::RHI
