#pragma once
// A ray-tracing shader table on one device. Build takes a new description
// and queues the table with the hardware-interface system; the back end
// writes it into memory of the device's ray-tracing buffer pools when the
// system builds the queued tables, later in the same frame.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/DeviceRayTracingBufferPools.h>
#include <Lumora/RHI/RayTracingShaderTableDescriptor.h>

#include <Lumora/RHI.Reflect/ResultCode.h>

#include <memory>

namespace VQ::RHI
{
    class DeviceRayTracingShaderTable : public DeviceObject
    {
    public:
        //! A new back-end table from the factory; empty, with an error, when it gives none.
        static Ptr<DeviceRayTracingShaderTable> CreateRHIRayTracingShaderTable();

        void Init(Device& device, const DeviceRayTracingBufferPools& bufferPools);

        //! Keeps the description and queues the table; building twice in a frame is reported and queues twice.
        void Build(std::shared_ptr<DeviceRayTracingShaderTableDescriptor> descriptor);

        //! Before the back end writes the table: it must be queued and have its pools.
        void Validate();

        //! What the system's build of the queued tables does with each: validate, write, unqueue. A table
        //! without buffer pools is reported and unqueued without being written.
        void BuildQueued();

        bool IsQueuedForBuild() const { return m_isQueuedForBuild; }
        //! True once the build of the last description wrote nothing (the back end failed, or there were no pools
        //! to write into): the table holds no records to trace through, until it is built again.
        bool HasFailedToBuild() const { return m_hasFailedToBuild; }
        const std::shared_ptr<DeviceRayTracingShaderTableDescriptor>& GetDescriptor() const { return m_descriptor; }

    protected:
        //! Writes the table from the descriptor into memory of the buffer pools.
        virtual ResultCode BuildInternal() = 0;

        std::shared_ptr<DeviceRayTracingShaderTableDescriptor> m_descriptor;
        //! Counted: the build runs later in the frame, and the table's owner may let the pools go before it.
        ConstPtr<DeviceRayTracingBufferPools> m_bufferPools;

    private:
        //! A scheduler that stops drops its queue: what it dropped is queued no more.
        friend class FrameScheduler;

        bool m_isQueuedForBuild = false;
        bool m_hasFailedToBuild = false;
    };
} // namespace VQ::RHI
