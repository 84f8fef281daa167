/*
 * Holds a pack's entries as a tree of folders, lists them for writing out the central directory,
 * and finds names in a flat, sorted form of a folder. Each folder owns its subfolders and entries,
 * while plain pointers lead back up from entry to folder and from folder to parent; adding,
 * removing and swapping must keep those pointers true, because ownership checks and the search for
 * the root follow them. Removed items move to lists in the root instead of being destroyed, so
 * pointers to them stay usable while those lists hold them. The record list takes full paths from
 * the tree but points at the tree's own entries, so it must not outlive them.
 */
#include <VqFramework/Archive/ZipDirTree.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace VQ::IO::ZipDir
{
    namespace
    {
        bool IsSeparator(char character)
        {
            return character == '/' || character == '\\';
        }

        //! The first element of the path and what follows its separators.
        std::pair<VQStd::string_view, VQStd::string_view> SplitFirst(VQStd::string_view path)
        {
            // Leading, repeated and trailing separators all vanish: "/a//b/" gives "a" and "b/",
            // and a second call on "b/" gives "b" and an empty rest. An empty first part means
            // that the path holds no name at all.
            while (!path.empty() && IsSeparator(path.front()))
            {
                path.remove_prefix(1);
            }
            std::size_t end = 0;
            while (end < path.size() && !IsSeparator(path[end]))
            {
                ++end;
            }
            VQStd::string_view rest = path.substr(end);
            while (!rest.empty() && IsSeparator(rest.front()))
            {
                rest.remove_prefix(1);
            }
            return { path.substr(0, end), rest };
        }

        //! Name order of the flat form: bytewise over the shorter length, then by length.
        int CompareNames(VQStd::string_view left, VQStd::string_view right)
        {
            const std::size_t common = std::min(left.size(), right.size());
            // An empty view may carry a null pointer, which memcmp must not be given, so a common
            // length of 0 counts as equal here. Names that share their whole common part are told
            // apart by length: "ab" comes before "abc".
            if (const int order = common == 0 ? 0 : std::memcmp(left.data(), right.data(), common); order != 0)
            {
                return order;
            }
            return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
        }

        bool EqualButForCase(VQStd::string_view left, VQStd::string_view right)
        {
            return VQ::StringFunc::Ascii::EqualFolded(std::string_view(left.data(), left.size()), std::string_view(right.data(), right.size()));
        }

        //! The index of the first record whose name is not below `name`, when that name equals it but for
        //! case; else `count`.
        template<class NameOf>
        u32 FindFlatRecord(u32 count, VQStd::string_view name, NameOf nameOf)
        {
            // Records before low are known to sort below the name, and records from high on are
            // known not to. The loop ends when the two meet, at the first record not below the
            // name, or at count if there is none.
            u32 low = 0;
            u32 high = count;
            while (low < high)
            {
                // Halving the distance instead of the sum keeps the u32 arithmetic from
                // overflowing.
                const u32 middle = low + (high - low) / 2;
                if (CompareNames(nameOf(middle), name) < 0)
                {
                    low = middle + 1;
                }
                else
                {
                    high = middle;
                }
            }
            // The range test must come first, since low equals count when every name sorts below
            // the one sought and nameOf would then be asked for a record past the end.
            return low < count && EqualButForCase(nameOf(low), name) ? low : count;
        }
    } // namespace

    // A pack's entry name may hold tens of thousands of folders: every walk over the folders below is a loop,
    // not a call per level, so that no name can overflow the stack.
    FileEntryTree::~FileEntryTree()
    {
        VQStd::vector<VQStd::unique_ptr<FileEntryTree>> doomed;
        const auto takeFolders = [&doomed](SubdirMap& folders)
        {
            for (auto& [name, subdir] : folders)
            {
                doomed.push_back(std::move(subdir));
            }
            folders.clear();
        };
        takeFolders(m_mapDirs);
        while (!doomed.empty())
        {
            VQStd::unique_ptr<FileEntryTree> folder = std::move(doomed.back());
            doomed.pop_back();
            // Emptying the folder's map before the folder goes out of scope leaves its own
            // destructor no subfolders to walk, so destruction does not nest with the depth of the
            // tree.
            takeFolders(folder->m_mapDirs);
        }
    }

    FileEntry* FileEntryTree::Add(VQStd::string_view path)
    {
        FileEntryTree* folder = this;
        auto [first, rest] = SplitFirst(path);
        // A path of nothing but separators, such as "//", ends here too.
        if (first.empty())
        {
            VQ_Assert(false, "An empty file path cannot be added to the zip file entry tree");
            return nullptr;
        }
        // An element is a folder as long as something follows it. For "a/b//c.txt" the loop finds
        // or makes "a", then "b" inside it, and leaves with first at "c.txt" and rest empty.
        while (!rest.empty())
        {
            auto& subdir = folder->m_mapDirs[PathView(first)];
            if (!subdir)
            {
                subdir = VQStd::make_unique<FileEntryTree>();
                subdir->m_parent = folder;
            }
            folder = subdir.get();
            std::tie(first, rest) = SplitFirst(rest);
        }
        // An entry already present under this name is returned as it is, so the caller must look
        // at IsInitialized to tell a new entry from an old one.
        auto& file = folder->m_mapFiles[PathView(first)];
        if (!file)
        {
            file = VQStd::make_unique<FileEntry>();
            file->m_folder = folder;
        }
        return file.get();
    }

    ErrorEnum FileEntryTree::Add(VQStd::string_view path, const FileEntryBase& file)
    {
        FileEntry* entry = Add(path);
        if (!entry)
        {
            return ZD_ERROR_INVALID_PATH;
        }
        // A fresh entry has INVALID_DATA_OFFSET as its header offset and passes. One whose record
        // has been filled in is refused and stays unchanged.
        if (entry->IsInitialized())
        {
            return ZD_ERROR_FILE_ALREADY_EXISTS;
        }
        // Only the base part is assigned: the mutex cannot be copied, and m_folder must go on
        // naming the folder that holds the entry.
        static_cast<FileEntryBase&>(*entry) = file;
        return ZD_ERROR_SUCCESS;
    }

    // Serves both maps of this folder. The name is a single element looked up here alone, not a
    // path to follow, and a missing folder is also reported as ZD_ERROR_FILE_NOT_FOUND.
    template<class Map>
    ErrorEnum FileEntryTree::Remove(Map& entries, VQStd::string_view name)
    {
        const auto found = entries.find(PathView(name));
        if (found == entries.end())
        {
            return ZD_ERROR_FILE_NOT_FOUND;
        }
        // The pointer is moved out before the erase, which would otherwise destroy the object
        // while callers may still hold its address. The type of the pointer then picks the Keep
        // overload.
        auto removed = std::move(found->second);
        entries.erase(found);
        Keep(std::move(removed));
        return ZD_ERROR_SUCCESS;
    }

    ErrorEnum FileEntryTree::RemoveFile(VQStd::string_view name)
    {
        return Remove(m_mapFiles, name);
    }

    ErrorEnum FileEntryTree::RemoveDir(VQStd::string_view name)
    {
        return Remove(m_mapDirs, name);
    }

    void FileEntryTree::RemoveAll()
    {
        for (auto& [name, subdir] : m_mapDirs)
        {
            // Keep adds to the root's lists of removed items and leaves the map being walked
            // alone. The map holds null pointers from here until it is cleared below.
            Keep(std::move(subdir));
        }
        for (auto& [name, file] : m_mapFiles)
        {
            Keep(std::move(file));
        }
        m_mapDirs.clear();
        m_mapFiles.clear();
    }

    // The root is the folder without a parent; called on the root itself, this returns it at once.
    // A removed folder has lost its parent and so counts as the root of what lies below it.
    FileEntryTree& FileEntryTree::Root()
    {
        FileEntryTree* root = this;
        while (root->m_parent)
        {
            // Only the tree's own folders are parents, and the tree hands them out as modifiable.
            root = const_cast<FileEntryTree*>(root->m_parent);
        }
        return *root;
    }

    void FileEntryTree::Keep(VQStd::unique_ptr<FileEntry> removed)
    {
        // Without a folder the entry belongs to no tree, so IsOwnerOf turns it down although the
        // object still exists.
        removed->m_folder = nullptr;
        Root().m_removedFiles.push_back(std::move(removed));
    }

    void FileEntryTree::Keep(VQStd::unique_ptr<FileEntryTree> removed)
    {
        // Its entries still name it as their folder, but no folder of the tree above it any more.
        removed->m_parent = nullptr;
        Root().m_removedDirs.push_back(std::move(removed));
    }

    u32 FileEntryTree::NumFilesTotal() const
    {
        u32 count = 0;
        // The folders still to visit wait in a vector on the heap. Removed files and folders are
        // not counted, as they have left the maps.
        VQStd::vector<const FileEntryTree*> pending{ this };
        while (!pending.empty())
        {
            const FileEntryTree* folder = pending.back();
            pending.pop_back();
            count += static_cast<u32>(folder->m_mapFiles.size());
            for (const auto& [name, subdir] : folder->m_mapDirs)
            {
                pending.push_back(subdir.get());
            }
        }
        return count;
    }

    u32 FileEntryTree::NumDirsTotal() const
    {
        u32 count = 0;
        VQStd::vector<const FileEntryTree*> pending{ this };
        while (!pending.empty())
        {
            const FileEntryTree* folder = pending.back();
            pending.pop_back();
            // The starting folder counts as well, so a tree without subfolders gives 1.
            ++count;
            for (const auto& [name, subdir] : folder->m_mapDirs)
            {
                pending.push_back(subdir.get());
            }
        }
        return count;
    }

    // Works for any folder, not just the root: an entry in "a/b" belongs to "b", to "a" and to the
    // root. A null entry belongs to none. The entry is read to find its folder, so the pointer
    // must refer to a living object.
    bool FileEntryTree::IsOwnerOf(const FileEntry* entry) const
    {
        // Every read of an entry checks its handle: a walk over all entries here made reading each file of a pack
        // cost as much as the pack, where the chain of folders above the entry is as deep as its path.
        for (const FileEntryTree* folder = entry ? entry->m_folder : nullptr; folder; folder = folder->m_parent)
        {
            if (folder == this)
            {
                return true;
            }
        }
        return false;
    }

    // Exchanges the contents only. Each tree keeps its own parent and its own lists of removed
    // items.
    void FileEntryTree::Swap(FileEntryTree& other)
    {
        m_mapDirs.swap(other.m_mapDirs);
        m_mapFiles.swap(other.m_mapFiles);
        Adopt();
        other.Adopt();
    }

    // Only the direct children need new links after a swap. Deeper folders and entries point at
    // folder objects that changed owner but not address.
    void FileEntryTree::Adopt()
    {
        for (auto& [name, subdir] : m_mapDirs)
        {
            subdir->m_parent = this;
        }
        for (auto& [name, file] : m_mapFiles)
        {
            file->m_folder = this;
        }
    }

    FileEntryList::FileEntryList(FileEntryTree* tree, u32 endOffset)
        : m_endOffset(endOffset)
    {
        Add(tree);
    }

    // The tree must not be null, since the first folder taken from the list is used unchecked.
    void FileEntryList::Add(FileEntryTree* tree)
    {
        VQStd::vector<FileEntryTree*> pending{ tree };
        while (!pending.empty())
        {
            FileEntryTree* folder = pending.back();
            pending.pop_back();
            for (auto it = folder->GetDirBegin(); it != folder->GetDirEnd(); ++it)
            {
                pending.push_back(folder->GetDirEntry(it));
            }
            for (auto it = folder->GetFileBegin(); it != folder->GetFileEnd(); ++it)
            {
                insert(folder->GetFileEntry(it));
            }
        }
    }

    // An entry's space ends where the next one's header begins, and the last ends at m_endOffset.
    // With headers listed at 0, 100 and 250 and an end offset of 400, the results are 100, 250 and
    // 400.
    void FileEntryList::RefreshEOFOffsets()
    {
        for (auto it = begin(); it != end(); ++it)
        {
            auto next = std::next(it);
            (*it)->nEOFOffset = next == end() ? m_endOffset : (*next)->nFileHeaderOffset;
        }
    }

    FileRecordList::FileRecordList(FileEntryTree* tree)
    {
        reserve(tree->NumFilesTotal());
        AddAllFiles(tree, VQStd::string());
    }

    void FileRecordList::AddAllFiles(FileEntryTree* tree, const VQStd::string& prefix)
    {
        // Each folder's subfolders in name order, each before the folder's own files, as a walk by calls
        // would list them; one prefix string, cut back to a folder's length when the walk returns to it.
        struct Folder
        {
            FileEntryTree* tree;
            FileEntryTree::SubdirIterator next;
            std::size_t prefixLength;
        };
        VQStd::string path = prefix;
        VQStd::vector<Folder> folders{ Folder{ tree, tree->GetDirBegin(), path.size() } };
        while (!folders.empty())
        {
            // This reference dies when the push_back below makes the vector grow, which is why the
            // loop continues right after it without touching folder again.
            Folder& folder = folders.back();
            path.resize(folder.prefixLength);
            if (folder.next != folder.tree->GetDirEnd())
            {
                // The iterator moves on before the child is pushed, so the walk resumes at the
                // next subfolder when it comes back to this folder.
                const FileEntryTree::SubdirIterator subdir = folder.next++;
                path.append(subdir->first.Native().data(), subdir->first.Native().size());
                path.push_back('/');
                FileEntryTree* child = folder.tree->GetDirEntry(subdir);
                folders.push_back(Folder{ child, child->GetDirBegin(), path.size() });
                continue;
            }
            for (auto it = folder.tree->GetFileBegin(); it != folder.tree->GetFileEnd(); ++it)
            {
                push_back(FileRecord{ path + VQStd::string(it->first.Native()), folder.tree->GetFileEntry(it) });
            }
            folders.pop_back();
        }
    }

    // With the standard record sizes of 46 bytes for a directory header, 30 for a local header and
    // 22 for the end record, one file "a/b.txt" of 100 compressed bytes gives 22 + 46 + 7 = 75 for
    // the directory and 30 + 7 + 100 = 137 for the data.
    FileRecordList::ZipStats FileRecordList::GetStats() const
    {
        ZipStats stats;
        stats.nSizeCDR = static_cast<u32>(sizeof(ZipFile::CDREnd));
        for (const FileRecord& record : *this)
        {
            stats.nSizeCDR += static_cast<u32>(sizeof(ZipFile::CDRFileHeader) + record.strPath.size());
            stats.nSizeCompactData += static_cast<u32>(sizeof(ZipFile::LocalFileHeader) + record.strPath.size()) + record.pFileEntryBase->lSizeCompressed;
        }
        return stats;
    }

    // The destination needs room for the nSizeCDR bytes that GetStats reports for the same list;
    // the sum there must follow any change to what is written here. The return value is the number
    // of bytes written, end record included.
    std::size_t FileRecordList::MakeZipCDR(u32 cdrOffset, void* destination) const
    {
        char* cursor = static_cast<char*>(destination);
        for (const FileRecord& record : *this)
        {
            const FileEntryBase& entry = *record.pFileEntryBase;
            // Fields not set below stay zero, among them the lengths of the extra field and
            // comment, so the next header follows directly after the name.
            ZipFile::CDRFileHeader header{};
            header.lSignature = ZipFile::CDRFileHeader::SIGNATURE;
            header.nVersionMadeBy = 20;
            header.nVersionNeeded = 20;
            header.nMethod = entry.nMethod;
            header.nLastModTime = entry.nLastModTime;
            header.nLastModDate = entry.nLastModDate;
            header.lCRC32 = entry.lCRC32;
            header.lSizeCompressed = entry.lSizeCompressed;
            header.lSizeUncompressed = entry.lSizeUncompressed;
            // The field has 16 bits, so a path may take at most 65535 bytes. The entry counts in
            // the end record set the same limit on the number of records.
            header.nFileNameLength = static_cast<u16>(record.strPath.size());
            header.lLocalHeaderOffset = entry.nFileHeaderOffset;
            std::memcpy(cursor, &header, sizeof(header));
            cursor += sizeof(header);
            std::memcpy(cursor, record.strPath.data(), record.strPath.size());
            cursor += record.strPath.size();
        }
        ZipFile::CDREnd end{};
        end.lSignature = ZipFile::CDREnd::SIGNATURE;
        end.numEntriesOnDisk = static_cast<u16>(size());
        end.numEntriesTotal = static_cast<u16>(size());
        // Taken before the end record is copied, because the directory size covers only the
        // headers and names.
        end.lCDRSize = static_cast<u32>(cursor - static_cast<char*>(destination));
        end.lCDROffset = cdrOffset;
        std::memcpy(cursor, &end, sizeof(end));
        cursor += sizeof(end);
        return static_cast<std::size_t>(cursor - static_cast<char*>(destination));
    }

    // Records with equal offsets keep their order. Entries that have no header offset yet hold
    // 0xFFFFFFFF and so go to the end.
    void FileRecordList::SortByFileOffset()
    {
        std::stable_sort(begin(), end(), [](const FileRecord& left, const FileRecord& right)
            { return left.pFileEntryBase->nFileHeaderOffset < right.pFileEntryBase->nFileHeaderOffset; });
    }

    // Copies the records by value in list order. Restore matches them by position alone, so the
    // list must not be sorted or otherwise reordered between the two calls.
    void FileRecordList::Backup(VQStd::vector<FileEntryBase>& backup) const
    {
        backup.clear();
        backup.reserve(size());
        for (const FileRecord& record : *this)
        {
            backup.push_back(*record.pFileEntryBase);
        }
    }

    void FileRecordList::Restore(const VQStd::vector<FileEntryBase>& backup)
    {
        // A backup of another length cannot be matched to the records, so nothing is changed and
        // no error is reported.
        if (backup.size() != size())
        {
            return;
        }
        for (std::size_t index = 0; index < size(); ++index)
        {
            *(*this)[index].pFileEntryBase = backup[index];
        }
    }

    // The header is followed in the same memory block by numDirs folder records, then numFiles
    // file records, then the names. The index is not checked, and the count itself is a valid
    // argument for finding where the table ends.
    DirEntry* DirHeader::GetSubdirEntry(u32 index)
    {
        return reinterpret_cast<DirEntry*>(this + 1) + index;
    }

    FileEntryBase* DirHeader::GetFileEntry(u32 index)
    {
        // With numDirs at 2, folder record 2 would start just past the last one, which is where
        // file record 0 lies.
        return reinterpret_cast<FileEntryBase*>(GetSubdirEntry(numDirs)) + index;
    }

    const char* DirHeader::GetNamePool() const
    {
        // The cast is needed because GetFileEntry is not const; it only computes an address, so
        // nothing in the header is modified.
        return reinterpret_cast<const char*>(const_cast<DirHeader*>(this)->GetFileEntry(numFiles));
    }

    // The binary search relies on the folder records being stored in the order of CompareNames.
    // Null means that no match was found.
    DirEntry* DirHeader::FindSubdirEntry(VQStd::string_view name)
    {
        const u32 found = FindFlatRecord(numDirs, name, [this](u32 index) { return VQStd::string_view(GetSubdirName(index)); });
        return found < numDirs ? GetSubdirEntry(found) : nullptr;
    }

    FileEntryBase* DirHeader::FindFileEntry(VQStd::string_view name)
    {
        const u32 found = FindFlatRecord(numFiles, name, [this](u32 index) { return VQStd::string_view(GetFileName(index)); });
        return found < numFiles ? GetFileEntry(found) : nullptr;
    }
} // namespace VQ::IO::ZipDir
