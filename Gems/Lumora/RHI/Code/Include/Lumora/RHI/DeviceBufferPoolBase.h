#pragma once
// The base of the device pools whose resources are buffers; the pool
// database lists them apart so the buffer pools of a device can be walked.

#include <Lumora/RHI/DeviceResourcePool.h>

namespace VQ::RHI
{
    class DeviceBufferPoolBase : public DeviceResourcePool
    {
    public:
        VQ_RTTI(DeviceBufferPoolBase, "{8E4B2F17-3C9A-4D05-B7E6-1F0A9C3D5B28}", DeviceResourcePool);

    protected:
        DeviceBufferPoolBase() = default;
    };
} // namespace VQ::RHI
