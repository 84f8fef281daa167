#pragma once
// A compiled pipeline state on one device; a back end derives from it. This is
// the part ray tracing refers to as its global pipeline state.

#include <Lumora/RHI/DeviceObject.h>

namespace VQ::RHI
{
    class DevicePipelineState : public DeviceObject
    {
    public:
        VQ_RTTI(DevicePipelineState, "{4A9E27D3-0B61-4C85-9F3E-B7128D6A0C54}", DeviceObject);

    protected:
        DevicePipelineState() = default;
    };
} // namespace VQ::RHI
