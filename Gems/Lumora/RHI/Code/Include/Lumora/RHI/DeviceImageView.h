#pragma once
// A view of a device image, described by an ImageViewDescriptor and shared
// through the image's view cache. Its hash stands for the image and the
// descriptor together: shader resource groups compare view hashes to find the
// inputs whose views changed, so the hash also tells two images with equal
// descriptors apart. Under validation, Init refuses a view that is already
// initialised, an image that is not, and override bind flags the image lacks.

#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/DeviceResourceView.h>
#include <Lumora/RHI/ResourceViewCache.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>

namespace VQ::RHI
{
    class Resource;
    class ResourceView;

    class DeviceImageView : public DeviceResourceView
    {
    public:
        VQ_RTTI(DeviceImageView, "{D0F3A5C7-2B4E-4A69-8F1C-7E9B3D5A2C08}", DeviceResourceView);

        //! Keeps the descriptor, computes the hash and initialises the view of the
        //! image; InvalidOperation, with a warning, when the checks fail.
        ResultCode Init(const DeviceImage& image, const ImageViewDescriptor& descriptor);

        const ImageViewDescriptor& GetDescriptor() const { return m_descriptor; }
        const DeviceImage& GetImage() const { return static_cast<const DeviceImage&>(GetResource()); }
        HashValue64 GetHash() const { return m_hash; }

        //! True when the view covers every mip and every array slice of its image.
        bool IsFullView() const override;

        //! The back end's index of the view in the bindless heap; 0xFFFFFFFF when it has none.
        virtual uint32_t GetBindlessReadIndex() const { return 0xFFFFFFFFu; }
        virtual uint32_t GetBindlessReadWriteIndex() const { return 0xFFFFFFFFu; }

    protected:
        DeviceImageView() = default;

    private:
        bool ValidateForInit(const DeviceImage& image, const ImageViewDescriptor& descriptor) const;

        ImageViewDescriptor m_descriptor;
        HashValue64 m_hash = 0;
    };

    template<>
    struct ResourceViewCacheHelper<ImageViewDescriptor>
    {
        //! A view made by the back end's factory; null when its initialisation fails.
        static Ptr<DeviceResourceView> CreateView(const DeviceResource& image, const ImageViewDescriptor& descriptor);
        //! A multi-device ImageView (no back end is involved); defined with ImageView.
        static Ptr<ResourceView> CreateView(const Resource& image, const ImageViewDescriptor& descriptor);
        //! Whether the listed view was made for the descriptor (hashes only find the candidates).
        static bool Matches(const DeviceResourceView& view, const ImageViewDescriptor& descriptor)
        {
            return static_cast<const DeviceImageView&>(view).GetDescriptor() == descriptor;
        }
        //! The same for a multi-device ImageView; defined with ImageView.
        static bool Matches(const ResourceView& view, const ImageViewDescriptor& descriptor);
    };
} // namespace VQ::RHI
