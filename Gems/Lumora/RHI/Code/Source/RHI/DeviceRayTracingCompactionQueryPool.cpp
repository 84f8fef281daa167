#include <Lumora/RHI/DeviceRayTracingCompactionQueryPool.h>
#include <Lumora/RHI/Factory.h>
#include <VqCore/Debug/Report.h>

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
        // A second start would run the back end's set-up again over the live one, which its single shut-down
        // never frees.
        if (IsInitialized())
        {
            VQ_Error("RHI", false, "DeviceRayTracingCompactionQueryPool '%s' is already initialized.", GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        DeviceObject::Init(device);
        m_descriptor = descriptor;
        return InitInternal(std::move(descriptor));
    }
} // namespace VQ::RHI
