#include <Lumora/RPI.Public/Image/ImageTagSystemComponent.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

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
        const auto found = m_imageTags.find(tag);
        if (found == m_imageTags.end())
        {
            VQ_Warning("ImageTagSystemComponent", false, "Image tag %s has not been registered", tag.GetCStr());
            return AssetQualityHighest;
        }
        return found->second.m_quality;
    }

    VQStd::vector<VQ::Name> ImageTagSystemComponent::GetTags() const
    {
        VQStd::vector<VQ::Name> tags;
        tags.reserve(m_imageTags.size());
        for (const auto& [tag, data] : m_imageTags)
        {
            tags.push_back(tag);
        }
        std::sort(tags.begin(), tags.end(), [](const VQ::Name& a, const VQ::Name& b) { return a.GetStringView() < b.GetStringView(); });
        return tags;
    }

    void ImageTagSystemComponent::RegisterAsset(VQ::Name tag, const Data::AssetId& assetId)
    {
        const auto found = m_imageTags.find(tag);
        if (found == m_imageTags.end())
        {
            VQ_Warning("ImageTagSystemComponent", false, "Image tag %s has not been registered", tag.GetCStr());
            return;
        }
        found->second.m_registeredImages.insert(assetId);
    }

    void ImageTagSystemComponent::RegisterTag(VQ::Name tag)
    {
        if (m_imageTags.contains(tag))
        {
            VQ_Warning("ImageTagSystemComponent", false, "Image tag %s has already been registered", tag.GetCStr());
            return;
        }
        m_imageTags.emplace(tag, TagData());
    }

    void ImageTagSystemComponent::SetQuality(VQ::Name tag, AssetQuality quality)
    {
        const auto found = m_imageTags.find(tag);
        if (found == m_imageTags.end())
        {
            VQ_Warning("ImageTagSystemComponent", false, "Image tag %s has not been registered", tag.GetCStr());
            return;
        }
        if (found->second.m_quality == quality)
        {
            return;
        }
        found->second.m_quality = quality;
        ImageTagNotificationBus::Event(tag, &AssetTagNotification<ImageAsset>::OnAssetTagQualityUpdated, quality);
        for (const Data::AssetId& assetId : found->second.m_registeredImages)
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
