/*
 * Ties one slice asset handler to the component's active period. Activation registers it with the
 * asset manager for both slice types, then tells the asset catalog about the types and their file
 * extensions. Deactivation withdraws the handler only if both it and the manager still exist. The
 * handler's count of handled types serves as the record of whether activation has already
 * happened.
 */
#include <VqCore/Slice/SliceSystemComponent.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceAsset.h>

namespace VQ
{
    void SliceSystemComponent::Reflect(ReflectContext* context)
    {
        // The cast gives null for any other kind of reflection context, which is then left alone.
        auto* serialize = RttiCast<SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        serialize->Class<SliceSystemComponent, Component>();
        if (EditContext* edit = serialize->GetEditContext())
        {
            EngineComponentEditClass<SliceSystemComponent>(*edit, "Slice System", "Manages the Slice system");
        }
    }

    void SliceSystemComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("SliceSystemService"));
    }

    void SliceSystemComponent::GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(Crc32("SliceSystemService"));
    }

    void SliceSystemComponent::GetDependentServices(ComponentDescriptor::DependencyArrayType& dependent)
    {
        // These services are dependencies in order only, so activation still checks that the asset
        // manager is ready.
        dependent.push_back(Crc32("AssetDatabaseService"));
        dependent.push_back(Crc32("AssetCatalogService"));
    }

    void SliceSystemComponent::Activate()
    {
        // Active already: the manager would refuse the second registration of each type, and the catalog
        // knows the slice types.
        if (GetAssetHandler().GetHandledTypeCount() > 0)
        {
            return;
        }
        if (Data::AssetManager::IsReady())
        {
            // Both types share the one handler object. Once registered, its type count is above
            // zero, which makes a repeated activation return early.
            Data::AssetManager::Instance().RegisterHandler(&m_assetHandler.Get(), VqTypeInfo<SliceAsset>::Uuid());
            Data::AssetManager::Instance().RegisterHandler(&m_assetHandler.Get(), VqTypeInfo<DynamicSliceAsset>::Uuid());
        }
        else
        {
            // No return here: the catalog calls below run even when registration was not possible.
            VQ_Error("SliceSystemComponent", false, "Can't register slice asset handler with AssetManager.");
        }
        using Catalog = Data::AssetCatalogRequests;
        Data::AssetCatalogRequestBus::Broadcast(&Catalog::EnableCatalogForAsset, VqTypeInfo<SliceAsset>::Uuid());
        Data::AssetCatalogRequestBus::Broadcast(&Catalog::AddExtension, "slice");
        Data::AssetCatalogRequestBus::Broadcast(&Catalog::EnableCatalogForAsset, VqTypeInfo<DynamicSliceAsset>::Uuid());
        Data::AssetCatalogRequestBus::Broadcast(&Catalog::AddExtension, "dynamicslice");
    }

    void SliceSystemComponent::Deactivate()
    {
        // Gone already when the asset manager that held it was destroyed first.
        SliceAssetHandler* handler = m_assetHandler.Find();
        // Find may give null where Get yields a reference, so the handler is tested before use.
        // One call without a type covers both registrations.
        if (handler && Data::AssetManager::IsReady())
        {
            Data::AssetManager::Instance().UnregisterHandler(handler);
        }
    }
} // namespace VQ
