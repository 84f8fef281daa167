#pragma once
// The result set of an archive find: the entries of one disk folder merged
// with the entries and mount folders of the packs, without duplicates (the
// first entry added under a name stays), drained one entry at a time.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/string/fixed_string.h>

namespace VQ::IO
{
    class Archive;

    struct FileDesc
    {
        enum class Attribute : u32
        {
            ReadOnly = 0x1,
            Subdirectory = 0x10,
            InArchive = 0x80000000,
        };

        FileDesc() = default;
        FileDesc(u32 attributes, u64 size, s64 accessTime, s64 creationTime, s64 writeTime)
            : nAttrib(attributes)
            , nSize(size)
            , tAccess(accessTime)
            , tCreate(creationTime)
            , tWrite(writeTime)
        {
        }

        u32 nAttrib = 0;
        u64 nSize = 0;
        s64 tAccess = -1;
        s64 tCreate = -1;
        s64 tWrite = -1;
    };

    inline constexpr u32 PackFileAttributes = 0x80000001;
    inline constexpr u32 PackFolderAttributes = 0x80000011;

    class ArchiveFileIterator;

    class FindData : public VQStd::intrusive_base
    {
    public:
        struct ArchiveFile
        {
            ArchiveFile() = default;
            ArchiveFile(VQStd::string_view name, const FileDesc& fileDesc);
            u64 GetHash() const;
            bool operator==(const ArchiveFile& other) const { return GetHash() == other.GetHash(); }

            VQStd::fixed_string<256> m_filename;
            FileDesc m_fileDesc;
        };

        struct ArchiveFileHash
        {
            std::size_t operator()(const ArchiveFile& file) const { return static_cast<std::size_t>(file.GetHash()); }
        };

        FindData();
        ArchiveFileIterator Fetch();
        void Scan(Archive* archive, PathView path, bool allowFileSystem = false, bool scanZips = true);
        void ScanFS(Archive* archive, PathView path);
        void ScanZips(Archive* archive, PathView path);

    private:
        VQStd::unordered_set<ArchiveFile, ArchiveFileHash> m_fileSet;
    };

    class ArchiveFileIterator
    {
    public:
        ArchiveFileIterator() = default;
        explicit ArchiveFileIterator(FindData* findData);
        ArchiveFileIterator(FindData* findData, VQStd::string_view filename, const FileDesc& fileDesc);

        //! A new iterator on the next entry of the shared find; this one stays as it is.
        ArchiveFileIterator operator++();
        ArchiveFileIterator operator++(int);
        explicit operator bool() const { return m_findData && m_lastFetchValid; }

        VQStd::fixed_string<256> m_filename;
        FileDesc m_fileDesc;

    private:
        friend class Archive;
        VQStd::intrusive_ptr<FindData> m_findData;
        bool m_lastFetchValid = false;
    };
} // namespace VQ::IO
