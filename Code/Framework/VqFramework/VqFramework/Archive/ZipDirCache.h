#pragma once
// One open pack: its file, the entry tree and the central directory bytes
// the entries' names live in. Shared through CachePtr; the last reference
// closes the file. Every file operation goes through the direct (disk) file IO.
//
// A cache opened for update writes entry data at once, appending at the write
// frontier (where the central directory started); the directory stays in
// memory and is written on Close, after the pack has been compacted into a
// fresh file when replacements and removals left holes in it. Entry paths
// that would leave the pack root (a ".." part) are refused.

#include <VqFramework/Archive/ZipDirTree.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/string/string.h>

#include <mutex>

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
        //! Reads exactly size bytes at the position of the pack file. Every entry of the pack is read through
        //! the one file handle, so the seek and its read are one step: threads reading different entries at
        //! once would otherwise read from each other's positions.
        bool ReadAt(u64 position, void* destination, u64 size);

        //! Writes or replaces one entry; method 0 stores, 8 compresses with the codec (level is used by zlib only).
        ErrorEnum UpdateFile(VQStd::string_view relativePath, const void* uncompressed, u64 size, u32 compressionMethod = ZipFile::METHOD_DEFLATE,
            int compressionLevel = -1, CompressionCodec::Codec codec = CompressionCodec::Codec::ZLIB);
        //! Reserves a stored entry of the total size, to be written in segments.
        ErrorEnum StartContinuousFileUpdate(VQStd::string_view relativePath, u64 size);
        //! Writes one segment at the position in the entry; all bits set appends after the last segment.
        ErrorEnum UpdateFileContinuousSegment(VQStd::string_view relativePath, u64 size, const void* uncompressed, u64 segmentSize,
            u64 overwriteSeekPos = static_cast<u64>(-1));
        ErrorEnum UpdateFileCRC(VQStd::string_view relativePath, Crc32 crc);
        ErrorEnum RemoveFile(VQStd::string_view relativePath);
        ErrorEnum RemoveDir(VQStd::string_view relativePath);
        ErrorEnum RemoveAll();

        //! Writes what is pending (compacting when needed) and closes the file; false when the directory could
        //! not be written, and then the file holds the directory it had when it was opened.
        bool Close();
        //! Compacts the pack through a temporary file that then replaces it.
        bool RelinkZip();
        //! Writes every entry's local header and data back to back into the file, then the directory.
        bool RelinkZip(HandleType fileHandle);
        bool WriteCDR(HandleType fileHandle);
        bool WriteZipFiles(VQStd::vector<FileDataRecordPtr>& records, HandleType fileHandle);
        //! Writes at the current position of the cache's file in chunks of at most 1 MiB.
        bool WriteCompressedData(const char* data, u64 size, bool encrypt = false);
        bool WriteNullData(u64 size);
        static u64 GetCompressedSizeEstimate(u64 uncompressedSize, CompressionCodec::Codec codec);

        FileEntryTree* GetRoot() { return &m_treeDir; }
        const Path& GetFilePath() const { return m_strFilePath; }
        u32 GetFlags() const { return m_nFlags; }
        void SetFlags(u32 flags) { m_nFlags |= flags; }
        u32 NumFiles() const { return m_treeDir.NumFilesTotal(); }
        HandleType GetFileHandle() const { return m_fileHandle; }
        u32 GetCDROffset() const { return m_lCDROffset; }

    private:
        FileEntryTree m_treeDir;
        HandleType m_fileHandle = InvalidHandle;
        //! Guards the position of m_fileHandle from a seek to the end of the read or write that follows it: a
        //! pack open for update is read and written through that one handle.
        std::mutex m_fileLock;
        Path m_strFilePath{ '/' };
        u32 m_lCDROffset = 0;
        u32 m_nFlags = 0;
        VQStd::vector<char> m_pCDR;
        u32 m_headerEncryption = 0;
        u32 m_headerSigning = 0;
        VQStd::vector<char> m_encryptionHeader;
        VQStd::vector<char> m_signatureHeader;
        ZipFile::ExtendedHeader m_headerExtended{};
        //! The directory as the file held it when opened, and where it starts; new data is written over it.
        VQStd::vector<char> m_storedDirectory;
        u32 m_storedDirectoryOffset = 0;
        bool m_hasStoredDirectory = false;
        //! Paths of entries added by writes; the tree's keys refer to them.
        VQStd::unordered_set<VQStd::string> m_nameReferences;

        class EntryTransaction;
        //! Removes a file, or a folder with everything below it, from the path's parent folder.
        ErrorEnum RemoveFromTree(VQStd::string_view relativePath, bool folder);
        //! The entry of the path when it has been written to the file already.
        FileEntry* FindWrittenEntry(VQStd::string_view relativePath);
        //! Truncates the file after the directory, so that the end record just written is the last one; false
        //! when the file stays longer.
        bool TruncateAfterDirectory(HandleType fileHandle, u64 endOfDirectory);
        //! Keeps the directory the file holds now, from its offset to the end of the file, so that a close
        //! that cannot write the new one can put it back.
        void KeepStoredDirectory(u64 fileSize);
        //! Writes the kept directory back where it was and cuts off whatever was appended after it.
        bool RestoreStoredDirectory();
    };

    using CachePtr = VQStd::intrusive_ptr<Cache>;
} // namespace VQ::IO::ZipDir
