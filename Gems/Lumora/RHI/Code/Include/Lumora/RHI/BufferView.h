#pragma once
// A view of a multi-device buffer, shared through the buffer's view cache; it
// hands out the device buffer view of each device index for its descriptor.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/ResourceView.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>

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

    private:
        BufferViewDescriptor m_descriptor;
    };
} // namespace VQ::RHI
