#pragma once
// A pipeline state over several devices; its device objects are
// DevicePipelineStates. This is the part ray tracing refers to as its global
// pipeline state.

#include <Lumora/RHI/DevicePipelineState.h>
#include <Lumora/RHI/MultiDeviceObject.h>

namespace VQ::RHI
{
    class PipelineState : public MultiDeviceObject
    {
    public:
        VQ_RTTI(PipelineState, "{B3E86F12-7D4A-4E09-A5C1-2F9D0B7E3A68}", MultiDeviceObject);

        Ptr<DevicePipelineState> GetDevicePipelineState(int deviceIndex) const { return GetDeviceObject<DevicePipelineState>(deviceIndex); }

    protected:
        PipelineState() = default;
    };
} // namespace VQ::RHI
