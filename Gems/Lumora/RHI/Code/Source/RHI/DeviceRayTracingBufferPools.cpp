#include <Lumora/RHI/DeviceRayTracingBufferPools.h>
#include <Lumora/RHI/Factory.h>

namespace VQ::RHI
{
    Ptr<DeviceRayTracingBufferPools> DeviceRayTracingBufferPools::CreateRHIRayTracingBufferPools()
    {
        Ptr<DeviceRayTracingBufferPools> pools = Factory::Get().CreateRayTracingBufferPools();
        VQ_Error("DeviceRayTracingBufferPools", pools, "Failed to create RHI::DeviceRayTracingBufferPools");
        return pools;
    }

    void DeviceRayTracingBufferPools::Init(Ptr<Device>& device)
    {
        if (m_initialized)
        {
            return;
        }
        for (size_t row = 0; row < RayTracingBufferPoolCount; ++row)
        {
            const RayTracingBufferPoolKindInfo& info = RayTracingBufferPoolKinds[row];
            BufferPoolDescriptor descriptor;
            descriptor.m_heapMemoryLevel = info.m_heapMemoryLevel;
            descriptor.m_hostMemoryAccess = HostMemoryAccess::Write;
            descriptor.m_bindFlags = GetBindFlags(static_cast<RayTracingBufferPoolKind>(row));

            m_pools[row] = Factory::Get().CreateBufferPool();
            if (!m_pools[row])
            {
                VQ_Assert(false, "%s", info.m_failureMessage);
                continue;
            }
            m_pools[row]->SetName(VQ::Name(info.m_poolName));
            const ResultCode result = m_pools[row]->Init(*device, descriptor);
            VQ_Assert(result == ResultCode::Success, "%s", info.m_failureMessage);
        }
        m_initialized = true;
    }

    const Ptr<DeviceBufferPool>& DeviceRayTracingBufferPools::Get(RayTracingBufferPoolKind kind) const
    {
        VQ_Assert(m_initialized, "DeviceRayTracingBufferPools was not initialized");
        return m_pools[static_cast<size_t>(kind)];
    }

    BufferBindFlags DeviceRayTracingBufferPools::GetBindFlags(RayTracingBufferPoolKind kind) const
    {
        switch (kind)
        {
        case RayTracingBufferPoolKind::ShaderTable:
            return GetShaderTableBufferBindFlags();
        case RayTracingBufferPoolKind::Scratch:
            return GetScratchBufferBindFlags();
        case RayTracingBufferPoolKind::AabbStaging:
            return GetAabbStagingBufferBindFlags();
        case RayTracingBufferPoolKind::Blas:
            return GetBlasBufferBindFlags();
        case RayTracingBufferPoolKind::DstImplicit:
            return GetDstImplicitBufferBindFlags();
        case RayTracingBufferPoolKind::DstAddressesArray:
            return GetDstAddressesArrayBufferBindFlags();
        case RayTracingBufferPoolKind::DstSizesArray:
            return GetDstSizesArrayBufferBindFlags();
        case RayTracingBufferPoolKind::SrcInfosArray:
            return GetSrcInfosArrayBufferBindFlags();
        case RayTracingBufferPoolKind::SrcInfosCount:
            return GetSrcInfosCountBufferBindFlags();
        case RayTracingBufferPoolKind::TlasInstances:
            return GetTlasInstancesBufferBindFlags();
        default:
            return GetTlasBufferBindFlags();
        }
    }
} // namespace VQ::RHI
