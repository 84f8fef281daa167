#pragma once
// The asset catalog of a tool process that runs during asset processing and
// has no catalog file of its own. It keeps no registry: every question (an
// asset's info, path or id, its product dependencies, where to stream it from)
// becomes a blocking request to the asset processor over the process's socket
// connection, answered from the response. Nothing is cached or retried.
//
// Failures: without a connection every answer is empty (an empty info or
// stream info, an invalid id, the dependency failure "No tool connection
// present."); a request that cannot be exchanged is reported as an error in
// window "ToolsAssetCatalogComponent" and answered empty as well.
//
// Threads: requests block the caller until the processor answers. The only
// state, the active platform, is set by the host while the asset manager's
// loading threads ask; each request takes its own copy of it under a lock.

#include <VqToolsFramework/ToolsComponents/IToolsAssetCatalog.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Interface/Interface.h>

#include <mutex>

namespace DazazIredizire
{
    class ToolsAssetCatalogComponent
        : public VQ::Component
        , public VQ::Interface<IToolsAssetCatalog>::Registrar
        , public VQ::Data::AssetCatalogRequestBus::Handler
        , public VQ::Data::AssetCatalog
    {
    public:
        VQ_COMPONENT(ToolsAssetCatalogComponent, "{AE68E46B-0E21-499A-8309-41408BCBE4BF}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        ToolsAssetCatalogComponent() = default;
        //! Gone while active, it leaves the asset manager as deactivation would: no type keeps asking it.
        ~ToolsAssetCatalogComponent() override;

        void Activate() override;
        void Deactivate() override;

        // AssetCatalogRequests
        void EnableCatalogForAsset(const VQ::Data::AssetType& assetType) override;
        void DisableCatalog() override;
        VQStd::string GetAssetPathById(const VQ::Data::AssetId& id) override;
        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType& typeToRegister, bool autoRegisterIfNotFound) override;
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override;
        VQ::Data::ProductDependencyOutcome GetDirectProductDependencies(const VQ::Data::AssetId& id) override;
        VQ::Data::ProductDependencyOutcome GetAllProductDependencies(const VQ::Data::AssetId& id) override;
        VQ::Data::ProductDependencyOutcome GetLoadBehaviorProductDependencies(
            const VQ::Data::AssetId& id, VQStd::unordered_set<VQ::Data::AssetId>& noloadSet, VQ::Data::PreloadAssetListType& preloadList) override;

        // AssetCatalog
        VQ::Data::AssetStreamInfo GetStreamInfoForLoad(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType) override;

        // IToolsAssetCatalog
        void SetActivePlatform(const VQStd::string& platformName) override;

    private:
        //! The response is left filled for the caller to read its further fields.
        VQ::Data::ProductDependencyOutcome GetProductDependencies(const VQ::Data::AssetId& id,
            VqFramework::AssetSystem::AssetDependencyInfoRequest::DependencyType dependencyType,
            VqFramework::AssetSystem::AssetDependencyInfoResponse& response);

        //! A copy taken under the lock: the host may set the platform while a loading thread is asking.
        VQStd::string ActivePlatform() const;

        mutable std::mutex m_platformMutex;
        VQStd::string m_activePlatform;
    };
} // namespace DazazIredizire
