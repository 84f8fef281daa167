#include <Lumora/RHI/DeviceRayTracingCompactionQuery.h>
#include <Lumora/RHI/Factory.h>
#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    Ptr<DeviceRayTracingCompactionQuery> DeviceRayTracingCompactionQuery::CreateRHIRayTracingCompactionQuery()
    {
        Ptr<DeviceRayTracingCompactionQuery> query = Factory::Get().CreateRayTracingCompactionQuery();
        VQ_Error("DeviceRayTracingCompactionQuery", query, "Failed to create RHI::DeviceRayTracingCompactionQuery");
        return query;
    }

    ResultCode DeviceRayTracingCompactionQuery::Init(Device& device, DeviceRayTracingCompactionQueryPool* pool)
    {
        // A second start would run the back end's set-up again over the live one, which its single shut-down
        // never frees.
        if (IsInitialized())
        {
            VQ_Error("RHI", false, "DeviceRayTracingCompactionQuery '%s' is already initialized.", GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        DeviceObject::Init(device);
        m_pool = pool;
        return InitInternal(pool);
    }
} // namespace VQ::RHI
