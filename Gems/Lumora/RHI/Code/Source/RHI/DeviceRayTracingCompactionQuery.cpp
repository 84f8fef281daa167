#include <Lumora/RHI/DeviceRayTracingCompactionQuery.h>
#include <Lumora/RHI/Factory.h>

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
        DeviceObject::Init(device);
        m_pool = pool;
        return InitInternal(pool);
    }
} // namespace VQ::RHI
