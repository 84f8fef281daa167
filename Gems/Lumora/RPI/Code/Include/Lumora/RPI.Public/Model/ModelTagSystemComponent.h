#pragma once
// Keeps the tags of model products: the registered tag names, each tag's
// quality and the models registered under it. A quality change is announced
// to the tag's listeners at once and, on a later system tick, every model of
// the tag is reported as changed to the asset catalog's listeners.

#include <Lumora/RPI.Public/Asset/AssetTagTable.h>
#include <Lumora/RPI.Reflect/Asset/AssetTagBus.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    using ModelTagBus = AssetTagBus<ModelAsset>;
    using ModelTagNotificationBus = AssetTagNotificationBus<ModelAsset>;

    class ModelTagSystemComponent final
        : public VQ::Component
        , public AssetTagTable::Registry<ModelTagSystemComponent, ModelAsset>
    {
    public:
        VQ_COMPONENT(ModelTagSystemComponent, "{93D69578-C521-43BC-ADAE-230DB09B361C}");

        struct TagData
        {
            VQ_TYPE_INFO(TagData, "{8E452207-BA4F-4A08-BFD8-8A23757B8BAD}");

            AssetQuality m_quality = AssetQualityHighest;
            VQStd::unordered_set<Data::AssetId> m_registeredModels;
        };

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        void Activate() override;
        void Deactivate() override;

    private:
        friend AssetTagTable::Registry<ModelTagSystemComponent, ModelAsset>;

        using Table = AssetTagTable::Table<TagData, &TagData::m_registeredModels>;
        Table Tags() const { return Table(const_cast<Table::Map&>(m_modelTags), "ModelTagSystemComponent", "Model"); }

        static void OnQualityChanged(const VQStd::unordered_set<Data::AssetId>& models);

        Table::Map m_modelTags;
    };
} // namespace VQ::RPI
