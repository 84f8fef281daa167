#include <VqFramework/Physics/Material/MaterialSystemComponent.h>

#include <VqFramework/Asset/GenericAssetHandler.h>
#include <VqFramework/Physics/Material/MaterialAsset.h>
#include <VqFramework/Physics/Material/MaterialPropertyValue.h>
#include <VqFramework/Physics/Material/MaterialSlots.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace Physics
{
    using MaterialAssetHandler = VqFramework::GenericAssetHandler<MaterialAsset>;

    void MaterialSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        MaterialPropertyValue::Reflect(context);
        MaterialAsset::Reflect(context);
        MaterialSlots::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MaterialSystemComponent, VQ::Component>()->Version(1);
        }
    }

    void MaterialSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(MaterialService));
    }

    void MaterialSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(MaterialService));
    }

    void MaterialSystemComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32(AssetManagerService));
        dependent.push_back(VQ::Crc32(AssetCatalogService));
    }

    MaterialSystemComponent::~MaterialSystemComponent()
    {
        for (auto& handler : m_assetHandlers)
        {
            handler.reset();
        }
    }

    void MaterialSystemComponent::Activate()
    {
        // A second handler would only be refused by the asset manager: the one registered stays.
        if (!m_assetHandlers.empty())
        {
            return;
        }
        auto handler = VQStd::make_unique<MaterialAssetHandler>(
            "Physics Material", "Physics Material", MaterialAsset::FileExtension, VQ::Uuid(), nullptr, VQ::DataStream::StreamXml);
        handler->Register();
        m_assetHandlers.push_back(std::move(handler));
    }

    void MaterialSystemComponent::Deactivate()
    {
        for (auto& handler : m_assetHandlers)
        {
            if (VQ::RttiCast<MaterialAssetHandler>(handler.get()) && VQ::Data::AssetManager::IsReady())
            {
                VQ::Data::AssetManager::Instance().UnregisterHandler(handler.get());
            }
        }
        for (auto& handler : m_assetHandlers)
        {
            handler.reset();
        }
        m_assetHandlers.clear();
    }
} // namespace Physics
