// The walk from the seeds of one platform to its asset list.
#include <VqToolsFramework/Asset/AssetSeedManager.h>

#include <VqToolsFramework/Asset/AssetFileRules.h>

#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalog.h>
#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalogBus.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Math/Sha1.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/StringFunc/StringFuncPath.h>

namespace VqToolsFramework
{
    namespace
    {
        using VQ::PlatformDefaults::PlatformHelper;
        using CatalogBus = AssetCatalog::PlatformAddressedAssetCatalogRequestBus;

        constexpr const char* Window = "AssetSeedManager";

        VQStd::string IdText(const VQ::Data::AssetId& id) { return id.ToString(); }

        // Asks the platform's catalog about one pattern after another and stops at the first hit.
        // With no patterns it returns false without calling the bus.
        bool MatchesAnyPattern(const VQ::Data::AssetId& id, PlatformId platform, const AssetSeedManager::WildcardPatterns& patterns)
        {
            for (const VQStd::string& pattern : patterns)
            {
                // Starts at false for each pattern, so a call that no catalog answers counts as no
                // match.
                bool matches = false;
                CatalogBus::EventResult(matches, platform, &VQ::Data::AssetCatalogRequests::DoesAssetIdMatchWildcardPattern, id, pattern);
                if (matches)
                {
                    return true;
                }
            }
            return false;
        }

        //! The file's hash, or false when it could not be read whole; an empty file hashes to zero words.
        bool HashFile(const VQStd::string& fullPath, VQ::u64& length, AssetFileInfo::Hash& hash)
        {
            // A FIFO standing in the cache would hold the walk until some other program wrote into it.
            VQ::IO::FileIOStream file;
            // The kind of file is tested first; the short circuit keeps Open from being reached
            // when that test fails.
            if (!IsRegularFileOrNothing(fullPath) || !file.Open(fullPath.c_str(), VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary))
            {
                VQ_Warning(Window, false, "Failed to open asset ( %s ).\n", fullPath.c_str());
                return false;
            }
            length = file.GetLength();
            hash = {};
            // Zero words are this code's own mark for an empty file. They are not the SHA-1 of no
            // bytes, which is not zero, so such a file must not be compared with a hash computed
            // elsewhere.
            if (length == 0)
            {
                return true;
            }
            // The file is held in memory whole, so the largest asset sets the peak memory of the
            // walk.
            VQStd::vector<VQ::u8> bytes(static_cast<std::size_t>(length));
            // A short read is a failure: the rest of the buffer would still be the vector's zeros,
            // and the hash would describe content that the file does not have.
            if (file.Read(length, bytes.data()) != length)
            {
                VQ_Warning(Window, false, "Failed to read entire asset file ( %s ).\n", fullPath.c_str());
                return false;
            }
            VQ::Sha1 sha;
            sha.Update(bytes.data(), bytes.size());
            hash = sha.FinalWords();
            return true;
        }
    } // namespace

    // Takes one of two routes with the same exclusions and patterns. With a debug list, the debug
    // walk fills that list and is handed the cycle set; without one, the platform's catalog
    // answers in a single call and the cycle set stays untouched.
    AssetSeedManager::DependencyOutcome AssetSeedManager::GetAllProductDependencies(const VQ::Data::AssetId& assetId, PlatformId platform,
        const ExclusionList& exclusionList, AssetFileDebugInfoList* debugList, VQStd::unordered_set<VQ::Data::AssetId>& cycleSet,
        const WildcardPatterns& wildcardPatterns) const
    {
        if (debugList)
        {
            return AssetFileDebugInfoList::GetAllProductDependenciesDebug(assetId, platform, *debugList, &cycleSet, exclusionList, wildcardPatterns);
        }
        // Begins as a failure with no text, so a platform whose catalog does not answer is
        // reported as failed, not as an asset without dependencies.
        DependencyOutcome result = DependencyOutcome::Failure(VQStd::string());
        CatalogBus::EventResult(
            result, platform, &VQ::Data::AssetCatalogRequests::GetAllProductDependenciesFilter, assetId, exclusionList, wildcardPatterns);
        return result;
    }

    // Appends each accepted seed, then what its walk returns. If seed A depends on C and B, and B
    // is a seed too, the result is A, C, B. B is skipped at its own turn because it is already in
    // the added set, which relies on A's walk having brought B's dependencies along.
    AssetSeedManager::AssetsInfoList AssetSeedManager::GetDependenciesInfo(
        PlatformId platform, const ExclusionList& exclusionList, AssetFileDebugInfoList* debugList, const WildcardPatterns& wildcardPatterns) const
    {
        AssetsInfoList result;
        if (m_assetSeedList.empty())
        {
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf(Window, "Asset Seed list is empty.\n");
            }
            return result;
        }
        // Tested once before the loop, since without a catalog the lookup of each seed could only
        // end in an error report.
        if (!PlatformAddressedAssetCatalog::CatalogExists(platform))
        {
            return result;
        }
        VQStd::unordered_set<VQ::Data::AssetId> added;
        VQStd::unordered_set<VQ::Data::AssetId> cycleSet;
        for (const VqFramework::SeedInfo& seed : m_assetSeedList)
        {
            // This leaves out the seed itself, not the asset: it can still enter the list as a
            // dependency of another seed that is on the platform.
            if (!PlatformHelper::HasPlatformFlag(seed.GetPlatformFlags(), platform))
            {
                continue;
            }
            const VQ::Data::AssetInfo info = GetAssetInfoById(seed.m_assetId, platform, seed.m_seedListPath, seed.m_assetRelativePath);
            // Comes before the exclusion test, so a seed that is then excluded still has its entry
            // in the debug list. An entry made by an earlier seed's walk is kept as it is.
            if (debugList && debugList->m_fileDebugInfoList.find(info.m_assetId) == debugList->m_fileDebugInfoList.end())
            {
                debugList->m_fileDebugInfoList[info.m_assetId].m_assetId = info.m_assetId;
            }
            // Skipping a seed here skips its walk too, so an excluded seed brings in none of its
            // dependencies. The two set lookups stand before the pattern test, which costs a
            // catalog call for each pattern.
            if (added.count(info.m_assetId) || exclusionList.count(info.m_assetId) || MatchesAnyPattern(info.m_assetId, platform, wildcardPatterns))
            {
                continue;
            }
            result.push_back(info);
            added.insert(info.m_assetId);

            // The set belongs to one walk. Ids left from the previous seed could be taken for a
            // cycle in this one.
            cycleSet.clear();
            const DependencyOutcome dependencies =
                GetAllProductDependencies(seed.m_assetId, platform, exclusionList, debugList, cycleSet, wildcardPatterns);
            // The seed is already in the result and stays there; a failed walk costs its
            // dependencies, and the loop goes on with the next seed.
            if (!dependencies.IsSuccess())
            {
                VQ_Error(Window, false, "Unable to retrieve all product dependencies for asset ( %s ) with asset id ( %s ).\n",
                    info.m_relativePath.c_str(), IdText(seed.m_assetId).c_str());
                continue;
            }
            for (const VQ::Data::ProductDependency& dependency : dependencies.GetValue())
            {
                // The insert both tests and records the id, so an asset shared by several seeds is
                // listed at its first appearance. Exclusions and patterns are not tested again, as
                // the walk was given them.
                if (!dependency.m_assetId.IsValid() || !added.insert(dependency.m_assetId).second)
                {
                    continue;
                }
                // A dependency has no path hint of its own, so an empty one is passed; the seed
                // list path still tells which file led to it.
                result.push_back(GetAssetInfoById(dependency.m_assetId, platform, seed.m_seedListPath, VQStd::string()));
            }
        }
        return result;
    }

    // Keeps the order of the walk and drops entries one at a time, so a bad file costs just its
    // own entry. The loss shows in the reports, not in the return value: the list may be shorter
    // than the walk's.
    AssetFileInfoList AssetSeedManager::GetDependencyList(
        PlatformId platform, const ExclusionList& exclusionList, AssetFileDebugInfoList* debugList, const WildcardPatterns& wildcardPatterns) const
    {
        AssetFileInfoList list;
        // The walk runs before the file IO is tested, so the debug list can be filled even when
        // the returned list is empty.
        const AssetsInfoList infos = GetDependenciesInfo(platform, exclusionList, debugList, wildcardPatterns);
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        VQ_Assert(fileIO, "VQ::IO::FileIOBase must be ready for use.\n");
        if (fileIO == nullptr)
        {
            return list; // nothing can be checked without the file IO
        }
        const VQStd::string root = PlatformAddressedAssetCatalog::GetAssetRootForPlatform(platform);
        for (const VQ::Data::AssetInfo& info : infos)
        {
            if (!info.m_assetId.IsValid())
            {
                continue;
            }
            if (info.m_relativePath.empty())
            {
                VQ_Warning(Window, false, "Asset with asset id ( %s ) is missing relative path information in the asset catalog.\n",
                    IdText(info.m_assetId).c_str());
                continue;
            }
            VQStd::string fullPath;
            VQ::StringFunc::Path::Join(root.c_str(), info.m_relativePath.c_str(), fullPath, true, true);
            if (!fileIO->Exists(fullPath.c_str()))
            {
                VQ_Warning(Window, false, "Asset ( %s ) does not exist in the cache folder.\n", fullPath.c_str());
                continue;
            }
            VQ::u64 length = 0;
            AssetFileInfo::Hash hash{};
            if (!HashFile(fullPath, length, hash))
            {
                continue;
            }
            // The file IO resolves the catalog's relative path under its products alias.
            const VQ::u64 modificationTime = fileIO->ModificationTime(info.m_relativePath.c_str());
            // Reached after the checks have passed, so an asset whose file failed one gets no size
            // from here.
            if (debugList)
            {
                AssetFileDebugInfo& debugInfo = debugList->m_fileDebugInfoList[info.m_assetId];
                debugInfo.m_assetRelativePath = info.m_relativePath;
                debugInfo.m_fileSize = length;
            }
            list.m_fileInfoList.emplace_back(info.m_assetId, info.m_relativePath, modificationTime, hash);
        }
        return list;
    }

    bool AssetSeedManager::SaveAssetFileInfo(const VQStd::string& destinationFilePath, PlatformFlags platformFlags,
        const ExclusionList& exclusionList, const VQStd::string& debugFilePath, const WildcardPatterns& wildcardPatterns)
    {
        const auto platforms = PlatformHelper::GetPlatformIndicesInterpreted(platformFlags);
        // None and several are both refused before anything is walked or written; platforms[0]
        // below depends on it.
        if (platforms.size() != 1)
        {
            VQ_Warning(Window, false, "AssetSeedManager::SaveAssetFileInfo can only operate on one platform at a time.\n");
            return false;
        }
        AssetFileDebugInfoList debugList;
        // A null pointer switches off the debug collecting all the way down and selects the
        // catalog's route in GetAllProductDependencies.
        AssetFileDebugInfoList* debug = debugFilePath.empty() ? nullptr : &debugList;
        const AssetFileInfoList list = GetDependencyList(platforms[0], exclusionList, debug, wildcardPatterns);
        // The asset list is written first. If that fails, no debug file is attempted; if only the
        // debug file fails, the result is false although the asset list is already on disk.
        bool saved = AssetFileInfoList::Save(list, destinationFilePath);
        if (saved && debug)
        {
            debugList.BuildHumanReadableString();
            saved = VQ::Utils::SaveObjectToFile(
                debugFilePath.c_str(), VQ::DataStream::StreamXml, &debugList, VQ::VqTypeInfo<AssetFileDebugInfoList>::Uuid(),
                VQ::EntityUtils::GetApplicationSerializeContext());
        }
        return saved;
    }

    // The checks run from the name to the content: extension, existence, kind of file, then the
    // parse. Each one ends in its own message.
    VQ::Outcome<AssetFileInfoList, VQStd::string> AssetSeedManager::LoadAssetFileInfo(const VQStd::string& assetListFilePath)
    {
        using Result = VQ::Outcome<AssetFileInfoList, VQStd::string>;
        if (auto valid = AssetFileInfoList::ValidateAssetListFileExtension(assetListFilePath); !valid)
        {
            return Result::Failure(valid.GetError());
        }
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (fileIO == nullptr || !fileIO->Exists(assetListFilePath.c_str()))
        {
            return Result::Failure(VQStd::string::format("Unable to load Asset List file ( %s ): file does not exist.", assetListFilePath.c_str()));
        }
        // The same guard as in HashFile: opening a FIFO to read could block until something writes
        // to it.
        if (!IsRegularFileOrNothing(assetListFilePath))
        {
            return Result::Failure(VQStd::string::format("Unable to load Asset List file ( %s ): it is not a regular file.", assetListFilePath.c_str()));
        }
        // Read into a local list, so whatever a failed load left in it is dropped and the caller
        // gets just the error text.
        AssetFileInfoList list;
        if (!VQ::Utils::LoadObjectFromFileInPlace(assetListFilePath.c_str(), VQ::VqTypeInfo<AssetFileInfoList>::Uuid(), &list,
                VQ::EntityUtils::GetApplicationSerializeContext()))
        {
            return Result::Failure(VQStd::string::format("Unable to load Asset List file ( %s ).", assetListFilePath.c_str()));
        }
        return Result::Success(std::move(list));
    }
} // namespace VqToolsFramework
