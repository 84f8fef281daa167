/*
 * Answers product dependency queries from the registry, keeps the ordered list of delta catalogs
 * over the base catalog, and writes delta catalogs and bundle manifests. The recursive queries
 * share one helper that appends an asset's unlisted dependencies to a work list, which the caller
 * walks while it grows. Deltas are merged in list order, so one added at the end is merged
 * straight away, while an insertion or removal rebuilds the registry from the base catalog and the
 * whole list. The mutexes are recursive because these methods call each other with locks held.
 */
#include <VqFramework/Asset/AssetCatalog.h>

#include <VqFramework/FileFunc/WildcardMatch.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <utility>

namespace VqFramework
{
    namespace
    {
        constexpr const char* s_window = "AssetCatalog";
        constexpr const char* s_bundleWindow = "Asset Catalog";
        // Values of the two lowest flag bits. Flags that were left at zero therefore count as
        // preload; 1 and 3 get no special treatment in the queries below.
        constexpr unsigned s_loadBehaviorPreLoad = 0;
        constexpr unsigned s_loadBehaviorNoLoad = 2;

        // Masks off everything above the two lowest bits: flags of binary 110 give 2, which is
        // no-load, whatever the higher bits say.
        unsigned LoadBehaviorFromFlags(const VQStd::bitset<64>& flags)
        {
            return static_cast<unsigned>(flags.to_ullong() & 0x3);
        }
    } // namespace

    // An empty pattern matches nothing, and neither does an asset that is unregistered or has an
    // empty path. A pattern therefore can't exclude a dependency that the registry knows only by
    // id.
    bool AssetCatalog::MatchesPattern(const VQ::Data::AssetId& assetId, const VQStd::string& wildcardPattern) const
    {
        if (wildcardPattern.empty())
        {
            return false;
        }
        // The path is copied under the lock, so the comparison needs no reference into the
        // registry, where another thread could change the entry.
        VQStd::string path;
        {
            std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
            auto found = m_registry->m_assetIdToInfo.find(assetId);
            if (found != m_registry->m_assetIdToInfo.end())
            {
                path = found->second.m_relativePath;
            }
        }
        return !path.empty() && FileFunc::WildcardMatch({ wildcardPattern.data(), wildcardPattern.size() }, { path.data(), path.size() });
    }

    bool AssetCatalog::DoesAssetIdMatchWildcardPattern(const VQ::Data::AssetId& assetId, const VQStd::string& wildcardPattern)
    {
        return MatchesPattern(assetId, wildcardPattern);
    }

    // One step of a walk: `assetSet` holds the ids listed so far and must be the same set for the
    // whole walk, or shared and cyclic dependencies would be listed again and again. An id without
    // a dependency entry adds nothing and is no error.
    void AssetCatalog::AddAssetDependencies(const VQ::Data::AssetId& id, VQStd::unordered_set<VQ::Data::AssetId>& assetSet,
        VQStd::vector<VQ::Data::ProductDependency>& dependencyList, const VQStd::unordered_set<VQ::Data::AssetId>& exclusionList,
        const VQStd::vector<VQStd::string>& wildcardPatternExclusionList, VQ::Data::PreloadAssetListType& preloadAssetList) const
    {
        // Held over the whole loop because it iterates the registry's own vector; MatchesPattern
        // locks the same mutex again on this thread.
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        auto found = m_registry->m_assetDependencies.find(id);
        if (found == m_registry->m_assetDependencies.end())
        {
            return;
        }
        for (const VQ::Data::ProductDependency& dependency : found->second)
        {
            const VQ::Data::AssetId& dependencyId = dependency.m_assetId;
            if (!dependencyId.IsValid() || exclusionList.count(dependencyId) != 0)
            {
                continue;
            }
            bool excluded = false;
            for (const VQStd::string& pattern : wildcardPatternExclusionList)
            {
                if (MatchesPattern(dependencyId, pattern))
                {
                    excluded = true;
                    break;
                }
            }
            if (excluded)
            {
                continue;
            }
            // Recorded before the check for duplicates, since preloads are kept per parent. If A
            // and B both preload C, C is listed once but stands in the preload sets of both A and
            // B.
            if (LoadBehaviorFromFlags(dependency.m_flags) == s_loadBehaviorPreLoad)
            {
                preloadAssetList[id].insert(dependencyId);
            }
            // The first edge to reach an id decides which flags the list carries; later edges to
            // it are dropped.
            if (assetSet.insert(dependencyId).second)
            {
                dependencyList.push_back(dependency);
            }
        }
    }

    AssetCatalog::DependencyOutcome AssetCatalog::GetDirectProductDependencies(const VQ::Data::AssetId& id)
    {
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        auto found = m_registry->m_assetDependencies.find(id);
        if (found == m_registry->m_assetDependencies.end())
        {
            // Here a missing entry is a failure, whereas the recursive queries report success with
            // an empty list for the same id.
            return DependencyOutcome::Failure("Failed to find asset in dependency map");
        }
        return DependencyOutcome::Success(found->second);
    }

    AssetCatalog::DependencyOutcome AssetCatalog::GetAllProductDependencies(const VQ::Data::AssetId& id)
    {
        return GetAllProductDependenciesFilter(id, {}, {});
    }

    // An excluded root yields an empty success. An excluded dependency is neither listed nor
    // walked, so what lies behind it appears only if another path leads there.
    AssetCatalog::DependencyOutcome AssetCatalog::GetAllProductDependenciesFilter(const VQ::Data::AssetId& id,
        const VQStd::unordered_set<VQ::Data::AssetId>& exclusionList, const VQStd::vector<VQStd::string>& wildcardPatternExclusionList)
    {
        if (exclusionList.count(id) != 0)
        {
            return DependencyOutcome::Success({});
        }
        for (const VQStd::string& pattern : wildcardPatternExclusionList)
        {
            if (DoesAssetIdMatchWildcardPattern(id, pattern))
            {
                return DependencyOutcome::Success({});
            }
        }
        // The root is not entered in the set, so a cycle lists it once: with A depending on B and
        // B on A, the result for A is B, then A, and the walk ends because B is already listed.
        VQStd::unordered_set<VQ::Data::AssetId> listed;
        VQStd::vector<VQ::Data::ProductDependency> dependencies;
        // The helper needs somewhere to record preloads; this query discards them.
        VQ::Data::PreloadAssetListType scratchPreloads;
        AddAssetDependencies(id, listed, dependencies, exclusionList, wildcardPatternExclusionList, scratchPreloads);
        // Breadth first: the list grows while it is walked.
        for (size_t position = 0; position < dependencies.size(); ++position)
        {
            // Copied, because the call appends to the same vector and a reallocation would leave a
            // reference to the element dangling.
            const VQ::Data::AssetId next = dependencies[position].m_assetId;
            AddAssetDependencies(next, listed, dependencies, exclusionList, wildcardPatternExclusionList, scratchPreloads);
        }
        return DependencyOutcome::Success(std::move(dependencies));
    }

    // Both output containers are added to, not cleared, so the caller passes them empty for a
    // fresh answer. Example: A has B as no-load and C as preload, and C preloads B. B first goes
    // into `noloadSet`, then C is listed and reaches B again, so the result is C, B, while B also
    // stays in `noloadSet`.
    AssetCatalog::DependencyOutcome AssetCatalog::GetLoadBehaviorProductDependencies(const VQ::Data::AssetId& id,
        VQStd::unordered_set<VQ::Data::AssetId>& noloadSet, VQ::Data::PreloadAssetListType& preloadAssetList)
    {
        const VQStd::unordered_set<VQ::Data::AssetId> noExclusions;
        const VQStd::vector<VQStd::string> noPatterns;
        VQStd::unordered_set<VQ::Data::AssetId> listed;
        VQStd::vector<VQ::Data::ProductDependency> work;
        VQStd::vector<VQ::Data::ProductDependency> result;
        AddAssetDependencies(id, listed, work, noExclusions, noPatterns, preloadAssetList);
        for (size_t position = 0; position < work.size(); ++position)
        {
            const VQ::Data::ProductDependency dependency = work[position];
            if (LoadBehaviorFromFlags(dependency.m_flags) == s_loadBehaviorNoLoad)
            {
                // Not walked; reached again through another dependency it is listed and walked after all.
                noloadSet.insert(dependency.m_assetId);
                // Without this the helper would treat the id as seen and drop a later edge that
                // does load it. Ids that were walked stay in the set, so the walk still ends.
                listed.erase(dependency.m_assetId);
                continue;
            }
            result.push_back(dependency);
            AddAssetDependencies(dependency.m_assetId, listed, work, noExclusions, noPatterns, preloadAssetList);
        }
        return DependencyOutcome::Success(std::move(result));
    }

    void AssetCatalog::ApplyDeltaCatalog(VQStd::shared_ptr<AssetRegistry> deltaCatalog)
    {
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        m_registry->AddRegistry(deltaCatalog);
    }

    void AssetCatalog::AddCatalogEntry(VQStd::shared_ptr<AssetRegistry> deltaCatalog)
    {
        std::lock_guard<std::recursive_mutex> lock(m_deltaCatalogMutex);
        m_deltaCatalogs.push_back(std::move(deltaCatalog));
    }

    void AssetCatalog::InsertCatalogEntry(VQStd::shared_ptr<AssetRegistry> deltaCatalog, size_t slotNum)
    {
        std::lock_guard<std::recursive_mutex> lock(m_deltaCatalogMutex);
        // Every rebuild merges each entry of the list: an empty one has nothing to merge and must not be there.
        if (!deltaCatalog)
        {
            return;
        }
        // A slot equal to the size is valid and appends: with two entries, slots 0 to 2 are
        // accepted and 3 is refused.
        if (slotNum > m_deltaCatalogs.size())
        {
            VQ_Warning(s_window, false, "Catalog name %p can't be inserted at slot %u", static_cast<void*>(deltaCatalog.get()),
                static_cast<unsigned>(slotNum));
            return;
        }
        m_deltaCatalogs.insert(m_deltaCatalogs.begin() + static_cast<std::ptrdiff_t>(slotNum), std::move(deltaCatalog));
    }

    bool AssetCatalog::AddDeltaCatalog(VQStd::shared_ptr<AssetRegistry> deltaCatalog)
    {
        // Checked here because AddCatalogEntry stores whatever it gets, and an empty entry would
        // then be merged at each rebuild.
        if (!deltaCatalog)
        {
            return false;
        }
        AddCatalogEntry(deltaCatalog);
        // No rebuild is needed: the new delta is last in the list, so merging it onto the current
        // registry keeps the merge order.
        ApplyDeltaCatalog(deltaCatalog);
        return true;
    }

    bool AssetCatalog::InsertDeltaCatalog(VQStd::shared_ptr<AssetRegistry> deltaCatalog, size_t slotNum)
    {
        // Held until the rebuild is done, so the slot that was checked is still the slot that is
        // used.
        std::lock_guard<std::recursive_mutex> lock(m_deltaCatalogMutex);
        // A slot beyond the end, or no catalog, is refused; the catalogs are rebuilt all the same.
        const bool inserted = deltaCatalog && slotNum <= m_deltaCatalogs.size();
        // The move empties `deltaCatalog`, which is why the result is worked out beforehand. That
        // result speaks of the insertion, not of the rebuild.
        InsertCatalogEntry(std::move(deltaCatalog), slotNum);
        ReloadCatalogs();
        return inserted;
    }

    bool AssetCatalog::InsertDeltaCatalogBefore(VQStd::shared_ptr<AssetRegistry> deltaCatalog, VQStd::shared_ptr<AssetRegistry> afterDeltaCatalog)
    {
        if (!afterDeltaCatalog)
        {
            // Before nothing means at the end: a delta refused there is refused here.
            return AddDeltaCatalog(deltaCatalog);
        }
        // Keeps the slot found by the search valid until the insertion, which locks the mutex
        // again.
        std::lock_guard<std::recursive_mutex> lock(m_deltaCatalogMutex);
        for (size_t slot = 0; slot < m_deltaCatalogs.size(); ++slot)
        {
            // Compares pointers, not content: a separately loaded registry of the same file is not
            // found.
            if (m_deltaCatalogs[slot] == afterDeltaCatalog)
            {
                return InsertDeltaCatalog(deltaCatalog, slot);
            }
        }
        VQ_Warning(s_window, false, "Failed to find catalog %p to insert %p in front of", static_cast<void*>(afterDeltaCatalog.get()),
            static_cast<void*>(deltaCatalog.get()));
        return false;
    }

    bool AssetCatalog::RemoveDeltaCatalog(VQStd::shared_ptr<AssetRegistry> deltaCatalog)
    {
        std::lock_guard<std::recursive_mutex> lock(m_deltaCatalogMutex);
        for (auto entry = m_deltaCatalogs.begin(); entry != m_deltaCatalogs.end(); ++entry)
        {
            if (*entry == deltaCatalog)
            {
                // Takes out the first match only, so a registry that was added twice remains once.
                // The erase invalidates the iterator, hence the return straight after it.
                m_deltaCatalogs.erase(entry);
                return ReloadCatalogs();
            }
        }
        VQ_Warning(s_window, false, "Failed to remove delta catalog %p (Not found)", static_cast<void*>(deltaCatalog.get()));
        return false;
    }

    // Rebuilds the registry as base catalog plus deltas in list order. With neither a delta nor a
    // base name it returns false before the reset, and the registry keeps its content.
    bool AssetCatalog::ReloadCatalogs()
    {
        bool noDeltas = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_deltaCatalogMutex);
            noDeltas = m_deltaCatalogs.empty();
        }
        bool noBase = false;
        {
            // Released at the end of this scope, because the delta list is locked again below and
            // taking that lock with this one held would reverse the lock order.
            std::lock_guard<std::recursive_mutex> lock(m_baseCatalogNameMutex);
            noBase = m_baseCatalogName.empty();
        }
        if (noDeltas && noBase)
        {
            VQ_Warning(s_window, false, "CatalogList is empty - Failed to reload catalog list");
            return false;
        }
        // The reset must come first, since merging only adds to what is there: entries of a
        // removed delta would otherwise stay.
        ResetRegistry();
        LoadBaseCatalogInternal();
        std::lock_guard<std::recursive_mutex> lock(m_deltaCatalogMutex);
        for (const VQStd::shared_ptr<AssetRegistry>& deltaCatalog : m_deltaCatalogs)
        {
            ApplyDeltaCatalog(deltaCatalog);
        }
        return true;
    }

    // Builds the delta in a local registry from entries of the current one, so the catalog itself
    // is unchanged. A single path without an id fails the whole call before anything is written.
    bool AssetCatalog::CreateDeltaCatalog(const VQStd::vector<VQStd::string>& files, const VQStd::string& filePath)
    {
        AssetRegistry deltaRegistry;
        for (const VQStd::string& file : files)
        {
            VQ::Data::AssetId id;
            {
                std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
                id = m_registry->GetAssetIdByPath(file.c_str());
            }
            if (!id.IsValid())
            {
                VQ_Error(s_bundleWindow, false,
                    "Asset Catalog::CreateDeltaCatalog - Failed to add asset \"%s\" to the delta asset registry. Couldn't determine Asset ID for "
                    "the given asset. This likely means that it is not in the source asset catalog.",
                    file.c_str());
                return false;
            }
            if (deltaRegistry.m_assetIdToInfo.count(id) != 0)
            {
                // Named again (two seeds reach it, or a path in other letter case): listed already, and its
                // dependencies would be appended a second time.
                continue;
            }
            deltaRegistry.RegisterAsset(id, GetAssetInfoById(id));
            const DependencyOutcome dependencies = GetDirectProductDependencies(id);
            // No dependency entry is no error here: the asset goes into the delta without
            // dependencies. Only direct ones are copied for each file.
            if (dependencies.IsSuccess())
            {
                for (const VQ::Data::ProductDependency& dependency : dependencies.GetValue())
                {
                    deltaRegistry.RegisterAssetDependency(id, dependency);
                }
            }
        }
        if (!SaveCatalog(filePath.c_str(), &deltaRegistry))
        {
            VQ_Error(s_bundleWindow, false, "Failed to serialize delta catalog %s.", filePath.c_str());
            return false;
        }
        return true;
    }

    bool AssetCatalog::CreateBundleManifest(const VQStd::string& deltaCatalogPath, const VQStd::vector<VQStd::string>& dependentBundleNames,
        const VQStd::string& fileDirectory, int bundleVersion, const VQStd::vector<VQ::IO::Path>& levelDirs)
    {
        // The casts let one comparison refuse both ends: -1 turns into the largest unsigned value
        // and is refused just as 4 is, while 0 to 3 pass.
        if (static_cast<unsigned>(bundleVersion) > static_cast<unsigned>(AssetBundleManifest::CurrentBundleVersion))
        {
            VQ_Error(s_bundleWindow, false, "Invalid bundle version (%d), Current bundle version is (%d).", bundleVersion,
                AssetBundleManifest::CurrentBundleVersion);
            return false;
        }
        // What a bundle version did not know yet stays out of its manifest.
        AssetBundleManifest manifest;
        manifest.m_bundleVersion = bundleVersion;
        if (bundleVersion > 0)
        {
            manifest.m_catalogName = deltaCatalogPath;
            manifest.m_dependentBundleNames = dependentBundleNames;
        }
        // Level folders handed in with version 0 or 1 are left out without a warning.
        if (bundleVersion >= 2)
        {
            manifest.SetLevelsDirectory(levelDirs);
        }
        VQStd::string manifestPath;
        // The manifest goes into `fileDirectory`; the delta catalog's path is only recorded in it
        // as text and is not checked here.
        VQ::StringFunc::Path::ConstructFull(fileDirectory.c_str(), AssetBundleManifest::s_manifestFileName, manifestPath, true);
        const bool saved = SaveAssetBundleManifest(manifestPath.c_str(), &manifest);
        if (!saved)
        {
            VQ_Error(s_bundleWindow, false, "Failed to serialize bundle manifest %s.", deltaCatalogPath.c_str());
        }
        return saved;
    }
} // namespace VqFramework
