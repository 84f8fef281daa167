/*
 * Ties the lifetime of the material asset handler to the component's active period. Activate
 * creates and registers it, Deactivate unregisters and deletes it, and the destructor covers a
 * component that goes while still holding one.
 */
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
        // The component excludes the very service it provides, so two providers conflict.
        incompatible.push_back(VQ::Crc32(MaterialService));
    }

    void MaterialSystemComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32(AssetManagerService));
        dependent.push_back(VQ::Crc32(AssetCatalogService));
    }

    MaterialSystemComponent::MaterialSystemComponent() = default;

    MaterialSystemComponent::~MaterialSystemComponent()
    {
        // Defined here because the header only forward-declares the handler template, whose full
        // type is included in this file.
        m_assetHandler.Reset();
    }

    void MaterialSystemComponent::Activate()
    {
        // A second handler would only be refused by the asset manager: the one registered stays.
        if (m_assetHandler.Find())
        {
            return;
        }
        m_assetHandler
            .Emplace("Physics Material", "Physics Material", MaterialAsset::FileExtension, VQ::Uuid(), nullptr, VQ::DataStream::StreamXml)
            .Register();
    }

    void MaterialSystemComponent::Deactivate()
    {
        // Find gives null when no handler is held, including after the asset manager has deleted
        // it.
        MaterialAssetHandler* handler = m_assetHandler.Find();
        // Readiness is asked before Instance is used, as the manager may already be gone at
        // shutdown.
        if (handler && VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::Instance().UnregisterHandler(handler);
        }
        // Runs on both paths and after the unregistering, which still needs the handler alive.
        // With nothing held, a later Activate builds a new one.
        m_assetHandler.Reset();
    }
} // namespace Physics
