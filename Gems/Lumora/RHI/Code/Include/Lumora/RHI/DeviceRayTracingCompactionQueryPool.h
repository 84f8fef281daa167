#pragma once
// The compaction queries of one device: a back end's pool that delivers the
// compacted sizes of built acceleration structures. It keeps a copy of its
// descriptor and is told when a frame begins.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/RayTracingCompactionQueryPoolDescriptor.h>

#include <Lumora/RHI.Reflect/ResultCode.h>

namespace VQ::RHI
{
    class DeviceRayTracingCompactionQueryPool : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceRayTracingCompactionQueryPool, "{8A3E51C7-2D94-4B6F-A0E8-5C17F9D3B246}", DeviceObject);

        //! A new back-end pool from the factory; empty, with an error, when it gives none.
        static Ptr<DeviceRayTracingCompactionQueryPool> CreateRHIRayTracingCompactionQueryPool();

        //! Binds the pool to the device, keeps the descriptor and runs the back end's InitInternal.
        ResultCode Init(Device& device, RayTracingCompactionQueryPoolDescriptor descriptor);

        const RayTracingCompactionQueryPoolDescriptor& GetDescriptor() const { return m_descriptor; }

        virtual void BeginFrame(int frameIndex) = 0;

    protected:
        virtual ResultCode InitInternal(RayTracingCompactionQueryPoolDescriptor descriptor) = 0;

    private:
        RayTracingCompactionQueryPoolDescriptor m_descriptor;
    };
} // namespace VQ::RHI
