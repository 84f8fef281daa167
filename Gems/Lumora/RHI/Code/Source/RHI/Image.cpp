/*
 * Answers questions about an image that exists on several devices by asking each device image and
 * combining the replies. Device entries may be null, and the loops pass over them.
 */
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImageView.h>

#include <VqCore/Utils/TypeHash.h>

#include <algorithm>

namespace VQ::RHI
{
    void Image::SetDescriptor(const ImageDescriptor& descriptor)
    {
        m_descriptor = descriptor;
        // Derived from the format here so that the flags follow the descriptor; GetHash mixes in
        // both.
        m_aspectFlags = GetImageAspectFlags(descriptor.m_format);
    }

    void Image::GetSubresourceLayout(ImageSubresourceLayout& subresourceLayout, ImageAspectFlags aspectFlags) const
    {
        (void)aspectFlags;
        ImageSubresourceRange first(0, 0, 0, 0);
        first.m_aspectFlags = ImageAspectFlags::All;
        for (const auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            if (!deviceObject)
            {
                continue;
            }
            DeviceImageSubresourceLayout& layout = subresourceLayout.m_deviceImageSubresourceLayout[deviceIndex];
            static_cast<const DeviceImage*>(deviceObject.get())->GetSubresourceLayouts(first, &layout, nullptr);
        }
    }

    Ptr<ImageView> Image::GetImageView(const ImageViewDescriptor& descriptor) const
    {
        Ptr<ResourceView> view = GetResourceView(descriptor);
        // The cast is unchecked and relies on an image view descriptor producing an ImageView.
        return Ptr<ImageView>(static_cast<ImageView*>(view.get()));
    }

    uint32_t Image::GetResidentMipLevel() const
    {
        // The start value is larger than any real mip level, so the first device replaces it; it
        // is returned unchanged when there is no device image. Levels 3 and 1 give 1.
        uint32_t residentMipLevel = 0xFFFFFFFFu;
        for (const auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            if (!deviceObject)
            {
                continue;
            }
            residentMipLevel = std::min(residentMipLevel, static_cast<const DeviceImage*>(deviceObject.get())->GetResidentMipLevel());
        }
        return residentMipLevel;
    }

    bool Image::IsStreamable() const
    {
        // A single device image that is not streamable makes the answer false. With no device
        // images the answer is true.
        return std::all_of(m_deviceObjects.begin(), m_deviceObjects.end(),
            [](const auto& entry) { return !entry.second || static_cast<const DeviceImage*>(entry.second.get())->IsStreamable(); });
    }

    HashValue64 Image::GetHash() const
    {
        // Each result seeds the next hash, so the order of the three steps is part of the value.
        HashValue64 hash = m_descriptor.GetHash(HashValue64{ 0 });
        hash = TypeHash64(reinterpret_cast<const u8*>(&m_reserved), sizeof(m_reserved), hash);
        const uint32_t aspects = static_cast<uint32_t>(m_aspectFlags);
        return TypeHash64(reinterpret_cast<const u8*>(&aspects), sizeof(aspects), hash);
    }
} // namespace VQ::RHI
