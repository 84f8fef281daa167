#pragma once
// A device pool of buffers, made with a BufferPoolDescriptor that the back end
// turns into its native heaps through InitInternal. This is the part of the
// buffer pool that the pools of the ray-tracing objects rely on.

#include <Lumora/RHI/DeviceBufferPoolBase.h>

#include <Lumora/RHI.Reflect/PoolDescriptors.h>

namespace VQ::RHI
{
    class DeviceBufferPool : public DeviceBufferPoolBase
    {
    public:
        VQ_RTTI(DeviceBufferPool, "{9F3C1A58-4E27-4B6D-8C05-D2A71E6B9F40}", DeviceBufferPoolBase);

        //! Keeps the descriptor and initialises the pool on the device through the back end's InitInternal.
        ResultCode Init(Device& device, const BufferPoolDescriptor& descriptor);

        const BufferPoolDescriptor& GetDescriptor() const override { return m_descriptor; }

    protected:
        DeviceBufferPool() = default;

        virtual ResultCode InitInternal(Device& device, const BufferPoolDescriptor& descriptor) = 0;

    private:
        BufferPoolDescriptor m_descriptor;
    };
} // namespace VQ::RHI
