#pragma once
// Compaction queries over several devices. The pool holds one device pool per
// device of its mask; a query gains a device query, attached to the device
// pool of the same index, for each device it is used on, and loses it again
// one device at a time. The pool does not track its queries.

#include <Lumora/RHI/DeviceRayTracingCompactionQuery.h>
#include <Lumora/RHI/DeviceRayTracingCompactionQueryPool.h>
#include <Lumora/RHI/MultiDeviceObject.h>

namespace VQ::RHI
{
    //! A compaction query whose device objects are DeviceRayTracingCompactionQuery.
    class RayTracingCompactionQuery final : public MultiDeviceObject
    {
    public:
        VQ_RTTI(RayTracingCompactionQuery, "{3B8D62E0-94A7-4C1F-B5D3-08E2A6F41C79}", MultiDeviceObject);

        RayTracingCompactionQuery() = default;

    private:
        friend class RayTracingCompactionQueryPool;
    };

    class RayTracingCompactionQueryPool final : public MultiDeviceObject
    {
    public:
        VQ_RTTI(RayTracingCompactionQueryPool, "{E6A19C35-7B0D-4F82-9D64-21C8B5E7A03F}", MultiDeviceObject);

        RayTracingCompactionQueryPool() = default;

        //! One device pool per device of the descriptor's mask; at the first failure the pool is left empty and the failure returned.
        ResultCode Init(RayTracingCompactionQueryPoolDescriptor descriptor);

        //! Adds the devices of the mask to the query, stopping at the first failure.
        ResultCode InitQuery(MultiDevice::DeviceMask deviceMask, RayTracingCompactionQuery* query);

        //! Gives the query a device query of the index, named like the query. On failure the
        //! query keeps the index's mask bit without a device object.
        ResultCode AddDeviceToQuery(int deviceIndex, RayTracingCompactionQuery* query);

        void RemoveDeviceFromQuery(int deviceIndex, RayTracingCompactionQuery* query);

        //! Tells every device pool that a frame begins.
        void BeginFrame(int frameIndex);
    };
} // namespace VQ::RHI
