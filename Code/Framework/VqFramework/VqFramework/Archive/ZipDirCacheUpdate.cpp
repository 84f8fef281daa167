// The write side of a pack's directory cache: adding, replacing, growing and
// removing entries, writing the central directory on close and compacting
// the pack into a fresh file when writes left holes in it.
#include <VqFramework/Archive/ZipDirCache.h>

#include <VqFramework/Archive/MissingFileReport.h>
#include <VqFramework/Archive/ZipDirFind.h>

#include <VqCore/Debug/Report.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <lz4frame.h>
#include <random>
#include <system_error>
#include <zstd.h>

namespace VQ::IO::ZipDir
{
    namespace
    {
        // One MiB. It caps a single write in WriteCompressedData and WriteNullData, and sets the
        // amount of queued data at which RelinkZip writes a batch out.
        constexpr u64 WriteChunkSize = 0x100000;
        // Passed as overwriteSeekPos, this means "continue at the entry's nEOFOffset" instead of
        // giving an offset from the start of its data.
        constexpr u64 AppendPosition = static_cast<u64>(-1);
        // Offsets and sizes are kept in 32-bit fields, so 64-bit values are compared with this
        // limit before they are cast to u32.
        constexpr u64 MaxPackOffset = 0xFFFFFFFF;
        constexpr std::size_t MaxNameLength = 0xFFFF;
        constexpr u32 MaxEntryCount = 0xFFFF;

        //! The path's elements joined with '/'; empty when it has none or would leave the pack root.
        VQStd::string EntryPath(VQStd::string_view path)
        {
            // Callers turn the empty result into ZD_ERROR_INVALID_PATH, so a path that climbs out
            // of the pack and one without elements fail alike.
            if (EscapesPackRoot(path))
            {
                return {};
            }
            VQStd::string joined;
            for (const PathView& element : PathView(path))
            {
                // Bare separators count as elements of the path, so they are dropped here: "/",
                // "textures", "a.dds" becomes "textures/a.dds".
                if (element.Native() == "/" || element.Native() == "\\")
                {
                    continue;
                }
                if (!joined.empty())
                {
                    joined += '/';
                }
                joined.append(element.Native().data(), element.Native().size());
            }
            return joined;
        }

        // Sets the entry's modification time from the local clock. The DOS format stores seconds
        // in steps of two, so two writes close together can carry the same stamp.
        void StampNow(FileEntryBase& entry)
        {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            // tm_mon counts months from 0 and the DOS date from 1: March is 2 here and must be
            // stored as 3.
            local.tm_mon += 1;
            entry.nLastModTime = DOSTime(local);
            entry.nLastModDate = DOSDate(local);
        }

        void WarnWriteFailure()
        {
            // errno is copied first, as the calls that build the message may change it.
            const int error = errno;
            VQ_Warning("Archive", false, "Cannot write to zip file!! error = (%d): %s", error, std::strerror(error));
        }
    } // namespace

    //! Finds or adds the entry of one write; unless committed, the entry is taken out of the tree again.
    class Cache::EntryTransaction
    {
    public:
        // On a refused path or a full directory the constructor returns with m_entry still null.
        // Callers must test the transaction before they use the entry.
        EntryTransaction(Cache& cache, VQStd::string_view path)
            : m_cache(cache)
        {
            const VQStd::string entryPath = EntryPath(path);
            // The local and central headers hold a name's length in 16 bits: a longer name would be cut and the
            // directory after it read from the middle of the name.
            if (entryPath.empty() || entryPath.size() > MaxNameLength)
            {
                return;
            }
            // The end record counts the entries in 16 bits too: one more would wrap the count and the pack would
            // read as (nearly) empty. An entry already there can still be rewritten.
            if (m_cache.m_treeDir.NumFilesTotal() >= MaxEntryCount && !m_cache.FindFile(entryPath))
            {
                return;
            }
            // Pooled names are never dropped: folders created for the entry keep views into them.
            m_path = *m_cache.m_nameReferences.insert(entryPath).first;
            m_entry = m_cache.m_treeDir.Add(m_path);
            // An initialized entry already has a place in the pack, so its fields are copied for a
            // rollback. A newly added one has nothing to go back to and leaves m_previous empty.
            if (m_entry && m_entry->IsInitialized())
            {
                m_previous = *m_entry;
            }
            if (m_entry && Internal::IsZipDirCacheVerbose())
            {
                VQ_Printf("Archive", "File \"%.*s\" has been added to archive at root \"%s\"", static_cast<int>(m_path.size()), m_path.data(),
                    m_cache.m_strFilePath.c_str());
            }
        }
        // Ends the write in one of three ways: a committed entry stays as it is, an uncommitted
        // one with a saved state gets that state back, and an uncommitted one without it is
        // removed. The removal also raises NeedsCompaction and DirectoryDirty, through RemoveFile.
        ~EntryTransaction()
        {
            if (!m_entry || m_committed)
            {
                return;
            }
            // An entry that was to move keeps its bytes where they were: a failed write leaves it as it was.
            // One written over where it lies may be half old, half new, and goes.
            if (m_previous)
            {
                // The assignment goes through the base part, so the sizes, offsets, checksum and
                // times return while members that FileEntry adds are left alone.
                static_cast<FileEntryBase&>(*m_entry) = *m_previous;
                return;
            }
            m_cache.RemoveFile(m_path);
        }
        EntryTransaction(const EntryTransaction&) = delete;
        EntryTransaction& operator=(const EntryTransaction&) = delete;

        explicit operator bool() const { return m_entry != nullptr; }
        FileEntry* operator->() const { return m_entry; }
        FileEntry* Get() const { return m_entry; }
        VQStd::string_view GetPath() const { return m_path; }
        void Commit() { m_committed = true; }
        //! The write goes over the entry's own bytes in the pack: once begun, they are no longer the old ones.
        void WritesOverOldData() { m_previous.reset(); }

    private:
        Cache& m_cache;
        // Views the string pooled in the cache's m_nameReferences, not the constructor's local
        // one, which is gone when the constructor returns.
        VQStd::string_view m_path;
        FileEntry* m_entry = nullptr;
        // Holds a value just while the old bytes in the pack are still whole. An empty value makes
        // the destructor remove the entry instead of restoring it.
        std::optional<FileEntryBase> m_previous;
        bool m_committed = false;
    };

    // Gives an upper bound used to size the output buffer, not a forecast of the result. For ZLIB,
    // 800 bytes give 800 + 100 + 32 = 932, which leaves room for data that grows when compressed.
    u64 Cache::GetCompressedSizeEstimate(u64 uncompressedSize, CompressionCodec::Codec codec)
    {
        switch (codec)
        {
        case CompressionCodec::Codec::ZLIB:
            return uncompressedSize + uncompressedSize / 8 + 32;
        case CompressionCodec::Codec::ZSTD:
            return ZSTD_compressBound(static_cast<std::size_t>(uncompressedSize));
        case CompressionCodec::Codec::LZ4:
            return LZ4F_compressFrameBound(static_cast<std::size_t>(uncompressedSize), nullptr);
        }
        VQ_Assert(false, "Unknown codec passed in for size estimate");
        return 0;
    }

    // Where a written entry goes: a new one at the write frontier; an existing one stays where it is
    // while its new data fits, and moves to the frontier when it does not. Any change of size leaves a
    // hole for compaction.
    static ErrorEnum PlaceEntry(HandleType fileHandle, FileEntry& entry, VQStd::string_view path, u32& frontier, u32& flags, bool& inPlace)
    {
        // An entry lies in the pack as fixed header, then name, then data, so the data starts this
        // many bytes after nFileHeaderOffset.
        const u64 headerSize = sizeof(ZipFile::LocalFileHeader) + path.size();
        bool atFrontier = !entry.IsInitialized();
        if (!atFrontier)
        {
            // The room the old data had. With a 30-byte header at 1000, a 10-byte name and
            // nEOFOffset at 1540, it is 1540 - 1000 - 40 = 500. New data of 400 bytes stays and
            // leaves 100 unused; 600 bytes move to the frontier. The arithmetic is signed so that
            // a shortfall comes out negative instead of as a huge number.
            const s64 available = static_cast<s64>(entry.nEOFOffset) - static_cast<s64>(entry.nFileHeaderOffset) - static_cast<s64>(headerSize);
            if (available != static_cast<s64>(entry.lSizeCompressed))
            {
                flags |= Cache::NeedsCompaction | Cache::DirectoryDirty;
            }
            atFrontier = available < static_cast<s64>(entry.lSizeCompressed);
        }
        // Set before the header is written: if that write fails, the caller must still learn that
        // the old bytes may have been touched.
        inPlace = !atFrontier;
        if (inPlace)
        {
            return WriteLocalHeader(fileHandle, &entry, path);
        }
        // headerSize is 64 bits wide, so the sum can't wrap at 4 GiB. Nothing has been written yet
        // and inPlace is false, so a refused entry that existed before gets its old fields back.
        if (frontier + headerSize + entry.lSizeCompressed > MaxPackOffset)
        {
            return ZD_ERROR_UNSUPPORTED;
        }
        entry.nFileHeaderOffset = frontier;
        if (WriteLocalHeader(fileHandle, &entry, path) != ZD_ERROR_SUCCESS)
        {
            return ZD_ERROR_IO_FAILED;
        }
        // Moves past the header, the name and the room for the data. This is the caller's working
        // copy; the cache's own m_lCDROffset follows once the data is written too.
        frontier = entry.nEOFOffset;
        return ZD_ERROR_SUCCESS;
    }

    // Compresses first, then opens the transaction, places the header and writes the data, and
    // commits last. Failures up to the compression leave the tree untouched; later ones are undone
    // by the transaction's destructor.
    ErrorEnum Cache::UpdateFile(VQStd::string_view relativePath, const void* uncompressed, u64 size, u32 compressionMethod, int compressionLevel,
        CompressionCodec::Codec codec)
    {
        // A compressor would turn empty input into a few bytes of framing. Stored, the entry has
        // size 0 both ways.
        if (size == 0)
        {
            compressionMethod = ZipFile::METHOD_STORE;
        }
        // METHOD_DEFLATE stands for all three codecs here: the entry records this method for ZSTD
        // and LZ4 data too.
        if (compressionMethod != ZipFile::METHOD_STORE && compressionMethod != ZipFile::METHOD_DEFLATE)
        {
            return ZD_ERROR_UNSUPPORTED;
        }
        if (size > MaxPackOffset)
        {
            return ZD_ERROR_UNSUPPORTED;
        }
        const char* data = static_cast<const char*>(uncompressed);
        u64 compressedSize = size;
        VQStd::vector<char> compressed;
        if (compressionMethod == ZipFile::METHOD_DEFLATE)
        {
            // compressedSize goes into the compressor as the capacity of the buffer and comes back
            // as the number of bytes produced.
            compressedSize = GetCompressedSizeEstimate(size, codec);
            compressed.resize(static_cast<std::size_t>(compressedSize));
            // Starts as a failure, so a codec that matches no case ends in the error below rather
            // than storing an unfilled buffer.
            int result = -1;
            switch (codec)
            {
            case CompressionCodec::Codec::ZLIB:
                result = ZipRawCompress(uncompressed, &compressedSize, compressed.data(), size, compressionLevel);
                break;
            case CompressionCodec::Codec::ZSTD:
                result = ZipRawCompressZSTD(uncompressed, &compressedSize, compressed.data(), size, compressionLevel);
                break;
            case CompressionCodec::Codec::LZ4:
                result = ZipRawCompressLZ4(uncompressed, &compressedSize, compressed.data(), size, compressionLevel);
                break;
            }
            if (result != 0 || compressedSize > MaxPackOffset)
            {
                return ZD_ERROR_ZLIB_FAILED;
            }
            data = compressed.data();
        }

        EntryTransaction entry(*this, relativePath);
        if (!entry)
        {
            return ZD_ERROR_INVALID_PATH;
        }
        // The fields are filled in before PlaceEntry, which needs the new lSizeCompressed to
        // choose the place and writes the header from the entry.
        StampNow(*entry.Get());
        entry->lSizeCompressed = static_cast<u32>(compressedSize);
        entry->lSizeUncompressed = static_cast<u32>(size);
        // The checksum covers the uncompressed bytes. For an empty file it is 0, the CRC-32 of no
        // data, without passing on a pointer that may be null.
        entry->lCRC32 = size == 0 ? 0u : static_cast<u32>(Crc32(uncompressed, static_cast<std::size_t>(size)));
        entry->nMethod = static_cast<u16>(compressionMethod);
        // Raised before the write and kept if it fails, since a failed write over old data removes
        // the entry and the directory changes as well.
        m_nFlags |= DirectoryDirty;

        // New data starts where the directory began, so the directory in the file is overwritten
        // and has to be written again on Close. Working on a copy lets a failed write leave
        // m_lCDROffset alone, and the next write reuses the space.
        u32 frontier = m_lCDROffset;
        {
            // The header and the data each seek and then write: another thread reading an entry meanwhile
            // would move the position under them.
            const std::lock_guard<std::mutex> lock(m_fileLock);
            bool inPlace = false;
            const ErrorEnum placed = PlaceEntry(m_fileHandle, *entry.Get(), entry.GetPath(), frontier, m_nFlags, inPlace);
            // Must come before the check of the result: a header write that failed in place may
            // already have damaged the old entry.
            if (inPlace)
            {
                entry.WritesOverOldData();
            }
            if (placed != ZD_ERROR_SUCCESS)
            {
                return placed;
            }
            FileIOBase* fileIO = FileIOBase::GetDirectInstance();
            if (!fileIO->Seek(m_fileHandle, entry->nFileDataOffset, SeekType::SeekFromStart) || !WriteCompressedData(data, compressedSize))
            {
                return ZD_ERROR_IO_FAILED;
            }
        }
        m_lCDROffset = frontier;
        entry.Commit();
        return ZD_ERROR_SUCCESS;
    }

    // Reserves room for an entry that arrives in parts: writes a stored entry of the full size
    // filled with zeros. UpdateFileContinuousSegment then fills the room, and UpdateFileCRC sets
    // the checksum of the whole. The size must be known here, because segments beyond it are
    // refused.
    ErrorEnum Cache::StartContinuousFileUpdate(VQStd::string_view relativePath, u64 size)
    {
        if (size > MaxPackOffset)
        {
            return ZD_ERROR_UNSUPPORTED;
        }
        EntryTransaction entry(*this, relativePath);
        if (!entry)
        {
            return ZD_ERROR_INVALID_PATH;
        }
        StampNow(*entry.Get());
        entry->lSizeCompressed = static_cast<u32>(size);
        entry->lSizeUncompressed = static_cast<u32>(size);
        entry->lCRC32 = 0;
        entry->nMethod = ZipFile::METHOD_STORE;
        m_nFlags |= DirectoryDirty;

        u32 frontier = m_lCDROffset;
        {
            const std::lock_guard<std::mutex> lock(m_fileLock);
            bool inPlace = false;
            const ErrorEnum placed = PlaceEntry(m_fileHandle, *entry.Get(), entry.GetPath(), frontier, m_nFlags, inPlace);
            if (inPlace)
            {
                entry.WritesOverOldData();
            }
            if (placed != ZD_ERROR_SUCCESS)
            {
                return placed;
            }
            FileIOBase* fileIO = FileIOBase::GetDirectInstance();
            if (!fileIO->Seek(m_fileHandle, entry->nFileDataOffset, SeekType::SeekFromStart) || !WriteNullData(size))
            {
                return ZD_ERROR_IO_FAILED;
            }
        }
        // Appending segments start at the data.
        entry->nEOFOffset = entry->nFileDataOffset;
        // PlaceEntry took this frontier from nEOFOffset before it was moved back to the start of
        // the data. It lies behind the reserved room, so the next entry can't land inside it.
        m_lCDROffset = frontier;
        entry.Commit();
        return ZD_ERROR_SUCCESS;
    }

    // Gives null for an invalid path, an unknown entry and one that has no place in the pack yet.
    // Unlike a transaction, it doesn't add an entry by looking it up.
    FileEntry* Cache::FindWrittenEntry(VQStd::string_view relativePath)
    {
        const VQStd::string path = EntryPath(relativePath);
        FileEntry* entry = path.empty() ? nullptr : ZipDir::FindFile(&m_treeDir).FindExact(path);
        return entry && entry->IsInitialized() ? entry : nullptr;
    }

    ErrorEnum Cache::UpdateFileContinuousSegment(VQStd::string_view relativePath, u64, const void* uncompressed, u64 segmentSize, u64 overwriteSeekPos)
    {
        // Only an entry already in the file has room to write into; a refused segment leaves the entry as it is.
        const FileEntry* existing = FindWrittenEntry(relativePath);
        if (!existing)
        {
            // FindWrittenEntry gives null for both cases, so the path is worked out again to tell
            // a bad path from a missing entry.
            return EntryPath(relativePath).empty() ? ZD_ERROR_INVALID_PATH : ZD_ERROR_FILE_NOT_FOUND;
        }
        const u64 dataOffset = existing->nFileHeaderOffset + sizeof(ZipFile::LocalFileHeader) + EntryPath(relativePath).size();
        // With data at 1040 and nEOFOffset at 2040 after a first 1000 bytes, an append starts at
        // 2040, while an overwriteSeekPos of 500 starts at 1540.
        const u64 start = overwriteSeekPos == AppendPosition ? existing->nEOFOffset : dataOffset + overwriteSeekPos;
        // A segment past the reserved room would overwrite the next entry or the directory.
        if (start < dataOffset || start + segmentSize > dataOffset + existing->lSizeCompressed)
        {
            return ZD_ERROR_INVALID_CALL;
        }
        EntryTransaction entry(*this, relativePath);
        if (!entry)
        {
            return ZD_ERROR_INVALID_PATH;
        }
        // The header is rewritten in place and the segment goes into the entry's own room, so a
        // failure from here on removes the entry.
        entry.WritesOverOldData();
        // Must be read before WriteLocalHeader, which works out the entry's offsets anew and would
        // lose the append position.
        const u64 previousEnd = entry->nEOFOffset;
        StampNow(*entry.Get());
        // This sum covers the one segment. An entry written in several segments needs
        // UpdateFileCRC afterwards to get the checksum of its whole content.
        entry->lCRC32 = static_cast<u32>(Crc32(uncompressed, static_cast<std::size_t>(segmentSize)));
        entry->nMethod = ZipFile::METHOD_STORE;
        m_nFlags |= DirectoryDirty;
        const std::lock_guard<std::mutex> lock(m_fileLock);
        if (WriteLocalHeader(m_fileHandle, entry.Get(), entry.GetPath()) != ZD_ERROR_SUCCESS)
        {
            return ZD_ERROR_IO_FAILED;
        }
        const u64 writePosition = overwriteSeekPos == AppendPosition ? previousEnd : entry->nFileDataOffset + overwriteSeekPos;
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        if (!fileIO->Seek(m_fileHandle, static_cast<s64>(writePosition), SeekType::SeekFromStart) ||
            !WriteCompressedData(static_cast<const char*>(uncompressed), segmentSize))
        {
            return ZD_ERROR_IO_FAILED;
        }
        if (overwriteSeekPos == AppendPosition)
        {
            // The next append continues here: 1000 bytes written at 2040 leave 3040.
            entry->nEOFOffset = static_cast<u32>(writePosition + segmentSize);
        }
        entry.Commit();
        return ZD_ERROR_SUCCESS;
    }

    // Sets the checksum in the entry and rewrites its local header, leaving the data alone. Call
    // it after the last segment, because every segment write replaces lCRC32 with its own sum.
    ErrorEnum Cache::UpdateFileCRC(VQStd::string_view relativePath, Crc32 crc)
    {
        if (!FindWrittenEntry(relativePath))
        {
            return EntryPath(relativePath).empty() ? ZD_ERROR_INVALID_PATH : ZD_ERROR_FILE_NOT_FOUND;
        }
        EntryTransaction entry(*this, relativePath);
        if (!entry)
        {
            return ZD_ERROR_INVALID_PATH;
        }
        entry.WritesOverOldData();
        m_nFlags |= DirectoryDirty;
        entry->lCRC32 = static_cast<u32>(crc);
        const std::lock_guard<std::mutex> lock(m_fileLock);
        if (WriteLocalHeader(m_fileHandle, entry.Get(), entry.GetPath()) != ZD_ERROR_SUCCESS)
        {
            return ZD_ERROR_IO_FAILED;
        }
        entry.Commit();
        return ZD_ERROR_SUCCESS;
    }

    // Takes the name out of its parent folder in the tree. The bytes stay in the pack as a hole
    // until compaction, and the directory in the file is not touched before Close.
    ErrorEnum Cache::RemoveFromTree(VQStd::string_view relativePath, bool folder)
    {
        const PathView path(relativePath);
        FileEntryTree* parent = &m_treeDir;
        // A path without a parent part names something directly in the root, where the search
        // would have no folder to look for.
        if (!path.ParentPath().empty())
        {
            FindDir finder(&m_treeDir);
            parent = finder.FindExact(path.ParentPath().Native());
            if (!parent)
            {
                return ZD_ERROR_DIR_NOT_FOUND;
            }
        }
        const VQStd::string_view name = path.Filename().Native();
        // An error from the folder is passed on before the flags are raised, so a failed removal
        // doesn't cause a rewrite of the pack.
        if (const ErrorEnum removed = folder ? parent->RemoveDir(name) : parent->RemoveFile(name); removed != ZD_ERROR_SUCCESS)
        {
            return removed;
        }
        m_nFlags |= NeedsCompaction | DirectoryDirty;
        if (Internal::IsZipDirCacheVerbose())
        {
            VQ_Printf("Archive", "%s \"%.*s\" has been remove from archive at root \"%s\"", folder ? "Directory" : "File",
                static_cast<int>(relativePath.size()), relativePath.data(), m_strFilePath.c_str());
        }
        return ZD_ERROR_SUCCESS;
    }

    ErrorEnum Cache::RemoveFile(VQStd::string_view relativePath)
    {
        return RemoveFromTree(relativePath, false);
    }

    ErrorEnum Cache::RemoveDir(VQStd::string_view relativePath)
    {
        return RemoveFromTree(relativePath, true);
    }

    // m_lCDROffset stays where it is, so the space comes back through the compaction on Close.
    // With NoCompaction, an empty directory is written behind the old data instead.
    ErrorEnum Cache::RemoveAll()
    {
        m_treeDir.RemoveAll();
        m_nFlags |= NeedsCompaction | DirectoryDirty;
        return ZD_ERROR_SUCCESS;
    }

    // Changes to the directory reach the file here. Compaction is tried first, then writing the
    // directory in place, then putting back the one kept earlier. A read-only or unchanged pack is
    // just closed and counts as success.
    bool Cache::Close()
    {
        bool written = true;
        if (m_fileHandle != InvalidHandle && !(m_nFlags & ReadOnly))
        {
            if ((m_nFlags & NeedsCompaction) && !(m_nFlags & NoCompaction))
            {
                // The fallback relies on RelinkZip restoring the entries' offsets and m_lCDROffset
                // when it can't replace the pack. WriteCDR then describes the entries as they lie
                // in the open file.
                written = RelinkZip() || WriteCDR(m_fileHandle);
            }
            else if (m_nFlags & DirectoryDirty)
            {
                written = WriteCDR(m_fileHandle);
            }
            if (!written)
            {
                // The new data sits where the old directory was; without a directory the file is no pack at
                // all, while the old one still describes every entry the pack had, whose data lies before it.
                const bool restored = RestoreStoredDirectory();
                VQ_Warning("Archive", false, "Cannot write the directory of the pack file \"%s\"; %s", m_strFilePath.c_str(),
                    restored ? "the pack keeps the entries it had when it was opened" : "the pack could not be restored");
            }
        }
        // Tested again because RelinkZip closes the old handle and may fail to open the new file,
        // which leaves no handle to close.
        if (m_fileHandle != InvalidHandle)
        {
            if (FileIOBase* fileIO = FileIOBase::GetDirectInstance())
            {
                fileIO->Close(m_fileHandle);
            }
            m_fileHandle = InvalidHandle;
        }
        // Comes last because both RelinkZip and WriteCDR build their records from the tree.
        m_treeDir.Clear();
        return written;
    }

    // Writes at the current position, so the caller must seek first and hold m_fileLock
    // throughout. 2.5 MiB go out as 1, 1 and 0.5 MiB; a size of 0 succeeds without a write.
    bool Cache::WriteCompressedData(const char* data, u64 size, bool)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        for (u64 written = 0; written < size;)
        {
            const u64 chunk = std::min(size - written, WriteChunkSize);
            if (!fileIO || !fileIO->Write(m_fileHandle, data + written, chunk))
            {
                WarnWriteFailure();
                return false;
            }
            written += chunk;
        }
        return true;
    }

    bool Cache::WriteNullData(u64 size)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        // One buffer of at most a chunk is written repeatedly, so reserving a large entry doesn't
        // take its full size in memory.
        const VQStd::vector<char> zeros(static_cast<std::size_t>(std::min(size, WriteChunkSize)), '\0');
        for (u64 written = 0; written < size;)
        {
            const u64 chunk = std::min(size - written, WriteChunkSize);
            if (!fileIO || !fileIO->Write(m_fileHandle, zeros.data(), chunk))
            {
                WarnWriteFailure();
                return false;
            }
            written += chunk;
        }
        return true;
    }

    // Writes the directory at m_lCDROffset of the given file, which is the open pack or the
    // temporary one of a compaction. The offsets in the tree must already belong to that file.
    bool Cache::WriteCDR(HandleType fileHandle)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        if (fileHandle == InvalidHandle || !fileIO || !fileIO->Seek(fileHandle, m_lCDROffset, SeekType::SeekFromStart))
        {
            return false;
        }
        const FileRecordList records(&m_treeDir);
        // MakeZipCDR is given no buffer length, so the buffer has to match the size counted
        // beforehand.
        const std::size_t expected = records.GetStats().nSizeCDR;
        VQStd::vector<char> buffer(expected);
        const std::size_t serialized = records.MakeZipCDR(m_lCDROffset, buffer.data());
        VQ_Assert(serialized == expected, "Serialized CDR size %zu does not match size in memory %zu", serialized, expected);
        // Refused before anything is written at the frontier; Close treats it like any other
        // failure to write the directory.
        if (m_headerEncryption == 2)
        {
            VQ_Warning("Archive", false, "Attempt to use XTEA pak encryption when it is disabled.");
            return false;
        }
        if (!fileIO->Write(fileHandle, buffer.data(), serialized))
        {
            return false;
        }
        TruncateAfterDirectory(fileHandle, static_cast<u64>(m_lCDROffset) + serialized);
        return true;
    }

    // Keeps a copy of everything from m_lCDROffset to the end of the file, for
    // RestoreStoredDirectory. In a file of 5000 bytes with the directory at 4600, that is 400
    // bytes. It must run before the first write, which moves m_lCDROffset and overwrites those
    // bytes.
    void Cache::KeepStoredDirectory(u64 fileSize)
    {
        m_hasStoredDirectory = false;
        if (fileSize < m_lCDROffset)
        {
            return;
        }
        m_storedDirectory.resize(static_cast<std::size_t>(fileSize - m_lCDROffset));
        m_storedDirectoryOffset = m_lCDROffset;
        // A failed read leaves the flag false, so a partly filled buffer is not written back
        // later.
        m_hasStoredDirectory = ReadAt(m_storedDirectoryOffset, m_storedDirectory.data(), m_storedDirectory.size());
    }

    bool Cache::RestoreStoredDirectory()
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        // The kept bytes fill space the file had when it was opened, so writing them back needs no room.
        if (!m_hasStoredDirectory || m_fileHandle == InvalidHandle || !fileIO ||
            !fileIO->Seek(m_fileHandle, m_storedDirectoryOffset, SeekType::SeekFromStart) ||
            !fileIO->Write(m_fileHandle, m_storedDirectory.data(), m_storedDirectory.size()) || !fileIO->Flush(m_fileHandle))
        {
            return false;
        }
        // Data added since may reach further than the kept directory did, so the rest is cut off
        // to make the old end record the last one again.
        return TruncateAfterDirectory(m_fileHandle, static_cast<u64>(m_storedDirectoryOffset) + m_storedDirectory.size());
    }

    bool Cache::TruncateAfterDirectory(HandleType fileHandle, u64 endOfDirectory)
    {
        // A directory shorter than what followed the old frontier would leave the old end record last in
        // the file, and the reader takes the end record nearest to the end.
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        u64 size = 0;
        // Flushing first brings buffered bytes into the file, so that they count in its size and
        // don't arrive after the cut.
        if (!fileIO->Flush(fileHandle) || !fileIO->Size(fileHandle, size))
        {
            return false;
        }
        // The new directory reaches the end of the file, so nothing old follows it. If it ended at
        // 4800 in a file of 5000 bytes, the last 200 would be cut.
        if (size <= endOfDirectory)
        {
            return true;
        }
        char name[MaxPathLength];
        if (!fileIO->GetFilename(fileHandle, name, sizeof(name)))
        {
            return false;
        }
        std::error_code error;
        // Works by name while the handle stays open. The overload with an error code reports a
        // failure there instead of throwing.
        std::filesystem::resize_file(name, endOfDirectory, error);
        VQ_Warning("Archive", !error, "Cannot truncate the pack file \"%s\" after its directory: %s", name, error.message().c_str());
        return !error;
    }

    // Writes the queued records one after another from the current position. It changes the
    // offsets of the live entries in the tree, so the caller needs a backup in case a later step
    // fails.
    bool Cache::WriteZipFiles(VQStd::vector<FileDataRecordPtr>& records, HandleType fileHandle)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        if (!fileIO)
        {
            return false;
        }
        for (const FileDataRecordPtr& record : records)
        {
            u64 position = 0;
            if (!fileIO->Tell(fileHandle, position))
            {
                return false;
            }
            // The cast could cut a position past 4 GiB. RelinkZip compares the final position with
            // MaxPackOffset and gives up the whole file in that case.
            record->pFileEntryBase->nFileHeaderOffset = static_cast<u32>(position);
            if (WriteLocalHeader(fileHandle, record->pFileEntryBase, record->strPath) != ZD_ERROR_SUCCESS ||
                (!record->m_data.empty() && !fileIO->Write(fileHandle, record->m_data.data(), record->m_data.size())))
            {
                WarnWriteFailure();
                return false;
            }
            // The header stated the entry's size before the data was written; this checks that the
            // file really ended up where the entry says.
            if (fileIO->Tell(fileHandle, position))
            {
                VQ_Assert(position == record->pFileEntryBase->nEOFOffset, "File offset %lx does not match file entry EOF offset of %x",
                    static_cast<unsigned long>(position), record->pFileEntryBase->nEOFOffset);
            }
        }
        records.clear();
        records.reserve(128);
        return true;
    }

    // Copies the entries without gaps into the given file and adds the directory. The data is
    // moved as compressed, without unpacking. After success the tree describes the new file while
    // m_fileHandle is still the old one, so the caller must swap the files or restore the offsets.
    bool Cache::RelinkZip(HandleType fileHandle)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        if (!fileIO)
        {
            return false;
        }
        FileRecordList records(&m_treeDir);
        // In file order the old pack is read from front to back, and the entries keep their order
        // in the new one.
        records.SortByFileOffset();
        VQStd::vector<FileEntryBase> backup;
        records.Backup(backup);
        const u32 previousCDROffset = m_lCDROffset;
        // Entries of batches already written hold offsets in the new file; all of them must go
        // back together with the frontier.
        const auto fail = [&]()
        {
            records.Restore(backup);
            m_lCDROffset = previousCDROffset;
            return false;
        };

        VQStd::vector<FileDataRecordPtr> queue;
        queue.reserve(128);
        u64 queuedBytes = 0;
        for (const FileRecord& record : records)
        {
            FileEntryBase* entry = record.pFileEntryBase;
            FileDataRecordPtr data(new FileDataRecord(record, entry->lSizeCompressed));
            // Refresh comes before the read, which depends on the entry's nFileDataOffset. Both
            // work on the old file, before WriteZipFiles gives the entry its new offsets.
            if (Refresh(entry) != ZD_ERROR_SUCCESS || (!data->m_data.empty() && !ReadAt(entry->nFileDataOffset, data->m_data.data(), data->m_data.size())))
            {
                return fail();
            }
            queuedBytes += data->m_data.size();
            queue.push_back(std::move(data));
            // A batch goes out once it holds more than 1 MiB or 128 records. This bounds the
            // memory for many small files, while one large entry is still held whole.
            if (queuedBytes > WriteChunkSize || queue.size() > 127)
            {
                if (!WriteZipFiles(queue, fileHandle))
                {
                    return fail();
                }
                queuedBytes = 0;
            }
        }
        // Writes what is left after the last full batch; an empty queue succeeds without a write.
        if (!WriteZipFiles(queue, fileHandle))
        {
            return fail();
        }
        u64 position = 0;
        if (!fileIO->Tell(fileHandle, position) || position > MaxPackOffset)
        {
            return fail();
        }
        // Must be set before WriteCDR, which seeks to it and writes it into the directory.
        m_lCDROffset = static_cast<u32>(position);
        if (!WriteCDR(fileHandle) || !fileIO->Flush(fileHandle))
        {
            return fail();
        }
        return true;
    }

    // Compacts into a temporary file beside the pack and renames it over the pack. On failures up
    // to the rename, the temporary file is removed and the tree again describes the open pack, so
    // Close can still write the directory there.
    bool Cache::RelinkZip()
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        if (!fileIO || m_strFilePath.empty())
        {
            return false;
        }
        std::random_device device("default");
        VQStd::string tempPath;
        HandleType tempHandle = InvalidHandle;
        for (int attempt = 0; attempt < 32 && tempHandle == InvalidHandle; ++attempt)
        {
            // Seven random characters and the closing zero. The first attempt has no suffix, so
            // "data.pak" tries "data.pak$" and then names such as "data.pak$x3k9a0b".
            char suffix[8] = {};
            if (attempt > 0)
            {
                std::mt19937 generator(device());
                std::uniform_int_distribution<int> pick(0, 35);
                for (int index = 0; index < 7; ++index)
                {
                    suffix[index] = "0123456789abcdefghijklmnopqrstuvwxyz"[pick(generator)];
                }
            }
            tempPath = VQStd::string::format("%s$%s", m_strFilePath.c_str(), suffix);
            // An existing file of that name is someone else's: it is not overwritten.
            if (fileIO->Exists(tempPath.c_str()) || !fileIO->Open(tempPath.c_str(), GetOpenModeFromStringMode("wb"), tempHandle))
            {
                tempHandle = InvalidHandle;
            }
        }
        if (tempHandle == InvalidHandle)
        {
            return false;
        }
        // The entries as they lie in this file, for when the compacted one cannot take its place.
        FileRecordList records(&m_treeDir);
        // The backup inside the other RelinkZip ends with that call, but the rename can still fail
        // after it has succeeded.
        VQStd::vector<FileEntryBase> backup;
        records.Backup(backup);
        const u32 previousCDROffset = m_lCDROffset;
        const bool written = RelinkZip(tempHandle);
        fileIO->Close(tempHandle);
        if (!written)
        {
            fileIO->Remove(tempPath.c_str());
            return false;
        }
        // A rename in the same folder replaces the pack in one step: a copy through the process's file IO could be
        // refused by the pak priority and would cost a second write of the whole pack, and a pack removed first
        // would be lost from its path should the rename fail. When it fails, the pack stays open as it was, to
        // have its directory written in place.
        if (!fileIO->Rename(tempPath.c_str(), m_strFilePath.c_str()))
        {
            fileIO->Remove(tempPath.c_str());
            records.Restore(backup);
            m_lCDROffset = previousCDROffset;
            return false;
        }
        // The old handle refers to the replaced file and not to the one now at the path, so the
        // pack is opened anew.
        fileIO->Close(m_fileHandle);
        m_fileHandle = InvalidHandle;
        // "r+b" opens for reading and writing and keeps the content; "wb" would empty the pack
        // just built.
        return static_cast<bool>(fileIO->Open(m_strFilePath.c_str(), GetOpenModeFromStringMode("r+b"), m_fileHandle));
    }
} // namespace VQ::IO::ZipDir
