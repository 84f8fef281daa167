/*
 * Registers the image descriptor and view descriptor as the stored part of an image asset, on
 * which AttachmentImageAsset builds by naming this class as its base.
 */
#include <Lumora/RPI.Reflect/Image/ImageAsset.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void ImageAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ImageAsset, Data::AssetData>()
                ->Version(0)
                ->Field("m_imageDescriptor", &ImageAsset::m_imageDescriptor)
                ->Field("m_imageViewDescriptor", &ImageAsset::m_imageViewDescriptor);
        }
    }
} // namespace VQ::RPI
