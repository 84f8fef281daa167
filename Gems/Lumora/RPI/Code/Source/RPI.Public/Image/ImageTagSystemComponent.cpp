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

    AssetQuality ImageTagSystemComponent::GetQuality(VQ::Name tag) const
    {
        return Tags().GetQuality(tag);
    }

    VQStd::vector<VQ::Name> ImageTagSystemComponent::GetTags() const
    {
        return Tags().GetTags();
    }

    void ImageTagSystemComponent::RegisterAsset(VQ::Name tag, const Data::AssetId& assetId)
    {
        Tags().RegisterAsset(tag, assetId);
    }

    void ImageTagSystemComponent::RegisterTag(VQ::Name tag)
    {
        Tags().RegisterTag(tag);
    }

    void ImageTagSystemComponent::SetQuality(VQ::Name tag, AssetQuality quality)
    {
        const VQStd::unordered_set<Data::AssetId>* images = Tags().SetQuality<ImageAsset>(tag, quality);
        if (!images)
        {
            return;
        }
        // A reload makes the streaming image loader apply the new quality.
        for (const Data::AssetId& assetId : *images)
        {
            VQ::SystemTickBus::QueueFunction(
                [assetId]()
                {
                    if (Data::AssetManager::IsReady())
                    {
                        Data::AssetManager::Instance().ReloadAsset(assetId, Data::AssetLoadBehavior::QueueLoad, false);
                    }
                });
        }
    }
} // namespace VQ::RPI
