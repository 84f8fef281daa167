#include <Lumora/RHI/ImageView.h>

namespace VQ::RHI
{
    ImageView::ImageView(const Image& image, const ImageViewDescriptor& descriptor)
        : ResourceView(image)
        , m_descriptor(descriptor)
    {
    }

    Ptr<ResourceView> ResourceViewCacheHelper<ImageViewDescriptor>::CreateView(const Resource& image, const ImageViewDescriptor& descriptor)
    {
        return new ImageView(static_cast<const Image&>(image), descriptor);
    }
} // namespace VQ::RHI
