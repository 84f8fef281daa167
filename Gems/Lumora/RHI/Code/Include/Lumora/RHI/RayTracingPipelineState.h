#pragma once
// A ray-tracing pipeline state over several devices: one device pipeline
// state per device of the mask, each compiled from that device's copy of the
// descriptor. Empty (mask 0) after construction, a failed Init and Shutdown.

#include <Lumora/RHI/DeviceRayTracingPipelineState.h>
#include <Lumora/RHI/MultiDeviceObject.h>

namespace VQ::RHI
{
    class RayTracingPipelineState final : public MultiDeviceObject
    {
    public:
        VQ_RTTI(RayTracingPipelineState, "{22F609DF-C889-4278-9580-3D2A99E78857}", MultiDeviceObject);

        RayTracingPipelineState() = default;

        //! At the first device that fails the object is left empty and the failure returned.
        ResultCode Init(MultiDevice::DeviceMask deviceMask, const RayTracingPipelineStateDescriptor& descriptor);

        const RayTracingPipelineStateDescriptor& GetDescriptor() const { return m_descriptor; }

    private:
        RayTracingPipelineStateDescriptor m_descriptor;
    };
} // namespace VQ::RHI
