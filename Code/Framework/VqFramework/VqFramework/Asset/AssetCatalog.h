#pragma once
// The process's catalog of compiled product assets: asset id by path, info
// and path by id, registration, dependency queries and delta catalogs laid
// over the base catalog file. While monitoring it is the process-wide
// NetworkAssetUpdateInterface, so the asset processor's notifications change
// its registry on the connection's receive thread; the events that follow are
// queued for the main thread.
//
// Locks, where two are held together, are taken in the order delta list,
// base catalog name, registry.

#include <VqFramework/Asset/AssetBundleManifest.h>
#include <VqFramework/Asset/AssetRegistry.h>
#include <VqFramework/Asset/NetworkAssetUpdateInterface.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VqFramework
{
    class AssetCatalog
        : public VQ::Data::AssetCatalog
        , public VQ::Data::AssetCatalogRequestBus::Handler
        , public AssetSystem::NetworkAssetUpdateInterface
    {
    public:
        using DependencyOutcome = VQ::Outcome<VQStd::vector<VQ::Data::ProductDependency>, VQStd::string>;
        using BeginAssetEnumerationCB = VQ::Data::BeginAssetEnumerationCB;
        using AssetEnumerationCB = VQ::Data::AssetEnumerationCB;
        using EndAssetEnumerationCB = VQ::Data::EndAssetEnumerationCB;

        AssetCatalog();
        //! With direct connections the catalog answers the request bus and monitors the asset processor's notifications from the start.
        explicit AssetCatalog(bool directConnections);
        ~AssetCatalog() override;
        AssetCatalog(const AssetCatalog&) = delete;
        AssetCatalog& operator=(const AssetCatalog&) = delete;

        void Reset();

        //! The catalog becomes the asset manager's catalog for the type; the manager must exist.
        void EnableCatalogForAsset(const VQ::Data::AssetType& assetType) override;
        void GetHandledAssetTypes(VQ::Data::AssetTypeList& assetTypes) override;
        //! The first handled type whose asset-type-info display name is exactly this one; null when none.
        VQ::Data::AssetType GetAssetTypeByDisplayName(const VQStd::string_view displayName) override;
        void DisableCatalog() override;

        void StartMonitoringAssets() override;
        void StopMonitoringAssets() override;
        bool LoadCatalog(const char* catalogRegistryFile) override;
        void ClearCatalog() override;
        bool SaveCatalog(const char* outputFile) override;
        bool AddDeltaCatalog(VQStd::shared_ptr<AssetRegistry> deltaCatalog) override;
        bool InsertDeltaCatalog(VQStd::shared_ptr<AssetRegistry> deltaCatalog, size_t slotNum) override;
        bool InsertDeltaCatalogBefore(VQStd::shared_ptr<AssetRegistry> deltaCatalog, VQStd::shared_ptr<AssetRegistry> afterDeltaCatalog) override;
        bool RemoveDeltaCatalog(VQStd::shared_ptr<AssetRegistry> deltaCatalog) override;
        //! Writes "manifest.xml" into the folder for a bundle of the given version
        //! (0 to 3) that carries the delta catalog; a version before 1 names no
        //! catalog or dependent bundles, one before 2 no level folders.
        bool CreateBundleManifest(const VQStd::string& deltaCatalogPath, const VQStd::vector<VQStd::string>& dependentBundleNames,
            const VQStd::string& fileDirectory, int bundleVersion, const VQStd::vector<VQ::IO::Path>& levelDirs) override;
        bool CreateDeltaCatalog(const VQStd::vector<VQStd::string>& files, const VQStd::string& filePath) override;
        void AddExtension(const char* extension) override;
        void RegisterAsset(const VQ::Data::AssetId& id, VQ::Data::AssetInfo& info) override;
        void UnregisterAsset(const VQ::Data::AssetId& id) override;
        VQStd::string GetAssetPathById(const VQ::Data::AssetId& id) override;
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override;
        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType& typeToRegister, bool autoRegisterIfNotFound) override;
        VQStd::vector<VQStd::string> GetRegisteredAssetPaths() override;
        DependencyOutcome GetDirectProductDependencies(const VQ::Data::AssetId& id) override;
        DependencyOutcome GetAllProductDependencies(const VQ::Data::AssetId& id) override;
        DependencyOutcome GetAllProductDependenciesFilter(const VQ::Data::AssetId& id,
            const VQStd::unordered_set<VQ::Data::AssetId>& exclusionList, const VQStd::vector<VQStd::string>& wildcardPatternExclusionList) override;
        DependencyOutcome GetLoadBehaviorProductDependencies(const VQ::Data::AssetId& id,
            VQStd::unordered_set<VQ::Data::AssetId>& noloadSet, VQ::Data::PreloadAssetListType& preloadAssetList) override;
        bool DoesAssetIdMatchWildcardPattern(const VQ::Data::AssetId& assetId, const VQStd::string& wildcardPattern) override;
        //! The id a product path gets when it is registered: the name uuid of the asset-root relative path.
        VQ::Data::AssetId GenerateAssetIdTEMP(const char* path) override;
        void EnumerateAssets(BeginAssetEnumerationCB beginCB, AssetEnumerationCB enumerateCB, EndAssetEnumerationCB endCB) override;

        // VQ::Data::AssetCatalog: a product is read from its relative path, as a whole.
        VQ::Data::AssetStreamInfo GetStreamInfoForLoad(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType) override;
        //! A product is saved at its relative path in the project folder; none leaves that folder.
        VQ::Data::AssetStreamInfo GetStreamInfoForSave(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType) override;

        // NetworkAssetUpdateInterface
        void AssetChanged(const VQStd::vector<AssetSystem::AssetNotificationMessage>& messages, bool isCatalogInitialize) override;
        void AssetRemoved(const VQStd::vector<AssetSystem::AssetNotificationMessage>& messages) override;

        //! Whether the path's extension was handed to AddExtension.
        bool IsTrackedAssetType(const char* assetFilename) const;

        //! Writes a registry as a binary object stream.
        static bool SaveCatalog(const char* outputFile, AssetRegistry* catalogRegistry);
        //! Writes a manifest as an XML object stream.
        static bool SaveAssetBundleManifest(const char* filePath, AssetBundleManifest* bundleManifest);
        //! A new registry read from a catalog file, or null.
        static VQStd::shared_ptr<AssetRegistry> LoadCatalogFromFile(const char* catalogFile);

    protected:
        bool LoadBaseCatalogInternal();
        //! False when the file gave no registry: it was empty, unreadable or not a whole catalog.
        bool InitializeCatalog(const char* catalogRegistryFile = nullptr);
        void ResetRegistry();

        bool ReloadCatalogs();
        void ApplyDeltaCatalog(VQStd::shared_ptr<AssetRegistry> deltaCatalog);
        void AddCatalogEntry(VQStd::shared_ptr<AssetRegistry> deltaCatalog);
        void InsertCatalogEntry(VQStd::shared_ptr<AssetRegistry> deltaCatalog, size_t slotNum);
        //! Extends `dependencyList` by the dependencies of `id` not listed yet.
        void AddAssetDependencies(const VQ::Data::AssetId& id, VQStd::unordered_set<VQ::Data::AssetId>& assetSet,
            VQStd::vector<VQ::Data::ProductDependency>& dependencyList, const VQStd::unordered_set<VQ::Data::AssetId>& exclusionList,
            const VQStd::vector<VQStd::string>& wildcardPatternExclusionList, VQ::Data::PreloadAssetListType& preloadAssetList) const;
        bool MatchesPattern(const VQ::Data::AssetId& assetId, const VQStd::string& wildcardPattern) const;

        VQStd::unique_ptr<AssetRegistry> m_registry;
        mutable std::recursive_mutex m_registryMutex;
        VQStd::unordered_set<VQStd::string> m_extensions;
        VQStd::string m_baseCatalogName;
        mutable std::recursive_mutex m_baseCatalogNameMutex;
        VQStd::vector<VQStd::shared_ptr<AssetRegistry>> m_deltaCatalogs;
        mutable std::recursive_mutex m_deltaCatalogMutex;
        bool m_directConnections = true;
        bool m_initialized = false;
        bool m_monitoring = false;
        std::mutex m_monitorMutex;
    };
} // namespace VqFramework
