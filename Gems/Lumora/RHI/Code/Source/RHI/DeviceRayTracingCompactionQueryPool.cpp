#include <Lumora/RHI/DeviceRayTracingCompactionQueryPool.h>
#include <Lumora/RHI/Factory.h>

namespace VQ::RHI
{
    Ptr<DeviceRayTracingCompactionQueryPool> DeviceRayTracingCompactionQueryPool::CreateRHIRayTracingCompactionQueryPool()
    {
        Ptr<DeviceRayTracingCompactionQueryPool> pool = Factory::Get().CreateRayTracingCompactionQueryPool();
        VQ_Error("DeviceRayTracingCompactionQueryPool", pool, "Failed to create RHI::DeviceRayTracingCompactionQueryPool");
        return pool;
    }

    ResultCode DeviceRayTracingCompactionQueryPool::Init(Device& device, RayTracingCompactionQueryPoolDescriptor descriptor)
    {
        DeviceObject::Init(device);
        m_descriptor = descriptor;
        return InitInternal(std::move(descriptor));
    }
} // namespace VQ::RHI
