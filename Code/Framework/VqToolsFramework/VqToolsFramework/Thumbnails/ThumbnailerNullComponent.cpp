/*
 * Reflects the component for serialization and announces the same service as ThumbnailerComponent,
 * which lists that service as incompatible, so the two are not meant to be active side by side.
 */
#include <VqToolsFramework/Thumbnails/ThumbnailerNullComponent.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Thumbnailer
{
    void ThumbnailerNullComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ThumbnailerNullComponent, VQ::Component>();
        }
    }

    void ThumbnailerNullComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(ThumbnailerService));
    }
} // namespace VqToolsFramework::Thumbnailer
