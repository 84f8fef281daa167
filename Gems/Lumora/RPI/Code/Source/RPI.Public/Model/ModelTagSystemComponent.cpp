/*
 * Keeps the model tags as serialized component data and announces models whose quality changed.
 * Between Activate and Deactivate the component is connected to ModelTagBus. OnQualityChanged
 * sends no event itself: it queues one catalog notification for each model on the system tick.
 */
#include <Lumora/RPI.Public/Model/ModelTagSystemComponent.h>

#include <VqFramework/Asset/AssetCatalogBus.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        constexpr VQ::u32 ModelTagService = 2775952033u; // Crc32 of "modeltagsystemcomponent"
    } // namespace

    void ModelTagSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        // The same Reflect is called with different kinds of context; for one that does not
        // serialize the cast gives null and nothing is registered.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<TagData>()
                ->Version(0)
                ->Field("Quality", &TagData::m_quality)
                ->Field("RegisteredModels", &TagData::m_registeredModels);
            serialize->Class<ModelTagSystemComponent, VQ::Component>()->Version(0)->Field("ModelTags", &ModelTagSystemComponent::m_modelTags);
        }
    }

    void ModelTagSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(ModelTagService);
    }

    void ModelTagSystemComponent::GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType&) {}
    void ModelTagSystemComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType&) {}

    void ModelTagSystemComponent::Activate() { ModelTagBus::Handler::BusConnect(); }
    void ModelTagSystemComponent::Deactivate() { ModelTagBus::Handler::BusDisconnect(); }

    void ModelTagSystemComponent::OnQualityChanged(const VQStd::unordered_set<Data::AssetId>& models)
    {
        // Listeners of the catalog treat a changed model as one to reload at the new quality.
        for (const Data::AssetId& assetId : models)
        {
            // The id is captured by value because the function runs later, when the caller's set
            // may be gone. An empty set queues nothing.
            VQ::SystemTickBus::QueueFunction(
                [assetId]() { VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetChanged, assetId); });
        }
    }
} // namespace VQ::RPI
