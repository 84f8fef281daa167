#pragma once
// Opens a pack and reads its central directory into a Cache: finds and
// checks the end record and the optional extended header in the archive
// comment, walks the directory records and resolves where each entry's data
// starts. Failures are warnings on the "Archive" window and a null cache.

#include <VqFramework/Archive/ZipDirCache.h>

namespace VQ::IO::ZipDir
{
    class CacheFactory
    {
    public:
        enum InitMethod
        {
            DefaultInit = 0, //!< the central directory and the local header lengths
            CheckLocalHeaders = 1, //!< also compares every local header with its central one
            CheckLocalHeadersAndCrc = 2, //!< also checks each entry's CRC-32 on its first decompressing read
        };

        enum Flags : u32
        {
            // NoCompaction: the cache never rewrites the file to close holes.
            // UseGlobalFileIO: the factory reads through the process's file IO instead of the direct one.
            OpenReadOnly = 0x01,
            NoCompaction = 0x02,
            ForgetArchivePath = 0x04,
            CreateEmpty = 0x08,
            UseGlobalFileIO = 0x80,
        };

        CacheFactory(InitMethod initMethod, u32 flags);
        ~CacheFactory();
        CacheFactory(const CacheFactory&) = delete;
        CacheFactory& operator=(const CacheFactory&) = delete;

        //! The open pack, or null after a warning. Without OpenReadOnly an existing pack is opened for update,
        //! and a missing or empty one is created.
        CachePtr New(const char* fileName);
        void Clear();

    private:
        bool ReadCache(Cache& cache);
        bool FindCDREnd();
        bool ReadExtendedHeader();
        bool BuildFileEntryMap();
        bool ReadHeaderData(void* destination, u32 size);
        void AddFileEntry(char* fileName, const ZipFile::CDRFileHeader& header, const SExtraZipFileData& extra);
        void InitDataOffset(FileEntryBase& entry, const ZipFile::CDRFileHeader& header, const char* centralName);
        bool HasPossibleSizes(const FileEntryBase& entry, const ZipFile::CDRFileHeader& header) const;
        bool Seek(s64 offset, SeekType type = SeekType::SeekFromStart);
        s64 Tell();
        bool Read(void* destination, u64 size);

        VQStd::string m_szFilename;
        CZipFile m_fileExt;
        InitMethod m_nInitMethod;
        u32 m_nFlags;
        ZipFile::CDREnd m_CDREnd{};
        s64 m_nCDREndPos = 0;
        u32 m_lCDROffset = 0;
        FileEntryTree m_treeFileEntries;
        VQStd::vector<char> m_CDR_buffer;
        u32 m_encryptedHeaders = 0;
        u32 m_signedHeaders = 0;
        ZipFile::ExtendedHeader m_headerExtended{};
        VQStd::vector<char> m_headerEncryption;
        VQStd::vector<char> m_headerSignature;
    };
} // namespace VQ::IO::ZipDir
