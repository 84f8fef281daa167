#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/DeviceBufferPoolBase.h>
#include <Lumora/RHI/RHIUtils.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    namespace
    {
        bool IsMapCountingOn()
        {
            return Validation::s_isEnabled && !IsNullRHI();
        }
    } // namespace

    ResultCode DeviceBufferPoolBase::InitBuffer(
        DeviceBuffer* buffer, const BufferDescriptor& descriptor, const PlatformMethod& platformInitResourceMethod)
    {
        // A buffer that is already registered is refused before its descriptor changes: its memory keeps the old
        // size, and maps are checked against the descriptor.
        if (!ValidateIsUnregistered(buffer))
        {
            return ResultCode::InvalidArgument;
        }
        buffer->SetDescriptor(descriptor);
        return InitResource(buffer, platformInitResourceMethod);
    }

    void DeviceBufferPoolBase::Shutdown()
    {
        DeviceResourcePool::Shutdown();
        m_mapCount = 0;
    }

    void DeviceBufferPoolBase::ForgetOpenMaps(DeviceBuffer& buffer)
    {
        m_mapCount -= buffer.m_mapCount.exchange(0);
    }

    void DeviceBufferPoolBase::ValidateBufferMap(DeviceBuffer& buffer, bool isDataValid)
    {
        if (!IsMapCountingOn())
        {
            return;
        }
        // A map that handed out nothing is not undone by its caller, so it is not counted: counted, it would
        // stay open for good and a device-heap pool would report it at every frame from then on.
        if (!isDataValid)
        {
            VQ_Error("DeviceBufferPoolBase", false, "Failed to map buffer '%s'.", buffer.GetName().GetCStr());
            return;
        }
        ++buffer.m_mapCount;
        ++m_mapCount;
    }

    bool DeviceBufferPoolBase::ValidateBufferUnmap(DeviceBuffer& buffer)
    {
        if (!IsMapCountingOn())
        {
            return true;
        }
        // Taking one off first keeps the test and the change one step for concurrent unmaps.
        if (buffer.m_mapCount.fetch_sub(1) == 0)
        {
            ++buffer.m_mapCount;
            VQ_Error("DeviceBufferPoolBase", false, "DeviceBuffer '%s' was unmapped more times than it was mapped.", buffer.GetName().GetCStr());
            return false;
        }
        --m_mapCount;
        return true;
    }
} // namespace VQ::RHI
