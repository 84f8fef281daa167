#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RayTracingCompactionQueryPool.h>

namespace VQ::RHI
{
    ResultCode RayTracingCompactionQueryPool::Init(RayTracingCompactionQueryPoolDescriptor descriptor)
    {
        if (!ValidateDeviceMask(descriptor.m_deviceMask, "RayTracingCompactionQueryPool") ||
            !ValidateNamesPresentDevice(descriptor.m_deviceMask, "RayTracingCompactionQueryPool"))
        {
            return ResultCode::InvalidArgument;
        }
        // A device pool kept for a device the new mask leaves out would still be told of every frame; the queries
        // made on it keep it alive for as long as they need it.
        MultiDeviceObject::Shutdown();
        MultiDeviceObject::Init(descriptor.m_deviceMask);
        ResultCode result = ResultCode::Success;
        IterateDevices(descriptor.m_deviceMask,
            [&](int deviceIndex)
            {
                Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                Ptr<DeviceRayTracingCompactionQueryPool> devicePool = DeviceRayTracingCompactionQueryPool::CreateRHIRayTracingCompactionQueryPool();
                m_deviceObjects[deviceIndex] = devicePool.get();
                result = device != nullptr && devicePool ? devicePool->Init(*device, descriptor) : ResultCode::Fail;
                return result == ResultCode::Success;
            });
        if (result != ResultCode::Success)
        {
            // Shutdown releases every device pool, clears the map and sets the mask to 0.
            MultiDeviceObject::Shutdown();
        }
        return result;
    }

    ResultCode RayTracingCompactionQueryPool::InitQuery(MultiDevice::DeviceMask deviceMask, RayTracingCompactionQuery* query)
    {
        if (query == nullptr)
        {
            VQ_Assert(false, "Null query");
            return ResultCode::InvalidArgument;
        }
        // The walk below visits nothing for such a mask: the query would be reported as set up with no device query.
        if (!ValidateDeviceMask(deviceMask, "RayTracingCompactionQueryPool") ||
            !ValidateNamesPresentDevice(deviceMask, "RayTracingCompactionQueryPool"))
        {
            return ResultCode::InvalidArgument;
        }
        ResultCode result = ResultCode::Success;
        IterateDevices(deviceMask,
            [&](int deviceIndex)
            {
                result = AddDeviceToQuery(deviceIndex, query);
                return result == ResultCode::Success;
            });
        return result;
    }

    ResultCode RayTracingCompactionQueryPool::AddDeviceToQuery(int deviceIndex, RayTracingCompactionQuery* query)
    {
        if (query == nullptr)
        {
            VQ_Assert(false, "Null query");
            return ResultCode::InvalidArgument;
        }
        // Only an index inside the mask's 32 bits names a device: a shift by another one is undefined and came round
        // onto some other device's bit.
        if (deviceIndex < 0 || deviceIndex >= 32)
        {
            VQ_Error("RayTracingCompactionQueryPool", false, "Device index %d names no device.", deviceIndex);
            return ResultCode::InvalidArgument;
        }
        query->MultiDeviceObject::Init(query->GetDeviceMask() | (MultiDevice::DeviceMask(1) << deviceIndex));
        // Whatever the outcome, a device query made earlier for this index goes: it is attached to the device pool
        // the query was added to then, which an Init of this pool since may have released, so it would be read for
        // results that device pool no longer collects.
        query->m_deviceObjects.erase(deviceIndex);
        Ptr<DeviceRayTracingCompactionQueryPool> devicePool = GetDeviceObject<DeviceRayTracingCompactionQueryPool>(deviceIndex);
        if (!devicePool)
        {
            return ResultCode::InvalidArgument;
        }
        Ptr<DeviceRayTracingCompactionQuery> deviceQuery = DeviceRayTracingCompactionQuery::CreateRHIRayTracingCompactionQuery();
        if (!deviceQuery)
        {
            return ResultCode::Fail;
        }
        const ResultCode result = deviceQuery->Init(devicePool->GetDevice(), devicePool.get());
        if (result == ResultCode::Success)
        {
            query->m_deviceObjects[deviceIndex] = deviceQuery.get();
            deviceQuery->SetName(query->GetName());
        }
        return result;
    }

    void RayTracingCompactionQueryPool::RemoveDeviceFromQuery(int deviceIndex, RayTracingCompactionQuery* query)
    {
        if (query == nullptr)
        {
            VQ_Assert(false, "Null query");
            return;
        }
        if (deviceIndex < 0 || deviceIndex >= 32)
        {
            VQ_Error("RayTracingCompactionQueryPool", false, "Device index %d names no device.", deviceIndex);
            return;
        }
        query->MultiDeviceObject::Init(query->GetDeviceMask() & ~(MultiDevice::DeviceMask(1) << deviceIndex));
        query->m_deviceObjects.erase(deviceIndex);
    }

    void RayTracingCompactionQueryPool::BeginFrame(int frameIndex)
    {
        // A device pool's BeginFrame is the back end's: it may initialise this pool again or let it go. The walk is
        // over the device pools held when the frame began, kept alive here, so each of them hears of it once and
        // neither the map nor this pool is read after a change.
        VQStd::vector<Ptr<DeviceObject>> devicePools;
        devicePools.reserve(m_deviceObjects.size());
        for (const auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            devicePools.push_back(deviceObject);
        }
        for (const Ptr<DeviceObject>& devicePool : devicePools)
        {
            static_cast<DeviceRayTracingCompactionQueryPool*>(devicePool.get())->BeginFrame(frameIndex);
        }
    }
} // namespace VQ::RHI
