/*
 * Packs the products of an asset list into a main archive and, when the size limit demands it,
 * numbered companion archives, and gives an existing archive a catalog and manifest. Lists,
 * catalogs and manifests are first written as loose files in a scratch folder, then handed to the
 * archive bus, and each archive call is waited for before that folder is removed. In a build the
 * products and catalogs go in archive by archive, the manifests follow once the companion names
 * are known, and the "_temp" working files are renamed last. The first manifest records the
 * companions, which is how a later build to the same path finds and deletes the old set.
 */
#include <VqToolsFramework/AssetBundle/AssetBundleComponent.h>

#include <VqToolsFramework/Asset/AssetFileRules.h>
#include <VqToolsFramework/Archive/ArchiveCommandsBus.h>
#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalog.h>
#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalogBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ContainedWrite.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/Utils/EnginePaths.h>

#include <chrono>
#include <limits>
#include <thread>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "AssetBundle";
        // Marks both working archives and scratch folders. For "game.pak" the working archive is
        // "game.pak_temp" and the scratch folder "game_temp", so the two do not collide.
        constexpr const char* TempSuffix = "_temp";
        constexpr const char* ListFileName = "ListFile.txt";
        // Counts the first try as well: four calls to the archive at most.
        constexpr int InjectAttempts = 4;
        // Also includes the first try, so a rename that keeps failing waits twice, between the
        // tries.
        constexpr int RenameAttempts = 3;
        // An exclusive bound: the search gives up when its counter reaches 20, so offsets 1 to 19
        // from the last used number are tried.
        constexpr int MaxCompanionCandidates = 20;

        template<class... Args>
        void Info(const char* format, Args... args)
        {
            // The messages sent through here are progress only; failures go to VQ_Error or
            // VQ_Warning and do not depend on this level.
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf(Window, format, args...);
            }
        }

        //! The answer of an archive operation; false when no archive component answers.
        template<class Fn, class... Args>
        bool RunArchive(Fn fn, const Args&... args)
        {
            std::future<bool> result;
            ArchiveCommandsBus::BroadcastResult(result, fn, args...);
            // A future nobody filled in is not valid, and calling get() on it would be undefined,
            // hence the test first. get() blocks until the operation has ended, so callers may
            // delete the files they passed as soon as this returns.
            return result.valid() && result.get();
        }

        VQStd::string EngineJoined(const VQStd::string& path)
        {
            return VQStd::string((VQ::IO::Path(VQ::Utils::GetEnginePath().c_str()) / VQStd::string_view(path)).c_str());
        }

        VQStd::string FolderOf(const VQStd::string& path)
        {
            VQStd::string folder;
            VQ::StringFunc::Path::GetFullPath(path.c_str(), folder);
            return folder;
        }

        VQStd::string ScratchFolderOf(const VQStd::string& bundlePath)
        {
            // The extension goes before the suffix is added, so "game.pak" and its working file
            // "game.pak_temp" both lead to "game_temp", while the companion "game__1.pak_temp"
            // leads to "game__1_temp".
            VQStd::string folder = bundlePath;
            VQ::StringFunc::Path::StripExtension(folder);
            return folder + TempSuffix;
        }

        VQStd::string Joined(const VQStd::string& folder, const char* name)
        {
            VQStd::string path;
            VQ::StringFunc::Path::Join(folder.c_str(), name, path);
            return path;
        }

        //! A folder this operation makes, and removes with its content whatever the outcome.
        class ScratchFolder
        {
        public:
            explicit ScratchFolder(const VQStd::string& bundlePath)
                : m_path(ScratchFolderOf(bundlePath))
            {
                // A folder of that name that is there already is not this operation's: its files must neither be
                // overwritten nor removed with it, so the first free name beside it serves instead.
                constexpr int MostAlternatives = 99;
                // Kept apart from m_path so that every alternative is built from the original
                // name: "game_temp_1", "game_temp_2", not "game_temp_1_2". The error message names
                // it too.
                const VQStd::string first = m_path;
                VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
                for (int alternative = 1; fileIO && fileIO->Exists(m_path.c_str()); ++alternative)
                {
                    // Names up to "_99" are tried. Leaving here keeps m_made false, so the
                    // destructor does not touch the existing folder that m_path still names.
                    if (alternative > MostAlternatives)
                    {
                        VQ_Error(Window, false, "Path creation failed. Input path: %s \n", first.c_str());
                        return;
                    }
                    m_path = VQStd::string::format("%s_%d", first.c_str(), alternative);
                }
                // Without a file IO instance the loop above ends at once and MakePath reports the
                // failure, so m_made is true only when a file IO was there to create the folder.
                m_made = MakePath(m_path);
            }
            ~ScratchFolder()
            {
                // Ownership hangs on this flag: a path that could not be claimed may belong to
                // something else and stays. It also guarantees that a file IO existed when the
                // folder was made.
                if (m_made)
                {
                    VQ::IO::FileIOBase::GetInstance()->DestroyPath(m_path.c_str());
                }
            }
            // A copy would remove the same folder a second time, possibly while the other object
            // still uses it.
            ScratchFolder(const ScratchFolder&) = delete;
            ScratchFolder& operator=(const ScratchFolder&) = delete;

            // Must be checked before Path() is used; after a failure Path() still returns a name,
            // but not one this object owns.
            bool Made() const { return m_made; }
            const VQStd::string& Path() const { return m_path; }

        private:
            VQStd::string m_path;
            bool m_made = false;
        };
    } // namespace

    // Succeeds for a path that already exists, so callers can ask for a folder without testing for
    // it first. A missing file IO instance and a failed creation give the same error and the same
    // false.
    bool MakePath(const VQStd::string& path)
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (fileIO && (fileIO->Exists(path.c_str()) || fileIO->CreatePath(path.c_str())))
        {
            return true;
        }
        VQ_Error(Window, false, "Path creation failed. Input path: %s \n", path.c_str());
        return false;
    }

    void AssetBundleComponent::Reflect(VQ::ReflectContext* context)
    {
        // The cast yields null for any other kind of reflection context, and then there is nothing
        // to register.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetBundleComponent, VQ::Component>();
        }
    }

    // Requests on the bus reach this component from here until Deactivate.
    void AssetBundleComponent::Activate() { AssetBundleCommandsBus::Handler::BusConnect(); }

    void AssetBundleComponent::Deactivate() { AssetBundleCommandsBus::Handler::BusDisconnect(); }

    // Returns a bare file name without its folder: index 0 gives "game.pak" and index 2 gives
    // "game__2.pak". The caller puts the folder back, and the manifest stores the bare form, which
    // is what DeleteBundleFiles accepts when it reads the names again.
    VQStd::string AssetBundleComponent::CreateAssetBundleFileName(const VQStd::string& bundleFilePath, int bundleIndex)
    {
        VQStd::string stem;
        VQStd::string extension;
        VQ::StringFunc::Path::GetFileName(bundleFilePath.c_str(), stem);
        VQ::StringFunc::Path::GetExtension(bundleFilePath.c_str(), extension, true);
        return bundleIndex > 0 ? VQStd::string::format("%s__%d%s", stem.c_str(), bundleIndex, extension.c_str())
                               : VQStd::string::format("%s%s", stem.c_str(), extension.c_str());
    }

    // Loads the list and passes it on; the settings' bundle path and platform are not looked at
    // here but in CreateAssetBundleFromList.
    bool AssetBundleComponent::CreateAssetBundle(const AssetBundleSettings& settings)
    {
        if (settings.m_assetFileInfoListPath.empty())
        {
            VQ_Error(Window, false, "AssetFileInfo List path is empty. \n");
            return false;
        }
        const VQStd::string listPath = EngineJoined(settings.m_assetFileInfoListPath);
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (fileIO == nullptr || !fileIO->Exists(listPath.c_str()))
        {
            VQ_Error(Window, false, "AssetFileInfoList file (%s) does not exist. \n", listPath.c_str());
            return false;
        }
        AssetFileInfoList list;
        // The test for a regular file comes first and short-circuits, so a path that fails it is
        // never opened for loading. The object is read into the local list, which lives until the
        // build below has finished.
        if (!IsRegularFileOrNothing(listPath) || !VQ::Utils::LoadObjectFromFileInPlace(
                listPath.c_str(), VQ::VqTypeInfo<AssetFileInfoList>::Uuid(), &list, VQ::EntityUtils::GetApplicationSerializeContext()))
        {
            VQ_Error(Window, false, "Failed to deserialize file (%s).\n", listPath.c_str());
            return false;
        }
        return CreateAssetBundleFromList(settings, list);
    }

    // Packs products greedily in list order, so the order of the list decides which bundle a
    // product lands in. Everything is written to "_temp" files; the final names appear only after
    // all catalogs and manifests are in place. An earlier bundle under the final name, with the
    // companions its manifest lists, is deleted before the first product is packed.
    bool AssetBundleComponent::CreateAssetBundleFromList(const AssetBundleSettings& settings, const AssetFileInfoList& assetFileInfoList)
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        VQ_Assert(fileIO, "VQ::IO::FileIOBase must be ready for use.\n");
        if (fileIO == nullptr)
        {
            return false;
        }
        const VQStd::string bundleFilePath = EngineJoined(settings.m_bundleFilePath);
        const auto platformId = VQ::PlatformDefaults::PlatformHelper::GetPlatformIndexFromName(settings.m_platform);
        // Up to this point nothing on disk has been changed, so a wrong platform name leaves an
        // earlier bundle as it was.
        if (platformId == VQ::PlatformDefaults::PlatformId::Invalid)
        {
            return false;
        }
        // A limit of 2^44 MiB or more has no count of bytes in 64 bits: it is taken as no limit at all rather
        // than wrapped into a small one (2^44 MiB would wrap to 0 and put every product in a bundle of its own).
        constexpr VQ::u64 noLimit = std::numeric_limits<VQ::u64>::max();
        // The largest 64-bit value shifted right by 20 is 2^44 - 1, the greatest limit that can
        // still be shifted left by 20 without losing bits.
        const bool unbounded = settings.m_maxBundleSizeInMB > (noLimit >> 20);
        const VQ::u64 maximum = unbounded ? noLimit : settings.m_maxBundleSizeInMB << 20;
        // The single-precision product can pass 2^64 before the shift does; converting that is undefined.
        const float reserveBytes = static_cast<float>(settings.m_maxBundleSizeInMB) * 1048576.0f;
        // Headroom of one percent plus 10240 bytes. The catalog and the manifest are added after
        // the size tests and appear in neither pendingSize nor archiveSize at that time, so this
        // share is left for them. A limit of 100 MiB is 104857600 bytes and reserves 1048576 +
        // 10240 = 1058816.
        const VQ::u64 reserve = (unbounded || reserveBytes >= 18446744073709551616.0f ? noLimit : static_cast<VQ::u64>(reserveBytes)) / 100 + 10240;

        VQStd::string workingPath = bundleFilePath + TempSuffix;
        // Each pair is a working file and the name of the catalog inside it. Entry 0 is the main
        // bundle and the rest are companions; both the cleanup below and AddManifestFileToBundles
        // rely on that order.
        VQStd::vector<std::pair<VQStd::string, VQStd::string>> bundlePairs{ { workingPath, DeltaCatalogName } };
        // A companion's working file holds its number while it is there: one left by a failed build moves every later
        // build's companions up, and nineteen of them leave no number at all. This build made each of them (a name
        // is only taken while free), so a failure takes them away again.
        struct CompanionWorkingFiles
        {
            VQ::IO::FileIOBase& m_fileIO;
            // A reference, so that companions appended during the build are seen at the end. The
            // vector is declared before this guard and therefore destroyed after it, which keeps
            // the reference valid in the destructor.
            const VQStd::vector<std::pair<VQStd::string, VQStd::string>>& m_pairs;
            bool m_finished = false;
            // Runs on every early return. It starts at 1 because the main working file has a fixed
            // name and is removed at the start of the next build to the same path.
            ~CompanionWorkingFiles()
            {
                for (std::size_t i = 1; !m_finished && i < m_pairs.size(); ++i)
                {
                    const char* path = m_pairs[i].first.c_str();
                    // A companion is listed before anything is packed into it, and it may already
                    // have been renamed when a later rename fails. In both cases there is no file
                    // under the working name, which is not worth a warning.
                    if (m_fileIO.Exists(path) && !m_fileIO.Remove(path))
                    {
                        VQ_Warning(Window, false, "Failed to delete bundle file (%s)", path);
                    }
                }
            }
        } companionWorkingFiles{ *fileIO, bundlePairs };
        // Final names without the "_temp" suffix, since they go into the main bundle's manifest
        // and must match the files after the rename.
        VQStd::vector<VQStd::string> companionNames;
        // Products accepted for the current bundle but not yet written to its archive.
        VQStd::vector<VQStd::string> pendingFiles;
        // All products of the current bundle, packed or still pending. It is cleared only when a
        // new bundle starts, because the catalog has to cover those packed by earlier flushes too.
        VQStd::vector<VQStd::string> catalogEntries;
        // Sum of the file sizes in the cache, before packing.
        VQ::u64 pendingSize = 0;
        // Size on disk of the working archive at the last flush; 0 while the current bundle has
        // not been measured.
        VQ::u64 archiveSize = 0;
        // Number of the newest companion, 0 while there is only the main bundle. It can skip
        // values when a working file already holds a number.
        int bundleIndex = 0;

        const VQStd::string bundleFolder = FolderOf(bundleFilePath);
        if (!MakePath(bundleFolder))
        {
            return false;
        }
        // Both the folder in which product sizes are looked up and the working directory for
        // packing, so the entries in the archive keep their paths relative to it.
        const VQStd::string assetRoot = PlatformAddressedAssetCatalog::GetAssetRootForPlatform(platformId);
        // This has to come before any packing: the old manifest is the record of the old
        // companions, and it disappears with the bundle.
        if (fileIO->Exists(bundleFilePath.c_str()) && !DeleteBundleFiles(bundleFilePath))
        {
            return false;
        }
        // The first bundle's working file has one name only, unlike a companion's: one left by a build that failed
        // would take this build's products beside its own and become the bundle under the final name.
        if (fileIO->Exists(workingPath.c_str()) && !fileIO->Remove(workingPath.c_str()))
        {
            VQ_Error(Window, false, "Failed to delete bundle file (%s)", workingPath.c_str());
            return false;
        }

        for (const AssetFileInfo& entry : assetFileInfoList.m_fileInfoList)
        {
            // The paths come from an asset list file: each must name a file inside the platform's cache, and one
            // line of the list of files to pack.
            const VQStd::string& relativePath = entry.m_assetRelativePath;
            // Null means the name is accepted; otherwise the result is the reason, which goes into
            // the message.
            const char* refused = VQ::IO::CheckContainedName(relativePath);
            if (refused == nullptr && relativePath.find_first_of("\r\n") != VQStd::string::npos)
            {
                refused = "the name holds a line break";
            }
            if (refused != nullptr)
            {
                VQ_Error(Window, false, "Refused the product path \"%s\" of the asset list: %s", relativePath.c_str(), refused);
                return false;
            }
            VQStd::string filePath;
            VQ::StringFunc::Path::Join(assetRoot.c_str(), entry.m_assetRelativePath.c_str(), filePath);
            VQ::u64 size = 0;
            if (!fileIO->Size(filePath.c_str(), size))
            {
                VQ_Error(Window, false, "Unable to find size of file (%s).\n", filePath.c_str());
                return false;
            }
            // A warning only. The product is still packed, so a bundle holding such a product can
            // exceed the limit.
            if (size > maximum)
            {
                VQ_Warning(Window, false, "File (%s) size (%llu) is bigger than the max bundle size (%llu).\n", entry.m_assetRelativePath.c_str(),
                    static_cast<unsigned long long>(size), static_cast<unsigned long long>(maximum));
            }
            pendingSize += size;
            // First, a cautious test that counts pending products at their unpacked size. Take a
            // limit of 100 MiB with 60 MiB pending and a product of 50 MiB: 110 MiB plus the
            // reserve is too much. The pending 60 MiB are then packed and measured. If they shrank
            // to 30 MiB, 30 + 50 plus the reserve fits and the bundle stays open; if they still
            // take 60 MiB, it is closed.
            if (reserve + pendingSize + archiveSize > maximum)
            {
                // The current product is not in pendingFiles yet, so this writes only the ones
                // before it.
                if (!InjectFiles(pendingFiles, workingPath, assetRoot.c_str()))
                {
                    return false;
                }
                pendingFiles.clear();
                // The archive need not exist: InjectFiles succeeds without creating one when
                // nothing is pending. archiveSize then keeps its value.
                if (fileIO->Exists(workingPath.c_str()) && !fileIO->Size(workingPath.c_str(), archiveSize))
                {
                    VQ_Error(Window, false, "Unable to find size of archive file (%s).\n", bundleFilePath.c_str());
                    return false;
                }
                // The earlier products are now counted in archiveSize, so only the current one is
                // still pending. Keeping the old sum would count them twice.
                pendingSize = size;
                if (reserve + pendingSize + archiveSize > maximum)
                {
                    // The pending files were written just above, so this call adds just the
                    // catalog, which covers all products in catalogEntries.
                    if (!AddCatalogAndFilesToBundle(catalogEntries, pendingFiles, workingPath, assetRoot.c_str(), platformId))
                    {
                        return false;
                    }
                    pendingFiles.clear();
                    catalogEntries.clear();
                    // The next bundle starts empty. pendingSize stays as it is, because the
                    // current product becomes the first one of that bundle.
                    archiveSize = 0;
                    VQStd::string name;
                    int i = 1;
                    for (;; ++i)
                    {
                        if (i == MaxCompanionCandidates)
                        {
                            VQ_Error(Window, false, "Unable to find a unique name for the archive in the directory (%s).\n", bundleFolder.c_str());
                            return false;
                        }
                        // Numbers continue after the last one used. With bundleIndex 0 and a
                        // "game__1.pak_temp" already there, i = 1 is taken and i = 2 gives
                        // "game__2.pak"; bundleIndex then becomes 2 and the next search begins at
                        // 3.
                        name = CreateAssetBundleFileName(bundleFilePath, bundleIndex + i);
                        // Replaces just the file name, so companions are built in the same folder
                        // as the main bundle.
                        VQ::StringFunc::Path::ReplaceFullName(workingPath, (name + TempSuffix).c_str());
                        if (!fileIO->Exists(workingPath.c_str()))
                        {
                            break;
                        }
                    }
                    companionNames.push_back(name);
                    // Registered before the first product is packed, so that the cleanup also
                    // covers a companion whose packing fails halfway.
                    bundlePairs.emplace_back(workingPath, DeltaCatalogName);
                    bundleIndex += i;
                }
            }
            // Done after the possible switch to a new bundle, so the product and its catalog entry
            // always end up in the same archive.
            pendingFiles.push_back(entry.m_assetRelativePath);
            catalogEntries.push_back(entry.m_assetRelativePath);
        }

        // Closes the last bundle, which the loop leaves open. The manifests have to wait until
        // here because the main one lists all companions, and that list is complete only now.
        if (!AddCatalogAndFilesToBundle(catalogEntries, pendingFiles, workingPath, assetRoot.c_str(), platformId) ||
            !AddManifestFileToBundles(bundlePairs, companionNames, bundleFolder, settings, {}))
        {
            return false;
        }

        const std::size_t suffixLength = std::char_traits<char>::length(TempSuffix);
        for (const auto& [path, catalog] : bundlePairs)
        {
            if (path.size() < suffixLength || !path.ends_with(TempSuffix))
            {
                continue;
            }
            // Cuts the five characters of "_temp": "game.pak_temp" has 13, and the first 8 give
            // "game.pak".
            const VQStd::string finalPath = path.substr(0, path.size() - suffixLength);
            for (int attempt = 1;; ++attempt)
            {
                if (fileIO->Rename(path.c_str(), finalPath.c_str()))
                {
                    break;
                }
                const bool retry = attempt < RenameAttempts;
                VQ_Error(Window, false, "Failed to rename temporary bundle file (%s) to (%s)%s", path.c_str(), finalPath.c_str(),
                    retry ? "  Retrying.." : "");
                if (!retry)
                {
                    return false;
                }
                // One second before the next try, long enough for a file that is briefly held open
                // to be released.
                std::this_thread::sleep_for(std::chrono::microseconds(1000000));
            }
        }
        // Set only after every rename has succeeded; any earlier return leaves it false and the
        // companions' working files are removed.
        companionWorkingFiles.m_finished = true;
        return true;
    }

    // Packs the given files, then a catalog for the given entries. The two lists may differ: the
    // catalog entries can include products that an earlier call has already packed. With no
    // entries at all it succeeds and adds no catalog.
    bool AssetBundleComponent::AddCatalogAndFilesToBundle(const VQStd::vector<VQStd::string>& deltaCatalogEntries,
        const VQStd::vector<VQStd::string>& fileEntries, const VQStd::string& bundlePath, const char* assetRoot,
        VQ::PlatformDefaults::PlatformId platformId)
    {
        if (!MakePath(FolderOf(bundlePath)))
        {
            return false;
        }
        if (!fileEntries.empty() && !InjectFiles(fileEntries, bundlePath, assetRoot))
        {
            return false;
        }
        if (deltaCatalogEntries.empty())
        {
            return true;
        }
        // Created after InjectFiles has returned and removed its own scratch folder, so the same
        // folder name is free again.
        ScratchFolder scratch(bundlePath);
        if (!scratch.Made())
        {
            return false;
        }
        const VQStd::string catalogPath = Joined(scratch.Path(), DeltaCatalogName);
        bool created = false;
        // The request is addressed by platform, so the catalog of the target platform supplies the
        // entries. created starts as false, so a request nobody answers counts as a failure.
        AssetCatalog::PlatformAddressedAssetCatalogRequestBus::EventResult(
            created, platformId, &VQ::Data::AssetCatalogRequests::CreateDeltaCatalog, deltaCatalogEntries, catalogPath);
        if (!created)
        {
            VQ_Error(Window, false, "Failed to create the delta catalog file (%s).\n", catalogPath.c_str());
            return false;
        }
        // The bare name with the scratch folder as working directory puts the catalog at the top
        // of the archive instead of under the scratch folder's path.
        if (!InjectFile(DeltaCatalogName, bundlePath, scratch.Path().c_str()))
        {
            VQ_Error(Window, false, "Failed to add the delta catalog file (%s) in the bundle (%s).\n", catalogPath.c_str(), bundlePath.c_str());
            return false;
        }
        return true;
    }

    // Gives each bundle a manifest naming its catalog. The settings supply the version, and
    // levelFolders is passed on unchanged to every manifest.
    bool AssetBundleComponent::AddManifestFileToBundles(const VQStd::vector<std::pair<VQStd::string, VQStd::string>>& bundlePairs,
        const VQStd::vector<VQStd::string>& dependentBundleNames, const VQStd::string& bundleFolder, const AssetBundleSettings& settings,
        const VQStd::vector<VQ::IO::Path>& levelFolders)
    {
        if (!MakePath(bundleFolder))
        {
            return false;
        }
        // Must come before the scratch folder, which takes its name from the first pair; front()
        // on an empty vector is undefined.
        if (bundlePairs.empty())
        {
            VQ_Warning(Window, false, "AddManifestFilesToBundle called with no bundle paths provided.  Cannot add manifest file.");
            return false;
        }
        // One folder serves all bundles. Every manifest has the same file name in it, so each has
        // to be packed before the next one is written; InjectFile ensures that by waiting for the
        // archive.
        ScratchFolder scratch(bundlePairs.front().first);
        if (!scratch.Made())
        {
            return false;
        }
        const char* manifestName = VqFramework::AssetBundleManifest::s_manifestFileName;
        const VQStd::string manifestPath = Joined(scratch.Path(), manifestName);
        for (std::size_t i = 0; i < bundlePairs.size(); ++i)
        {
            const auto& [workingPath, catalogName] = bundlePairs[i];
            // Only the main bundle lists the companions. The companions get an empty list, so
            // starting from one of them does not lead to the others.
            const VQStd::vector<VQStd::string> dependents = i == 0 ? dependentBundleNames : VQStd::vector<VQStd::string>();
            bool created = false;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(created, &VQ::Data::AssetCatalogRequests::CreateBundleManifest, catalogName, dependents,
                scratch.Path(), settings.m_bundleVersion, levelFolders);
            if (!created)
            {
                VQ_Error(Window, false, "Failed to create manifest file (%s) for the bundle (%s).\n", manifestName, workingPath.c_str());
                return false;
            }
            if (!InjectFile(manifestName, workingPath, scratch.Path().c_str()))
            {
                VQ_Error(Window, false, "Failed to add manifest file (%s) in the bundle (%s).\n", manifestPath.c_str(), workingPath.c_str());
                return false;
            }
        }
        return true;
    }

    // Adds one file and tries again at once on failure, without a pause. A null working directory
    // is passed on as an empty one.
    bool AssetBundleComponent::InjectFile(const VQStd::string& filePath, const VQStd::string& bundlePath, const char* workingDirectory)
    {
        Info("Injecting file (%s) into bundle (%s).\n", filePath.c_str(), bundlePath.c_str());
        const VQStd::string folder = workingDirectory != nullptr ? workingDirectory : "";
        for (int attempt = 1; attempt <= InjectAttempts; ++attempt)
        {
            if (RunArchive(&ArchiveCommands::AddFileToArchive, bundlePath, folder, filePath))
            {
                return true;
            }
            // The last failure skips this message, as no further try follows it; the error after
            // the loop reports it instead.
            if (attempt < InjectAttempts)
            {
                VQ_Error(Window, false, "Failed to insert file (%s) into bundle (%s). Retrying.", filePath.c_str(), bundlePath.c_str());
            }
        }
        VQ_Error(Window, false, "Failed to insert file (%s) into bundle (%s) after %d retries.", filePath.c_str(), bundlePath.c_str(), InjectAttempts);
        return false;
    }

    bool AssetBundleComponent::InjectFile(const VQStd::string& filePath, const VQStd::string& bundlePath)
    {
        const VQ::IO::PathView path(filePath);
        // Uses the file's own folder as the working directory. The temporary string lives until
        // the call has returned, so the pointer taken from it stays valid throughout.
        return InjectFile(filePath, bundlePath, VQStd::string(path.ParentPath().Native()).c_str());
    }

    // Passes the names through a text file, so one archive operation packs them all. Unlike
    // InjectFile it does not retry. An empty list succeeds without creating an archive.
    bool AssetBundleComponent::InjectFiles(const VQStd::vector<VQStd::string>& fileEntries, const VQStd::string& bundlePath, const char* workingDirectory)
    {
        if (fileEntries.empty())
        {
            return true;
        }
        VQStd::string text;
        for (const VQStd::string& entry : fileEntries)
        {
            // One name per line: "a/x.bin" and "b/y.bin" become "a/x.bin\nb/y.bin\n". A name with
            // a line break would be read as two, which is why the build refuses such paths
            // beforehand.
            text += entry;
            text += "\n";
        }
        ScratchFolder scratch(bundlePath);
        if (!scratch.Made())
        {
            return false;
        }
        const VQStd::string listFilePath = Joined(scratch.Path(), ListFileName);
        {
            // The enclosing block ends the stream before the archive operation opens the same file
            // by its path.
            VQ::IO::FileIOStream listFile(listFilePath.c_str(), VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Text);
            if (!listFile.IsOpen())
            {
                VQ_Error(Window, false, "Failed to create list file (%s) for adding files in the bundle (%s).\n", listFilePath.c_str(),
                    bundlePath.c_str());
                return false;
            }
            // A list cut short (a full disk) would leave its last entries out of a bundle built without complaint.
            if (listFile.Write(text.size(), text.data()) != text.size())
            {
                VQ_Error(Window, false, "Failed to write list file (%s) for adding files in the bundle (%s).\n", listFilePath.c_str(),
                    bundlePath.c_str());
                return false;
            }
        }
        const VQStd::string folder = workingDirectory != nullptr ? workingDirectory : "";
        // Waits for the result, so the list file still exists while it is being read; the scratch
        // folder goes when this method returns.
        const bool added = RunArchive(&ArchiveCommands::AddFilesToArchive, bundlePath, folder, listFilePath);
        if (!added)
        {
            VQ_Error(Window, false, "Failed to insert files into bundle (%s).\n", bundlePath.c_str());
        }
        return added;
    }

    // Returns null on any failure. The manifest is loaded into memory, so the caller owns an
    // object that does not depend on the extracted file, which is removed on return.
    std::unique_ptr<VqFramework::AssetBundleManifest> AssetBundleComponent::GetManifestFromBundle(const VQStd::string& bundlePath)
    {
        ScratchFolder scratch(bundlePath);
        if (!scratch.Made())
        {
            return nullptr;
        }
        const char* manifestName = VqFramework::AssetBundleManifest::s_manifestFileName;
        if (!RunArchive(&ArchiveCommands::ExtractFile, bundlePath, VQStd::string(manifestName), scratch.Path()))
        {
            VQ_Error(Window, false, "Failed to extract existing manifest from archive \"%s\".", bundlePath.c_str());
            return nullptr;
        }
        VQ::SerializeContext* context = VQ::EntityUtils::GetApplicationSerializeContext();
        VQ_Assert(context, "Unable to retrieve serialize context.");
        if (context == nullptr)
        {
            return nullptr;
        }
        // Loading needs the class description. It is registered only when missing, so a context
        // that already knows the class is not given it again.
        if (context->FindClassData(VQ::VqTypeInfo<VqFramework::AssetBundleManifest>::Uuid()) == nullptr)
        {
            VqFramework::AssetBundleManifest::ReflectSerialize(context);
        }
        std::unique_ptr<VqFramework::AssetBundleManifest> manifest(
            VQ::Utils::LoadObjectFromFile<VqFramework::AssetBundleManifest>(Joined(scratch.Path(), manifestName).c_str(), context));
        if (!manifest)
        {
            VQ_Error(Window, false, "Failed to deserialize existing manifest from archive \"%s\".", bundlePath.c_str());
        }
        return manifest;
    }

    // Deletes a bundle and the companions its manifest names. The manifest has to be read first,
    // as it is inside the file to be deleted. The result tells only whether the main file is gone:
    // an unreadable manifest or a companion that cannot be deleted does not stop it. The caller
    // must have checked that a file IO instance exists.
    bool AssetBundleComponent::DeleteBundleFiles(const VQStd::string& bundleFilePath)
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        const std::unique_ptr<VqFramework::AssetBundleManifest> manifest = GetManifestFromBundle(bundleFilePath);
        if (manifest)
        {
            const VQStd::string folder = FolderOf(bundleFilePath);
            for (const VQStd::string& name : manifest->m_dependentBundleNames)
            {
                // The names come from the bundle: only a file beside it may be deleted.
                if (const char* refused = VQ::IO::CheckPlainName(name))
                {
                    VQ_Warning(Window, false, "Refused to delete dependent bundle file \"%s\": %s", name.c_str(), refused);
                    continue;
                }
                const VQStd::string companion = Joined(folder, name.c_str());
                if (!fileIO->Remove(companion.c_str()))
                {
                    VQ_Warning(Window, false, "Failed to delete dependent bundle file (%s)", companion.c_str());
                }
            }
        }
        if (!fileIO->Remove(bundleFilePath.c_str()))
        {
            VQ_Error(Window, false, "Failed to delete bundle file (%s)", bundleFilePath.c_str());
            return false;
        }
        return true;
    }

    bool AssetBundleComponent::HasManifest(const VQStd::vector<VQStd::string>& fileEntries)
    {
        for (const VQStd::string& entry : fileEntries)
        {
            // An exact comparison with the whole entry, so a file of the same name in a subfolder
            // of the archive does not count.
            if (entry == VqFramework::AssetBundleManifest::s_manifestFileName)
            {
                return true;
            }
        }
        return false;
    }

    // Leaves in the list only what the new catalog should describe, by taking out the archive's
    // own path, the manifest and the catalog that the manifest names. The list is changed in
    // place, even when the result is false.
    bool AssetBundleComponent::RemoveNonAssetFileEntries(VQStd::vector<VQStd::string>& fileEntries, const VQStd::string& normalizedSourceBundlePath,
        const VqFramework::AssetBundleManifest* manifest)
    {
        // Removes at most one match and tells whether there was one. Returning right after erase
        // matters, because the iterator is no longer valid then.
        const auto removeFirst = [&fileEntries](const VQStd::string& name)
        {
            const auto found = std::find(fileEntries.begin(), fileEntries.end(), name);
            if (found == fileEntries.end())
            {
                return false;
            }
            fileEntries.erase(found);
            return true;
        };
        // The result is ignored: the archive's own path need not be among its entries.
        removeFirst(normalizedSourceBundlePath);
        if (manifest == nullptr)
        {
            return true;
        }
        removeFirst(VqFramework::AssetBundleManifest::s_manifestFileName);
        // Here a missing entry matters: the manifest points at a catalog the archive does not
        // hold, and the call fails with the error below.
        if (removeFirst(manifest->m_catalogName))
        {
            return true;
        }
        VQ_Error(Window, false, "Asset catalog \"%s\" referenced in manifest doesn't exist in bundle \"%s\".", manifest->m_catalogName.c_str(),
            normalizedSourceBundlePath.c_str());
        return false;
    }

    // Has two courses. Without a manifest, it adds a catalog under the default name and then a
    // manifest that names it. With one, it does nothing unless regenerate is set, and then
    // rebuilds the catalog under the name the manifest already gives, leaving the manifest itself
    // alone.
    bool AssetBundleComponent::CreateDeltaCatalog(const VQStd::string& sourceBundlePath, bool regenerate)
    {
        VQStd::string normalizedPath = sourceBundlePath;
        VQ::StringFunc::Path::Normalize(normalizedPath);
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (fileIO == nullptr)
        {
            VQ_Error(Window, false, "No FileIOBase Instance");
            return false;
        }
        if (!fileIO->Exists(normalizedPath.c_str()))
        {
            VQ_Error(Window, false, "Invalid Arg: Source Pak does not exist at \"%s\".", normalizedPath.c_str());
            return false;
        }
        // The catalog is made in a scratch folder beside the bundle (never in the asset cache, which the file IO guards)
        // and stored under the name the manifest gives it, so that the manifest names an entry of its own bundle and
        // regenerating rebuilds that entry.
        VQStd::string catalogName = DeltaCatalogName;

        Info("Gathering file entries in source pak file \"%s\".\n", sourceBundlePath.c_str());
        VQStd::vector<VQStd::string> entries;
        bool listed = false;
        ArchiveCommandsBus::BroadcastResult(listed, &ArchiveCommands::ListFilesInArchive, normalizedPath, entries);
        // An empty list ends the call whether the archive could not be read or has nothing in it;
        // either way there is nothing to describe.
        if (entries.empty())
        {
            VQ_Error(Window, false, "Failed to read archive \"%s\" for file entries.", sourceBundlePath.c_str());
            return false;
        }
        std::unique_ptr<VqFramework::AssetBundleManifest> manifest;
        if (HasManifest(entries))
        {
            // The manifest alone is taken as the sign of a finished bundle. It is added after the
            // catalog, so an earlier call that stopped between the two does not end here but is
            // taken up again.
            if (!regenerate)
            {
                Info("Skipping delta asset catalog creation for \"%s\", as it already contains a delta catalog.\n", normalizedPath.c_str());
                return true;
            }
            // Stays null for an archive without a manifest, and the rest of the method uses that
            // to tell the two courses apart.
            manifest = GetManifestFromBundle(normalizedPath);
            if (!manifest)
            {
                return false;
            }
            catalogName = manifest->m_catalogName;
            // The name comes from the bundle and is written into the scratch folder.
            if (const char* refused = VQ::IO::CheckPlainName(catalogName))
            {
                VQ_Error(Window, false, "Refused the catalog name \"%s\" of the manifest of \"%s\": %s", catalogName.c_str(), normalizedPath.c_str(),
                    refused);
                return false;
            }
        }
        // GetManifestFromBundle has already removed its scratch folder by now, so both can use the
        // same name in turn.
        ScratchFolder scratch(normalizedPath);
        if (!scratch.Made())
        {
            return false;
        }
        const VQStd::string catalogPath = Joined(scratch.Path(), catalogName.c_str());
        Info("Removing known non-assets from the gathered list of file entries.\n");
        if (!RemoveNonAssetFileEntries(entries, normalizedPath, manifest.get()))
        {
            return false;
        }
        if (!manifest)
        {
            // A call whose manifest step failed leaves its catalog in the archive. That entry is the one this call
            // replaces, no product: listed, it would fail every later catalog and the archive would never get a manifest.
            if (const auto earlier = std::find(entries.begin(), entries.end(), catalogName); earlier != entries.end())
            {
                entries.erase(earlier);
            }
        }
        Info("Creating new asset catalog file \"%s\" containing information for assets in source pak.\n", catalogPath.c_str());
        bool created = false;
        // Unlike the build, this asks the general catalog bus and not one addressed by platform,
        // as the call is given no platform.
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(created, &VQ::Data::AssetCatalogRequests::CreateDeltaCatalog, entries, catalogPath);
        if (!created)
        {
            VQ_Error(Window, false, "Failed to create new asset catalog \"%s\".", catalogPath.c_str());
            return false;
        }
        if (!InjectFile(catalogName, normalizedPath, scratch.Path().c_str()))
        {
            return false;
        }
        // A failure is only a warning: the catalog is already in the archive, and the scratch
        // folder is removed with its content at the end anyway.
        if (!fileIO->Remove(catalogPath.c_str()))
        {
            VQ_Warning(Window, false, "Failed to clean up catalog artifact at %s.", catalogPath.c_str());
        }
        // The existing manifest already names this catalog, so replacing the catalog entry
        // completes the regeneration.
        if (manifest)
        {
            return true;
        }

        const char* manifestName = VqFramework::AssetBundleManifest::s_manifestFileName;
        Info("Creating new asset bundle manifest file \"%s\" for source pak \"%s\".\n", manifestName, sourceBundlePath.c_str());
        // Written in the scratch folder like the catalog: a "manifest.xml" beside the bundle is not this operation's.
        const VQStd::string& manifestFolder = scratch.Path();
        bool manifestCreated = false;
        // The bundle is described on its own: no dependent bundles, no level folders and the
        // current version, since there are no build settings to take them from.
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(manifestCreated, &VQ::Data::AssetCatalogRequests::CreateBundleManifest, catalogName,
            VQStd::vector<VQStd::string>(), manifestFolder, VqFramework::AssetBundleManifest::CurrentBundleVersion, VQStd::vector<VQ::IO::Path>());
        const VQStd::string manifestPath = Joined(manifestFolder, manifestName);
        if (!manifestCreated)
        {
            VQ_Error(Window, false, "Failed to create new manifest file \"%s\" for source pak \"%s\".\n", manifestPath.c_str(), sourceBundlePath.c_str());
            return false;
        }
        if (!InjectFile(manifestPath, sourceBundlePath))
        {
            return false;
        }
        if (!fileIO->Remove(manifestPath.c_str()))
        {
            VQ_Warning(Window, false, "Failed to clean up manifest artifact.");
        }
        return true;
    }
} // namespace VqToolsFramework
