#pragma once
// Keeps the tags of image products: the registered tag names, each tag's
// quality and the images loaded under it. A quality change is announced to the
// tag's listeners at once and reloads every image of the tag on a later system
// tick, so the streaming image loader applies the new quality.

#include <Lumora/RPI.Public/Asset/AssetTagTable.h>
#include <Lumora/RPI.Reflect/Asset/AssetTagBus.h>
#include <Lumora/RPI.Reflect/Image/ImageAsset.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    using ImageTagBus = AssetTagBus<ImageAsset>;
    using ImageTagNotificationBus = AssetTagNotificationBus<ImageAsset>;

    class ImageTagSystemComponent final
        : public VQ::Component
        , public AssetTagTable::Registry<ImageTagSystemComponent, ImageAsset>
    {
    public:
        VQ_COMPONENT(ImageTagSystemComponent, "{1AC446A3-6F20-4D5C-9C09-BB034C9188D5}");

        struct TagData
        {
            VQ_TYPE_INFO(TagData, "{CC8A5564-6A27-48A4-A143-C914C1AB50D5}");

            AssetQuality m_quality = AssetQualityHighest;
            VQStd::unordered_set<Data::AssetId> m_registeredImages;
        };

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        void Activate() override;
        void Deactivate() override;

    private:
        friend AssetTagTable::Registry<ImageTagSystemComponent, ImageAsset>;

        using Table = AssetTagTable::Table<TagData, &TagData::m_registeredImages>;
        Table Tags() const { return Table(const_cast<Table::Map&>(m_imageTags), "ImageTagSystemComponent", "Image"); }

        static void OnQualityChanged(const VQStd::unordered_set<Data::AssetId>& images);

        Table::Map m_imageTags;
    };
} // namespace VQ::RPI
