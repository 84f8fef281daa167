#pragma once
// The eleven ray-tracing buffer pools over a device mask: one device-level
// pools object per device, and each pool kind presented as one multi-device
// BufferPool whose device pools are the device-level pools of that kind. The
// acceleration structures and shader tables take an initialised one; the
// renderer host creates and owns it. Init creates everything once: a second
// Init keeps what the first made, and an Init after Shutdown makes it anew.

#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/DeviceRayTracingBufferPools.h>
#include <Lumora/RHI/MultiDeviceObject.h>

namespace VQ::RHI
{
    class RayTracingBufferPools final : public MultiDeviceObject
    {
    public:
        VQ_RTTI(RayTracingBufferPools, "{7C2F94A1-E830-4B5D-9A16-3D8E0B4C7F25}", MultiDeviceObject);

        RayTracingBufferPools() = default;

        void Init(MultiDevice::DeviceMask deviceMask);

        //! Shuts the pools down and lets them go, so that Init can create everything again.
        void Shutdown() override;

        const Ptr<BufferPool>& GetShaderTableBufferPool() const { return Get(RayTracingBufferPoolKind::ShaderTable); }
        const Ptr<BufferPool>& GetScratchBufferPool() const { return Get(RayTracingBufferPoolKind::Scratch); }
        const Ptr<BufferPool>& GetAabbStagingBufferPool() const { return Get(RayTracingBufferPoolKind::AabbStaging); }
        const Ptr<BufferPool>& GetBlasBufferPool() const { return Get(RayTracingBufferPoolKind::Blas); }
        const Ptr<BufferPool>& GetDstImplicitBufferPool() const { return Get(RayTracingBufferPoolKind::DstImplicit); }
        const Ptr<BufferPool>& GetDstAddressesArrayBufferPool() const { return Get(RayTracingBufferPoolKind::DstAddressesArray); }
        const Ptr<BufferPool>& GetDstSizesArrayBufferPool() const { return Get(RayTracingBufferPoolKind::DstSizesArray); }
        const Ptr<BufferPool>& GetSrcInfosArrayBufferPool() const { return Get(RayTracingBufferPoolKind::SrcInfosArray); }
        const Ptr<BufferPool>& GetSrcInfosCountBufferPool() const { return Get(RayTracingBufferPoolKind::SrcInfosCount); }
        const Ptr<BufferPool>& GetTlasInstancesBufferPool() const { return Get(RayTracingBufferPoolKind::TlasInstances); }
        const Ptr<BufferPool>& GetTlasBufferPool() const { return Get(RayTracingBufferPoolKind::Tlas); }

        const Ptr<BufferPool>& Get(RayTracingBufferPoolKind kind) const;

    private:
        bool m_initialized = false;
        std::array<Ptr<BufferPool>, RayTracingBufferPoolCount> m_pools;
    };
} // namespace VQ::RHI
