/*
 * Gives typed access to a buffer's views, shuts a device buffer down, fills its memory report
 * entry and gathers its addresses. The multi-device Buffer keeps its device buffers in
 * m_deviceObjects, keyed by device index, and GetDeviceAddress reads that map while Invalidate
 * empties it.
 */
#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/DeviceBufferPoolBase.h>
#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/MemoryStatisticsBuilder.h>

namespace VQ::RHI
{
    Ptr<DeviceBufferView> DeviceBuffer::GetBufferView(const BufferViewDescriptor& descriptor) const
    {
        // The local pointer holds the view until the returned one has its own reference. The
        // downcast is unchecked, so a buffer descriptor must yield a buffer view.
        const Ptr<DeviceResourceView> view = GetResourceView(descriptor);
        return static_cast<DeviceBufferView*>(view.get());
    }

    void DeviceBuffer::Shutdown()
    {
        if (auto* pool = VQ::RttiCast<DeviceBufferPoolBase>(GetPool()))
        {
            pool->ForgetOpenMaps(*this);
        }
        // A pool shutting down has let go of the buffer already; its count starts again for the next pool.
        m_mapCount = 0;
        DeviceResource::Shutdown();
    }

    void DeviceBuffer::ReportMemoryUsage(MemoryStatisticsBuilder& builder) const
    {
        MemoryStatistics::Buffer* entry = builder.AddBuffer();
        // Without an entry to fill, the buffer is left out of the report.
        if (entry == nullptr)
        {
            return;
        }
        entry->m_name = GetName();
        entry->m_bindFlags = static_cast<uint32_t>(m_descriptor.m_bindFlags);
        entry->m_sizeInBytes = m_descriptor.m_byteCount;
    }

    Ptr<BufferView> Buffer::GetBufferView(const BufferViewDescriptor& descriptor) const
    {
        const Ptr<ResourceView> view = GetResourceView(descriptor);
        return static_cast<BufferView*>(view.get());
    }

    void Buffer::Invalidate()
    {
        // The device mask is left as it was, so GetDeviceAddress still lists the same devices
        // afterwards, each with NoDeviceAddress.
        m_deviceObjects.clear();
    }

    VQStd::unordered_map<int, uint64_t> Buffer::GetDeviceAddress() const
    {
        VQStd::unordered_map<int, uint64_t> addresses;
        IterateDevices(GetDeviceMask(),
            [this, &addresses](int deviceIndex)
            {
                // With devices 0 and 2 in the mask but only 0 in the map, the result holds 0's
                // address and NoDeviceAddress for 2.
                const auto found = m_deviceObjects.find(deviceIndex);
                addresses[deviceIndex] = found != m_deviceObjects.end() && found->second
                    ? static_cast<const DeviceBuffer*>(found->second.get())->GetDeviceAddress()
                    : DeviceBuffer::NoDeviceAddress;
                return true;
            });
        return addresses;
    }
} // namespace VQ::RHI
