#pragma once
// A render target or other GPU-written image, made whole from an attachment
// image product in an attachment image pool. Passes know it by its attachment
// id; an image whose product carries a unique name is also registered with
// the image system under that name while it lives.

#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>
#include <Lumora/RPI.Public/Image/Image.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>

#include <VqCore/Name/Name.h>

namespace VQ::RPI
{
    //! What a run-time attachment image is made from when no product describes it.
    struct CreateAttachmentImageRequest
    {
        VQ::Name m_imageName;
        //! The name identifies the image process-wide: its asset id comes from the name and it registers with the image system.
        bool m_isUniqueName = false;
        RHI::ImageDescriptor m_imageDescriptor;
        //! Required.
        const AttachmentImagePool* m_imagePool = nullptr;
        const RHI::ClearValue* m_optimizedClearValue = nullptr;
        const RHI::ImageViewDescriptor* m_imageViewDescriptor = nullptr;
    };

    class AttachmentImage final : public Image
    {
    public:
        VQ_RTTI(AttachmentImage, "{656EB78C-862C-4E5D-8FB5-82BDDD536E81}", Image);
        VQ_CLASS_ALLOCATOR(AttachmentImage, VQ::SystemAllocator);

        //! The shared image of the product; null when it is not ready or the image cannot be made.
        static Data::Instance<AttachmentImage> FindOrCreate(const Data::Asset<AttachmentImageAsset>& imageAsset);
        //! An image under a random asset id: never shared with another request.
        static Data::Instance<AttachmentImage> Create(const AttachmentImagePool& imagePool, const RHI::ImageDescriptor& imageDescriptor,
            const VQ::Name& imageName, const RHI::ClearValue* optimizedClearValue = nullptr,
            const RHI::ImageViewDescriptor* imageViewDescriptor = nullptr);
        //! Builds the product in memory first; a unique name that already has a live image gives that image.
        static Data::Instance<AttachmentImage> Create(const CreateAttachmentImageRequest& request);
        //! The image the image system has registered under the name, or null.
        static Data::Instance<AttachmentImage> FindByUniqueName(const VQ::Name& uniqueName);
        //! The instance database's create function.
        static Data::Instance<AttachmentImage> CreateInternal(AttachmentImageAsset& imageAsset);

        AttachmentImage() = default;
        ~AttachmentImage() override;

        RHI::ResultCode Init(const AttachmentImageAsset& imageAsset);
        //! Leaves the image system's registry of unique names.
        void Shutdown();

        const VQ::Name& GetAttachmentId() const { return m_attachmentId; }
        const Data::Asset<AttachmentImageAsset>& GetAttachmentImageAsset() const { return m_imageAsset; }

    private:
        Data::Instance<AttachmentImagePool> m_imagePool;
        VQ::Name m_attachmentId;
        Data::Asset<AttachmentImageAsset> m_imageAsset;
        bool m_registered = false;
    };
} // namespace VQ::RPI
