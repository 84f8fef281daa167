#include <Lumora/RHI/DeviceImageView.h>
#include <Lumora/RHI/Factory.h>

namespace VQ::RHI
{
    ResultCode DeviceImageView::Init(const DeviceImage& image, const ImageViewDescriptor& descriptor)
    {
        m_descriptor = descriptor;
        const DeviceImage* address = &image;
        m_hash = descriptor.GetHash(TypeHash64(reinterpret_cast<const u8*>(&address), sizeof(address)));
        return DeviceResourceView::Init(image);
    }

    Ptr<DeviceResourceView> ResourceViewCacheHelper<ImageViewDescriptor>::CreateView(
        const DeviceResource& image, const ImageViewDescriptor& descriptor)
    {
        Ptr<DeviceImageView> view = Factory::Get().CreateImageView();
        if (!view || view->Init(static_cast<const DeviceImage&>(image), descriptor) != ResultCode::Success)
        {
            return nullptr;
        }
        return view.get();
    }
} // namespace VQ::RHI
