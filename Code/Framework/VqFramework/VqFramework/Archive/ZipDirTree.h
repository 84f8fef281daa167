#pragma once
// The entries of an open pack as a tree of folders, each holding its
// subfolders and files by single path elements. Names are case-sensitive
// views whose text lives in the cache's directory buffer or name pool and
// must outlive the tree.

#include <VqFramework/Archive/ZipDirStructures.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/string/string.h>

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
        virtual ~FileEntryTree();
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
        void Swap(FileEntryTree& other);

        u32 NumFilesTotal() const;
        //! This folder and every folder below it.
        u32 NumDirsTotal() const;
        bool IsOwnerOf(const FileEntry* entry) const;

    private:
        //! Points the folder's own files and subfolders back at it after its maps changed hands.
        void Adopt();
        //! The topmost folder above this one.
        FileEntryTree& Root();
        void Keep(VQStd::unique_ptr<FileEntry> removed);
        void Keep(VQStd::unique_ptr<FileEntryTree> removed);
        //! Takes the named file or folder out of the map and keeps it; FILE_NOT_FOUND when it has none.
        template<class Map>
        ErrorEnum Remove(Map& entries, VQStd::string_view name);

        SubdirMap m_mapDirs;
        FileMap m_mapFiles;
        const FileEntryTree* m_parent = nullptr;
        // What the tree removed, detached, until the tree goes: entries are handed out as handles, and a reader
        // may still hold (or be reading through) one whose entry was removed. Kept, the handle is simply no longer
        // owned, instead of pointing at freed memory.
        VQStd::vector<VQStd::unique_ptr<FileEntry>> m_removedFiles;
        VQStd::vector<VQStd::unique_ptr<FileEntryTree>> m_removedDirs;
    };

    //! One subfolder of a flat directory: where its own header starts and where its name starts in the
    //! name pool, both in bytes.
    struct DirEntry
    {
        u32 nDirHeaderOffset = 0;
        u32 nNameOffset = 0;
    };
    static_assert(sizeof(DirEntry) == 8);

    //! A flat, read-only form of one folder, searched in place: the two counts, four bytes that keep the
    //! records aligned, the subfolder records, the file records (an entry's record, whose name offset gives
    //! its name) and then the zero-terminated names. Both record arrays are sorted by name. Nothing in this
    //! system lays one out; whoever does keeps the offsets inside the buffer.
    struct DirHeader
    {
        u16 numDirs = 0;
        u16 numFiles = 0;
        u32 reserved = 0;

        DirEntry* GetSubdirEntry(u32 index);
        FileEntryBase* GetFileEntry(u32 index);
        const char* GetNamePool() const;
        const char* GetSubdirName(u32 index) { return GetNamePool() + GetSubdirEntry(index)->nNameOffset; }
        const char* GetFileName(u32 index) { return GetNamePool() + GetFileEntry(index)->nNameOffset; }

        //! The record of that name, or null: found by name order and accepted when the whole names are
        //! equal but for case.
        DirEntry* FindSubdirEntry(VQStd::string_view name);
        FileEntryBase* FindFileEntry(VQStd::string_view name);
    };
    static_assert(sizeof(DirHeader) == 8 && alignof(FileEntryBase) <= 8);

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

    //! One entry of a tree with its full path from the pack root.
    struct FileRecord
    {
        VQStd::string strPath;
        FileEntryBase* pFileEntryBase = nullptr;
    };

    //! One entry's compressed bytes on their way to a new pack file.
    struct FileDataRecord
        : FileRecord
        , VQStd::intrusive_base
    {
        FileDataRecord(const FileRecord& record, u32 size)
            : FileRecord(record)
            , m_data(size)
        {
        }
        VQStd::vector<char> m_data;
    };
    using FileDataRecordPtr = VQStd::intrusive_ptr<FileDataRecord>;

    //! Every file of a tree in central-directory order: at each level the subfolders first, in name order
    //! and recursively, then the files in name order.
    class FileRecordList : public VQStd::vector<FileRecord>
    {
    public:
        explicit FileRecordList(FileEntryTree* tree);

        struct ZipStats
        {
            u32 nSizeCDR = 0; //!< the central directory with its end record
            u32 nSizeCompactData = 0; //!< local headers, names and data back to back
        };
        ZipStats GetStats() const;
        //! Writes the central records and the end record; the bytes written.
        std::size_t MakeZipCDR(u32 cdrOffset, void* destination) const;
        void SortByFileOffset();
        void Backup(VQStd::vector<FileEntryBase>& backup) const;
        //! Only when the backup has one record per entry.
        void Restore(const VQStd::vector<FileEntryBase>& backup);

    private:
        void AddAllFiles(FileEntryTree* tree, const VQStd::string& prefix);
    };
} // namespace VQ::IO::ZipDir
