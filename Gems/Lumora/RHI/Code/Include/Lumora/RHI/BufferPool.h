#pragma once
// A buffer pool over several devices: its device objects are DeviceBufferPools,
// and it carries a BufferPoolDescriptor (defaults after construction) that the
// code initialising it may replace.

#include <Lumora/RHI/DeviceBufferPool.h>
#include <Lumora/RHI/ResourcePool.h>

namespace VQ::RHI
{
    class BufferPool final : public ResourcePool
    {
    public:
        VQ_RTTI(BufferPool, "{2D84B6E1-0F93-4A7C-B5E2-6C19D8A4F3B7}", ResourcePool);

        BufferPool() = default;

        const BufferPoolDescriptor& GetDescriptor() const override { return m_descriptor; }
        void SetDescriptor(const BufferPoolDescriptor& descriptor) { m_descriptor = descriptor; }

        //! Stores the device pool of the index, replacing any earlier one; for initialising code.
        void SetDeviceBufferPool(int deviceIndex, const Ptr<DeviceBufferPool>& devicePool) { m_deviceObjects[deviceIndex] = devicePool.get(); }

        void Shutdown() override { ResourcePool::Shutdown(); }

    private:
        BufferPoolDescriptor m_descriptor;
    };
} // namespace VQ::RHI
