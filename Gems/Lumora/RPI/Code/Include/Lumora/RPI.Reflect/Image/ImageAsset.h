/*
 * Keeps two descriptors that derived products fill in and readers get by const reference, valid
 * only while the asset lives.
 */
#pragma once
// The common base of the image products (streaming and attachment images):
// the descriptor of the image and of its default view.

#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class ImageAsset : public Data::AssetData
    {
    public:
        VQ_RTTI(ImageAsset, "{C53AB73A-5BC9-462D-805B-43BAFA8C8167}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(ImageAsset, VQ::SystemAllocator);

        // AssetHandler's default constructor reads these three from its asset class, so a derived
        // product that declares none of its own, unlike AttachmentImageAsset, would inherit them,
        // extension included.
        static constexpr const char* DisplayName = "ImageAsset";
        static constexpr const char* Group = "Image";
        static constexpr const char* Extension = "image";

        static void Reflect(VQ::ReflectContext* context);

        ImageAsset() = default;
        ~ImageAsset() override = default;

        const RHI::ImageDescriptor& GetImageDescriptor() const { return m_imageDescriptor; }
        const RHI::ImageViewDescriptor& GetImageViewDescriptor() const { return m_imageViewDescriptor; }

        // Changes the status without checking either descriptor, so fill both in first.
        void SetReady() { ExchangeStatus(Data::AssetStatus::Ready); }

    protected:
        // There is no setter here: derived classes and their friends, such as
        // AttachmentImageAssetCreator, can write both directly.
        RHI::ImageDescriptor m_imageDescriptor;
        RHI::ImageViewDescriptor m_imageViewDescriptor;
    };
} // namespace VQ::RPI
