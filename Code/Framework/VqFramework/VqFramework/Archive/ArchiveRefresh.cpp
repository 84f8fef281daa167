// Picking up pack files added to a folder while the program runs.
#include <VqFramework/Archive/Archive.h>


#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

namespace VQ::IO
{
    namespace
    {
        // Splits a pack's file name: the text before the first occurrence names the base pack
        // whose files the patch may take over. The match is case-sensitive.
        constexpr const char* PatchMarker = "_patch_";

        bool Verbose()
        {
            return Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        }

        // Gives std::sort a strict ordering: names that differ only in case compare as equivalent,
        // so their relative order is unspecified.
        bool LessIgnoringCase(const FixedMaxPath& left, const FixedMaxPath& right)
        {
            const VQStd::string_view a = left.Native();
            const VQStd::string_view b = right.Native();
            const std::size_t common = std::min(a.size(), b.size());
            for (std::size_t index = 0; index < common; ++index)
            {
                // The cast matters because tolower is undefined for negative values other than
                // EOF, which a plain char above 127 can be.
                const int x = std::tolower(static_cast<unsigned char>(a[index]));
                const int y = std::tolower(static_cast<unsigned char>(b[index]));
                if (x != y)
                {
                    return x < y;
                }
            }
            // One name is a prefix of the other, or they are equal: the shorter sorts first, and
            // equal lengths give false.
            return a.size() < b.size();
        }

        //! Where a refreshed pack puts one of its files. Each is bound at its own folder, so two packs in different
        //! folders that hold the same pack path put the file at two places and shadow nothing; none for a path
        //! longer than a path may be, which names nothing that can be opened.
        std::optional<FixedMaxPath> BoundPath(const FixedMaxPath& pakPath, const FixedMaxPath& file)
        {
            const FixedMaxPath root(pakPath.ParentPath());
            // The 1 is the separator between folder and file, so a joined path of exactly
            // MaxPathLength still passes.
            if (root.Native().size() + 1 + file.Native().size() > MaxPathLength)
            {
                return std::nullopt;
            }
            // The index is keyed by this text, so checking and indexing must both build it here
            // for different spellings of one place to meet.
            return (root / PathView(file)).NormalizedCopy();
        }

        void RefreshPacksConsoleCommand(const ConsoleCommandContainer& arguments)
        {
            IArchive* archive = VQ::Interface<IArchive>::Get();
            if (!archive)
            {
                VQ_Warning("Archive", false, "RefreshPacks: IArchive not available");
                return;
            }
            // Only the first argument is read.
            archive->RefreshPacks(arguments.empty() ? PathView("@products@/*.pak") : PathView(arguments[0]));
        }
    } // namespace

    void Archive::RefreshPacks(PathView pattern)
    {
        const std::optional<FixedMaxPath> resolved = Resolve(pattern);
        if (!resolved)
        {
            VQ_Error("Archive", false, "RefreshPacks: unable to resolve path %.*s", static_cast<int>(pattern.Native().size()), pattern.Native().data());
            return;
        }
        RefreshPacksImpl(FixedMaxPath(resolved->ParentPath()), FixedMaxPath(resolved->Filename()));
    }

    // Works on the difference between the folder and the open packs. Each new pack is opened for
    // inspection, checked against the claims in m_pathIndex, given its own claims and then opened
    // for use. A pack that fails at one step is skipped and the rest go on.
    void Archive::RefreshPacksImpl(const FixedMaxPath& folder, const FixedMaxPath& filePattern)
    {
        // Held for the whole refresh, so two threads cannot both take one file for a new pack. It
        // is recursive because opening a pack announces it on this thread, and a handler may ask
        // for another refresh.
        const std::lock_guard<std::recursive_mutex> refreshing(m_refreshMutex);
        VQStd::vector<FixedMaxPath> openPaths;
        GetOpenedPacks(openPaths);

        VQStd::vector<FixedMaxPath> found;
        if (FileIOBase* fileIO = FileIOBase::GetDirectInstance())
        {
            fileIO->FindFiles(folder.c_str(), filePattern.c_str(),
                [&found](const char* path)
                {
                    found.push_back(FixedMaxPath(path).NormalizedCopy());
                    return true;
                });
        }
        // The order decides who claims a path first. "ui.pak" sorts before "ui_patch_1.pak"
        // because '.' is less than '_', so the base has its claims when the patch is checked. The
        // other way round the base would be refused for any file they share.
        std::sort(found.begin(), found.end(), LessIgnoringCase);
        // A pack is open when its file is, under whatever name: a link to an open pack indexed under the link's
        // name would keep claims that no close of the pack removes, and refuse the pack at every later refresh.
        const auto isOpen = [this](const FixedMaxPath& path, const VQStd::vector<FixedMaxPath>& open)
        {
            // PackIdentity takes m_csZips itself, so this must not be called with that lock held.
            const FixedMaxPath identity = PackIdentity(path);
            return std::any_of(open.begin(), open.end(),
                [&](const FixedMaxPath& pack) { return pack.Compare(path) == 0 || pack.Compare(identity) == 0; });
        };
        VQStd::vector<FixedMaxPath> newPacks;
        for (const FixedMaxPath& path : found)
        {
            if (!isOpen(path, openPaths))
            {
                newPacks.push_back(path);
            }
        }
        if (newPacks.empty())
        {
            if (Verbose())
            {
                VQ_Printf("Archive", "RefreshPacks: no new pak files found matching pattern.\n");
            }
            return;
        }

        std::size_t opened = 0;
        std::size_t skipped = 0;
        for (const FixedMaxPath& pakPath : newPacks)
        {
            // The list is read again only once this refresh has opened something. A pack passed
            // over here counts as neither opened nor skipped.
            if (opened > 0)
            {
                // Another name of a pack this refresh has just opened is that pack, not a new one.
                openPaths.clear();
                GetOpenedPacks(openPaths);
                if (isOpen(pakPath, openPaths))
                {
                    continue;
                }
            }
            const FixedMaxPath bindRoot(pakPath.ParentPath());
            // This share lives to the end of the iteration, so OpenPackCommon below can take the
            // same archive from the registry instead of reading the zip directory again.
            NestedArchivePtr nestedArchive = OpenArchive(pakPath, bindRoot.Native(), INestedArchive::AcceptFullPaths | INestedArchive::OpenExistingReadOnly);
            if (!nestedArchive)
            {
                VQ_Warning("Archive", false, "RefreshPacks: failed to open %s for inspection, skipping", pakPath.c_str());
                ++skipped;
                continue;
            }
            ZipDir::CachePtr zip = static_cast<NestedArchive*>(nestedArchive.get())->GetCache();
            {
                // Check and claim happen under one exclusive lock, so no other thread can change
                // the index between them. The scope ends before OpenPackCommon, which takes the
                // same lock and would otherwise spin on it.
                std::unique_lock<RWSpinLock> lock(m_csZips);
                if (CheckPathConflicts(*zip, pakPath))
                {
                    lock.unlock();
                    VQ_Error("Archive", false, "RefreshPacks: path conflict detected, skipping pak %s", pakPath.c_str());
                    ++skipped;
                    continue;
                }
                // The claims go in before the pack is opened, so the failure branch below has to
                // take them out again.
                IndexPakContents(*zip, pakPath);
            }
            // The bind root is the pack's own folder, the same one BoundPath used for the claims.
            // A pack already bound there also returns true and counts as opened.
            if (OpenPackCommon(bindRoot, pakPath, {}, false))
            {
                ++opened;
                if (Verbose())
                {
                    VQ_Printf("Archive", "RefreshPacks: successfully opened new pak %s\n", pakPath.c_str());
                }
            }
            else
            {
                VQ_Warning("Archive", false, "RefreshPacks: OpenPackCommon failed for %s", pakPath.c_str());
                // RemovePakIndex does not lock by itself; its callers hold m_csZips.
                std::unique_lock<RWSpinLock> lock(m_csZips);
                RemovePakIndex(pakPath);
                ++skipped;
            }
        }
        if (Verbose())
        {
            VQ_Printf("Archive", "RefreshPacks: opened %zu new pak(s), skipped %zu pak(s)\n", opened, skipped);
        }
    }

    // Returns true at the first file whose place is already claimed by a pack other than the
    // permitted base. It reads m_pathIndex without locking, so the caller must hold m_csZips.
    bool Archive::CheckPathConflicts(ZipDir::Cache& zip, const FixedMaxPath& pakPath) const
    {
        // Stays empty for a pack without the marker, and then any existing claim is a conflict.
        FixedMaxPath allowedOwner;
        const VQStd::string_view name = pakPath.Filename().Native();
        if (const std::size_t marker = name.find(PatchMarker); name.size() >= 7 && marker != VQStd::string_view::npos)
        {
            FixedMaxPath base(pakPath.ParentPath());
            // For "packs/ui_patch_2.pak" the marker is found at 2, the name is cut to "ui", and
            // the permitted owner becomes "packs/ui.pak".
            const VQStd::string baseName = VQStd::string(name.substr(0, marker)) + ".pak";
            base /= VQStd::string_view(baseName);
            allowedOwner = base.NormalizedCopy();
        }
        VQStd::vector<FixedMaxPath> files;
        CollectFilePaths(*zip.GetRoot(), FixedMaxPath(), files);
        for (const FixedMaxPath& file : files)
        {
            const VQStd::string_view text = file.Native();
            // Packs in one folder may each carry these. The whole path is compared, so only files
            // at the pack's root are exempt: "data/manifest.xml" is checked like any other.
            if (text == "DeltaCatalog.xml" || text == "manifest.xml" || text == "scene_layouts.json")
            {
                continue;
            }
            const std::optional<FixedMaxPath> bound = BoundPath(pakPath, file);
            const auto indexed = bound ? m_pathIndex.find(*bound) : m_pathIndex.end();
            if (indexed == m_pathIndex.end() || indexed->second.empty())
            {
                continue;
            }
            // Only the latest claim counts. If "ui_patch_1.pak" has taken a file over from
            // "ui.pak", then "ui_patch_2.pak" conflicts on that file although both share the base.
            const FixedMaxPath& owner = indexed->second.back();
            if (allowedOwner.empty() || owner.Compare(allowedOwner) != 0)
            {
                VQ_Error("Archive", false, "RefreshPacks: file '%.*s' already exists in '%.*s', skipping '%.*s'", static_cast<int>(text.size()),
                    text.data(), static_cast<int>(owner.Native().size()), owner.c_str(),
                    static_cast<int>(pakPath.Native().size()), pakPath.c_str());
                return true;
            }
        }
        return false;
    }

    // Adds the pack as the latest owner of each place it fills, keeping earlier owners beneath it.
    // Needs m_csZips held exclusively.
    void Archive::IndexPakContents(ZipDir::Cache& zip, const FixedMaxPath& pakPath)
    {
        VQStd::vector<FixedMaxPath> files;
        CollectFilePaths(*zip.GetRoot(), FixedMaxPath(), files);
        for (const FixedMaxPath& file : files)
        {
            const std::optional<FixedMaxPath> bound = BoundPath(pakPath, file);
            if (!bound)
            {
                continue;
            }
            VQStd::vector<FixedMaxPath>& owners = m_pathIndex[*bound];
            // Two entries of one pack can normalize to the same path; the second adds no further
            // claim.
            if (owners.empty() || owners.back().Compare(pakPath) != 0)
            {
                owners.push_back(pakPath);
            }
        }
        if (Verbose())
        {
            // The number includes files left out above because their bound path is too long.
            VQ_Printf("Archive", "RefreshPacks: indexed %zu file(s) from %s\n", files.size(), pakPath.c_str());
        }
    }

    // Walks the tree depth first and appends to out without clearing it. Paths are relative to the
    // pack's root, where prefix is empty.
    void Archive::CollectFilePaths(ZipDir::FileEntryTree& tree, const FixedMaxPath& prefix, VQStd::vector<FixedMaxPath>& out)
    {
        // A name whose path is longer than a path may be, or has more parts than normalizing takes, names nothing
        // the archive can open: it, and the folders below it, are left out. That also bounds the walk, which a
        // 64 KB entry name of 32,000 folders would otherwise take as deep.
        const auto pathOf = [&prefix](PathView name) -> std::optional<FixedMaxPath>
        {
            // The separator counts only below the root: "ui/icons" and "a.dds" give 8 + 1 + 5 =
            // 14.
            const std::size_t length = prefix.Native().size() + (prefix.empty() ? 0 : 1) + name.Native().size();
            // An empty path stands for both failures, too long and not normalizable, so one test
            // covers them.
            FixedMaxPath path = length <= MaxPathLength ? (prefix / name).NormalizedCopy() : FixedMaxPath();
            if (path.empty())
            {
                VQ_Warning("Archive", false, "RefreshPacks: a path of %zu characters in the pack cannot be named and is not indexed", length);
                return std::nullopt;
            }
            return path;
        };
        for (auto file = tree.GetFileBegin(); file != tree.GetFileEnd(); ++file)
        {
            if (std::optional<FixedMaxPath> path = pathOf(file->first))
            {
                out.push_back(std::move(*path));
            }
        }
        for (auto folder = tree.GetDirBegin(); folder != tree.GetDirEnd(); ++folder)
        {
            if (const std::optional<FixedMaxPath> path = pathOf(folder->first))
            {
                CollectFilePaths(*tree.GetDirEntry(folder), *path, out);
            }
        }
    }

    // Matches owners by exact path text, so the caller must pass the spelling the pack was indexed
    // under. Needs m_csZips held exclusively.
    void Archive::RemovePakIndex(PathView pakPath)
    {
        // Only this pack's claims go: a path it took over from another pack is that pack's again.
        for (auto entry = m_pathIndex.begin(); entry != m_pathIndex.end();)
        {
            // With owners "ui.pak" then "ui_patch_1.pak", removing the patch leaves "ui.pak" last,
            // and later checks compare against it.
            std::erase_if(entry->second, [pakPath](const FixedMaxPath& owner) { return PathView(owner) == pakPath; });
            // Dropping emptied entries keeps the index from growing with closed packs; erase
            // returns the next entry, so the walk stays valid.
            entry = entry->second.empty() ? m_pathIndex.erase(entry) : std::next(entry);
        }
    }

    // The command holds no archive. Its handler looks up IArchive on each run, so this object can
    // be constructed before one is registered.
    ConsoleFunctor<void, false> s_refreshPacksCommand("RefreshPacks",
        "RefreshPacks [pattern] — Rescans the products directory for newly added .pak files and loads them. Default pattern: @products@/*.pak",
        static_cast<ConsoleFunctorFlags>(0x101), &RefreshPacksConsoleCommand);
} // namespace VQ::IO
