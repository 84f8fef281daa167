#include <VqCore/Asset/AssetManagerComponent.h>

#include <VqCore/Asset/AssetBusHandler.h>
#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetJsonSerializer.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    namespace
    {
        //! Scripts ask the catalog about assets everywhere; asset notifications reach only the second script scope.
        void ReflectAssetBuses(BehaviorContext& behavior)
        {
            namespace Attributes = Script::Attributes;
            const char* category = "Asset";
            const char* module = "asset";
            using Catalog = Data::AssetCatalogRequests;
            behavior.EBus<Data::AssetCatalogRequestBus>("AssetCatalogRequestBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Category, category)
                ->Attribute(Attributes::Module, module)
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Event("GetAssetPathById", &Catalog::GetAssetPathById)
                ->Event("GetAssetIdByPath", &Catalog::GetAssetIdByPath)
                ->Event("GetAssetInfoById", &Catalog::GetAssetInfoById)
                ->Event("GetAssetTypeByDisplayName", &Catalog::GetAssetTypeByDisplayName);

            using Events = Data::AssetEvents;
            behavior.EBus<Data::AssetBus>("AssetBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, category)
                ->Attribute(Attributes::Module, module)
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Handler<AssetBusHandler>(&AssetBusHandler::Create, &AssetBusHandler::Destroy)
                ->Event("OnAssetReady", &Events::OnAssetReady)
                ->Event("OnAssetPreReload", &Events::OnAssetPreReload)
                ->Event("OnAssetReloaded", &Events::OnAssetReloaded)
                ->Event("OnAssetReloadError", &Events::OnAssetReloadError)
                ->Event("OnAssetSaved", &Events::OnAssetSaved)
                ->Event("OnAssetUnloaded", &Events::OnAssetUnloaded)
                ->Event("OnAssetError", &Events::OnAssetError)
                ->Event("OnAssetCanceled", &Events::OnAssetCanceled)
                ->Event("OnAssetContainerReady", &Events::OnAssetContainerReady);
        }
    } // namespace

    AssetManagerComponent::~AssetManagerComponent()
    {
        // A component destroyed while active would leave its manager to nobody.
        Deactivate();
    }

    void AssetManagerComponent::Activate()
    {
        // The tick connection marks the manager this component created: a second Activate keeps it as it is.
        if (SystemTickBus::Handler::BusIsConnected())
        {
            return;
        }
        if (Data::AssetManager::IsReady())
        {
            // Taking over another owner's manager would destroy it under that owner on Deactivate.
            VQ_Error("AssetManagerComponent", false,
                "The asset manager was created by another owner; this component does not take it over.");
            return;
        }
        Data::AssetManager::Create(Data::AssetManager::Descriptor());
        SystemTickBus::Handler::BusConnect();
    }

    void AssetManagerComponent::Deactivate()
    {
        // Only the manager this component created is its to destroy.
        if (!SystemTickBus::Handler::BusIsConnected())
        {
            return;
        }
        // Disconnected first: a listener of this last delivery may deactivate the component itself,
        // and only this outer call may destroy the manager, once the delivery is over.
        SystemTickBus::Handler::BusDisconnect();
        // Events still queued reach their listeners before the manager goes.
        Data::AssetManager::DispatchEvents();
        Data::AssetManager::Destroy();
    }

    void AssetManagerComponent::OnSystemTick()
    {
        Data::AssetManager::DispatchEvents();
    }

    void AssetManagerComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("AssetDatabaseService"));
    }

    void AssetManagerComponent::GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(Crc32("AssetDatabaseService"));
    }

    void AssetManagerComponent::GetRequiredServices(ComponentDescriptor::DependencyArrayType& required)
    {
        // Assets are read through the streamer and turned into data on job workers.
        required.push_back(Crc32("DataStreamingService"));
        required.push_back(Crc32("JobsService"));
    }

    void AssetManagerComponent::Reflect(ReflectContext* context)
    {
        // The asset-processor messages carry asset ids and may have reflected them into this
        // serialize context before the asset manager's descriptor was registered.
        auto* serializeContext = RttiCast<SerializeContext>(context);
        const bool idReflected = serializeContext && !serializeContext->IsRemovingReflection() &&
            serializeContext->FindClassData(VqTypeInfo<Data::AssetId>::Uuid()) != nullptr;
        if (!idReflected)
        {
            Data::AssetId::Reflect(context);
        }
        Data::AssetData::Reflect(context);
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Enum<Data::AssetLoadBehavior>()
                ->Value("PreLoad", Data::AssetLoadBehavior::PreLoad)
                ->Value("QueueLoad", Data::AssetLoadBehavior::QueueLoad)
                ->Value("NoLoad", Data::AssetLoadBehavior::NoLoad)
                ->Value("Count", Data::AssetLoadBehavior::Count)
                ->Value("Default", Data::AssetLoadBehavior::Default);
            // References are stored by value as id, type, hint and load behaviour, never with their data.
            ReflectAssetReference<Data::AssetData>(*serialize);
            serialize->Class<AssetManagerComponent, Component>()->Version(1);
            if (EditContext* edit = serialize->GetEditContext())
            {
                EngineComponentEditClass<AssetManagerComponent>(*edit, "Asset Database", "Asset database system functionality");
            }
        }
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            ReflectAssetBuses(*behavior);
        }
        if (auto* json = RttiCast<JsonRegistrationContext>(context))
        {
            // Every reference type reaches the serializer through the template's id, and a typed reference field
            // through the generic id its class record answers; a registration already made stays, and removal
            // always takes it out again.
            const Uuid templateId = Data::Asset<Data::AssetData>::TYPEINFO_TemplateUuid();
            if (json->IsRemovingReflection() || !json->GetSerializerForType(templateId))
            {
                json->Serializer<Data::AssetJsonSerializer>()->HandlesTypeId(templateId)->HandlesTypeId(GetAssetClassId());
            }
        }
    }
} // namespace VQ
