#include <Lumora/RHI/DeviceBufferPool.h>

namespace VQ::RHI
{
    ResultCode DeviceBufferPool::Init(Device& device, const BufferPoolDescriptor& descriptor)
    {
        return DeviceResourcePool::Init(device, descriptor,
            [this, &device, &descriptor]()
            {
                m_descriptor = descriptor;
                return InitInternal(device, descriptor);
            });
    }
} // namespace VQ::RHI
