/*
 * Stores image tags with a quality and the images registered under them, and answers requests on
 * the image tag bus while active. Activate connects the component to the bus and Deactivate takes
 * it off. A quality change is carried out by queueing an asset reload for each affected image.
 */
#include <Lumora/RPI.Public/Image/ImageTagSystemComponent.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>


namespace VQ::RPI
{
    namespace
    {
        constexpr VQ::u32 ImageTagService = 0x12D7AEC6; // Crc32 of "imagetagsystemcomponent"
    } // namespace

    void ImageTagSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // TagData is described before the component whose tag map is serialized as a field.
            serialize->Class<TagData>()
                ->Version(0)
                ->Field("Quality", &TagData::m_quality)
                ->Field("RegisteredImages", &TagData::m_registeredImages);
            serialize->Class<ImageTagSystemComponent, VQ::Component>()->Version(0)->Field("ImageTags", &ImageTagSystemComponent::m_imageTags);
        }
    }

    void ImageTagSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(ImageTagService);
    }

    void ImageTagSystemComponent::GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType&) {}
    void ImageTagSystemComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType&) {}

    void ImageTagSystemComponent::Activate() { ImageTagBus::Handler::BusConnect(); }
    void ImageTagSystemComponent::Deactivate() { ImageTagBus::Handler::BusDisconnect(); }

    void ImageTagSystemComponent::OnQualityChanged(const VQStd::unordered_set<Data::AssetId>& images)
    {
        // A reload makes the streaming image loader apply the new quality.
        for (const Data::AssetId& assetId : images)
        {
            // The id is captured by value because the function runs later, when the caller's set
            // may be gone.
            VQ::SystemTickBus::QueueFunction(
                [assetId]()
                {
                    // Tested when the queued function runs, as the asset manager may have shut
                    // down since it was queued.
                    if (Data::AssetManager::IsReady())
                    {
                        Data::AssetManager::Instance().ReloadAsset(assetId, Data::AssetLoadBehavior::QueueLoad, false);
                    }
                });
        }
    }
} // namespace VQ::RPI
