/*
 * Registers the three image pool settings of ImageSystemDescriptor with the serialization system,
 * so that a descriptor can be saved and loaded by field name.
 */
#include <Lumora/RPI.Reflect/Image/ImageSystemDescriptor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void ImageSystemDescriptor::Reflect(VQ::ReflectContext* context)
    {
        // The cast yields null for another kind of reflection context, which then gets nothing
        // registered.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ImageSystemDescriptor>()
                ->Version(0)
                ->Field("SystemStreamingImagePoolSize", &ImageSystemDescriptor::m_systemStreamingImagePoolSize)
                ->Field("SystemStreamingImagePoolMipBias", &ImageSystemDescriptor::m_systemStreamingImagePoolMipBias)
                ->Field("SystemAttachmentImagePoolSize", &ImageSystemDescriptor::m_systemAttachmentImagePoolSize);
        }
    }
} // namespace VQ::RPI
