#pragma once
// One open pack: its file, the entry tree and the central directory bytes
// the entries' names live in. Shared through CachePtr; the last reference
// closes the file. Reads go through the direct (disk) file IO.

#include <VqFramework/Archive/ZipDirTree.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

namespace VQ::IO::ZipDir
{
    class CacheFactory;

    class Cache : public VQStd::intrusive_base
    {
        friend class CacheFactory;

    public:
        enum CacheFlags : u32
        {
            NeedsCompaction = 0x01,
            DirectoryDirty = 0x02,
            ReadOnly = 0x04,
            NoCompaction = 0x08,
        };

        Cache() = default;
        ~Cache() override;

        //! The entry at the path relative to the pack root, or null.
        FileEntry* FindFile(VQStd::string_view path, bool refreshLocalHeader = false);
        //! Reads the entry's data: raw into compressedBuffer, and decompressed into uncompressedBuffer when given.
        ErrorEnum ReadFile(FileEntry* fileEntry, void* compressedBuffer, void* uncompressedBuffer);
        //! Makes sure the entry's data offset is known.
        ErrorEnum Refresh(FileEntryBase* fileEntry);
        void Close();

        FileEntryTree* GetRoot() { return &m_treeDir; }
        const Path& GetFilePath() const { return m_strFilePath; }
        u32 GetFlags() const { return m_nFlags; }
        u32 NumFiles() const { return m_treeDir.NumFilesTotal(); }
        HandleType GetFileHandle() const { return m_fileHandle; }

    private:
        FileEntryTree m_treeDir;
        HandleType m_fileHandle = InvalidHandle;
        Path m_strFilePath{ '/' };
        u32 m_lCDROffset = 0;
        u32 m_nFlags = 0;
        VQStd::vector<char> m_pCDR;
        u32 m_headerEncryption = 0;
        u32 m_headerSigning = 0;
        VQStd::vector<char> m_encryptionHeader;
        VQStd::vector<char> m_signatureHeader;
        ZipFile::ExtendedHeader m_headerExtended{};
    };

    using CachePtr = VQStd::intrusive_ptr<Cache>;
} // namespace VQ::IO::ZipDir
