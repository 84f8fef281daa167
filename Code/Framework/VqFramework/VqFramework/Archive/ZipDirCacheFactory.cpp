/*
 * Opens a pack and turns its central directory into the entry tree of a Cache, or starts a new
 * pack. New picks the file IO and open mode; ReadCache then finds the end record, reads an
 * extended header if one follows it, checks the directory's bounds and walks its records into the
 * factory's tree. Each step relies on members filled by the one before: the end record's offset
 * and size steer the directory read, and the encryption and signing state decides whether it may
 * happen. On success the tree, the directory bytes and the file handle move to the cache; on
 * failure New returns null.
 */
#include <VqFramework/Archive/ZipDirCacheFactory.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace VQ::IO::ZipDir
{
    namespace
    {
        constexpr std::size_t CDREndSize = sizeof(ZipFile::CDREnd);
        // The comment length is a 16-bit field, so the end record starts at most 65535 bytes plus
        // its own size before the end of the file. This bounds the backward search.
        constexpr s64 MaxCommentLength = 0xFFFF;
        constexpr std::size_t SearchChunk = 256;

        // The text goes through "%s", so a percent sign in a message is printed and not taken as a
        // format.
        void Warn(const char* message)
        {
            VQ_Warning("Archive", false, "%s", message);
        }
    } // namespace

    CacheFactory::CacheFactory(InitMethod initMethod, u32 flags)
        : m_nInitMethod(initMethod)
        , m_nFlags(flags)
    {
    }

    CacheFactory::~CacheFactory()
    {
        Clear();
    }

    // Drops the file, the tree and the directory bytes of an earlier or failed open. After a
    // successful New the handle here is already InvalidHandle and the tree and bytes belong to the
    // cache, so clearing the factory leaves that cache intact.
    void CacheFactory::Clear()
    {
        m_fileExt.Close();
        m_treeFileEntries.Clear();
        m_CDR_buffer.clear();
    }

    bool CacheFactory::Seek(s64 offset, SeekType type)
    {
        if (ZipDir::FSeek(&m_fileExt, offset, static_cast<int>(type)) != 0)
        {
            Warn("ZD_ERROR_IO_FAILED: Cannot fseek() to the new position in the file. This is unexpected error and should not happen under "
                 "any circumstances. Perhaps some network or disk failure error has caused this");
            return false;
        }
        return true;
    }

    // A failure is reported as position 0. FindCDREnd then sees a file too small to hold an end
    // record and refuses it.
    s64 CacheFactory::Tell()
    {
        const s64 position = ZipDir::FTell(&m_fileExt);
        if (position < 0)
        {
            Warn("ZD_ERROR_IO_FAILED: Cannot ftell() position in the archive. This is unexpected error and should not happen under any "
                 "circumstances. Perhaps some network or disk failure error has caused this");
            return 0;
        }
        return position;
    }

    bool CacheFactory::Read(void* destination, u64 size)
    {
        // The item size is 1, so the result counts bytes and a read that stops short is a failure.
        // The destination may then be partly filled.
        if (ZipDir::FRead(&m_fileExt, destination, 1, static_cast<std::size_t>(size)) != size)
        {
            Warn("ZD_ERROR_IO_FAILED: Cannot fread() a portion of data from archive");
            return false;
        }
        return true;
    }

    // A read-only open needs an existing, readable pack. An open for update reads the existing
    // pack unless CreateEmpty is set, and falls through to creating one when the file cannot be
    // opened or is empty. A non-empty file whose directory cannot be read gives null and is not
    // overwritten.
    CachePtr CacheFactory::New(const char* fileName)
    {
        Clear();
        m_szFilename = fileName ? fileName : "";
        m_fileExt.m_fileIOBase = (m_nFlags & UseGlobalFileIO) ? FileIOBase::GetInstance() : FileIOBase::GetDirectInstance();
        FileIOBase* const fileIO = m_fileExt.m_fileIOBase;
        // A reference to the factory's own handle: Seek, Tell and Read work on the file through
        // m_fileExt while the directory is being read.
        HandleType& fileHandle = m_fileExt.m_fileHandle;

        // The cache gets the file handle as the last step of a successful open. When an error path
        // drops this pointer, the cache's destructor therefore has no file to close, and the
        // factory closes its own.
        CachePtr cache(new Cache());
        if (!(m_nFlags & ForgetArchivePath))
        {
            cache->m_strFilePath = Path(VQStd::string_view(m_szFilename), '/');
        }
        if (m_nFlags & NoCompaction)
        {
            cache->m_nFlags |= Cache::NoCompaction;
        }
        if (m_nFlags & OpenReadOnly)
        {
            cache->m_nFlags |= Cache::DirectoryDirty | Cache::ReadOnly;
            if (!fileIO || !fileIO->Open(m_szFilename.c_str(), GetOpenModeFromStringMode("rb"), fileHandle))
            {
                fileHandle = InvalidHandle;
                VQ_Warning("Archive", false, "ZD_ERROR_IO_FAILED: Could not open file \"%s\" in binary mode for reading", m_szFilename.c_str());
                return nullptr;
            }
            if (!ReadCache(*cache))
            {
                VQ_Warning("Archive", false, "ZD_ERROR_IO_FAILED: Could not read the CDR of the pack file \"%s\".", cache->m_strFilePath.c_str());
                Clear();
                return nullptr;
            }
            // Ownership of the open file moves here. Without the reset to InvalidHandle, the
            // factory's Clear would close the file the cache still reads from.
            cache->m_fileHandle = std::exchange(fileHandle, InvalidHandle);
            return cache;
        }

        if (!(m_nFlags & CreateEmpty) && fileIO && fileIO->Open(m_szFilename.c_str(), GetOpenModeFromStringMode("r+b"), fileHandle))
        {
            u64 fileSize = 0;
            if (Seek(0, SeekType::SeekFromEnd))
            {
                fileSize = static_cast<u64>(Tell());
                Seek(0, SeekType::SeekFromStart);
            }
            if (fileSize != 0)
            {
                if (!ReadCache(*cache))
                {
                    VQ_Warning("Archive", false, "ZD_ERROR_IO_FAILED: Could not open file \"%s\" in binary mode for reading", m_szFilename.c_str());
                    Clear();
                    return nullptr;
                }
                cache->m_fileHandle = std::exchange(fileHandle, InvalidHandle);
                // KeepStoredDirectory is given just the file size, so the directory offset (set by
                // ReadCache) and the handle must be in the cache before this call.
                cache->KeepStoredDirectory(fileSize);
                return cache;
            }
            VQ_Warning("Archive", false, "ZD_ERROR_IO_FAILED: File \"%s\" with size 0 will not be open for reading", m_szFilename.c_str());
            // An empty file holds no end record to read; it is closed here and opened again below
            // as a new pack.
            fileIO->Close(fileHandle);
            fileHandle = InvalidHandle;
        }
        fileHandle = InvalidHandle;
        // "w+b" creates the file or cuts an existing one to zero length, and allows both reading
        // and writing.
        if (fileIO && fileIO->Open(m_szFilename.c_str(), GetOpenModeFromStringMode("w+b"), fileHandle))
        {
            // A new pack: closing it writes at least an empty directory.
            cache->m_lCDROffset = 0;
            cache->m_nFlags |= Cache::DirectoryDirty;
            cache->m_fileHandle = std::exchange(fileHandle, InvalidHandle);
            return cache;
        }
        fileHandle = InvalidHandle;
        VQ_Warning("Archive", false, "ZD_ERROR_IO_FAILED: Could not open file \"%s\" in binary mode for appending (read/write)", m_szFilename.c_str());
        return nullptr;
    }

    // Fills the cache from the file open in m_fileExt. The cache is changed after every check has
    // passed, so a false return leaves its tree, offset and headers as they were.
    bool CacheFactory::ReadCache(Cache& cache)
    {
        if (!FindCDREnd())
        {
            return false;
        }
        // The top two bits of the disk number carry an encryption mark: 0x4000 gives 1 and 0x8000
        // gives 2. They are masked off below, before the multivolume check, which would otherwise
        // take such a pack for disk 16384 or 32768.
        const u32 legacyEncryption = (m_CDREnd.nDisk >> 14) & 0x3;
        if (legacyEncryption == 1 || legacyEncryption == 2)
        {
            m_encryptedHeaders = legacyEncryption;
        }
        m_CDREnd.nDisk &= 0x3FFF;

        // A comment shorter than the extended header is taken as plain text and ignored. A longer
        // one must be an extended header that passes its checks, or the pack is refused.
        if (m_CDREnd.nCommentLength >= sizeof(ZipFile::ExtendedHeader) && !ReadExtendedHeader())
        {
            return false;
        }
        if (m_CDREnd.nDisk != 0 || m_CDREnd.nCDRStartDisk != 0 || m_CDREnd.numEntriesOnDisk != m_CDREnd.numEntriesTotal)
        {
            Warn("ZD_ERROR_UNSUPPORTED: Multivolume archive detected.Current version of ZipDir does not support multivolume archives");
            return false;
        }
        // The directory has to end at or before the end record. The sum is made in 64 bits because
        // two 32-bit fields can wrap: 0xFFFFFFF0 + 0x20 would come out as 0x10 and pass.
        const u64 limit = static_cast<u64>(m_nCDREndPos);
        if (m_CDREnd.lCDROffset > limit || m_CDREnd.lCDRSize > limit ||
            static_cast<u64>(m_CDREnd.lCDROffset) + m_CDREnd.lCDRSize > limit)
        {
            Warn("ZD_ERROR_DATA_IS_CORRUPT: The central directory offset or size are out of range, the pak is probably corrupt, try to repare "
                 "or delete the file");
            return false;
        }
        m_lCDROffset = m_CDREnd.lCDROffset;

        // A pack opened for update would be closed with a directory of only the entries read, losing the rest.
        if (!BuildFileEntryMap() && !(m_nFlags & OpenReadOnly))
        {
            return false;
        }

        // Runs on the finished tree, with the directory's start as the upper limit of the entry
        // data.
        FileEntryList list(&m_treeFileEntries, m_lCDROffset);
        list.RefreshEOFOffsets();

        // The tree and the directory buffer must move together: the names of the entries live in
        // that buffer. Moving the vector hands over its storage, so the names stay at their
        // addresses.
        cache.m_treeDir.Swap(m_treeFileEntries);
        cache.m_pCDR = std::move(m_CDR_buffer);
        cache.m_lCDROffset = m_lCDROffset;
        cache.m_headerEncryption = m_encryptedHeaders;
        cache.m_headerSigning = m_signedHeaders;
        cache.m_encryptionHeader = std::move(m_headerEncryption);
        cache.m_signatureHeader = std::move(m_headerSignature);
        cache.m_headerExtended = m_headerExtended;
        return true;
    }

    // Searches backwards from the end of the file for the end record and keeps it with its
    // position in m_CDREnd and m_nCDREndPos. For a 1000-byte file and a 22-byte record, the first
    // chunk covers 744 to 999 and candidates run from 978 down to 744. The second chunk starts at
    // 488, with bytes 744 to 764 kept behind it, so candidate 743 can be compared whole.
    bool CacheFactory::FindCDREnd()
    {
        if (!Seek(0, SeekType::SeekFromEnd))
        {
            return false;
        }
        const s64 fileSize = Tell();
        if (fileSize < static_cast<s64>(CDREndSize))
        {
            VQ_Warning("Archive", false,
                "The file is too small(%li), it needs to contain the CDREnd structure which is %zu bytes. Please check and delete the file. "
                "Truncated files are not deleted automatically",
                static_cast<long>(fileSize), CDREndSize);
            return false;
        }
        const s64 lowestPosition = fileSize >= static_cast<s64>(CDREndSize) + MaxCommentLength + 1 ? fileSize - (static_cast<s64>(CDREndSize) + MaxCommentLength) : 0;

        // Chunks are read backwards; the first 21 bytes of the later chunk are kept behind the earlier one
        // so that a record straddling two chunks is seen whole.
        unsigned char buffer[SearchChunk + CDREndSize - 1];
        // Because of the carried bytes, chunkEnd less carried is the start of the previous chunk,
        // which is where the next read has to end.
        s64 chunkEnd = fileSize; // the file position just past the bytes held at the end of the window
        std::size_t carried = 0; // bytes of the later chunk kept at the window's end
        s64 candidate = fileSize - static_cast<s64>(CDREndSize);
        while (true)
        {
            const s64 chunkStart = std::max(lowestPosition, chunkEnd - static_cast<s64>(carried) - static_cast<s64>(SearchChunk));
            const std::size_t chunkSize = static_cast<std::size_t>(chunkEnd - static_cast<s64>(carried) - chunkStart);
            // The previous chunk already began at the lowest position a record can have, so
            // nothing is left to search.
            if (chunkSize == 0)
            {
                Warn("ZD_ERROR_NO_CDR: Cannot find Central Directory Record in pak. This is either not a pak file, or a pak file without Central "
                     "Directory. It does not mean that the data is permanently lost, but it may be severely damaged. Please repair the file with "
                     "external tools, there may be enough information left to recover the file completely.");
                return false;
            }
            // The carried bytes sit at the front of the buffer and must move behind the coming
            // chunk before the read overwrites them. The ranges can overlap when the chunk is
            // short, hence memmove.
            std::memmove(buffer + chunkSize, buffer, carried);
            if (!Seek(chunkStart) || !Read(buffer, chunkSize))
            {
                return false;
            }
            const std::size_t held = chunkSize + carried;
            // The candidate is not reset between chunks, so each position is tried once, going
            // down through the whole search range.
            for (; candidate >= chunkStart; --candidate)
            {
                const std::size_t offset = static_cast<std::size_t>(candidate - chunkStart);
                if (offset + CDREndSize > held)
                {
                    continue;
                }
                u32 signature = 0;
                std::memcpy(&signature, buffer + offset, sizeof(signature));
                if (signature != ZipFile::CDREnd::SIGNATURE)
                {
                    continue;
                }
                ZipFile::CDREnd record{};
                std::memcpy(&record, buffer + offset, CDREndSize);
                // The comment must reach exactly to the end of the file: in a 1000-byte file, a
                // 22-byte record at 968 has to declare 10 bytes. The signature nearest the end
                // decides, and a mismatch ends the search instead of trying an earlier one.
                if (record.nCommentLength != fileSize - static_cast<s64>(CDREndSize) - candidate)
                {
                    Warn("ZD_ERROR_DATA_IS_CORRUPT: Central Directory Record is followed by a comment of inconsistent length. This might be a minor "
                         "misconsistency, please try to repair the file.However, it is dangerous to open the file because I will have to guess "
                         "some structure offsets, which can lead to permanent unrecoverable damage of the archive content");
                    return false;
                }
                m_CDREnd = record;
                m_nCDREndPos = candidate;
                return true;
            }
            // One byte less than a record is enough: a record that starts before this chunk has at
            // most that many bytes inside it.
            carried = std::min(held, CDREndSize - 1);
            chunkEnd = chunkStart + static_cast<s64>(carried);
        }
    }

    // Reads the structures stored in the end record's comment. They follow one another, so each
    // Read continues where the last one stopped and the order extended header, encryption header,
    // signature header is fixed.
    bool CacheFactory::ReadExtendedHeader()
    {
        if (!Seek(static_cast<s64>(m_CDREnd.lCDROffset) + m_CDREnd.lCDRSize + static_cast<s64>(CDREndSize)) ||
            !Read(&m_headerExtended, sizeof(m_headerExtended)))
        {
            return false;
        }
        if (m_headerExtended.nHeaderSize != sizeof(ZipFile::ExtendedHeader))
        {
            Warn("ZD_ERROR_DATA_IS_CORRUPT: Bad extended header");
            return false;
        }
        // Encryption may be declared by the disk number bits or by the extended header, but not by
        // both.
        if (m_headerExtended.nEncryption != 0 && m_encryptedHeaders != 0)
        {
            Warn("ZD_ERROR_DATA_IS_CORRUPT: Unexpected encryption technique in header");
            return false;
        }
        m_encryptedHeaders = m_headerExtended.nEncryption;
        if (m_encryptedHeaders != 0 && m_encryptedHeaders != 3)
        {
            Warn("ZD_ERROR_DATA_IS_CORRUPT: Bad encryption technique in header");
            return false;
        }
        // Adds up what the headers announce. The comment has to be exactly that long, so text
        // after the headers is refused as well.
        std::size_t expectedLength = sizeof(ZipFile::ExtendedHeader);
        if (m_encryptedHeaders == 3)
        {
            expectedLength += ZipFile::EncryptionHeaderSize;
            m_headerEncryption.resize(ZipFile::EncryptionHeaderSize);
            if (!Read(m_headerEncryption.data(), m_headerEncryption.size()))
            {
                return false;
            }
        }
        switch (m_headerExtended.nSigning)
        {
        case 0:
            if (m_CDREnd.nCommentLength != expectedLength)
            {
                Warn("ZD_ERROR_DATA_IS_CORRUPT: Comment field is the wrong length");
                return false;
            }
            break;
        case 1:
        {
            if (m_CDREnd.nCommentLength != expectedLength + ZipFile::SignatureHeaderSize)
            {
                Warn("ZD_ERROR_DATA_IS_CORRUPT: Comment field is the wrong length");
                return false;
            }
            m_headerSignature.resize(ZipFile::SignatureHeaderSize);
            if (!Read(m_headerSignature.data(), m_headerSignature.size()))
            {
                return false;
            }
            // The signature header begins with its own size, which must agree with the size this
            // code reads.
            u32 signatureSize = 0;
            std::memcpy(&signatureSize, m_headerSignature.data(), sizeof(signatureSize));
            if (signatureSize != ZipFile::SignatureHeaderSize)
            {
                Warn("ZD_ERROR_DATA_IS_CORRUPT: Bad signature header");
                return false;
            }
            break;
        }
        default:
            Warn("ZD_ERROR_DATA_IS_CORRUPT: Bad signing technique in header");
            return false;
        }
        m_signedHeaders = m_headerExtended.nSigning;
        return true;
    }

    // The gate in front of the directory read: encrypted headers are refused before any byte is
    // read, while signing value 1 logs a message and reading goes on.
    bool CacheFactory::ReadHeaderData(void* destination, u32 size)
    {
        if (m_encryptedHeaders != 0)
        {
            Warn("Attempting to load encrypted pak by unsupported method, or unencrypted pak when support is disabled");
            return false;
        }
        if (m_signedHeaders == 1)
        {
            Warn("[ZipDir] HEADERS_CDR_SIGNED not yet supported");
        }
        else if (m_signedHeaders != 0)
        {
            Warn("Unsupported pak signature, or use of unsigned pak when support is disabled.");
            return false;
        }
        return Read(destination, size);
    }

    // Reads the whole directory into m_CDR_buffer and passes each file record to AddFileEntry.
    // Entries are added as the walk proceeds, so a false return can leave some in the tree;
    // ReadCache decides whether they may be used.
    bool CacheFactory::BuildFileEntryMap()
    {
        Seek(m_CDREnd.lCDROffset);
        // An empty directory is a valid pack without entries.
        if (m_CDREnd.lCDRSize == 0)
        {
            return true;
        }
        // The spare bytes give room for the terminator written after a name. With a 100-byte
        // directory whose last record has no extra field or comment, that terminator lands at
        // index 100, just past the directory.
        m_CDR_buffer.assign(static_cast<std::size_t>(m_CDREnd.lCDRSize) + 16, '\0');
        if (!ReadHeaderData(m_CDR_buffer.data(), m_CDREnd.lCDRSize))
        {
            Warn("ZD_ERROR_CORRUPTED_DATA: Archive contains corrupted CDR.");
            return false;
        }

        char* cursor = m_CDR_buffer.data();
        char* const end = m_CDR_buffer.data() + m_CDREnd.lCDRSize;
        std::size_t records = 0;
        while (end - cursor >= static_cast<std::ptrdiff_t>(sizeof(ZipFile::CDRFileHeader)))
        {
            // Counted before any record is passed over: folders and refused entries are in the end
            // record's total too.
            ++records;
            ZipFile::CDRFileHeader header{};
            // Records start at arbitrary byte positions, so the header is copied out instead of
            // being read in place. Its signature cannot be compared here: the terminator of a
            // preceding name may have replaced its first byte.
            std::memcpy(&header, cursor, sizeof(header));
            // The low byte holds the needed ZIP version times ten, so 20 stands for 2.0; the high
            // byte is ignored.
            if ((header.nVersionNeeded & 0xFF) > 20)
            {
                Warn("ZD_ERROR_UNSUPPORTED: Cannot read the archive file (nVersionNeeded > 20).");
                return false;
            }
            char* const name = cursor + sizeof(header);
            char* const extra = name + header.nFileNameLength;
            char* const next = extra + header.nExtraFieldLength + header.nFileCommentLength;
            // The three lengths come from the file. The name and the extra field are read after
            // this check has shown that they lie inside the directory.
            if (next > end)
            {
                Warn("ZD_ERROR_CDR_IS_CORRUPT: Central Directory record is either corrupt, or truncated, or missing. Cannot read the archive "
                     "directory");
                return false;
            }

            SExtraZipFileData extraData;
            for (const char* block = extra; block + sizeof(ZipFile::ExtraFieldHeader) <= extra + header.nExtraFieldLength;)
            {
                ZipFile::ExtraFieldHeader blockHeader{};
                std::memcpy(&blockHeader, block, sizeof(blockHeader));
                const char* const blockData = block + sizeof(blockHeader);
                // The time is copied from 12 bytes into the block: 4 for the block header, 4
                // reserved, then 2 each for the attribute's tag and size. The data must be long
                // enough both by its own size and by what is left of the extra field.
                if (blockHeader.headerID == ZipFile::EXTRA_NTFS && blockHeader.dataSize >= 20 &&
                    blockData + 20 <= extra + header.nExtraFieldLength)
                {
                    // The block's first attribute value: the last-write time.
                    std::memcpy(&extraData.nLastModifyTime, block + 12, sizeof(extraData.nLastModifyTime));
                }
                block = blockData + blockHeader.dataSize;
            }

            // The tree gets no entry of its own for a folder record, recognised by a trailing
            // slash of either kind.
            const bool isDirectory = header.nFileNameLength > 0 && (name[header.nFileNameLength - 1] == '/' || name[header.nFileNameLength - 1] == '\\');
            if (!isDirectory && header.nFileNameLength > 0)
            {
                // The byte after the name (the extra field's first, or the next record's) is no longer needed.
                name[header.nFileNameLength] = '\0';
                // Comes after the extra field has been parsed, because the terminator may
                // overwrite that field's first byte.
                AddFileEntry(name, header, extraData);
            }
            cursor = next;
        }
        // A directory cut short or written over still walks cleanly when its damage falls between records: only
        // the count in the end record tells that records are missing or were never meant to be there.
        if (records != m_CDREnd.numEntriesTotal)
        {
            char message[160];
            std::snprintf(message, sizeof(message),
                "ZD_ERROR_CDR_IS_CORRUPT: The central directory holds %zu records where its end record counts %u.", records,
                static_cast<unsigned>(m_CDREnd.numEntriesTotal));
            Warn(message);
            return false;
        }
        return true;
    }

    // Checks one record and adds it to the tree. A refused entry is skipped with a warning and
    // does not stop the walk, so the other files of the pack stay reachable.
    void CacheFactory::AddFileEntry(char* fileName, const ZipFile::CDRFileHeader& header, const SExtraZipFileData& extra)
    {
        if (header.lLocalHeaderOffset > m_CDREnd.lCDROffset)
        {
            Warn("ZD_ERROR_CDR_IS_CORRUPT: Central Directory contains file descriptors pointing outside the archive file boundaries. The "
                 "archive file is either truncated or damaged.Please try to repair the file");
            return;
        }
        // Cache::ReadFile reads a stored entry's compressed size straight into the caller's
        // uncompressed buffer. With 50 compressed and 10 uncompressed bytes declared, it would
        // write 40 bytes past a buffer of the declared size.
        if ((header.nMethod == ZipFile::METHOD_STORE || header.nMethod == ZipFile::METHOD_STORE_AND_STREAMCIPHER_KEYTABLE) &&
            header.lSizeUncompressed != header.lSizeCompressed)
        {
            Warn("ZD_ERROR_VALIDATION_FAILED: File with STORE compression method declares its compressed size not matching its uncompressed "
                 "size. File descriptor is inconsistent, archive content may be damaged, please try to repair the archive");
            return;
        }
        if (EscapesPackRoot(VQStd::string_view(fileName, header.nFileNameLength)))
        {
            VQ_Warning("Archive", false, "ZD_ERROR_INVALID_PATH: (%s)\n The entry \"%s\" would lie outside the archive root and is skipped.",
                m_szFilename.c_str(), fileName);
            return;
        }
        FileEntryBase entry(header, extra);
        // Must come before HasPossibleSizes, which tests the data offset found here.
        InitDataOffset(entry, header, fileName);
        if (!HasPossibleSizes(entry, header))
        {
            return;
        }
        m_treeFileEntries.Add(VQStd::string_view(fileName, header.nFileNameLength), entry);
    }

    // The entry's buffer is allocated at its declared uncompressed size before anything is read, so sizes
    // the pack cannot hold are refused here: data that would run into the central directory or past the
    // end of the file, and more output than the codecs can make of the compressed bytes.
    bool CacheFactory::HasPossibleSizes(const FileEntryBase& entry, const ZipFile::CDRFileHeader& header) const
    {
        // The entry's offset is a 32-bit sum and can wrap. A header at 0xFFFFFFF0 with 30 bytes of
        // local header gives offset 0xE, whereas this 64-bit start is 0x10000000E, so the
        // comparison below refuses the entry.
        const u64 dataStart = static_cast<u64>(header.lLocalHeaderOffset) + sizeof(ZipFile::LocalFileHeader);
        if (entry.nFileDataOffset < dataStart || static_cast<u64>(entry.nFileDataOffset) + entry.lSizeCompressed > m_CDREnd.lCDROffset)
        {
            VQ_Warning("Archive", false,
                "ZD_ERROR_VALIDATION_FAILED: (%s)\n The global file header declares the file which crosses the boundaries of the archive. The "
                "archive is either corrupted or truncated, please try to repair it",
                m_szFilename.c_str());
            return false;
        }
        const bool stored = header.nMethod == ZipFile::METHOD_STORE || header.nMethod == ZipFile::METHOD_STORE_AND_STREAMCIPHER_KEYTABLE;
        // Stored entries have equal sizes by now and need no ratio. A compressed entry of 0 bytes
        // that declares any output is refused too, since its limit is 0.
        if (!stored && entry.lSizeUncompressed > static_cast<u64>(entry.lSizeCompressed) * MaxExpansionRatio)
        {
            VQ_Warning("Archive", false,
                "ZD_ERROR_VALIDATION_FAILED: (%s)\n The file declares an uncompressed size of %u bytes, more than its %u compressed bytes can "
                "hold. File descriptor is inconsistent, archive content may be damaged, please try to repair the archive",
                m_szFilename.c_str(), entry.lSizeUncompressed, entry.lSizeCompressed);
            return false;
        }
        return true;
    }

    // Finds where the entry's data begins and, unless the method is DefaultInit, compares the
    // local header with the directory record. Differences are reported but do not drop the entry;
    // that is left to HasPossibleSizes.
    void CacheFactory::InitDataOffset(FileEntryBase& entry, const ZipFile::CDRFileHeader& header, const char* centralName)
    {
        if (m_encryptedHeaders != 0)
        {
            return;
        }
        // The offset cannot be worked out from the directory record alone, as the local header has
        // an extra field of its own whose length may differ.
        ZipFile::LocalFileHeader local{};
        Seek(header.lLocalHeaderOffset);
        if (!Read(&local, sizeof(local)))
        {
            return;
        }
        // A local header of 30 bytes at 1000 with an 8-byte name and no extra field puts the data
        // at 1038. With 200 compressed bytes the end offset becomes 1238, one past the last byte.
        entry.nFileDataOffset = header.lLocalHeaderOffset + static_cast<u32>(sizeof(local)) + local.nFileNameLength + local.nExtraFieldLength;
        entry.nEOFOffset = entry.nFileDataOffset + entry.lSizeCompressed;
        if (m_nInitMethod == DefaultInit)
        {
            return;
        }
        // Makes Cache::ReadFile compare the checksum of a compressed entry until one read of it
        // has passed.
        entry.bCheckCRCNextRead = m_nInitMethod == CheckLocalHeadersAndCrc;
        if (local.nLastModDate != header.nLastModDate || local.nLastModTime != header.nLastModTime)
        {
            VQ_Warning("Archive", false,
                "ZD_ERROR_VALIDATION_FAILED: (%s)\n The local file header's modification timestamps don't match that of the global file header "
                "in the archive. The archive timestamps are inconsistent and may be damaged. Check the archive file.",
                m_szFilename.c_str());
        }
        // Returning on a mismatch also guards the name comparison below, which takes the local
        // name's length for both names.
        if (local.lCRC32 != header.lCRC32 || local.lSizeCompressed != header.lSizeCompressed || local.lSizeUncompressed != header.lSizeUncompressed ||
            local.nMethod != header.nMethod || local.nFileNameLength != header.nFileNameLength)
        {
            VQ_Warning("Archive", false,
                "ZD_ERROR_VALIDATION_FAILED: (%s)\n The local file header descriptor doesn't match basic parameters declared in the global file "
                "header in the file. The archive content is inconsistent and may be damaged. Please try to repair the archive.",
                m_szFilename.c_str());
            return;
        }
        // The file position is just past the local header, where the name starts, so no seek is
        // needed.
        VQStd::vector<char> localName(local.nFileNameLength);
        if (!Read(localName.data(), localName.size()))
        {
            return;
        }
        if (std::memcmp(localName.data(), centralName, localName.size()) != 0)
        {
            VQ_Warning("Archive", false,
                "ZD_ERROR_VALIDATION_FAILED: (%s)\n The file name in the local file header doesn't match the name in the global file header. "
                "The archive content is inconsisten with the directory. Please check the archive.",
                m_szFilename.c_str());
        }
        else if (static_cast<s64>(entry.nFileDataOffset) >= m_nCDREndPos)
        {
            VQ_Warning("Archive", false,
                "ZD_ERROR_VALIDATION_FAILED: (%s)\n The global file header declares the file which crosses the boundaries of the archive. The "
                "archive is either corrupted or truncated, please try to repair it",
                m_szFilename.c_str());
        }
    }
} // namespace VQ::IO::ZipDir
