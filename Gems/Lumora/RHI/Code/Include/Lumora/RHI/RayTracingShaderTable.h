#pragma once
// A ray-tracing shader table over several devices: one device table per
// device of the mask, each given its device's ray-tracing buffer pools and,
// on Build, its device's copy of the description.

#include <Lumora/RHI/DeviceRayTracingShaderTable.h>
#include <Lumora/RHI/MultiDeviceObject.h>

namespace VQ::RHI
{
    class RayTracingBufferPools;

    class RayTracingShaderTable final : public MultiDeviceObject
    {
    public:
        VQ_RTTI(RayTracingShaderTable, "{B448997B-A8E6-446E-A333-EFD92B486D9B}", MultiDeviceObject);

        RayTracingShaderTable() = default;

        void Init(MultiDevice::DeviceMask deviceMask, const RayTracingBufferPools& bufferPools);
        void Build(std::shared_ptr<RayTracingShaderTableDescriptor> descriptor);
    };
} // namespace VQ::RHI
