#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/Factory.h>

namespace VQ::RHI
{
    ResultCode DeviceBufferView::Init(const DeviceBuffer& buffer, const BufferViewDescriptor& descriptor)
    {
        m_descriptor = descriptor;
        const DeviceBuffer* address = &buffer;
        m_hash = descriptor.GetHash(TypeHash64(reinterpret_cast<const u8*>(&address), sizeof(address)));
        return DeviceResourceView::Init(buffer);
    }

    Ptr<DeviceResourceView> ResourceViewCacheHelper<BufferViewDescriptor>::CreateView(
        const DeviceResource& buffer, const BufferViewDescriptor& descriptor)
    {
        Ptr<DeviceBufferView> view = Factory::Get().CreateBufferView();
        if (!view || view->Init(static_cast<const DeviceBuffer&>(buffer), descriptor) != ResultCode::Success)
        {
            return nullptr;
        }
        return view.get();
    }
} // namespace VQ::RHI
