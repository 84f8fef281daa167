/*
 * Gathers the whole result of an archive search first and then hands it out entry by entry.
 * Archive::FindFirst resolves the pattern, lets a new FindData scan disk and packs, and returns
 * its first Fetch. Iterators hold counted references to that shared FindData, and advancing one
 * takes a further entry out of the set. The order of scanning decides which source wins a name,
 * while the order of delivery is that of a hash set and so unspecified.
 */
#include <VqFramework/Archive/ArchiveFindData.h>

#include <VqFramework/Archive/Archive.h>
#include <VqFramework/Archive/ZipDirFind.h>

#include <VqCore/Debug/Report.h>

namespace VQ::IO
{
    FindData::ArchiveFile::ArchiveFile(VQStd::string_view name, const FileDesc& fileDesc)
        : m_filename(name)
        , m_fileDesc(fileDesc)
    {
    }

    // Entries compare equal when these hashes do, so this value alone decides what m_fileSet takes
    // for a duplicate.
    u64 FindData::ArchiveFile::GetHash() const
    {
        return hash_value(PathView(VQStd::string_view(m_filename), '/'));
    }

    FindData::FindData()
    {
        // Lets buckets hold four entries on average before the table grows: fewer buckets, longer
        // lookups.
        m_fileSet.max_load_factor(4.0f);
    }

    // The returned iterator takes a counted reference to this object, which must therefore already
    // be owned by an intrusive_ptr. An empty set gives a default iterator, which tests false.
    ArchiveFileIterator FindData::Fetch()
    {
        if (m_fileSet.empty())
        {
            return {};
        }
        auto first = m_fileSet.begin();
        // Name and description are copied before the erase, which invalidates first.
        ArchiveFileIterator iterator(this, first->m_filename, first->m_fileDesc);
        m_fileSet.erase(first);
        return iterator;
    }

    // A name already in the set is not overwritten, so under FileFirst a disk file hides a pack
    // entry of the same name, and otherwise the pack entry hides the file.
    void FindData::Scan(Archive* archive, PathView path, bool allowFileSystem, bool scanZips)
    {
        const FileSearchPriority priority = archive->GetPakPriority();
        if (priority == FileSearchPriority::FileFirst)
        {
            ScanFS(archive, path);
            if (scanZips)
            {
                ScanZips(archive, path);
            }
            return;
        }
        if (scanZips)
        {
            ScanZips(archive, path);
        }
        // Disk is left out only under PakOnly without allowFileSystem. A search for
        // eFileLocation_InPak thus still lists disk files under other priorities.
        if (allowFileSystem || priority != FileSearchPriority::PakOnly)
        {
            ScanFS(archive, path);
        }
    }

    void FindData::ScanFS(Archive*, PathView path)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        if (!fileIO)
        {
            return;
        }
        const FixedMaxPath folder(path.ParentPath());
        const FixedMaxPath pattern(path.Filename());
        fileIO->FindFiles(folder.c_str(), pattern.c_str(),
            [this, fileIO](const char* filePath)
            {
                FileDesc desc;
                if (fileIO->IsDirectory(filePath))
                {
                    desc.nAttrib |= static_cast<u32>(FileDesc::Attribute::Subdirectory);
                }
                else
                {
                    if (fileIO->IsReadOnly(filePath))
                    {
                        desc.nAttrib |= static_cast<u32>(FileDesc::Attribute::ReadOnly);
                    }
                    fileIO->Size(filePath, desc.nSize);
                    // One modification time fills all three fields; folders keep -1 in them and a
                    // size of 0.
                    desc.tAccess = desc.tCreate = desc.tWrite = static_cast<s64>(fileIO->ModificationTime(filePath));
                }
                m_fileSet.emplace(PathView(filePath).Filename().Native(), desc);
                return true;
            });
    }

    void FindData::ScanZips(Archive* archive, PathView path)
    {
        const VQStd::optional<FixedMaxPath> resolved = archive->Resolve(path);
        if (!resolved)
        {
            VQ_Assert(false, "Unable to resolve Path for file path %.*s", static_cast<int>(path.Native().size()), path.Native().data());
            return;
        }
        // Held for the whole walk, so the pack list cannot change under the loop while other
        // readers may still enter.
        std::shared_lock<RWSpinLock> lock(archive->m_csZips);
        for (const Archive::PackEntry& pack : archive->m_arrZips)
        {
            const VQStd::optional<FixedMaxPath> bindRoot = archive->Resolve(pack.m_pathBindRoot);
            if (!bindRoot)
            {
                VQ_Assert(false, "Unable to resolve Path for archive %s bind root %s", pack.m_strFileName.c_str(), pack.m_pathBindRoot.c_str());
                return;
            }
            auto rootPart = bindRoot->begin();
            auto searchPart = resolved->begin();
            for (; rootPart != bindRoot->end() && searchPart != resolved->end() && rootPart->Compare(*searchPart) == 0; ++rootPart, ++searchPart)
            {
            }

            if (rootPart != bindRoot->end())
            {
                // The pack is mounted below the searched folder: its first further part shows up as a folder.
                FixedMaxPath remainder;
                for (; searchPart != resolved->end(); ++searchPart)
                {
                    remainder /= *searchPart;
                }
                const VQStd::string_view mountName = rootPart->Native();
                if (NameMatchesFilter(mountName, remainder.Native(), true))
                {
                    m_fileSet.emplace(mountName, FileDesc(PackFolderAttributes, 0, -1, -1, -1));
                }
                continue;
            }

            const FixedMaxPath patternInPack = resolved->RelativeToBase(*bindRoot);
            ZipDir::FindFile files(pack.m_pZip->GetRoot());
            for (bool found = files.FindFirst(patternInPack.Native()); found; found = files.FindNext())
            {
                const ZipDir::FileEntry* entry = files.GetFileEntry();
                m_fileSet.emplace(files.GetFileName().Native(),
                    FileDesc(PackFileAttributes, entry->lSizeUncompressed, -1, -1, static_cast<s64>(entry->GetModificationTime())));
            }
            ZipDir::FindDir dirs(pack.m_pZip->GetRoot());
            for (bool found = dirs.FindFirst(patternInPack.Native()); found; found = dirs.FindNext())
            {
                m_fileSet.emplace(dirs.GetDirName().Native(), FileDesc(PackFolderAttributes, 0, -1, -1, -1));
            }
        }
    }

    // Holds the find but no entry, so it tests false until it is assigned the result of ++.
    ArchiveFileIterator::ArchiveFileIterator(FindData* findData)
        : m_findData(findData)
    {
    }

    ArchiveFileIterator::ArchiveFileIterator(FindData* findData, VQStd::string_view filename, const FileDesc& fileDesc)
        : m_filename(filename)
        , m_fileDesc(fileDesc)
        , m_findData(findData)
        , m_lastFetchValid(true)
    {
    }

    // Both forms of ++ do the same: they return the next entry and leave this iterator as it was.
    ArchiveFileIterator ArchiveFileIterator::operator++()
    {
        return m_findData ? m_findData->Fetch() : ArchiveFileIterator();
    }

    ArchiveFileIterator ArchiveFileIterator::operator++(int)
    {
        return m_findData ? m_findData->Fetch() : ArchiveFileIterator();
    }

    ArchiveFileIterator Archive::FindFirst(PathView filePath, FileSearchLocation searchLocation)
    {
        const VQStd::optional<FixedMaxPath> resolved = ResolveOrAssert(filePath);
        if (!resolved)
        {
            return {};
        }
        bool scanZips = false;
        bool allowFileSystem = false;
        switch (searchLocation)
        {
        case eFileLocation_Any:
            scanZips = allowFileSystem = true;
            break;
        case eFileLocation_OnDisk:
            allowFileSystem = true;
            break;
        case eFileLocation_InPak:
            scanZips = true;
            break;
        default:
            VQ_Assert(false, "Invalid search location value supplied");
            break;
        }
        // This reference keeps the set alive during the scan, and the returned iterator's own
        // reference does so afterwards. Without results, the set is freed on return.
        VQStd::intrusive_ptr<FindData> findData(new FindData());
        findData->Scan(this, *resolved, allowFileSystem, scanZips);
        return findData->Fetch();
    }

    // Steps a copy, so the caller has to take the returned iterator to move on.
    ArchiveFileIterator Archive::FindNext(ArchiveFileIterator iterator)
    {
        return ++iterator;
    }

    // Drops the reference held by the parameter; the set lives on while another iterator still
    // holds it.
    bool Archive::FindClose(ArchiveFileIterator iterator)
    {
        iterator.m_findData.reset();
        return true;
    }
} // namespace VQ::IO
