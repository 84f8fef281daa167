#pragma once
// What the asset manager asks of asset catalogs: a catalog registered for an
// asset type tells where that type's products are read from and saved to;
// the catalog request bus answers questions about products and their
// dependencies. The catalog itself lives in the application framework.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VqFramework
{
    class AssetRegistry;
}

namespace VQ::Data
{
    class AssetCatalog
    {
    public:
        virtual ~AssetCatalog() = default;
        //! An empty stream name: nothing to load.
        virtual AssetStreamInfo GetStreamInfoForLoad(const AssetId& assetId, const AssetType& assetType) = 0;
        //! An empty stream name: no place to save.
        virtual AssetStreamInfo GetStreamInfoForSave(const AssetId& assetId, const AssetType& assetType)
        {
            VQ_UNUSED(assetId);
            VQ_UNUSED(assetType);
            return {};
        }
    };

    using ProductDependencyList = VQStd::vector<ProductDependency>;
    using ProductDependencyOutcome = Outcome<ProductDependencyList, VQStd::string>;
    using BeginAssetEnumerationCB = VQStd::function<void()>;
    using AssetEnumerationCB = VQStd::function<void(const AssetId, const AssetInfo&)>;
    using EndAssetEnumerationCB = VQStd::function<void()>;

    class AssetCatalogRequests : public EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual ~AssetCatalogRequests() = default;

        //! The catalog becomes the one the asset manager asks for this type's products.
        virtual void EnableCatalogForAsset(const AssetType& assetType) { VQ_UNUSED(assetType); }
        //! The types the catalog was enabled for.
        virtual void GetHandledAssetTypes(VQStd::vector<AssetType>& assetTypes) { VQ_UNUSED(assetTypes); }
        virtual void DisableCatalog() {}
        virtual void StartMonitoringAssets() {}
        virtual void ClearCatalog() {}
        virtual bool SaveCatalog(const char* outputFile)
        {
            VQ_UNUSED(outputFile);
            return false;
        }
        // Delta catalogs: registries laid over the base catalog, the last added winning.
        virtual bool AddDeltaCatalog(VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog)
        {
            VQ_UNUSED(deltaCatalog);
            return false;
        }
        virtual bool InsertDeltaCatalog(VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog, size_t slotNum)
        {
            VQ_UNUSED(deltaCatalog);
            VQ_UNUSED(slotNum);
            return false;
        }
        virtual bool InsertDeltaCatalogBefore(
            VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog, VQStd::shared_ptr<VqFramework::AssetRegistry> afterDeltaCatalog)
        {
            VQ_UNUSED(deltaCatalog);
            VQ_UNUSED(afterDeltaCatalog);
            return false;
        }
        virtual bool RemoveDeltaCatalog(VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog)
        {
            VQ_UNUSED(deltaCatalog);
            return false;
        }
        virtual bool CreateBundleManifest(const VQStd::string& deltaCatalogPath, const VQStd::vector<VQStd::string>& dependentBundleNames,
            const VQStd::string& fileDirectory, int bundleVersion, const VQStd::vector<VQ::IO::Path>& levelDirs)
        {
            VQ_UNUSED(deltaCatalogPath);
            VQ_UNUSED(dependentBundleNames);
            VQ_UNUSED(fileDirectory);
            VQ_UNUSED(bundleVersion);
            VQ_UNUSED(levelDirs);
            return false;
        }
        virtual bool CreateDeltaCatalog(const VQStd::vector<VQStd::string>& files, const VQStd::string& filePath)
        {
            VQ_UNUSED(files);
            VQ_UNUSED(filePath);
            return false;
        }
        //! Products with this extension (without dot) are tracked by the catalog.
        virtual void AddExtension(const char* extension) { VQ_UNUSED(extension); }
        //! Makes the catalog know an asset no product announced, such as one built in memory; the info takes the id.
        virtual void RegisterAsset(const AssetId& id, AssetInfo& info)
        {
            VQ_UNUSED(id);
            VQ_UNUSED(info);
        }
        virtual void UnregisterAsset(const AssetId& id) { VQ_UNUSED(id); }
        virtual VQStd::string GetAssetPathById(const AssetId& id)
        {
            VQ_UNUSED(id);
            return {};
        }
        virtual AssetId GetAssetIdByPath(const char* path, const AssetType& typeToRegister, bool autoRegisterIfNotFound)
        {
            VQ_UNUSED(path);
            VQ_UNUSED(typeToRegister);
            VQ_UNUSED(autoRegisterIfNotFound);
            return {};
        }
        //! An invalid id in the answer: the catalog does not know the asset.
        virtual AssetInfo GetAssetInfoById(const AssetId& id)
        {
            VQ_UNUSED(id);
            return {};
        }
        virtual AssetType GetAssetTypeByDisplayName(const VQStd::string_view displayName)
        {
            VQ_UNUSED(displayName);
            return {};
        }
        virtual VQStd::vector<VQStd::string> GetRegisteredAssetPaths() { return {}; }
        //! The id a product path would get when registered.
        virtual AssetId GenerateAssetIdTEMP(const char* path)
        {
            VQ_UNUSED(path);
            return {};
        }
        virtual ProductDependencyOutcome GetDirectProductDependencies(const AssetId& id)
        {
            VQ_UNUSED(id);
            return ProductDependencyOutcome::Failure("Not implemented");
        }
        virtual ProductDependencyOutcome GetAllProductDependencies(const AssetId& id)
        {
            VQ_UNUSED(id);
            return ProductDependencyOutcome::Failure("Not implemented");
        }
        //! Skips NoLoad dependencies (their ids go to `noloadSet`); each PreLoad dependency joins the set of the asset naming it.
        virtual ProductDependencyOutcome GetLoadBehaviorProductDependencies(
            const AssetId& id, VQStd::unordered_set<AssetId>& noloadSet, PreloadAssetListType& preloadList)
        {
            VQ_UNUSED(id);
            VQ_UNUSED(noloadSet);
            VQ_UNUSED(preloadList);
            return ProductDependencyOutcome::Failure("Not implemented");
        }
        //! All dependencies but the excluded ids and the products whose path matches a wildcard pattern.
        virtual ProductDependencyOutcome GetAllProductDependenciesFilter(
            const AssetId& id, const VQStd::unordered_set<AssetId>& exclusionList, const VQStd::vector<VQStd::string>& wildcardPatternExclusionList)
        {
            VQ_UNUSED(id);
            VQ_UNUSED(exclusionList);
            VQ_UNUSED(wildcardPatternExclusionList);
            return ProductDependencyOutcome::Failure("Not implemented");
        }
        virtual bool DoesAssetIdMatchWildcardPattern(const AssetId& assetId, const VQStd::string& wildcardPattern)
        {
            VQ_UNUSED(assetId);
            VQ_UNUSED(wildcardPattern);
            return false;
        }
        //! Loads the catalog file and starts following the asset processor's changes to it.
        virtual bool LoadCatalog(const char* catalogRegistryFile)
        {
            VQ_UNUSED(catalogRegistryFile);
            return false;
        }
        virtual void StopMonitoringAssets() {}
        //! Calls the begin callback, the asset callback per product, then the end callback; each may be empty.
        virtual void EnumerateAssets(BeginAssetEnumerationCB beginCB, AssetEnumerationCB enumerateCB, EndAssetEnumerationCB endCB)
        {
            VQ_UNUSED(beginCB);
            VQ_UNUSED(enumerateCB);
            VQ_UNUSED(endCB);
        }
    };
    using AssetCatalogRequestBus = EBus<AssetCatalogRequests>;
} // namespace VQ::Data
