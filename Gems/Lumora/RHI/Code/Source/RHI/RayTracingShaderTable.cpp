/*
 * Runs one shader table per device behind a single object. Init creates the device tables and
 * gives each the ray tracing buffer pools of its own device, so the RayTracingBufferPools passed
 * in must already be initialized for those devices. Build then converts the shared descriptor for
 * each device and passes the result to that device's table.
 */
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RayTracingBufferPools.h>
#include <Lumora/RHI/RayTracingShaderTable.h>

namespace VQ::RHI
{
    void RayTracingShaderTable::Init(MultiDevice::DeviceMask deviceMask, const RayTracingBufferPools& bufferPools)
    {
        // Nothing to return the refusal through: the live device tables stay, and the report says why.
        if (!ValidateDeviceMask(deviceMask, "RayTracingShaderTable") || !ValidateNamesPresentDevice(deviceMask, "RayTracingShaderTable"))
        {
            return;
        }
        // A device table kept for a device the new mask leaves out would still be built for every frame.
        MultiDeviceObject::Shutdown();
        MultiDeviceObject::Init(deviceMask);
        IterateDevices(deviceMask,
            [&](int deviceIndex)
            {
                Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                Ptr<DeviceRayTracingShaderTable> table = DeviceRayTracingShaderTable::CreateRHIRayTracingShaderTable();
                // Stored even when null, which is why Build tests each entry before using it.
                m_deviceObjects[deviceIndex] = table.get();
                Ptr<DeviceRayTracingBufferPools> devicePools = bufferPools.GetDeviceObject<DeviceRayTracingBufferPools>(deviceIndex);
                if (table && device != nullptr && devicePools)
                {
                    table->Init(*device, *devicePools);
                }
                // The walk goes on whatever happened on this device, unlike the one in
                // RayTracingPipelineState::Init, which stops at the first failure.
                return true;
            });
        const VQ::Name name = GetName();
        if (!name.IsEmpty())
        {
            SetName(name);
        }
    }

    void RayTracingShaderTable::Build(std::shared_ptr<RayTracingShaderTableDescriptor> descriptor)
    {
        if (!descriptor)
        {
            VQ_Assert(false, "Pointer is NULL, you can't dereference!");
            return;
        }
        for (auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            if (deviceObject)
            {
                // Each table gets a newly converted descriptor, so no two tables share record
                // lists.
                static_cast<DeviceRayTracingShaderTable*>(deviceObject.get())->Build(descriptor->GetDeviceRayTracingShaderTableDescriptor(deviceIndex));
            }
        }
    }
} // namespace VQ::RHI
