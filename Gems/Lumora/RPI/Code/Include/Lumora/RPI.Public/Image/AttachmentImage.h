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
    class AttachmentImage final : public Image
    {
    public:
        VQ_RTTI(AttachmentImage, "{656EB78C-862C-4E5D-8FB5-82BDDD536E81}", Image);
        VQ_CLASS_ALLOCATOR(AttachmentImage, VQ::SystemAllocator);

        //! The shared image of the product; null when it is not ready or the image cannot be made.
        static Data::Instance<AttachmentImage> FindOrCreate(const Data::Asset<AttachmentImageAsset>& imageAsset);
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
