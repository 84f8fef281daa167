/*
 * Serves one platform's asset catalog on a bus address equal to the platform id, so callers can
 * query the products of a platform other than the running one. Construction loads the catalog file
 * from that platform's folder under the cache root and connects to the address only if the load
 * succeeded and no other catalog holds it. From then on requests arrive through the bus handler
 * and are passed to the inherited catalog, which holds the data. The static path functions need no
 * instance and give the same locations that loading uses.
 */
#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalog.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/PlatformId/PlatformDefaults.h>
#include <VqCore/Settings/SettingsRegistry.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* CacheRootKey = "/ZENO/Runtime/FilePaths/CacheProjectRootFolder";
        // Loading and CatalogExists both reach this name through
        // GetCatalogRegistryPathForPlatform, so they look at the same file.
        constexpr const char* CatalogFileName = "assetcatalog.xml";
    } // namespace

    // A failed load or an occupied address does not fail construction: the object exists, but
    // requests sent to the platform's address don't reach it.
    PlatformAddressedAssetCatalog::PlatformAddressedAssetCatalog(VQ::PlatformDefaults::PlatformId platformId, bool directConnections)
        : VqFramework::AssetCatalog(directConnections)
        , m_platformId(platformId)
    {
        // Runs after m_platformId is set, because both the file path and the bus address are
        // derived from it.
        InitCatalog();
    }

    PlatformAddressedAssetCatalog::~PlatformAddressedAssetCatalog()
    {
        // Leaves the address before the inherited catalog is destroyed, so no request is
        // dispatched to an object that is partly gone. Without a connection, as after a failed
        // load, there is nothing to leave.
        PlatformAddressedAssetCatalogRequestBus::Handler::BusDisconnect();
    }

    // May be called again to reload the file. The outcome of the load decides the connection:
    // success keeps or takes the address, failure gives it up.
    void PlatformAddressedAssetCatalog::InitCatalog()
    {
        const VQStd::string catalogPath = GetCatalogRegistryPath();
        // Loads before connecting, so that the first request on the address already finds the
        // entries. The qualified name goes straight to the inherited loader.
        if (VqFramework::AssetCatalog::LoadCatalog(catalogPath.c_str()))
        {
            // Loaded again, a catalog that already serves its address keeps it: it is no rival of its own.
            if (PlatformAddressedAssetCatalogRequestBus::Handler::BusIsConnectedId(m_platformId))
            {
                // This test has to precede the HasHandlers one, which would also count this
                // catalog's own connection and report a reload as a conflict.
                return;
            }
            // The address holds one catalog. Taken over, it would be left empty once this one goes, while the
            // catalog that served it first is still alive.
            if (PlatformAddressedAssetCatalogRequestBus::HasHandlers(m_platformId))
            {
                VQ_Error("PlatformAddressedAssetCatalog", false, "Platform %s already has a catalog; this one is not reachable on its address.",
                    VQ::PlatformDefaults::PlatformHelper::GetPlatformName(m_platformId));
                // The loaded entries stay, so calls made directly on this object still work. A
                // later InitCatalog connects it if the address has become free.
                return;
            }
            PlatformAddressedAssetCatalogRequestBus::Handler::BusConnect(m_platformId);
        }
        else
        {
            // Whatever it answered before came from a file it no longer holds.
            PlatformAddressedAssetCatalogRequestBus::Handler::BusDisconnect();
            VQ_Error("PlatformAddressedAssetCatalog", false, "Failed to load catalog.");
        }
    }

    VQStd::string PlatformAddressedAssetCatalog::GetCatalogRegistryPath() const
    {
        return GetCatalogRegistryPathForPlatform(m_platformId);
    }

    // Joins the cache root from the settings and the platform's name: root "D:/Game/Cache" and a
    // platform named "pc" give "D:/Game/Cache/pc".
    VQStd::string PlatformAddressedAssetCatalog::GetAssetRootForPlatform(VQ::PlatformDefaults::PlatformId platformId)
    {
        VQStd::string cacheRoot;
        VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        // Without a registry or without the key there is no root to build on: the result is an
        // empty string and a warning, not an error.
        if (!registry || !registry->Get(cacheRoot, CacheRootKey))
        {
            VQ_Warning("PlatformAddressedAssetCatalog", false, "Failed to retrieve valid project cache root from Settings Registry at key %s",
                CacheRootKey);
            return {};
        }
        return (VQ::IO::Path(cacheRoot) / VQ::PlatformDefaults::PlatformHelper::GetPlatformName(platformId)).Native();
    }

    VQStd::string PlatformAddressedAssetCatalog::GetCatalogRegistryPathForPlatform(VQ::PlatformDefaults::PlatformId platformId)
    {
        return (VQ::IO::Path(GetAssetRootForPlatform(platformId)) / CatalogFileName).Native();
    }

    // Tells only that the file is present, not that it loads. Without a file IO instance the
    // answer is false.
    bool PlatformAddressedAssetCatalog::CatalogExists(VQ::PlatformDefaults::PlatformId platformId)
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        return fileIO && fileIO->Exists(GetCatalogRegistryPathForPlatform(platformId).c_str());
    }

    // Every request answered on the platform address is the catalog's own answer.
    void PlatformAddressedAssetCatalog::EnableCatalogForAsset(const VQ::Data::AssetType& assetType)
    {
        // The base class must be named here and in the forwards below: an unqualified call would
        // find this override again and recurse without end.
        VqFramework::AssetCatalog::EnableCatalogForAsset(assetType);
    }
    void PlatformAddressedAssetCatalog::GetHandledAssetTypes(VQ::Data::AssetTypeList& assetTypes)
    {
        VqFramework::AssetCatalog::GetHandledAssetTypes(assetTypes);
    }
    void PlatformAddressedAssetCatalog::DisableCatalog() { VqFramework::AssetCatalog::DisableCatalog(); }
    void PlatformAddressedAssetCatalog::StartMonitoringAssets() { VqFramework::AssetCatalog::StartMonitoringAssets(); }
    void PlatformAddressedAssetCatalog::StopMonitoringAssets() { VqFramework::AssetCatalog::StopMonitoringAssets(); }
    bool PlatformAddressedAssetCatalog::LoadCatalog(const char* catalogRegistryFile)
    {
        // Unlike InitCatalog, this takes the file from the caller and leaves the bus connection as
        // it is.
        return VqFramework::AssetCatalog::LoadCatalog(catalogRegistryFile);
    }
    // Clearing does not disconnect: the catalog keeps its address and goes on answering there.
    void PlatformAddressedAssetCatalog::ClearCatalog() { VqFramework::AssetCatalog::ClearCatalog(); }
    bool PlatformAddressedAssetCatalog::SaveCatalog(const char* outputFile) { return VqFramework::AssetCatalog::SaveCatalog(outputFile); }
    bool PlatformAddressedAssetCatalog::AddDeltaCatalog(VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog)
    {
        return VqFramework::AssetCatalog::AddDeltaCatalog(deltaCatalog);
    }
    bool PlatformAddressedAssetCatalog::InsertDeltaCatalog(VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog, size_t slotNum)
    {
        return VqFramework::AssetCatalog::InsertDeltaCatalog(deltaCatalog, slotNum);
    }
    bool PlatformAddressedAssetCatalog::InsertDeltaCatalogBefore(
        VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog, VQStd::shared_ptr<VqFramework::AssetRegistry> afterDeltaCatalog)
    {
        // Both arguments have the same type, so swapping them would still compile; the catalog to
        // insert comes first.
        return VqFramework::AssetCatalog::InsertDeltaCatalogBefore(deltaCatalog, afterDeltaCatalog);
    }
    bool PlatformAddressedAssetCatalog::RemoveDeltaCatalog(VQStd::shared_ptr<VqFramework::AssetRegistry> deltaCatalog)
    {
        return VqFramework::AssetCatalog::RemoveDeltaCatalog(deltaCatalog);
    }
    bool PlatformAddressedAssetCatalog::CreateBundleManifest(const VQStd::string& deltaCatalogPath,
        const VQStd::vector<VQStd::string>& dependentBundleNames, const VQStd::string& fileDirectory, int bundleVersion,
        const VQStd::vector<VQ::IO::Path>& levelDirs)
    {
        return VqFramework::AssetCatalog::CreateBundleManifest(deltaCatalogPath, dependentBundleNames, fileDirectory, bundleVersion, levelDirs);
    }
    bool PlatformAddressedAssetCatalog::CreateDeltaCatalog(const VQStd::vector<VQStd::string>& files, const VQStd::string& filePath)
    {
        return VqFramework::AssetCatalog::CreateDeltaCatalog(files, filePath);
    }
    void PlatformAddressedAssetCatalog::AddExtension(const char* extension) { VqFramework::AssetCatalog::AddExtension(extension); }
    void PlatformAddressedAssetCatalog::RegisterAsset(const VQ::Data::AssetId& id, VQ::Data::AssetInfo& info)
    {
        VqFramework::AssetCatalog::RegisterAsset(id, info);
    }
    void PlatformAddressedAssetCatalog::UnregisterAsset(const VQ::Data::AssetId& id) { VqFramework::AssetCatalog::UnregisterAsset(id); }
    VQStd::string PlatformAddressedAssetCatalog::GetAssetPathById(const VQ::Data::AssetId& id)
    {
        return VqFramework::AssetCatalog::GetAssetPathById(id);
    }
    VQ::Data::AssetInfo PlatformAddressedAssetCatalog::GetAssetInfoById(const VQ::Data::AssetId& id)
    {
        return VqFramework::AssetCatalog::GetAssetInfoById(id);
    }
    VQ::Data::AssetId PlatformAddressedAssetCatalog::GetAssetIdByPath(
        const char* path, const VQ::Data::AssetType& typeToRegister, bool autoRegisterIfNotFound)
    {
        return VqFramework::AssetCatalog::GetAssetIdByPath(path, typeToRegister, autoRegisterIfNotFound);
    }
    // The debug dependency walk asks this over the bus with a failure preset as its result. If no
    // catalog is connected for the platform, that failure stands and the walk stops at that asset.
    PlatformAddressedAssetCatalog::DependencyOutcome PlatformAddressedAssetCatalog::GetDirectProductDependencies(const VQ::Data::AssetId& id)
    {
        return VqFramework::AssetCatalog::GetDirectProductDependencies(id);
    }
    PlatformAddressedAssetCatalog::DependencyOutcome PlatformAddressedAssetCatalog::GetAllProductDependencies(const VQ::Data::AssetId& id)
    {
        return VqFramework::AssetCatalog::GetAllProductDependencies(id);
    }
    PlatformAddressedAssetCatalog::DependencyOutcome PlatformAddressedAssetCatalog::GetAllProductDependenciesFilter(const VQ::Data::AssetId& id,
        const VQStd::unordered_set<VQ::Data::AssetId>& exclusionList, const VQStd::vector<VQStd::string>& wildcardPatternExclusionList)
    {
        return VqFramework::AssetCatalog::GetAllProductDependenciesFilter(id, exclusionList, wildcardPatternExclusionList);
    }
    // The debug walk calls this with the asset being walked, not the dependency it found, and
    // presets false, so an unserved address excludes nothing.
    bool PlatformAddressedAssetCatalog::DoesAssetIdMatchWildcardPattern(const VQ::Data::AssetId& assetId, const VQStd::string& wildcardPattern)
    {
        return VqFramework::AssetCatalog::DoesAssetIdMatchWildcardPattern(assetId, wildcardPattern);
    }
    void PlatformAddressedAssetCatalog::EnumerateAssets(BeginAssetEnumerationCB beginCB, AssetEnumerationCB enumerateCB, EndAssetEnumerationCB endCB)
    {
        VqFramework::AssetCatalog::EnumerateAssets(beginCB, enumerateCB, endCB);
    }
} // namespace VqToolsFramework
