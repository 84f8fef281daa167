#pragma once
// The base of the runtime images (streaming and attachment images): one
// hardware-interface image object, made with the instance and never null, and
// its default view, which the derived class creates once it has initialised
// the image in its pool.

#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImageUpdateRequest.h>
#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

#include <cstdint>

namespace VQ::RPI
{
    class Image : public Data::InstanceData
    {
    public:
        VQ_RTTI(Image, "{4E4B1092-1BEE-4DC4-BE4B-8FBC83B0F48C}");
        VQ_CLASS_ALLOCATOR(Image, VQ::SystemAllocator);

        ~Image() override;

        bool IsInitialized() const;
        RHI::Image* GetRHIImage() { return m_image.get(); }
        const RHI::Image* GetRHIImage() const { return m_image.get(); }
        //! Null until the derived image has made it.
        const RHI::ImageView* GetImageView() const { return m_imageView.get(); }
        const RHI::ImageDescriptor& GetDescriptor() const { return m_image->GetDescriptor(); }
        uint16_t GetMipLevelCount() const { return GetDescriptor().m_mipLevels; }

        //! Uploads through the image's pool; InvalidOperation when that pool is not an image pool.
        virtual RHI::ResultCode UpdateImageContents(const RHI::ImageUpdateRequest& request);

    protected:
        Image();

        RHI::Ptr<RHI::Image> m_image;
        RHI::Ptr<RHI::ImageView> m_imageView;
    };
} // namespace VQ::RPI
