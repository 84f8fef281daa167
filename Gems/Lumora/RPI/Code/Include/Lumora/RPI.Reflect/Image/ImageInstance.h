#pragma once
// The base of the runtime images (streaming and attachment images) as stored
// values meet it: a material property value may hold a counted image
// instance, set at run time and never written into a product. A value only
// counts, compares and names the instance, so the image's hardware-interface
// objects stay behind forward declarations here (RPI.Public/Image/Image.h
// adds the complete types). The operations are defined with this header, on
// the hardware interface alone, so that the class's type information (which
// the undefined-behaviour checks of property values name) never needs the
// runtime library. The derived class creates the default view once it has
// initialised the image in its pool.

#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageUpdateRequest.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <cstdint>

namespace VQ::RHI
{
    class Image;
    class ImageView;
} // namespace VQ::RHI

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
        const RHI::ImageDescriptor& GetDescriptor() const;
        uint16_t GetMipLevelCount() const { return GetDescriptor().m_mipLevels; }

        //! Uploads through the image's pool; InvalidOperation when that pool is not an image pool.
        virtual RHI::ResultCode UpdateImageContents(const RHI::ImageUpdateRequest& request);

    protected:
        //! Made with the instance and never null.
        Image();

        VQStd::intrusive_ptr<RHI::Image> m_image;
        VQStd::intrusive_ptr<RHI::ImageView> m_imageView;
    };
} // namespace VQ::RPI
