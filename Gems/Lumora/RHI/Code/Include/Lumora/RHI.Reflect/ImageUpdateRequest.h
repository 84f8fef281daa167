#pragma once
// A request to write CPU texels into one subresource of an image, starting at
// a texel offset, with the memory layout of the source bytes. The device form
// carries one layout; the multi-device form one layout per device index. The
// pool reads the request during the call and keeps nothing of it.

#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/Origin.h>

namespace VQ::RHI
{
    class DeviceImage;
    class Image;

    template<class ImageT, class LayoutT>
    struct ImageUpdateRequestTemplate
    {
        ImageT* m_image = nullptr;
        ImageSubresource m_imageSubresource;
        Origin m_imageSubresourcePixelOffset;
        const void* m_sourceData = nullptr;
        LayoutT m_sourceSubresourceLayout;
    };

    using DeviceImageUpdateRequest = ImageUpdateRequestTemplate<DeviceImage, DeviceImageSubresourceLayout>;
    using ImageUpdateRequest = ImageUpdateRequestTemplate<Image, ImageSubresourceLayout>;
} // namespace VQ::RHI
