/*
 * Runs a nested archive's calls against its zip directory cache. Writes that name a path go
 * through WithWritablePath, which tests the read-only flag, has AdjustPath produce the entry name
 * and then runs the cache operation; FindFile needs AdjustPath alone. The entry that FindFile
 * returns is the handle GetFileSize and ReadFile take, and both test it against this cache's tree.
 * The flags are one atomic word, changed by single atomic operations, so concurrent changes to
 * different bits do not overwrite each other.
 */
#include <VqFramework/Archive/NestedArchive.h>

#include <VqFramework/Archive/Archive.h>

#include <VqCore/Debug/Report.h>

namespace VQ::IO
{
    namespace
    {
        //! Each folder's subfolders first, then its files. One text grows and shrinks as the walk goes down and
        //! up, and the folders being walked are a stack of its own: an entry name may hold 32,000 folders, and a
        //! copy of the path per level (or a call per level) would hold as many times the path.
        void ListFiles(ZipDir::FileEntryTree& root, VQStd::vector<Path>& out)
        {
            // m_pathLength is how much of the shared text belongs to this folder. The text is cut
            // back to it before another name is joined, which drops whatever a deeper level or the
            // previous file left behind.
            struct Level
            {
                ZipDir::FileEntryTree* m_tree;
                ZipDir::FileEntryTree::SubdirIterator m_nextFolder;
                std::size_t m_pathLength;
            };
            VQStd::string path;
            const auto join = [&path](PathView name)
            {
                // The root has an empty path, so its entries get no leading separator.
                if (!path.empty())
                {
                    path.push_back('/');
                }
                path.append(name.Native());
            };
            VQStd::vector<Level> levels{ Level{ &root, root.GetDirBegin(), 0 } };
            // For levels/town/a.txt the text grows to "levels" (6), then "levels/town" (11), then
            // the file's full path; back in "levels" it is cut to 6 before the next name.
            while (!levels.empty())
            {
                Level& level = levels.back();
                if (level.m_nextFolder != level.m_tree->GetDirEnd())
                {
                    // The stored iterator moves on before the descent, so the walk resumes at the
                    // next sibling once the subfolder is popped.
                    const auto folder = level.m_nextFolder++;
                    path.resize(level.m_pathLength);
                    join(folder->first);
                    ZipDir::FileEntryTree* below = level.m_tree->GetDirEntry(folder);
                    // push_back may reallocate the stack and leave the reference "level" dangling,
                    // so nothing may use it between here and the next turn of the loop.
                    levels.push_back(Level{ below, below->GetDirBegin(), path.size() });
                    continue;
                }
                for (auto file = level.m_tree->GetFileBegin(); file != level.m_tree->GetFileEnd(); ++file)
                {
                    path.resize(level.m_pathLength);
                    join(file->first);
                    out.emplace_back(path, '/');
                }
                levels.pop_back();
            }
        }
    } // namespace

    // The archive may be null, and then nothing is registered. Registration happens while the
    // share count is still 0, so TryAddRef refuses this object until its creator takes the first
    // share.
    NestedArchive::NestedArchive(Archive* archive, VQStd::string_view strBindRoot, ZipDir::CachePtr cache, u32 flags)
        : m_pCache(std::move(cache))
        , m_strBindRoot(strBindRoot, '/')
        , m_archive(archive)
        , m_nFlags(flags)
    {
        if (m_archive)
        {
            m_archive->Register(this);
        }
    }

    NestedArchive::~NestedArchive()
    {
        // Null after ForgetArchive, which keeps the destructor from calling into an archive that
        // is already gone.
        if (m_archive)
        {
            m_archive->Unregister(this);
        }
    }

    FixedMaxPath NestedArchive::AdjustPath(VQStd::string_view path) const
    {
        if (path.empty())
        {
            return {};
        }
        // PathsAsGiven wins over AcceptFullPaths: flags 0x003 and 0x000 both take the path as it
        // is, and only 0x001 without 0x002 resolves it.
        if ((m_nFlags & PathsAsGiven) || !(m_nFlags & AcceptFullPaths))
        {
            // Checked before the fixed-size path is built; a length of exactly MaxPathLength is
            // still accepted.
            if (path.size() > MaxPathLength)
            {
                VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", path.size(), MaxPathLength);
                return {};
            }
            return FixedMaxPath(path);
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        const VQStd::optional<FixedMaxPath> resolved = fileIO ? fileIO->ResolvePath(PathView(path)) : VQStd::optional<FixedMaxPath>{};
        if (!resolved)
        {
            return {};
        }
        // With the mount root /game/data, /game/data/levels/a.txt becomes levels/a.txt.
        const FixedMaxPath relative = resolved->RelativeToBase(m_strBindRoot);
        if (relative.empty())
        {
            return *resolved;
        }
        // A path outside the mount root would name an entry outside the pack.
        return ZipDir::EscapesPackRoot(relative.Native()) ? FixedMaxPath() : relative;
    }

    // The flag is tested first, so a read-only archive answers ZD_ERROR_INVALID_CALL even for a
    // bad path. The operation receives a view into a local path and must not keep it after
    // returning; its own result code is passed on unchanged.
    template<class Operation>
    int NestedArchive::WithWritablePath(VQStd::string_view relativePath, const Operation& operation)
    {
        if (m_nFlags & ReadOnly)
        {
            return ZipDir::ZD_ERROR_INVALID_CALL;
        }
        const FixedMaxPath path = AdjustPath(relativePath);
        if (path.empty())
        {
            return ZipDir::ZD_ERROR_INVALID_PATH;
        }
        return operation(path.Native());
    }

    // This handle points to a folder tree, not a file entry, so it must not be given to
    // GetFileSize or ReadFile, which cast their handle to FileEntry.
    INestedArchive::Handle NestedArchive::GetRootFolderHandle()
    {
        return m_pCache->GetRoot();
    }

    int NestedArchive::UpdateFile(VQStd::string_view relativePath, const void* uncompressed, u64 size, u32 compressionMethod, int compressionLevel,
        ZipDir::CompressionCodec::Codec codec)
    {
        return WithWritablePath(relativePath, [&](VQStd::string_view path) { return m_pCache->UpdateFile(path, uncompressed, size, compressionMethod, compressionLevel, codec); });
    }

    int NestedArchive::StartContinuousFileUpdate(VQStd::string_view relativePath, u64 size)
    {
        return WithWritablePath(relativePath, [&](VQStd::string_view path) { return m_pCache->StartContinuousFileUpdate(path, size); });
    }

    int NestedArchive::UpdateFileContinuousSegment(VQStd::string_view relativePath, u64 size, const void* uncompressed, u64 segmentSize,
        u64 overwriteSeekPos)
    {
        return WithWritablePath(relativePath, [&](VQStd::string_view path) { return m_pCache->UpdateFileContinuousSegment(path, size, uncompressed, segmentSize, overwriteSeekPos); });
    }

    int NestedArchive::UpdateFileCRC(VQStd::string_view relativePath, Crc32 crc)
    {
        return WithWritablePath(relativePath, [&](VQStd::string_view path) { return m_pCache->UpdateFileCRC(path, crc); });
    }

    int NestedArchive::RemoveFile(VQStd::string_view relativePath)
    {
        return WithWritablePath(relativePath, [&](VQStd::string_view path) { return m_pCache->RemoveFile(path); });
    }

    int NestedArchive::RemoveDir(VQStd::string_view relativePath)
    {
        return WithWritablePath(relativePath, [&](VQStd::string_view path) { return m_pCache->RemoveDir(path); });
    }

    int NestedArchive::RemoveAll()
    {
        // No ReadOnly check: a read-only cache never writes its tree back.
        return m_pCache->RemoveAll();
    }

    int NestedArchive::ListAllFiles(VQStd::vector<Path>& fileEntries)
    {
        fileEntries.clear();
        ListFiles(*m_pCache->GetRoot(), fileEntries);
        return ZipDir::ZD_ERROR_SUCCESS;
    }

    // Null also when AdjustPath yields no name. Neither ReadOnly nor Inaccessible is consulted
    // here.
    INestedArchive::Handle NestedArchive::FindFile(VQStd::string_view relativePath)
    {
        const FixedMaxPath path = AdjustPath(relativePath);
        return path.empty() ? nullptr : m_pCache->FindFile(path.Native());
    }

    // The uncompressed size, which is the room ReadFile's buffer needs; 0 for a null handle.
    u64 NestedArchive::GetFileSize(Handle fileHandle)
    {
        auto* entry = static_cast<ZipDir::FileEntry*>(fileHandle);
        VQ_Assert(m_pCache->GetRoot()->IsOwnerOf(entry), "File handle is not owned by archive");
        return entry ? entry->lSizeUncompressed : 0;
    }

    int NestedArchive::ReadFile(Handle fileHandle, void* buffer)
    {
        auto* entry = static_cast<ZipDir::FileEntry*>(fileHandle);
        // Another pack's entry holds offsets into that pack's file: read here they hand back this pack's bytes.
        if (!m_pCache->GetRoot()->IsOwnerOf(entry))
        {
            VQ_Assert(false, "File Handle is not owned by archive");
            return ZipDir::ZD_ERROR_INVALID_CALL;
        }
        return m_pCache->ReadFile(entry, nullptr, buffer);
    }

    PathView NestedArchive::GetFullPath() const
    {
        return m_pCache ? PathView(m_pCache->GetFilePath()) : PathView(VQStd::string_view{}, '/');
    }

    // For example, 0x006 sets only 0x002 and returns true, while 0x004 changes nothing and returns
    // false.
    bool NestedArchive::SetFlags(u32 flagsToSet)
    {
        if (flagsToSet & PathsAsGiven)
        {
            m_nFlags.fetch_or(PathsAsGiven);
            return true;
        }
        return false;
    }

    // For example, 0x006 clears 0x002 yet returns false because of the other bit; 0 clears nothing
    // and returns true.
    bool NestedArchive::ResetFlags(u32 flagsToReset)
    {
        if (flagsToReset & PathsAsGiven)
        {
            m_nFlags.fetch_and(~static_cast<u32>(PathsAsGiven));
        }
        return (flagsToReset & ~static_cast<u32>(PathsAsGiven)) == 0;
    }

    bool NestedArchive::SetPackAccessible(bool accessible)
    {
        // The earlier value comes from the same atomic step as the change, so of two threads
        // making the same switch only one is told that it changed the state.
        const u32 before = accessible ? m_nFlags.fetch_and(~static_cast<u32>(Inaccessible)) : m_nFlags.fetch_or(Inaccessible);
        // Making a pack accessible is a change only if the bit was set, and making it inaccessible
        // only if the bit was clear; one comparison covers both.
        return ((before & Inaccessible) != 0) == accessible;
    }
} // namespace VQ::IO
