#pragma once
// An asset catalog loaded from one platform's catalog file in the project cache
// and reachable on the platform-addressed request bus under that platform's id.

#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalogBus.h>

#include <VqFramework/Asset/AssetCatalog.h>

namespace VqToolsFramework
{
    // Inside the catalog class the name AssetCatalog is the base class's.
    using PlatformAddressedAssetCatalogRequestBus = ::VqToolsFramework::AssetCatalog::PlatformAddressedAssetCatalogRequestBus;

    class PlatformAddressedAssetCatalog
        : public VqFramework::AssetCatalog
        , public PlatformAddressedAssetCatalogRequestBus::Handler
    {
    public:
        //! With directConnections the catalog also answers the process-wide request bus.
        PlatformAddressedAssetCatalog(VQ::PlatformDefaults::PlatformId platformId, bool directConnections);
        ~PlatformAddressedAssetCatalog() override;

        //! Loads the platform's catalog file; only a loaded catalog answers on its address.
        void InitCatalog();
        VQStd::string GetCatalogRegistryPath() const;
        VQ::PlatformDefaults::PlatformId GetPlatformId() const { return m_platformId; }

        //! The project cache folder of the platform; empty without the cache root setting.
        static VQStd::string GetAssetRootForPlatform(VQ::PlatformDefaults::PlatformId platformId);
        static VQStd::string GetCatalogRegistryPathForPlatform(VQ::PlatformDefaults::PlatformId platformId);
        static bool CatalogExists(VQ::PlatformDefaults::PlatformId platformId);

        // The requests answered on the platform address, by the catalog itself.
        void EnableCatalogForAsset(const VQ::Data::AssetType& assetType) override;
        void GetHandledAssetTypes(VQ::Data::AssetTypeList& assetTypes) override;
        void DisableCatalog() override;
        void StartMonitoringAssets() override;
        void StopMonitoringAssets() override;
        bool LoadCatalog(const char* catalogRegistryFile) override;
        void ClearCatalog() override;
        bool SaveCatalog(const char* outputFile) override;
        bool AddDeltaCatalog(VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog) override;
        bool InsertDeltaCatalog(VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog, size_t slotNum) override;
        bool InsertDeltaCatalogBefore(
            VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog, VQStd::shared_ptr<VqFramework::AssetRegistry> afterDeltaCatalog) override;
        bool RemoveDeltaCatalog(VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog) override;
        bool CreateBundleManifest(const VQStd::string& deltaCatalogPath, const VQStd::vector<VQStd::string>& dependentBundleNames,
            const VQStd::string& fileDirectory, int bundleVersion, const VQStd::vector<VQ::IO::Path>& levelDirs) override;
        bool CreateDeltaCatalog(const VQStd::vector<VQStd::string>& files, const VQStd::string& filePath) override;
        void AddExtension(const char* extension) override;
        void RegisterAsset(const VQ::Data::AssetId& id, VQ::Data::AssetInfo& info) override;
        void UnregisterAsset(const VQ::Data::AssetId& id) override;
        VQStd::string GetAssetPathById(const VQ::Data::AssetId& id) override;
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override;
        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType& typeToRegister, bool autoRegisterIfNotFound) override;
        DependencyOutcome GetDirectProductDependencies(const VQ::Data::AssetId& id) override;
        DependencyOutcome GetAllProductDependencies(const VQ::Data::AssetId& id) override;
        DependencyOutcome GetAllProductDependenciesFilter(const VQ::Data::AssetId& id, const VQStd::unordered_set<VQ::Data::AssetId>& exclusionList,
            const VQStd::vector<VQStd::string>& wildcardPatternExclusionList) override;
        bool DoesAssetIdMatchWildcardPattern(const VQ::Data::AssetId& assetId, const VQStd::string& wildcardPattern) override;
        void EnumerateAssets(BeginAssetEnumerationCB beginCB, AssetEnumerationCB enumerateCB, EndAssetEnumerationCB endCB) override;

    private:
        VQ::PlatformDefaults::PlatformId m_platformId;
    };
} // namespace VqToolsFramework
