#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RayTracingPipelineState.h>

namespace VQ::RHI
{
    ResultCode RayTracingPipelineState::Init(MultiDevice::DeviceMask deviceMask, const RayTracingPipelineStateDescriptor& descriptor)
    {
        // Asked before the live device states are let go, so that a refused start leaves them as they were.
        if (!ValidateDeviceMask(deviceMask, "RayTracingPipelineState") || !ValidateNamesPresentDevice(deviceMask, "RayTracingPipelineState"))
        {
            return ResultCode::InvalidArgument;
        }
        m_descriptor = descriptor;
        // Every device state is compiled again from the new descriptor: one kept for a device the new mask leaves
        // out would still be named and handed out, compiled from the old one.
        MultiDeviceObject::Shutdown();
        MultiDeviceObject::Init(deviceMask);
        ResultCode result = ResultCode::Success;
        IterateDevices(deviceMask,
            [&](int deviceIndex)
            {
                Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                Ptr<DeviceRayTracingPipelineState> pipelineState = DeviceRayTracingPipelineState::CreateRHIRayTracingPipelineState();
                m_deviceObjects[deviceIndex] = pipelineState.get();
                const DeviceRayTracingPipelineStateDescriptor deviceDescriptor = m_descriptor.GetDeviceRayTracingPipelineStateDescriptor(deviceIndex);
                result = device != nullptr && pipelineState ? pipelineState->Init(*device, &deviceDescriptor) : ResultCode::Fail;
                return result == ResultCode::Success;
            });
        if (result != ResultCode::Success)
        {
            MultiDeviceObject::Shutdown();
            return result;
        }
        const VQ::Name name = GetName();
        if (!name.IsEmpty())
        {
            SetName(name);
        }
        return ResultCode::Success;
    }
} // namespace VQ::RHI
