// The pack list of the archive and the registry of nested archives: packs
// opened, bound to folders, closed and switched off, and the one nested
// archive (with one zip directory cache) per pack file however often and
// under however many bind roots it is opened.
#include <VqFramework/Archive/Archive.h>

#include <VqFramework/Archive/ArchiveNotifications.h>
#include <VqFramework/Archive/ZipDirCacheFactory.h>
#include <VqFramework/Asset/AssetBundleManifest.h>
#include <VqFramework/Asset/AssetRegistry.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <filesystem>
#include <shared_mutex>
#include <system_error>

#include <sys/stat.h>

VQ_CVAR_EXTERNED(int, vq_archive_verbosity);

namespace VQ::IO
{
    namespace
    {
        constexpr u32 PackOpenFlags = INestedArchive::AcceptFullPaths | INestedArchive::OpenExistingReadOnly;

        bool TraceVerbose()
        {
            return Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        }

        //! Whether the two paths name one file on the disk; false when either cannot be found.
        bool IsSameFile(const struct stat& file, const char* other)
        {
            struct stat otherFile;
            return ::stat(other, &otherFile) == 0 && otherFile.st_dev == file.st_dev && otherFile.st_ino == file.st_ino;
        }

        //! The first registered archive whose pack path is not less than the path.
        template<class Archives>
        auto LowerBound(Archives& archives, PathView path)
        {
            return std::lower_bound(archives.begin(), archives.end(), path,
                [](const INestedArchive* archive, PathView value) { return archive->GetFullPath().Compare(value) < 0; });
        }
    } // namespace

    FixedMaxPath Archive::PackIdentity(const FixedMaxPath& resolved) const
    {
        // One file spelled two ways would otherwise be two packs, and a close by one spelling would leave the other
        // open. The file itself decides, not the text: after a symbolic link ".." leads where the link points, so
        // folding it away by the text alone could name another file.
        struct stat file;
        if (::stat(resolved.c_str(), &file) != 0)
        {
            return resolved;
        }
        {
            std::shared_lock<RWSpinLock> lock(m_csZips);
            for (const PackEntry& pack : m_arrZips)
            {
                const Path& name = pack.m_pZip->GetFilePath();
                if (PathView(name) == PathView(resolved) || IsSameFile(file, name.c_str()))
                {
                    return FixedMaxPath(name.Native());
                }
            }
        }
        const FixedMaxPath folded = resolved.NormalizedCopy();
        return folded != resolved && IsSameFile(file, folded.c_str()) ? folded : resolved;
    }

    bool Archive::OpenPack(PathView pakPath, MemoryBlockPtr pData, FixedMaxPathString* fullPathOut, bool)
    {
        const VQStd::optional<FixedMaxPath> resolvedPak = ResolveOrAssert(pakPath);
        if (!resolvedPak)
        {
            return false;
        }
        const bool opened = OpenPackCommon(resolvedPak->ParentPath(), *resolvedPak, std::move(pData), false);
        if (fullPathOut)
        {
            *fullPathOut = resolvedPak->Native();
        }
        return opened;
    }

    bool Archive::OpenPack(PathView bindRoot, PathView pakPath, MemoryBlockPtr pData, FixedMaxPathString* fullPathOut, bool)
    {
        VQ_Assert(!bindRoot.empty(), "Bind Root should not be empty");
        const VQStd::optional<FixedMaxPath> resolvedPak = ResolveOrAssert(pakPath);
        if (!resolvedPak)
        {
            return false;
        }
        const VQStd::optional<FixedMaxPath> resolvedRoot = Resolve(bindRoot);
        if (!resolvedRoot)
        {
            VQ_Assert(false, "Unable to resolve path for bindroot %.*s", static_cast<int>(bindRoot.Native().size()), bindRoot.Native().data());
            return false;
        }
        const bool opened = OpenPackCommon(*resolvedRoot, *resolvedPak, std::move(pData), false);
        if (fullPathOut)
        {
            *fullPathOut = resolvedPak->Native();
        }
        return opened;
    }

    bool Archive::OpenPackCommon(PathView bindRoot, PathView pakPath, MemoryBlockPtr pData, bool)
    {
        const Path packPath(PackIdentity(FixedMaxPath(pakPath)).Native(), '/');
        VQStd::optional<FixedMaxPath> resolvedRoot = Resolve(bindRoot);
        if (!resolvedRoot)
        {
            resolvedRoot = Resolve("@products@");
        }
        const FixedMaxPath root = resolvedRoot ? resolvedRoot->NormalizedCopy() : FixedMaxPath();
        {
            std::unique_lock<RWSpinLock> lock(m_csZips);
            const bool alreadyOpen = std::any_of(m_arrZips.begin(), m_arrZips.end(),
                [&](const PackEntry& pack) { return pack.m_pZip->GetFilePath() == PathView(packPath) && pack.m_pathBindRoot == PathView(root); });
            if (alreadyOpen)
            {
                return true;
            }
        }

        NestedArchivePtr nestedArchive = OpenArchive(packPath, bindRoot.Native(), PackOpenFlags, std::move(pData));
        if (!nestedArchive)
        {
            return false;
        }
        if (TraceVerbose())
        {
            VQ_Printf("Archive", "Opening archive file %.*s\n", static_cast<int>(packPath.Native().size()), packPath.c_str());
        }
        ZipDir::CachePtr zip = static_cast<NestedArchive*>(nestedArchive.get())->GetCache();

        std::unique_lock<RWSpinLock> lock(m_csZips);
        // Sorted by the pack's file path, a newer binding of the same file before the older ones:
        // lookups walk backwards, so the pack whose path sorts last wins.
        auto position = m_arrZips.end();
        FixedMaxPath nextBundle;
        while (position != m_arrZips.begin())
        {
            const PathView neighbour = std::prev(position)->m_pZip->GetFilePath();
            nextBundle = FixedMaxPath(neighbour);
            if (PathView(zip->GetFilePath()).Compare(neighbour) > 0)
            {
                break;
            }
            --position;
        }

        // The nested archive outlives a close while anyone else holds it, and so would what was set on it then: a
        // pack file with no binding open is opened afresh and serves its files. Its bindings share its
        // accessibility, so a further binding of a pack still open keeps it.
        const bool boundElsewhere = std::any_of(
            m_arrZips.begin(), m_arrZips.end(), [&](const PackEntry& pack) { return pack.m_pArchive == nestedArchive; });
        if (!boundElsewhere)
        {
            nestedArchive->SetPackAccessible(true);
        }

        VQStd::shared_ptr<VqFramework::AssetBundleManifest> manifest = GetBundleManifest(zip);
        VQStd::shared_ptr<VqFramework::AssetRegistry> catalog = manifest ? GetBundleCatalog(zip, manifest->m_catalogName) : nullptr;
        if (!manifest || !catalog)
        {
            m_pendingBundleOpens.push_back(PendingBundleOpen{ packPath, VQStd::string(bindRoot.Native()), Path(nextBundle.Native(), '/'), PackOpenFlags });
        }
        m_arrZips.insert(position, PackEntry{ Path(root.Native(), '/'), packPath, nestedArchive, zip });
        // Announced with the lock released, so that a handler may use the archive (see ClosePack).
        lock.unlock();
        if (manifest && catalog)
        {
            ArchiveNotificationBus::Broadcast(&ArchiveNotifications::OnBundleOpened, packPath.c_str(), manifest, nextBundle, catalog);
        }
        return true;
    }

    bool Archive::OpenPacks(PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths)
    {
        const VQStd::string_view parent = pakWildcard.ParentPath().Native();
        FixedMaxPath bindRoot;
        if (parent.size() > MaxPathLength)
        {
            VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", parent.size(), MaxPathLength);
        }
        else
        {
            bindRoot = FixedMaxPath(parent);
        }
        return OpenPacksCommon(bindRoot, pakWildcard, fullPaths, false);
    }

    bool Archive::OpenPacks(PathView bindRoot, PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths)
    {
        const VQStd::optional<FixedMaxPath> resolvedRoot = ResolveOrAssert(bindRoot);
        if (!resolvedRoot)
        {
            return false;
        }
        return OpenPacksCommon(*resolvedRoot, pakWildcard, fullPaths, false);
    }

    bool Archive::OpenPacksCommon(PathView bindRoot, PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths, bool)
    {
        const VQStd::string_view pattern = pakWildcard.Native();
        if (pattern.find_first_of("*?") == VQStd::string_view::npos)
        {
            // A named pack that does not open is a failure, as for a pattern's matches below.
            const VQStd::optional<FixedMaxPath> resolvedPak = Resolve(pakWildcard);
            const bool opened = resolvedPak && OpenPackCommon(bindRoot, *resolvedPak, {}, false);
            if (opened && fullPaths)
            {
                fullPaths->emplace_back(pattern);
            }
            return opened;
        }
        // The matches are opened from the folder they were found in, under their names as the disk
        // spells them: on a case-sensitive disk a lower-cased bare name would name another file, or none.
        VQStd::vector<FixedMaxPath> matches;
        ForEachPackOnDisk(pakWildcard,
            [&matches](const char* path)
            {
                matches.emplace_back(path);
                return true;
            });
        if (matches.empty())
        {
            return false;
        }
        std::sort(matches.begin(), matches.end(), [](const FixedMaxPath& left, const FixedMaxPath& right) { return left.Compare(right) < 0; });
        bool allOpened = true;
        const std::weak_ptr<int> alive = m_liveness;
        for (const FixedMaxPath& match : matches)
        {
            allOpened = OpenPackCommon(bindRoot, match, {}, false) && allOpened;
            if (fullPaths)
            {
                fullPaths->emplace_back(match.Native());
            }
            if (alive.expired())
            {
                // The matches after this one were never opened.
                return false;
            }
        }
        return allOpened;
    }

    bool Archive::ClosePack(PathView pakPath)
    {
        VQStd::optional<FixedMaxPath> resolvedPak = ResolveOrAssert(pakPath);
        if (!resolvedPak)
        {
            return false;
        }
        resolvedPak = PackIdentity(*resolvedPak);
        VQStd::vector<FixedMaxPath> closedPacks;
        {
            std::unique_lock<RWSpinLock> lock(m_csZips);
            for (auto pack = m_arrZips.begin(); pack != m_arrZips.end();)
            {
                if (pack->m_pZip->GetFilePath() != PathView(*resolvedPak))
                {
                    ++pack;
                    continue;
                }
                closedPacks.emplace_back(pack->m_pZip->GetFilePath());
                RemovePakIndex(closedPacks.back());
                // A closed pack is no bundle to announce: the replay would open its file again and
                // announce a pack that is not open.
                const Path closedName = pack->m_strFileName;
                m_pendingBundleOpens.erase(std::remove_if(m_pendingBundleOpens.begin(), m_pendingBundleOpens.end(),
                                               [&closedName](const PendingBundleOpen& pending) { return pending.m_strFileName == closedName; }),
                    m_pendingBundleOpens.end());
                pack = m_arrZips.erase(pack);
            }
        }
        // Announced once the lock is released: a handler that asks the archive anything, or
        // closes another pack, would otherwise spin on the lock its own thread holds.
        for (const FixedMaxPath& closed : closedPacks)
        {
            ArchiveNotificationBus::Broadcast(&ArchiveNotifications::OnBundleClosed, closed);
        }
        return true;
    }

    bool Archive::ForEachPackOnDisk(PathView pakWildcard, const FileIOBase::FindFilesCallbackType& callback)
    {
        const VQStd::optional<FixedMaxPath> resolved = ResolveOrAssert(pakWildcard);
        if (!resolved)
        {
            return false;
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        const FixedMaxPath folder(resolved->ParentPath());
        const FixedMaxPath filePattern(resolved->Filename());
        return fileIO && fileIO->FindFiles(folder.c_str(), filePattern.c_str(), callback);
    }

    bool Archive::ClosePacks(PathView pakWildcard)
    {
        return ForEachPackOnDisk(pakWildcard,
            [this, alive = std::weak_ptr<int>(m_liveness)](const char* path)
            {
                ClosePack(path);
                // An archive a handler let go has closed every pack with it.
                return !alive.expired();
            });
    }

    bool Archive::FindPacks(PathView pakWildcard)
    {
        bool found = false;
        ForEachPackOnDisk(pakWildcard,
            [&found](const char*)
            {
                found = true;
                return false;
            });
        return found;
    }

    void Archive::GetOpenedPacks(VQStd::vector<FixedMaxPath>& paths) const
    {
        std::shared_lock<RWSpinLock> lock(m_csZips);
        paths.clear();
        paths.reserve(m_arrZips.size());
        for (const PackEntry& pack : m_arrZips)
        {
            paths.emplace_back(pack.m_pZip->GetFilePath());
        }
    }

    bool Archive::SetPacksAccessible(bool accessible, PathView pakWildcard)
    {
        return ForEachPackOnDisk(pakWildcard,
            [this, accessible](const char* path)
            {
                SetPackAccessible(accessible, path);
                return true;
            });
    }

    bool Archive::SetPackAccessible(bool accessible, PathView pakPath)
    {
        VQStd::optional<FixedMaxPath> resolvedPak = ResolveOrAssert(pakPath);
        if (!resolvedPak)
        {
            return false;
        }
        resolvedPak = PackIdentity(*resolvedPak);
        std::unique_lock<RWSpinLock> lock(m_csZips);
        auto pack = std::find_if(
            m_arrZips.begin(), m_arrZips.end(), [&resolvedPak](const PackEntry& entry) { return entry.m_pZip->GetFilePath() == PathView(*resolvedPak); });
        return pack == m_arrZips.end() || pack->m_pArchive->SetPackAccessible(accessible);
    }

    NestedArchivePtr Archive::OpenArchive(PathView szPath, VQStd::string_view bindRoot, u32 nFlags, MemoryBlockPtr)
    {
        const VQStd::optional<FixedMaxPath> resolved = ResolveOrAssert(szPath);
        if (!resolved)
        {
            return nullptr;
        }
        const u32 flags = (nFlags & INestedArchive::OpenExistingReadOnly) ? (nFlags | INestedArchive::ReadOnly) : nFlags;
        if (NestedArchivePtr registered = TakeRegisteredArchive(*resolved))
        {
            if (!(nFlags & INestedArchive::PathsAsGiven) && (registered->GetFlags() & INestedArchive::PathsAsGiven))
            {
                registered->ResetFlags(INestedArchive::PathsAsGiven);
            }
            if (!(flags & INestedArchive::ReadOnly) && (registered->GetFlags() & INestedArchive::ReadOnly))
            {
                return nullptr;
            }
            return registered;
        }

        const FixedMaxPath mountRoot = bindRoot.empty() ? FixedMaxPath(resolved->ParentPath()) : FixedMaxPath(bindRoot);
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        if ((flags & INestedArchive::ReadOnly) && (!fileIO || !fileIO->Exists(resolved->c_str())))
        {
            if (static_cast<int>(vq_archive_verbosity) != 0 && TraceVerbose())
            {
                VQ_Printf("Archive", "Archive file %s does not exist\n", resolved->c_str());
            }
            return nullptr;
        }
        // Pack folders hold what others put there: opening a pipe for reading would wait for a writer
        // that never comes, so only a regular file is read as a pack.
        std::error_code statusError;
        if ((flags & INestedArchive::ReadOnly) && !std::filesystem::is_regular_file(resolved->c_str(), statusError))
        {
            VQ_Warning("Archive", false, "Archive file %s is not a regular file", resolved->c_str());
            return nullptr;
        }
        u32 factoryFlags = 0;
        if (flags & INestedArchive::ReadOnly)
        {
            factoryFlags |= ZipDir::CacheFactory::OpenReadOnly;
        }
        if (nFlags & INestedArchive::OpenNoCompaction)
        {
            factoryFlags |= ZipDir::CacheFactory::NoCompaction;
        }
        ZipDir::CacheFactory factory(ZipDir::CacheFactory::DefaultInit, factoryFlags);
        ZipDir::CachePtr cache = factory.New(resolved->c_str());
        if (!cache)
        {
            return nullptr;
        }
        return NestedArchivePtr(new NestedArchive(this, mountRoot.Native(), std::move(cache), flags));
    }

    INestedArchive* Archive::FindArchive(PathView fullPath) const
    {
        std::shared_lock<RWSpinLock> lock(m_archiveMutex);
        auto found = LowerBound(m_arrArchives, fullPath);
        return found != m_arrArchives.end() && (*found)->GetFullPath().Compare(fullPath) == 0 ? *found : nullptr;
    }

    NestedArchivePtr Archive::TakeRegisteredArchive(PathView fullPath) const
    {
        // The registry holds no shares: a share is taken under its lock, and only from an archive that
        // still has one. An archive whose last share went on another thread waits in its destructor to
        // leave the registry; it is passed over for the next one of the same path, or a new one is opened.
        std::shared_lock<RWSpinLock> lock(m_archiveMutex);
        for (auto found = LowerBound(m_arrArchives, fullPath); found != m_arrArchives.end() && (*found)->GetFullPath().Compare(fullPath) == 0; ++found)
        {
            if ((*found)->TryAddRef())
            {
                return NestedArchivePtr(*found, false);
            }
        }
        return nullptr;
    }

    void Archive::Register(INestedArchive* archive)
    {
        std::unique_lock<RWSpinLock> lock(m_archiveMutex);
        m_arrArchives.insert(LowerBound(m_arrArchives, archive->GetFullPath()), archive);
    }

    void Archive::Unregister(INestedArchive* archive)
    {
        std::unique_lock<RWSpinLock> lock(m_archiveMutex);
        const PathView fullPath = archive->GetFullPath();
        if (TraceVerbose())
        {
            VQ_Printf("Archive", "Closing Archive file: %.*s\n", static_cast<int>(fullPath.Native().size()), fullPath.Native().data());
        }
        auto found = m_arrArchives.end();
        if (m_arrArchives.size() > 15)
        {
            // Two archives of one path can be registered when two threads opened it at once: the one
            // asked for is somewhere among the equal paths.
            for (found = LowerBound(m_arrArchives, fullPath); found != m_arrArchives.end() && *found != archive; ++found)
            {
                if ((*found)->GetFullPath().Compare(fullPath) != 0)
                {
                    found = m_arrArchives.end();
                    break;
                }
            }
        }
        else
        {
            found = std::find(m_arrArchives.begin(), m_arrArchives.end(), archive);
        }
        if (found == m_arrArchives.end())
        {
            VQ_Assert(false, "Cannot unregister an archive that has not been registered");
            return;
        }
        m_arrArchives.erase(found);
    }
} // namespace VQ::IO
