#pragma once
// A pipeline-level image: a shared runtime instance over a hardware image,
// seen by shader resource groups through its default view. The image kinds
// (streaming, attachment) derive from it and set the view when their hardware
// image is ready; until then the view is null.

#include <LumoraCore/Instance/InstanceData.h>

#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI/Ptr.h>

#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ::RPI
{
    class Image : public VQ::Data::InstanceData
    {
    public:
        VQ_TYPE_INFO(Image, "{A1D7B9E2-5C3F-4E8A-9B6D-0F2C4A7E1B35}")

        ~Image() override = default;

        //! The default view of the whole image, or null before the image is ready.
        const VQ::RHI::ImageView* GetImageView() const { return m_imageView.get(); }

    protected:
        Image() = default;

        VQ::RHI::Ptr<VQ::RHI::ImageView> m_imageView;
    };
} // namespace VQ::RPI
