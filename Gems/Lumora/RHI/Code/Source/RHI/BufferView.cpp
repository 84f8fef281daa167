/*
 * Presents one buffer view across several devices: the queries walk the buffer's device mask and
 * ask each device's own view for its bindless index or address, with a fixed value where a device
 * has no view. The cache helper at the end creates such views and recognises them again by their
 * descriptor.
 */
#include <Lumora/RHI/BufferView.h>

namespace VQ::RHI
{
    BufferView::BufferView(const Buffer& buffer, const BufferViewDescriptor& descriptor)
        : ResourceView(buffer)
        , m_descriptor(descriptor)
    {
    }

    VQStd::unordered_map<int, uint32_t> BufferView::GetBindlessReadIndex() const
    {
        VQStd::unordered_map<int, uint32_t> indices;
        MultiDeviceObject::IterateDevices(GetBuffer().GetDeviceMask(),
            [this, &indices](int deviceIndex)
            {
                const Ptr<DeviceBufferView> view = GetDeviceBufferView(deviceIndex);
                // A device without a view still gets an entry, so finding its key in the map does
                // not prove the index usable.
                indices[deviceIndex] = view ? view->GetBindlessReadIndex() : 0xFFFFFFFFu;
                return true;
            });
        return indices;
    }

    // Either pointer may be null when the caller wants just the other index. On false both outputs
    // keep what they held.
    bool BufferView::GetBindlessIndices(int deviceIndex, uint32_t* readIndex, uint32_t* readWriteIndex) const
    {
        const Ptr<DeviceBufferView> view = GetDeviceBufferView(deviceIndex);
        if (!view)
        {
            return false;
        }
        if (readIndex)
        {
            *readIndex = view->GetBindlessReadIndex();
        }
        if (readWriteIndex)
        {
            *readWriteIndex = view->GetBindlessReadWriteIndex();
        }
        return true;
    }

    VQStd::unordered_map<int, uint64_t> BufferView::GetDeviceAddress() const
    {
        VQStd::unordered_map<int, uint64_t> addresses;
        MultiDeviceObject::IterateDevices(GetBuffer().GetDeviceMask(),
            [this, &addresses](int deviceIndex)
            {
                const Ptr<DeviceBufferView> view = GetDeviceBufferView(deviceIndex);
                addresses[deviceIndex] = view ? view->GetDeviceAddress() : DeviceBuffer::NoDeviceAddress;
                return true;
            });
        return addresses;
    }

    Ptr<ResourceView> ResourceViewCacheHelper<BufferViewDescriptor>::CreateView(const Resource& buffer, const BufferViewDescriptor& descriptor)
    {
        // The cast is unchecked: the resource must be a Buffer.
        return new BufferView(static_cast<const Buffer&>(buffer), descriptor);
    }

    // Compares descriptors alone, so a view of another buffer with an equal descriptor matches
    // too.
    bool ResourceViewCacheHelper<BufferViewDescriptor>::Matches(const ResourceView& view, const BufferViewDescriptor& descriptor)
    {
        return static_cast<const BufferView&>(view).GetDescriptor() == descriptor;
    }
} // namespace VQ::RHI
