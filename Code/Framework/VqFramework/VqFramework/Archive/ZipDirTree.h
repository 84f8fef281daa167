#pragma once
// The entries of an open pack as a tree of folders, each holding its
// subfolders and files by single path elements. Names are case-sensitive
// views whose text lives in the cache's directory buffer or name pool and
// must outlive the tree.

#include <VqFramework/Archive/ZipDirStructures.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>

namespace VQ::IO::ZipDir
{
    struct PathViewLess
    {
        bool operator()(const PathView& left, const PathView& right) const { return left.Compare(right) < 0; }
    };

    class FileEntryTree
    {
    public:
        using SubdirMap = VQStd::map<PathView, VQStd::unique_ptr<FileEntryTree>, PathViewLess>;
        using FileMap = VQStd::map<PathView, VQStd::unique_ptr<FileEntry>, PathViewLess>;
        using SubdirIterator = SubdirMap::iterator;
        using FileIterator = FileMap::iterator;

        FileEntryTree() = default;
        virtual ~FileEntryTree() = default;
        FileEntryTree(const FileEntryTree&) = delete;
        FileEntryTree& operator=(const FileEntryTree&) = delete;

        //! The entry for the path, creating folders and the entry as needed; null for an empty path.
        FileEntry* Add(VQStd::string_view path);
        //! Copies the record into a new entry; FILE_ALREADY_EXISTS when the path had one.
        ErrorEnum Add(VQStd::string_view path, const FileEntryBase& file);

        FileIterator FindFile(VQStd::string_view name) { return m_mapFiles.find(PathView(name)); }
        SubdirIterator FindDir(VQStd::string_view name) { return m_mapDirs.find(PathView(name)); }
        FileEntry* GetFileEntry(FileIterator it) { return it == m_mapFiles.end() ? nullptr : it->second.get(); }
        FileEntryTree* GetDirEntry(SubdirIterator it) { return it == m_mapDirs.end() ? nullptr : it->second.get(); }
        FileIterator GetFileBegin() { return m_mapFiles.begin(); }
        FileIterator GetFileEnd() { return m_mapFiles.end(); }
        SubdirIterator GetDirBegin() { return m_mapDirs.begin(); }
        SubdirIterator GetDirEnd() { return m_mapDirs.end(); }

        ErrorEnum RemoveFile(VQStd::string_view name);
        //! FILE_NOT_FOUND also for a missing folder.
        ErrorEnum RemoveDir(VQStd::string_view name);
        void RemoveAll();
        void Clear() { RemoveAll(); }
        void Swap(FileEntryTree& other)
        {
            m_mapDirs.swap(other.m_mapDirs);
            m_mapFiles.swap(other.m_mapFiles);
        }

        u32 NumFilesTotal() const;
        //! This folder and every folder below it.
        u32 NumDirsTotal() const;
        bool IsOwnerOf(const FileEntry* entry) const;

    private:
        SubdirMap m_mapDirs;
        FileMap m_mapFiles;
    };

    struct FileEntryFileOffsetOrder
    {
        bool operator()(const FileEntry* left, const FileEntry* right) const { return left->nFileHeaderOffset < right->nFileHeaderOffset; }
    };

    //! Every file of a tree ordered by local header offset.
    class FileEntryList : public VQStd::set<FileEntry*, FileEntryFileOffsetOrder>
    {
    public:
        FileEntryList(FileEntryTree* tree, u32 endOffset);
        //! Each entry's data may run up to the next entry's local header, the last one's up to the end offset.
        void RefreshEOFOffsets();

    private:
        void Add(FileEntryTree* tree);
        u32 m_endOffset;
    };
} // namespace VQ::IO::ZipDir
