#pragma once
// A view of a multi-device buffer, shared through the buffer's view cache; it
// hands out the device buffer view of each device index for its descriptor.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/ResourceView.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>

#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    class BufferView : public ResourceView
    {
    public:
        VQ_RTTI(BufferView, "{2AEC04D6-9F1B-40C7-BE75-3D5F7B9C1E48}", ResourceView);

        BufferView(const Buffer& buffer, const BufferViewDescriptor& descriptor);

        const BufferViewDescriptor& GetDescriptor() const { return m_descriptor; }
        const Buffer& GetBuffer() const { return static_cast<const Buffer&>(GetResource()); }

        //! The device view of the index; null for a device the buffer has no device buffer on.
        Ptr<DeviceBufferView> GetDeviceBufferView(int deviceIndex) const
        {
            return GetDeviceResourceView<DeviceBufferView>(deviceIndex, m_descriptor);
        }
        const DeviceResourceView* GetDeviceView(int deviceIndex) const override { return GetDeviceBufferView(deviceIndex).get(); }

        //! Per device of the buffer's mask: the device view's bindless read index.
        VQStd::unordered_map<int, uint32_t> GetBindlessReadIndex() const;
        //! Writes the device view's indices through the pointers that are not null; false without a device view.
        bool GetBindlessIndices(int deviceIndex, uint32_t* readIndex, uint32_t* readWriteIndex) const;
        //! Per device of the buffer's mask: the device view's GPU address.
        VQStd::unordered_map<int, uint64_t> GetDeviceAddress() const;

    private:
        BufferViewDescriptor m_descriptor;
    };
} // namespace VQ::RHI
