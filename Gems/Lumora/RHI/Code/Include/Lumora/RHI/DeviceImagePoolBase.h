#pragma once
// The base of the device pools whose resources are images (image and
// streaming-image pools, swap chains); the pool database lists them apart so
// the image pools of a device can be walked.

#include <Lumora/RHI/DeviceResourcePool.h>

namespace VQ::RHI
{
    class DeviceImagePoolBase : public DeviceResourcePool
    {
    public:
        VQ_RTTI(DeviceImagePoolBase, "{2A6D0E93-5F1B-4C87-9D3E-6B8F2A4C0E51}", DeviceResourcePool);

    protected:
        DeviceImagePoolBase() = default;
    };
} // namespace VQ::RHI
