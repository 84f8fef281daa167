#pragma once
// An image on every device of its mask: one DeviceImage per device index,
// each with a copy of the descriptor. Its pool (ImagePool, the streaming
// image pool) sets the descriptor, the mask and the device images; swap
// chains and the transient attachment pool fill theirs the same way.

#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/Resource.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>

#include <cstdint>

namespace VQ::RHI
{
    class ImageView;

    class Image : public Resource
    {
    public:
        VQ_RTTI(Image, "{F4B6D8A0-5C7E-4D91-8B3F-0A2C4E6F8B12}", Resource);

        const ImageDescriptor& GetDescriptor() const { return m_descriptor; }
        ImageAspectFlags GetAspectFlags() const { return m_aspectFlags; }

        //! The device image of the index; null, with the error, when the image has none there.
        Ptr<DeviceImage> GetDeviceImage(int deviceIndex) const { return GetDeviceObject<DeviceImage>(deviceIndex); }

        //! The layout of mip 0, array slice 0 of every device image, by device
        //! index (missing entries are added). The aspects do not narrow the query.
        void GetSubresourceLayout(ImageSubresourceLayout& subresourceLayout, ImageAspectFlags aspectFlags = ImageAspectFlags::All) const;

        //! The cached multi-device view for the descriptor.
        Ptr<ImageView> GetImageView(const ImageViewDescriptor& descriptor) const;

        //! The smallest resident mip level of the device images; 0xFFFFFFFF with none.
        uint32_t GetResidentMipLevel() const;

        //! True when every device image is streamable (and with none).
        bool IsStreamable() const;

        //! The descriptor's hash folded with the reserved value and the aspects.
        HashValue64 GetHash() const;

        void Shutdown() override { Resource::Shutdown(); }

    protected:
        Image() = default;

        // The pools and the objects that make images fill them.
        friend class ImagePoolBase;
        friend class ImagePool;
        friend class StreamingImagePool;
        friend class SwapChain;
        friend class TransientAttachmentPool;

        //! Stores the descriptor and the aspects of its format.
        virtual void SetDescriptor(const ImageDescriptor& descriptor);

    private:
        ImageDescriptor m_descriptor;
        //! Reserved for back ends; nothing here writes it, it only enters the hash.
        uint32_t m_reserved = 0;
        ImageAspectFlags m_aspectFlags = ImageAspectFlags::None;
    };
} // namespace VQ::RHI
