#include <VqFramework/Archive/ZipDirStructures.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/containers.h>

#include <cstdio>
#include <cstring>
#include <lz4frame.h>
#include <zlib.h>
#include <zstd.h>

namespace VQ::IO::ZipDir
{
    namespace
    {
        constexpr u32 Lz4FrameMagic = 0x184D2204;
        constexpr u32 ZstdFrameMagic = 0xFD2FB528;
        constexpr u32 ZstdSkippableFirst = 0x184D2A50;
        constexpr u32 ZstdSkippableLast = 0x184D2A5F;
        constexpr int BufferError = Z_BUF_ERROR;

        int UncompressLz4(void* destination, u64* destinationLength, const void* source, u64 sourceLength)
        {
            LZ4F_dctx* context = nullptr;
            const LZ4F_errorCode_t created = LZ4F_createDecompressionContext(&context, LZ4F_VERSION);
            if (LZ4F_isError(created))
            {
                VQ_Error("ZipDirStructures", false, "Error creating lz4 decompression context: %s", LZ4F_getErrorName(created));
                return BufferError;
            }
            std::size_t produced = static_cast<std::size_t>(*destinationLength);
            std::size_t consumed = static_cast<std::size_t>(sourceLength);
            const std::size_t result = LZ4F_decompress(context, destination, &produced, source, &consumed, nullptr);
            const LZ4F_errorCode_t freed = LZ4F_freeDecompressionContext(context);
            VQ_Error("ZipDirStructures", !LZ4F_isError(freed), "Error releasing lz4 decompression context: %s", LZ4F_getErrorName(freed));
            if (LZ4F_isError(result))
            {
                VQ_Error("ZipDirStructures", false, "Error decompressing using lz4: %s", LZ4F_getErrorName(result));
                return BufferError;
            }
            *destinationLength = produced;
            return 0;
        }

        int UncompressZstd(void* destination, u64* destinationLength, const void* source, u64 sourceLength)
        {
            const std::size_t result = ZSTD_decompress(destination, static_cast<std::size_t>(*destinationLength), source, static_cast<std::size_t>(sourceLength));
            if (ZSTD_isError(result))
            {
                VQ_Error("ZipDirStructures", false, "Error decompressing using zstd: %s", ZSTD_getErrorName(result));
                return BufferError;
            }
            *destinationLength = result;
            return 0;
        }

        int UncompressDeflate(void* destination, u64* destinationLength, const void* source, u64 sourceLength)
        {
            const auto* sourceBytes = static_cast<const unsigned char*>(source);
            auto* destinationBytes = static_cast<unsigned char*>(destination);
            // Decompressing in place: the input would be overwritten before it is read, so it is staged aside.
            VQStd::vector<unsigned char> staged;
            if (sourceBytes < destinationBytes + *destinationLength && destinationBytes < sourceBytes + sourceLength)
            {
                staged.assign(sourceBytes, sourceBytes + sourceLength);
                sourceBytes = staged.data();
            }
            z_stream stream{};
            stream.next_in = const_cast<unsigned char*>(sourceBytes);
            stream.avail_in = static_cast<uInt>(sourceLength);
            stream.next_out = destinationBytes;
            stream.avail_out = static_cast<uInt>(*destinationLength);
            int result = inflateInit2(&stream, -MAX_WBITS);
            if (result != Z_OK)
            {
                return result;
            }
            result = inflate(&stream, Z_SYNC_FLUSH);
            if (result == Z_OK || result == Z_STREAM_END)
            {
                *destinationLength = stream.total_out;
                return inflateEnd(&stream);
            }
            inflateEnd(&stream);
            return result;
        }
    } // namespace

    const char* Error::getError() const
    {
        static constexpr const char* Names[] = { "SUCCESS", "IO_FAILED", "UNEXPECTED", "UNSUPPORTED", "INVALID_SIGNATURE",
            "ZIP_FILE_IS_CORRUPT", "DATA_IS_CORRUPT", "NO_CDR", "CDR_IS_CORRUPT", "NO_MEMORY", "VALIDATION_FAILED", "CRC32_CHECK",
            "ZLIB_FAILED", "ZLIB_CORRUPTED_DATA", "ZLIB_NO_MEMORY", "CORRUPTED_DATA", "INVALID_CALL", "NOT_IMPLEMENTED",
            "FILE_NOT_FOUND", "DIR_NOT_FOUND", "NAME_TOO_LONG", "INVALID_PATH", "FILE_ALREADY_EXISTS" };
        return nError < std::size(Names) ? Names[nError] : "Unknown ZD_ERROR code";
    }

    FileEntryBase::FileEntryBase(const ZipFile::CDRFileHeader& header, const SExtraZipFileData& extra)
        : lCRC32(header.lCRC32)
        , lSizeCompressed(header.lSizeCompressed)
        , lSizeUncompressed(header.lSizeUncompressed)
        , nFileDataOffset(header.lLocalHeaderOffset + static_cast<u32>(sizeof(ZipFile::LocalFileHeader)) + header.nFileNameLength +
                          header.nExtraFieldLength)
        , nFileHeaderOffset(header.lLocalHeaderOffset)
        , nMethod(header.nMethod)
        , nLastModTime(header.nLastModTime)
        , nLastModDate(header.nLastModDate)
        , nNTFS_LastModifyTime(extra.nLastModifyTime)
        , nEOFOffset(nFileDataOffset + header.lSizeCompressed)
    {
    }

    u64 FileEntryBase::GetModificationTime() const
    {
        return DOSDateTimeToSeconds(nLastModDate, nLastModTime);
    }

    int ZipRawUncompress(void* destination, u64* destinationLength, const void* source, u64 sourceLength)
    {
        if (sourceLength > 3)
        {
            u32 magic = 0;
            std::memcpy(&magic, source, sizeof(magic));
            if (magic == Lz4FrameMagic)
            {
                return UncompressLz4(destination, destinationLength, source, sourceLength);
            }
            if (magic == ZstdFrameMagic || (magic >= ZstdSkippableFirst && magic <= ZstdSkippableLast))
            {
                return UncompressZstd(destination, destinationLength, source, sourceLength);
            }
        }
        return UncompressDeflate(destination, destinationLength, source, sourceLength);
    }

    const char* DOSTimeCStr(u16 dosTime)
    {
        static char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "%02d:%02d.%02d", dosTime >> 11, (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2);
        return buffer;
    }

    const char* DOSDateCStr(u16 dosDate)
    {
        static char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%02d.%02d.%04d", dosDate & 0x1F, (dosDate >> 5) & 0x0F, (dosDate >> 9) + 1980);
        return buffer;
    }

    u64 DOSDateTimeToSeconds(u16 dosDate, u16 dosTime)
    {
        u64 seconds = (dosTime & 0x1F) * 2u;
        u64 minutes = (dosTime >> 5) & 0x3F;
        u64 hours = dosTime >> 11;
        s64 day = dosDate & 0x1F;
        s64 month = (dosDate >> 5) & 0x0F;
        s64 year = (dosDate >> 9) + 1980;

        minutes += seconds / 60;
        seconds %= 60;
        hours += minutes / 60;
        minutes %= 60;
        day += static_cast<s64>(hours / 24);
        hours %= 24;
        const auto isLeap = [](s64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
        const auto daysIn = [&isLeap](s64 y, s64 m)
        {
            static constexpr int Days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
            return Days[m - 1] + (m == 2 && isLeap(y) ? 1 : 0);
        };
        if (month < 1)
        {
            month = 1;
        }
        year += (month - 1) / 12;
        month = (month - 1) % 12 + 1;
        if (day < 1)
        {
            day = 1;
        }
        while (day > daysIn(year, month))
        {
            day -= daysIn(year, month);
            if (++month > 12)
            {
                month = 1;
                ++year;
            }
        }

        s64 days = 0;
        for (s64 y = 1601; y < year; ++y)
        {
            days += isLeap(y) ? 366 : 365;
        }
        for (s64 m = 1; m < month; ++m)
        {
            days += daysIn(year, m);
        }
        days += day - 1;
        return ((static_cast<u64>(days) * 24 + hours) * 60 + minutes) * 60 + seconds;
    }
} // namespace VQ::IO::ZipDir
