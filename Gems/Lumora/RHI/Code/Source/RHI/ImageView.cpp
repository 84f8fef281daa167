/*
 * Views an image on several devices, with one bindless index per device, and gives the resource
 * view cache its way to make and recognise such views.
 */
#include <Lumora/RHI/ImageView.h>

namespace VQ::RHI
{
    ImageView::ImageView(const Image& image, const ImageViewDescriptor& descriptor)
        : ResourceView(image)
        , m_descriptor(descriptor)
    {
    }

    VQStd::unordered_map<int, uint32_t> ImageView::GetBindlessReadIndex() const
    {
        VQStd::unordered_map<int, uint32_t> indices;
        MultiDeviceObject::IterateDevices(GetImage().GetDeviceMask(),
            [this, &indices](int deviceIndex)
            {
                const Ptr<DeviceImageView> view = GetDeviceImageView(deviceIndex);
                // A device without a view still gets an entry, holding 0xFFFFFFFF, so callers must
                // test the value and not just the key.
                indices[deviceIndex] = view ? view->GetBindlessReadIndex() : 0xFFFFFFFFu;
                return true;
            });
        return indices;
    }

    Ptr<ResourceView> ResourceViewCacheHelper<ImageViewDescriptor>::CreateView(const Resource& image, const ImageViewDescriptor& descriptor)
    {
        return new ImageView(static_cast<const Image&>(image), descriptor);
    }

    bool ResourceViewCacheHelper<ImageViewDescriptor>::Matches(const ResourceView& view, const ImageViewDescriptor& descriptor)
    {
        // Only descriptors are compared, so the views offered must already belong to the image
        // wanted.
        return static_cast<const ImageView&>(view).GetDescriptor() == descriptor;
    }
} // namespace VQ::RHI
