#pragma once
// The in-memory records of a pack's directory cache: result codes, the
// record of one entry, and the raw decompression of entry data, whose codec
// (raw deflate, zstd or LZ4 frame) is told by the data's own magic number.

#include <VqFramework/Archive/MemoryBlock.h>
#include <VqFramework/Archive/ZipFileFormat.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/base.h>

#include <ctime>
#include <mutex>

namespace VQ::IO::ZipDir
{
    enum ErrorEnum : u32
    {
        ZD_ERROR_SUCCESS = 0,
        ZD_ERROR_IO_FAILED,
        ZD_ERROR_UNEXPECTED,
        ZD_ERROR_UNSUPPORTED,
        ZD_ERROR_INVALID_SIGNATURE,
        ZD_ERROR_ZIP_FILE_IS_CORRUPT,
        ZD_ERROR_DATA_IS_CORRUPT,
        ZD_ERROR_NO_CDR,
        ZD_ERROR_CDR_IS_CORRUPT,
        ZD_ERROR_NO_MEMORY,
        ZD_ERROR_VALIDATION_FAILED,
        ZD_ERROR_CRC32_CHECK,
        ZD_ERROR_ZLIB_FAILED,
        ZD_ERROR_ZLIB_CORRUPTED_DATA,
        ZD_ERROR_ZLIB_NO_MEMORY,
        ZD_ERROR_CORRUPTED_DATA,
        ZD_ERROR_INVALID_CALL,
        ZD_ERROR_NOT_IMPLEMENTED,
        ZD_ERROR_FILE_NOT_FOUND,
        ZD_ERROR_DIR_NOT_FOUND,
        ZD_ERROR_NAME_TOO_LONG,
        ZD_ERROR_INVALID_PATH,
        ZD_ERROR_FILE_ALREADY_EXISTS,
    };

    struct Error
    {
        ErrorEnum nError = ZD_ERROR_SUCCESS;
        //! The code's name; "Unknown ZD_ERROR code" past the last one.
        const char* getError() const;
    };

    struct SExtraZipFileData
    {
        u64 nLastModifyTime = 0; //!< the NTFS block's last-write time, 0 without one
    };

    inline constexpr u32 INVALID_DATA_OFFSET = 0xFFFFFFFF;

    //! The record of one entry, copied by value.
    struct FileEntryBase
    {
        FileEntryBase() = default;
        FileEntryBase(const ZipFile::CDRFileHeader& header, const SExtraZipFileData& extra);

        bool IsInitialized() const { return nFileHeaderOffset != INVALID_DATA_OFFSET; }
        //! Seconds since 1 January 1601 from the DOS date and time.
        u64 GetModificationTime() const;

        u32 lCRC32 = 0;
        u32 lSizeCompressed = 0;
        u32 lSizeUncompressed = 0;
        u32 nFileDataOffset = INVALID_DATA_OFFSET;
        u32 nFileHeaderOffset = INVALID_DATA_OFFSET;
        u32 nNameOffset = 0;
        u16 nMethod = 0;
        u16 nLastModTime = 0;
        u16 nLastModDate = 0;
        u64 nNTFS_LastModifyTime = 0;
        u32 nEOFOffset = 0;
        bool bCheckCRCNextRead = false;
    };

    class FileEntryTree;

    struct FileEntry : FileEntryBase
    {
        using FileEntryBase::FileEntryBase;
        //! Serialises readers of this one entry; the cache itself never locks it.
        std::mutex m_readLock;
        //! The folder whose map holds this entry, so that ownership is checked up the folders and not across every entry.
        const FileEntryTree* m_folder = nullptr;
    };

    //! The file a factory reads: an open handle of a file IO, optionally with the whole file as an image in
    //! memory, which the position functions below then use instead of the handle.
    struct CZipFile
    {
        CZipFile() = default;
        ~CZipFile() { Close(); }
        CZipFile(const CZipFile&) = delete;
        CZipFile& operator=(const CZipFile&) = delete;

        bool IsInMemory() const { return static_cast<bool>(m_pInMemoryData); }
        //! Adopts the block as the image, or reads the whole file into a new one; false (and size 0) on failure.
        bool LoadToMemory(MemoryBlockPtr pData = {});
        void UnloadFromMemory() { m_pInMemoryData = nullptr; }
        //! Closes the handle; with the flag also drops the image. Without an image size and cursor become 0.
        void Close(bool bUnloadFromMem = true);
        void Swap(CZipFile& other);

        HandleType m_fileHandle = InvalidHandle;
        s64 m_nSize = 0;
        s64 m_nCursor = 0;
        MemoryBlockPtr m_pInMemoryData;
        FileIOBase* m_fileIOBase = nullptr;
    };

    //! Mode 0 from the start, 1 from the cursor, 2 from the end; 0 on success.
    int FSeek(CZipFile* file, s64 offset, int mode);
    //! -1 when the position cannot be read.
    s64 FTell(CZipFile* file);
    //! The number of whole elements read.
    std::size_t FRead(CZipFile* file, void* data, std::size_t elementSize, std::size_t count);
    int FEof(CZipFile* file);
    //! Makes sure the entry's data offset is known, reading its local header from the file.
    ErrorEnum Refresh(CZipFile* file, FileEntryBase* fileEntry);
    //! Takes the data offset from the entry's local header, which must agree with the entry.
    ErrorEnum RefreshFromLocalHeader(FileEntryBase* fileEntry, const ZipFile::LocalFileHeader& header);

    //! 0 on success with *destinationLength set to the bytes produced; a negative zlib-style code otherwise.
    //! Source and destination may overlap (decompression in place). Output stops at the capacity; when
    //! streamEnded is given it says whether the compressed stream was complete within it, which a
    //! caller that knows the exact size needs to tell a whole entry from one cut at the capacity.
    int ZipRawUncompress(void* destination, u64* destinationLength, const void* source, u64 sourceLength, bool* streamEnded = nullptr);

    //! The most output any of the entry codecs can make of one input byte: a zstd block that repeats one
    //! byte takes four bytes for 128 KiB (deflate reaches about 1032, an LZ4 frame about 255).
    constexpr u64 MaxExpansionRatio = 32768;

    //! Whether the entry path has a ".." part or begins with a drive letter: such an entry would lie outside
    //! the pack root for anyone who extracts the pack, so it is neither read nor written.
    bool EscapesPackRoot(VQStd::string_view path);

    //! The codec of a new entry. It is not stored in the pack: every compressed entry carries method 8 and
    //! the reader tells the codecs apart by the data's magic number.
    struct CompressionCodec
    {
        enum class Codec : u8
        {
            ZLIB = 0, //!< raw deflate
            ZSTD = 1,
            LZ4 = 2,
        };
    };

    //! Raw deflate at the level; *destinationLength is the capacity in and the compressed size out. 0 on success.
    int ZipRawCompress(const void* source, u64* destinationLength, void* destination, u64 sourceLength, int level);
    //! One zstd frame at level 1, whatever level is given.
    int ZipRawCompressZSTD(const void* source, u64* destinationLength, void* destination, u64 sourceLength, int level);
    //! One LZ4 frame with default preferences.
    int ZipRawCompressLZ4(const void* source, u64* destinationLength, void* destination, u64 sourceLength, int level);

    //! Writes the entry's local header (no extra field) at its local header offset and sets its data and end-of-data offsets.
    ErrorEnum WriteLocalHeader(HandleType fileHandle, FileEntryBase* fileEntry, VQStd::string_view name);
    //! Rewrites CRC, sizes and method of the local header already in the file; time and date stay.
    ErrorEnum UpdateLocalHeader(HandleType fileHandle, FileEntryBase* fileEntry);

    //! The DOS date of a tm whose month is already 1-based.
    u16 DOSDate(const std::tm& time);
    u16 DOSTime(const std::tm& time);

    //! "hh:mm.ss" of a DOS time, in a static buffer the next call overwrites.
    const char* DOSTimeCStr(u16 dosTime);
    //! "dd.mm.yyyy" of a DOS date, in a static buffer the next call overwrites.
    const char* DOSDateCStr(u16 dosDate);
    //! Seconds since 1 January 1601 of normalised DOS fields.
    u64 DOSDateTimeToSeconds(u16 dosDate, u16 dosTime);
} // namespace VQ::IO::ZipDir
