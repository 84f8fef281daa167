/*
 * Activation builds and registers one XML handler for each of the four slots, and deactivation or
 * destruction empties those slots again, so no handler outlives the component. Reflection is a
 * static step that needs no instance and touches no slot. A component that is deactivated and then
 * destroyed resets each slot twice, so a reset has to accept a slot that is already empty.
 */
#include <VqFramework/Asset/CustomAssetTypeComponent.h>

#include <VqFramework/Asset/Benchmark/BenchmarkAsset.h>
#include <VqFramework/Asset/GenericAssetHandler.h>
#include <VqFramework/Asset/XmlSchemaAsset.h>
#include <VqFramework/FileTag/FileTag.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    namespace
    {
        //! A new handler, constructed before the old one goes, then registered. Held so that an asset manager
        //! destroyed first, which deletes the handlers still registered, leaves nothing to delete again.
        template<class AssetType>
        void ReplaceHandler(VQ::Data::HeldAssetHandler<GenericAssetHandler<AssetType>>& slot, const char* displayName, const char* group,
            const char* extension)
        {
            // The slot owns the handler before Register runs on it, so the registered handler
            // already has its owner.
            slot.Emplace(displayName, group, extension, VQ::Uuid(), nullptr, VQ::DataStream::StreamXml).Register();
        }
    } // namespace

    // Defined here, where the asset and handler types are complete; the header only
    // forward-declares them.
    CustomAssetTypeComponent::CustomAssetTypeComponent() = default;

    CustomAssetTypeComponent::~CustomAssetTypeComponent()
    {
        // Covers a component destroyed while still active. The slots are emptied in the reverse of
        // the order in which Activate fills them.
        m_benchmarkAssetHandler.Reset();
        m_benchmarkSettingsAssetHandler.Reset();
        m_fileTagAssetHandler.Reset();
        m_schemaAssetHandler.Reset();
    }

    void CustomAssetTypeComponent::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // No field is registered, because the handler slots are runtime state that Activate fills
        // anew.
        serialize->Class<CustomAssetTypeComponent, VQ::Component>()->Version(2);
        VersionSearchRule::Reflect(context);
        MatchingRule::Reflect(context);
        XmlSchemaAttribute::Reflect(context);
        XmlSchemaElement::Reflect(context);
        SearchRuleDefinition::Reflect(context);
        DependencySearchRule::Reflect(context);
        XmlSchemaAsset::Reflect(context);
        FileTag::FileTagAsset::Reflect(context);
        BenchmarkAsset::Reflect(context);
        BenchmarkSettingsAsset::Reflect(context);
    }

    void CustomAssetTypeComponent::Activate()
    {
        ReplaceHandler(m_schemaAssetHandler, "XML Schema", "XmlSchema", "xmlschema");
        // The file tag asset supplies its own name, group and extension, while the other three
        // types have theirs written out here.
        ReplaceHandler(m_fileTagAssetHandler, FileTag::FileTagAsset::GetDisplayName(), FileTag::FileTagAsset::GetGroup(),
            FileTag::FileTagAsset::Extension());
        ReplaceHandler(m_benchmarkSettingsAssetHandler, "Benchmark Settings Asset", "Other", "benchmarksettings");
        ReplaceHandler(m_benchmarkAssetHandler, "Benchmark Asset", "Other", "benchmark");
    }

    void CustomAssetTypeComponent::Deactivate()
    {
        m_schemaAssetHandler.Reset();
        m_fileTagAssetHandler.Reset();
        m_benchmarkSettingsAssetHandler.Reset();
        m_benchmarkAssetHandler.Reset();
    }
} // namespace VqFramework
