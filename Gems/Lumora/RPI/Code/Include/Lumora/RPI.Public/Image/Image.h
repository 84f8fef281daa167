#pragma once
// The base of the runtime images (streaming and attachment images): a shared
// instance that owns its hardware-interface image and that image's default
// view. Derived images create both when they initialise; until then the
// getters return null.

#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI/Ptr.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/RTTI/RTTI.h>

namespace VQ::RPI
{
    class Image : public VQ::Data::InstanceData
    {
    public:
        VQ_RTTI(Image, "{324BA5CC-3448-4023-8099-263BC04DFDC5}");

        ~Image() override = default;

        //! The hardware-interface image; null before initialisation.
        RHI::Image* GetRHIImage() const { return m_image.get(); }
        //! The default view of the whole image (not owned by the caller); null before initialisation.
        const RHI::ImageView* GetImageView() const { return m_imageView.get(); }

    protected:
        Image() = default;

        RHI::Ptr<RHI::Image> m_image;
        RHI::Ptr<RHI::ImageView> m_imageView;
    };
} // namespace VQ::RPI
