#include <VqFramework/Archive/ZipDirTree.h>

#include <VqCore/Debug/Report.h>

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
    } // namespace

    FileEntry* FileEntryTree::Add(VQStd::string_view path)
    {
        const auto [first, rest] = SplitFirst(path);
        if (first.empty())
        {
            VQ_Assert(false, "An empty file path cannot be added to the zip file entry tree");
            return nullptr;
        }
        if (!rest.empty())
        {
            auto& subdir = m_mapDirs[PathView(first)];
            if (!subdir)
            {
                subdir = VQStd::make_unique<FileEntryTree>();
            }
            return subdir->Add(rest);
        }
        auto& file = m_mapFiles[PathView(first)];
        if (!file)
        {
            file = VQStd::make_unique<FileEntry>();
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
        if (entry->IsInitialized())
        {
            return ZD_ERROR_FILE_ALREADY_EXISTS;
        }
        static_cast<FileEntryBase&>(*entry) = file;
        return ZD_ERROR_SUCCESS;
    }

    ErrorEnum FileEntryTree::RemoveFile(VQStd::string_view name)
    {
        return m_mapFiles.erase(PathView(name)) ? ZD_ERROR_SUCCESS : ZD_ERROR_FILE_NOT_FOUND;
    }

    ErrorEnum FileEntryTree::RemoveDir(VQStd::string_view name)
    {
        return m_mapDirs.erase(PathView(name)) ? ZD_ERROR_SUCCESS : ZD_ERROR_FILE_NOT_FOUND;
    }

    void FileEntryTree::RemoveAll()
    {
        m_mapDirs.clear();
        m_mapFiles.clear();
    }

    u32 FileEntryTree::NumFilesTotal() const
    {
        u32 count = static_cast<u32>(m_mapFiles.size());
        for (const auto& [name, subdir] : m_mapDirs)
        {
            count += subdir->NumFilesTotal();
        }
        return count;
    }

    u32 FileEntryTree::NumDirsTotal() const
    {
        u32 count = 1;
        for (const auto& [name, subdir] : m_mapDirs)
        {
            count += subdir->NumDirsTotal();
        }
        return count;
    }

    bool FileEntryTree::IsOwnerOf(const FileEntry* entry) const
    {
        for (const auto& [name, file] : m_mapFiles)
        {
            if (file.get() == entry)
            {
                return true;
            }
        }
        for (const auto& [name, subdir] : m_mapDirs)
        {
            if (subdir->IsOwnerOf(entry))
            {
                return true;
            }
        }
        return false;
    }

    FileEntryList::FileEntryList(FileEntryTree* tree, u32 endOffset)
        : m_endOffset(endOffset)
    {
        Add(tree);
    }

    void FileEntryList::Add(FileEntryTree* tree)
    {
        for (auto it = tree->GetDirBegin(); it != tree->GetDirEnd(); ++it)
        {
            Add(tree->GetDirEntry(it));
        }
        for (auto it = tree->GetFileBegin(); it != tree->GetFileEnd(); ++it)
        {
            insert(tree->GetFileEntry(it));
        }
    }

    void FileEntryList::RefreshEOFOffsets()
    {
        for (auto it = begin(); it != end(); ++it)
        {
            auto next = std::next(it);
            (*it)->nEOFOffset = next == end() ? m_endOffset : (*next)->nFileHeaderOffset;
        }
    }
} // namespace VQ::IO::ZipDir
