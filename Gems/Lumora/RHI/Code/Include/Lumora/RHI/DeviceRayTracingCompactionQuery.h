#pragma once
// One compaction query on one device, attached to that device's query pool.
// How its result is read is the back end's.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/DeviceRayTracingCompactionQueryPool.h>

#include <Lumora/RHI.Reflect/ResultCode.h>

namespace VQ::RHI
{
    class DeviceRayTracingCompactionQuery : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceRayTracingCompactionQuery, "{C2F07A94-6E13-4D58-9B2A-7E40D1C85F93}", DeviceObject);

        //! A new back-end query from the factory; empty, with an error, when it gives none.
        static Ptr<DeviceRayTracingCompactionQuery> CreateRHIRayTracingCompactionQuery();

        //! Binds the query to the device and the pool, then runs the back end's InitInternal.
        ResultCode Init(Device& device, DeviceRayTracingCompactionQueryPool* pool);

        DeviceRayTracingCompactionQueryPool* GetPool() const { return m_pool.get(); }

    protected:
        virtual ResultCode InitInternal(DeviceRayTracingCompactionQueryPool* pool) = 0;

    private:
        // Counted: the back end reads results through the pool, which the multi-device pool may release (on a
        // second Init or its own destruction) while queries made from it are still in use.
        Ptr<DeviceRayTracingCompactionQueryPool> m_pool;
    };
} // namespace VQ::RHI
