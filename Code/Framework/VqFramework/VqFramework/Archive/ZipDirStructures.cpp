/*
 * Does the low-level work on packs: raw compression and decompression, local header reads and
 * writes, DOS time conversion, a path check and stream-like access to a pack file.
 * ZipRawUncompress picks lz4, zstd or raw deflate from the leading bytes of the data. The codecs
 * take the destination's capacity in *destinationLength and replace it with the bytes produced on
 * success. LoadToMemory switches FSeek, FTell, FRead and FEof from the file handle to a memory
 * image with its own cursor, and Refresh reads local headers through them. WriteLocalHeader and
 * UpdateLocalHeader use the direct FileIOBase instance instead.
 */
#include <VqFramework/Archive/ZipDirStructures.h>

#include <VqCore/Compression/ZLib.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <algorithm>
#include <cctype>

#include <cstdio>
#include <cstring>
#include <limits>
#include <lz4frame.h>
#include <zlib.h>
#include <zstd.h>

namespace VQ::IO::ZipDir
{
    namespace
    {
        constexpr u32 Lz4FrameMagic = 0x184D2204;
        constexpr u32 ZstdFrameMagic = 0xFD2FB528;
        // A zstd stream may begin with a skippable frame, whose magic can be any of sixteen
        // consecutive values; the decoder passes over such frames by itself.
        constexpr u32 ZstdSkippableFirst = 0x184D2A50;
        constexpr u32 ZstdSkippableLast = 0x184D2A5F;
        // lz4 and zstd failures are reported with this zlib code, so callers deal with one set of
        // result codes whatever the codec.
        constexpr int BufferError = Z_BUF_ERROR;
        // zlib only checks the first digit of the version handed to its init calls.
        constexpr const char* ZLibVersion = "1.2.11";

        // Decodes with a single call. If the destination fills up first, that is still a success:
        // the caller gets the leading bytes and *streamEnded is false. On failure
        // *destinationLength keeps its old value.
        int UncompressLz4(void* destination, u64* destinationLength, const void* source, u64 sourceLength, bool* streamEnded)
        {
            LZ4F_dctx* context = nullptr;
            const LZ4F_errorCode_t created = LZ4F_createDecompressionContext(&context, LZ4F_VERSION);
            if (LZ4F_isError(created))
            {
                VQ_Error("ZipDirStructures", false, "Error creating lz4 decompression context: %s", LZ4F_getErrorName(created));
                return BufferError;
            }
            // Both sizes work in two directions: they go in as capacity and available input, and
            // come back as bytes written and bytes read.
            std::size_t produced = static_cast<std::size_t>(*destinationLength);
            std::size_t consumed = static_cast<std::size_t>(sourceLength);
            const std::size_t result = LZ4F_decompress(context, destination, &produced, source, &consumed, nullptr);
            // The context is released before the result is examined, so the error return below
            // cannot leak it. A failed release is reported but does not spoil decoded data.
            const LZ4F_errorCode_t freed = LZ4F_freeDecompressionContext(context);
            VQ_Error("ZipDirStructures", !LZ4F_isError(freed), "Error releasing lz4 decompression context: %s", LZ4F_getErrorName(freed));
            if (LZ4F_isError(result))
            {
                VQ_Error("ZipDirStructures", false, "Error decompressing using lz4: %s", LZ4F_getErrorName(result));
                return BufferError;
            }
            *destinationLength = produced;
            // 0 is the end of the frame; any other value is the size of the input it still wants.
            *streamEnded = result == 0;
            return 0;
        }

        // All or nothing, unlike the lz4 and deflate paths: a destination shorter than the content
        // gives BufferError, not the leading bytes.
        int UncompressZstd(void* destination, u64* destinationLength, const void* source, u64 sourceLength, bool* streamEnded)
        {
            const std::size_t result = ZSTD_decompress(destination, static_cast<std::size_t>(*destinationLength), source, static_cast<std::size_t>(sourceLength));
            if (ZSTD_isError(result))
            {
                VQ_Error("ZipDirStructures", false, "Error decompressing using zstd: %s", ZSTD_getErrorName(result));
                return BufferError;
            }
            *destinationLength = result;
            *streamEnded = true; // a frame that does not fit or is cut short is an error of its own
            return 0;
        }

        // The allocator hooks have to be in place before the init call, because zlib allocates its
        // state through them there and frees it through them in the matching end call.
        z_stream NewStream()
        {
            z_stream stream{};
            stream.zalloc = &ZLib::AllocateMem;
            stream.zfree = &ZLib::FreeMem;
            stream.opaque = &AllocatorInstance<SystemAllocator>::Get();
            return stream;
        }

        // Common exit of both inflate paths once init has succeeded. Z_OK counts as success with
        // the stream unfinished, so a short destination yields its leading bytes and *streamEnded
        // stays false. On failure the state is still freed, but the inflate error is returned and
        // the length is left alone.
        int FinishInflate(z_stream& stream, int result, u64* destinationLength, bool* streamEnded)
        {
            if (result == Z_OK || result == Z_STREAM_END)
            {
                *destinationLength = stream.total_out;
                *streamEnded = result == Z_STREAM_END;
                return inflateEnd(&stream);
            }
            inflateEnd(&stream);
            return result;
        }

        // In place the output overtakes the input, so the input is staged through a small ring, and
        // inflate never writes up to the first source byte not yet copied into it.
        int UncompressDeflateInPlace(unsigned char* destination, u64* destinationLength, const unsigned char* source, u64 sourceLength,
            bool* streamEnded)
        {
            constexpr std::size_t RingSize = 16 * 1024;
            unsigned char ring[RingSize];
            z_stream stream = NewStream();
            // Negative window bits select raw deflate, the form zip entries use, with no zlib
            // header or trailing checksum. Damage that still decodes is therefore not noticed
            // here.
            int result = inflateInit2_(&stream, -MAX_WBITS, ZLibVersion, static_cast<int>(sizeof(z_stream)));
            if (result != Z_OK)
            {
                return result;
            }
            // Has to be taken now, since *destinationLength is overwritten with the produced size
            // at the end.
            const unsigned char* const destinationEnd = destination + *destinationLength;
            u64 staged = 0; // source bytes copied into the ring
            u64 consumed = 0; // source bytes inflate has taken
            unsigned char* output = destination;
            // Each pass tops up the ring, offers inflate one contiguous run of it and limits how
            // far it may write. Both staged and consumed count from the start of the source; taken
            // modulo RingSize they give positions in the ring.
            while (true)
            {
                // Copy what fits behind the unread bytes; the ring holds the range [consumed, staged).
                while (staged < sourceLength && staged - consumed < RingSize)
                {
                    const std::size_t at = static_cast<std::size_t>(staged % RingSize);
                    // Bounded by the end of the array and by the free space. With staged at 26384
                    // and consumed at 20000, the write position is 10000 and 10000 bytes are free,
                    // but 6384 fit before the array ends. The loop then runs again from position 0
                    // for the other 3616.
                    const std::size_t room = std::min<u64>(RingSize - at, RingSize - (staged - consumed));
                    const std::size_t count = static_cast<std::size_t>(std::min<u64>(room, sourceLength - staged));
                    std::memmove(ring + at, source + staged, count);
                    staged += count;
                }
                const std::size_t readAt = static_cast<std::size_t>(consumed % RingSize);
                // inflate needs contiguous input, so a run that wraps is offered in two passes:
                // with consumed at 20000 and staged at 36384, reading starts at 3616 and 12768
                // bytes are offered first.
                const std::size_t available = static_cast<std::size_t>(std::min<u64>(staged - consumed, RingSize - readAt));
                const unsigned char* limit = destinationEnd;
                // Output needs holding back only while source bytes are still uncopied and could
                // lie in its way. If the source starts 100 bytes into the destination and 16384
                // bytes are staged, output may run up to destination + 16484, where the first
                // uncopied byte lies.
                if (staged < sourceLength && source + sourceLength > output && source + staged < destinationEnd)
                {
                    // Taking the maximum with output keeps the limit from falling behind the write
                    // position; the room is then 0, not a negative distance.
                    limit = std::max<const unsigned char*>(output, std::min(limit, source + staged));
                }
                const std::size_t outputRoom = limit > output ? static_cast<std::size_t>(limit - output) : 0;
                stream.next_in = ring + readAt;
                stream.avail_in = static_cast<uInt>(available);
                stream.next_out = output;
                stream.avail_out = static_cast<uInt>(outputRoom);
                result = inflate(&stream, Z_SYNC_FLUSH);
                // zlib counts the avail fields down, so the differences give this pass's progress.
                // Advancing consumed is what frees ring space for the next top-up.
                const std::size_t taken = available - stream.avail_in;
                const std::size_t produced = outputRoom - stream.avail_out;
                consumed += taken;
                output += produced;
                if (result == Z_STREAM_END)
                {
                    break;
                }
                // Z_BUF_ERROR is not fatal in zlib; it says that no progress was possible with the
                // buffers given. When it becomes Z_OK below, FinishInflate reports a success whose
                // stream has not ended, which covers both a full destination and a source that
                // stops early.
                if (result == Z_BUF_ERROR && taken == 0 && produced == 0)
                {
                    // No progress: done once the whole source was offered, stuck otherwise.
                    result = staged == sourceLength ? Z_OK : Z_BUF_ERROR;
                    break;
                }
                if (result != Z_OK)
                {
                    break;
                }
            }
            return FinishInflate(stream, result, destinationLength, streamEnded);
        }

        // Works on the caller's buffers directly when they are apart, and through the staging ring
        // when they share memory.
        int UncompressDeflate(void* destination, u64* destinationLength, const void* source, u64 sourceLength, bool* streamEnded)
        {
            const auto* sourceBytes = static_cast<const unsigned char*>(source);
            auto* destinationBytes = static_cast<unsigned char*>(destination);
            // Two half-open ranges overlap when each starts before the other ends. A destination
            // of 1000 to 5000 and a source of 4000 to 4800 overlap; buffers that merely touch do
            // not.
            if (sourceBytes < destinationBytes + *destinationLength && destinationBytes < sourceBytes + sourceLength)
            {
                return UncompressDeflateInPlace(destinationBytes, destinationLength, sourceBytes, sourceLength, streamEnded);
            }
            z_stream stream = NewStream();
            stream.next_in = const_cast<unsigned char*>(sourceBytes);
            stream.avail_in = static_cast<uInt>(sourceLength);
            stream.next_out = destinationBytes;
            stream.avail_out = static_cast<uInt>(*destinationLength);
            int result = inflateInit2_(&stream, -MAX_WBITS, ZLibVersion, static_cast<int>(sizeof(z_stream)));
            if (result != Z_OK)
            {
                return result;
            }
            // With Z_SYNC_FLUSH a destination that fills early gives Z_OK and can be accepted as a
            // partial result. Z_FINISH would report Z_BUF_ERROR for it.
            result = inflate(&stream, Z_SYNC_FLUSH);
            return FinishInflate(stream, result, destinationLength, streamEnded);
        }
    } // namespace

    const char* Error::getError() const
    {
        // Indexed directly by nError, so the order has to follow the error enum; a new code needs
        // its name at the same position. Codes past the end get the fallback text.
        static constexpr const char* Names[] = { "SUCCESS", "IO_FAILED", "UNEXPECTED", "UNSUPPORTED", "INVALID_SIGNATURE",
            "ZIP_FILE_IS_CORRUPT", "DATA_IS_CORRUPT", "NO_CDR", "CDR_IS_CORRUPT", "NO_MEMORY", "VALIDATION_FAILED", "CRC32_CHECK",
            "ZLIB_FAILED", "ZLIB_CORRUPTED_DATA", "ZLIB_NO_MEMORY", "CORRUPTED_DATA", "INVALID_CALL", "NOT_IMPLEMENTED",
            "FILE_NOT_FOUND", "DIR_NOT_FOUND", "NAME_TOO_LONG", "INVALID_PATH", "FILE_ALREADY_EXISTS" };
        return nError < std::size(Names) ? Names[nError] : "Unknown ZD_ERROR code";
    }

    // Takes the data offset from the central directory record: the local header's start plus the
    // fixed header, name and extra field lengths. nEOFOffset is computed from nFileDataOffset, and
    // members are initialised in declaration order, so nFileDataOffset has to be declared before
    // it.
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

    // *destinationLength is the capacity on entry and the produced size on success. Source and
    // destination may overlap. A success can still be partial, so callers that need the whole
    // entry should look at *streamEnded or compare the size.
    int ZipRawUncompress(void* destination, u64* destinationLength, const void* source, u64 sourceLength, bool* streamEnded)
    {
        bool ended = false;
        // A caller that passes null gets a local flag, so the decoders can write through the
        // pointer without testing it.
        if (!streamEnded)
        {
            streamEnded = &ended;
        }
        *streamEnded = false;
        // The magic takes four bytes; shorter input goes straight to deflate.
        if (sourceLength > 3)
        {
            u32 magic = 0;
            // Copying the bytes avoids a misaligned read, as the source may start at any address.
            std::memcpy(&magic, source, sizeof(magic));
            const bool lz4 = magic == Lz4FrameMagic;
            const bool zstd = magic == ZstdFrameMagic || (magic >= ZstdSkippableFirst && magic <= ZstdSkippableLast);
            if (lz4 || zstd)
            {
                // The one-shot decoders read their input as if nothing wrote over it: zstd refuses a frame whose
                // output would reach input not yet read (as a too small destination), and LZ4 promises nothing
                // for overlapping buffers. Input that the output overlaps is decoded from a copy of its own.
                const auto* sourceBytes = static_cast<const unsigned char*>(source);
                const auto* destinationBytes = static_cast<const unsigned char*>(destination);
                VQStd::vector<unsigned char> staged;
                if (sourceBytes < destinationBytes + *destinationLength && destinationBytes < sourceBytes + sourceLength)
                {
                    // The copy lives until the decoder called below has returned, so pointing
                    // source at it is valid for the whole decode.
                    staged.assign(sourceBytes, sourceBytes + sourceLength);
                    source = staged.data();
                }
                return lz4 ? UncompressLz4(destination, destinationLength, source, sourceLength, streamEnded)
                           : UncompressZstd(destination, destinationLength, source, sourceLength, streamEnded);
            }
        }
        // Raw deflate carries no magic of its own, so it is the fallback for anything not
        // recognised above.
        return UncompressDeflate(destination, destinationLength, source, sourceLength, streamEnded);
    }

    // Hours take the top five bits, minutes the next six and halved seconds the low five: 29642
    // gives "14:30.20". The text sits in a static buffer and lasts until the next call.
    const char* DOSTimeCStr(u16 dosTime)
    {
        static char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "%02d:%02d.%02d", dosTime >> 11, (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2);
        return buffer;
    }

    // The day takes the low five bits, the month the next four and the years since 1980 the rest:
    // 20591 gives "15.03.2020". As with DOSTimeCStr, the next call overwrites the text.
    const char* DOSDateCStr(u16 dosDate)
    {
        static char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%02d.%02d.%04d", dosDate & 0x1F, (dosDate >> 5) & 0x0F, (dosDate >> 9) + 1980);
        return buffer;
    }

    // Counts seconds from the start of 1601, with no time zone applied. Fields outside their range
    // are carried into the next larger unit instead of being rejected. Date 33 with time 0 is 1
    // January 1980: 138426 days, or 11960006400 seconds.
    u64 DOSDateTimeToSeconds(u16 dosDate, u16 dosTime)
    {
        u64 seconds = (dosTime & 0x1F) * 2u;
        u64 minutes = (dosTime >> 5) & 0x3F;
        u64 hours = dosTime >> 11;
        s64 day = dosDate & 0x1F;
        s64 month = (dosDate >> 5) & 0x0F;
        s64 year = (dosDate >> 9) + 1980;

        // The bit fields can hold more than a clock allows, up to 62 seconds, 63 minutes and 31
        // hours. The carry has to run from small to large, so that an hour of 25 becomes 1 on the
        // following day.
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
        // A zero month or day, as in an all-zero date, is raised to 1.
        if (month < 1)
        {
            month = 1;
        }
        // Four bits allow months up to 15, so 13 becomes January of the next year. This has to
        // come before daysIn is used, as its table has twelve entries.
        year += (month - 1) / 12;
        month = (month - 1) % 12 + 1;
        if (day < 1)
        {
            day = 1;
        }
        // Moves surplus days into the following months: 30 February 2021 exceeds 28 days and
        // becomes 2 March.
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
        // The day counts from 1, so the first of a month adds nothing.
        days += day - 1;
        return ((static_cast<u64>(days) * 24 + hours) * 60 + minutes) * 60 + seconds;
    }

    // Writes raw deflate in one call, the form that UncompressDeflate reads. The destination has
    // to hold the complete result; on failure *destinationLength is unchanged. Note the argument
    // order: the source length comes after the destination.
    int ZipRawCompress(const void* source, u64* destinationLength, void* destination, u64 sourceLength, int level)
    {
        // The one deflate call counts its input in 32 bits: a larger source would be compressed only as far
        // as its size's low 32 bits reach, and reported whole. Room beyond 32 bits is more than it can fill.
        constexpr u64 MaxCallSize = std::numeric_limits<uInt>::max();
        if (sourceLength > MaxCallSize)
        {
            return Z_STREAM_ERROR;
        }
        z_stream stream = NewStream();
        stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
        stream.avail_in = static_cast<uInt>(sourceLength);
        stream.next_out = static_cast<Bytef*>(destination);
        stream.avail_out = static_cast<uInt>(std::min(*destinationLength, MaxCallSize));
        // The negative window bits leave out the zlib header and checksum and have to agree with
        // those passed to inflateInit2_ above. Memory level 9 is zlib's highest, trading memory
        // for speed and ratio.
        int result = deflateInit2_(&stream, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY, ZLibVersion, static_cast<int>(sizeof(z_stream)));
        if (result != Z_OK)
        {
            return result;
        }
        result = deflate(&stream, Z_FINISH);
        // With Z_FINISH, Z_STREAM_END is the one result that means the complete stream was
        // written. The state is freed here as well, and the code from deflateEnd is dropped in
        // favour of the one that explains the failure.
        if (result != Z_STREAM_END)
        {
            deflateEnd(&stream);
            // Z_OK after Z_FINISH means the output did not fit.
            return result == Z_OK ? BufferError : result;
        }
        *destinationLength = stream.total_out;
        return deflateEnd(&stream);
    }

    // The unnamed level argument is ignored and zstd runs at level 1. The output begins with the
    // zstd magic, by which ZipRawUncompress recognises it later.
    int ZipRawCompressZSTD(const void* source, u64* destinationLength, void* destination, u64 sourceLength, int)
    {
        const std::size_t result = ZSTD_compress(destination, static_cast<std::size_t>(*destinationLength), source, static_cast<std::size_t>(sourceLength), 1);
        if (ZSTD_isError(result))
        {
            VQ_Error("ZipDirStructures", false, "Error compressing using zstd:%s", ZSTD_getErrorName(result));
            return BufferError;
        }
        *destinationLength = result;
        return 0;
    }

    // Ignores the level too and uses the default frame preferences. LZ4F_compressFrame wants room
    // for the worst case given by LZ4F_compressFrameBound, so a destination sized for the expected
    // result can fail even though the data would have fitted.
    int ZipRawCompressLZ4(const void* source, u64* destinationLength, void* destination, u64 sourceLength, int)
    {
        const std::size_t result = LZ4F_compressFrame(destination, static_cast<std::size_t>(*destinationLength), source, static_cast<std::size_t>(sourceLength), nullptr);
        if (LZ4F_isError(result))
        {
            return BufferError;
        }
        *destinationLength = result;
        return 0;
    }

    // The caller sets nFileHeaderOffset, method, sizes, CRC and times beforehand; this derives the
    // data and end offsets from them and writes the header followed by the name. The entry's data
    // belongs directly behind, at nFileDataOffset. The offsets in the entry are updated even when
    // the write fails.
    ErrorEnum WriteLocalHeader(HandleType fileHandle, FileEntryBase* fileEntry, VQStd::string_view name)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        // No extra field is written, so the data starts right after the name; this has to agree
        // with the nExtraFieldLength of 0 below.
        fileEntry->nFileDataOffset = fileEntry->nFileHeaderOffset + static_cast<u32>(sizeof(ZipFile::LocalFileHeader) + name.size());
        fileEntry->nEOFOffset = fileEntry->nFileDataOffset + fileEntry->lSizeCompressed;
        ZipFile::LocalFileHeader header{};
        header.lSignature = ZipFile::LocalFileHeader::SIGNATURE;
        header.nVersionNeeded = 10;
        header.nFlags = 0;
        header.nMethod = fileEntry->nMethod;
        header.nLastModTime = fileEntry->nLastModTime;
        header.nLastModDate = fileEntry->nLastModDate;
        header.lCRC32 = fileEntry->lCRC32;
        header.lSizeCompressed = fileEntry->lSizeCompressed;
        header.lSizeUncompressed = fileEntry->lSizeUncompressed;
        header.nFileNameLength = static_cast<u16>(name.size());
        header.nExtraFieldLength = 0;
        // The conditions run in order and stop at the first failure: position, fixed header, then
        // name. An empty name skips its write.
        if (!fileIO || !fileIO->Seek(fileHandle, fileEntry->nFileHeaderOffset, SeekType::SeekFromStart) ||
            !fileIO->Write(fileHandle, &header, sizeof(header)) || (!name.empty() && !fileIO->Write(fileHandle, name.data(), name.size())))
        {
            return ZD_ERROR_IO_FAILED;
        }
        return ZD_ERROR_SUCCESS;
    }

    // Reads the header, changes some fields and writes it back. The name and extra field lengths
    // and the timestamps stay as they are on disk, so the data does not move and the entry's
    // offsets remain valid.
    ErrorEnum UpdateLocalHeader(HandleType fileHandle, FileEntryBase* fileEntry)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        ZipFile::LocalFileHeader header{};
        if (!fileIO || !fileIO->Seek(fileHandle, fileEntry->nFileHeaderOffset, SeekType::SeekFromStart) ||
            !fileIO->Read(fileHandle, &header, sizeof(header), true))
        {
            return ZD_ERROR_IO_FAILED;
        }
        VQ_Assert(header.lSignature == ZipFile::LocalFileHeader::SIGNATURE, "header signature %u does not match signature %u", header.lSignature,
            ZipFile::LocalFileHeader::SIGNATURE);
        header.lCRC32 = fileEntry->lCRC32;
        header.lSizeCompressed = fileEntry->lSizeCompressed;
        header.lSizeUncompressed = fileEntry->lSizeUncompressed;
        header.nMethod = fileEntry->nMethod;
        // Bit 0 of the flags marks an encrypted entry in the zip format; it is cleared and the
        // other flags are kept.
        header.nFlags &= static_cast<u16>(~1u);
        // The read moved the file position past the header, so it has to be set back before
        // writing.
        if (!fileIO->Seek(fileHandle, fileEntry->nFileHeaderOffset, SeekType::SeekFromStart) || !fileIO->Write(fileHandle, &header, sizeof(header)))
        {
            return ZD_ERROR_IO_FAILED;
        }
        return ZD_ERROR_SUCCESS;
    }

    // Judges the text alone and resolves nothing. Any element that is exactly ".." counts, so
    // "a/../b" is refused although it would stay inside, while "a/..b" passes.
    bool EscapesPackRoot(VQStd::string_view path)
    {
        // A drive letter names a root of its own.
        if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        {
            return true;
        }
        // Walks the elements between separators, either slash or backslash. In "a/.." the first
        // element ends at 1, the next starts at 2 and runs to the end at 4, and is "..". After the
        // last element start becomes size + 1, which ends the loop.
        for (std::size_t start = 0; start <= path.size();)
        {
            std::size_t end = path.find_first_of("/\\", start);
            if (end == VQStd::string_view::npos)
            {
                end = path.size();
            }
            if (path.substr(start, end - start) == "..")
            {
                return true;
            }
            start = end + 1;
        }
        return false;
    }

    u16 DOSDate(const std::tm& time)
    {
        return static_cast<u16>(((time.tm_year - 80) << 9) | (time.tm_mon << 5) | time.tm_mday);
    }

    // Seconds are stored halved to fit five bits, so odd ones round down: 14:30:21 becomes 29642
    // and reads back as 14:30.20.
    u16 DOSTime(const std::tm& time)
    {
        return static_cast<u16>((time.tm_hour << 11) | (time.tm_min << 5) | (time.tm_sec / 2));
    }

    // Has no effect if an image is already present: the given block is then ignored and the cursor
    // keeps its place. Otherwise it takes over pData, or reads the whole file through the handle
    // when pData is null. Either way the cursor starts at 0.
    bool CZipFile::LoadToMemory(MemoryBlockPtr pData)
    {
        if (m_pInMemoryData)
        {
            return true;
        }
        if (pData)
        {
            m_pInMemoryData = std::move(pData);
            m_nSize = static_cast<s64>(m_pInMemoryData->GetSize());
            m_nCursor = 0;
            return true;
        }
        u64 size = 0;
        if (!m_fileIOBase || !m_fileIOBase->Size(m_fileHandle, size) || !m_fileIOBase->Seek(m_fileHandle, 0, SeekType::SeekFromStart))
        {
            m_nSize = 0;
            return false;
        }
        MemoryBlockPtr image(new MemoryBlock(static_cast<std::size_t>(size)));
        // An empty file needs no read and still counts as loaded, with an empty block.
        if (size != 0 && !m_fileIOBase->Read(m_fileHandle, image->GetAddress(), size, true))
        {
            m_nSize = 0;
            return false;
        }
        // The image is handed over only after the read has succeeded, so a failed load leaves no
        // half-filled image behind.
        m_pInMemoryData = std::move(image);
        m_nSize = static_cast<s64>(size);
        m_nCursor = 0;
        return true;
    }

    // With bUnloadFromMem false a loaded image outlives the handle, and its size and cursor are
    // kept so that reading can go on from memory.
    void CZipFile::Close(bool bUnloadFromMem)
    {
        if (m_fileHandle != InvalidHandle && m_fileIOBase)
        {
            m_fileIOBase->Close(m_fileHandle);
        }
        // Resetting the handle keeps a second Close from closing it again.
        m_fileHandle = InvalidHandle;
        if (bUnloadFromMem)
        {
            UnloadFromMemory();
        }
        if (!m_pInMemoryData)
        {
            m_nSize = 0;
            m_nCursor = 0;
        }
    }

    // The handle has to travel with the file interface that opened it, and the image with its size
    // and cursor; a new member that describes the file belongs here too.
    void CZipFile::Swap(CZipFile& other)
    {
        std::swap(m_fileHandle, other.m_fileHandle);
        std::swap(m_nSize, other.m_nSize);
        std::swap(m_nCursor, other.m_nCursor);
        std::swap(m_pInMemoryData, other.m_pInMemoryData);
        std::swap(m_fileIOBase, other.m_fileIOBase);
    }

    // Returns 0 on success. Failures give 1 through the handle and usually -1 in memory, so
    // callers should test for nonzero. A failed seek in memory leaves the cursor where it was.
    int FSeek(CZipFile* file, s64 offset, int mode)
    {
        if (!file->IsInMemory())
        {
            return file->m_fileIOBase && file->m_fileIOBase->Seek(file->m_fileHandle, offset, GetSeekTypeFromFSeekMode(mode)) ? 0 : 1;
        }
        s64 position = 0;
        switch (mode)
        {
        case 0:
            position = offset;
            break;
        case 1:
            // The cursor lies within the image, so the bounds are checked on the offset: the sum itself could pass
            // what 64 bits hold.
            if (offset < -file->m_nCursor || offset > file->m_nSize - file->m_nCursor)
            {
                return -1;
            }
            position = file->m_nCursor + offset;
            break;
        case 2:
            if (offset < 0 || offset > file->m_nSize)
            {
                return -1;
            }
            position = file->m_nSize - offset;
            break;
        default:
            VQ_Assert(false, "Invalid seek mode %d supplied to FSeek", mode);
            return -1;
        }
        // A position equal to the size is valid and means end of file; a read there returns
        // nothing.
        if (position < 0 || position > file->m_nSize)
        {
            return -1;
        }
        file->m_nCursor = position;
        return 0;
    }

    // Returns -1 when there is no file interface or it cannot tell the position; an image always
    // has a position.
    s64 FTell(CZipFile* file)
    {
        if (file->IsInMemory())
        {
            return file->m_nCursor;
        }
        u64 position = 0;
        return file->m_fileIOBase && file->m_fileIOBase->Tell(file->m_fileHandle, position) ? static_cast<s64>(position) : -1;
    }

    // Returns the number of complete elements, but the cursor moves by bytes. With 10 bytes left,
    // three elements of 4 ask for 12: 10 are copied, 2 is returned and the cursor ends at the end
    // of the image.
    std::size_t FRead(CZipFile* file, void* data, std::size_t elementSize, std::size_t count)
    {
        if (elementSize == 0)
        {
            return 0;
        }
        // A wrapped product would read some other, smaller amount and move the cursor by it.
        if (count > std::numeric_limits<u64>::max() / elementSize)
        {
            return 0;
        }
        const u64 requested = static_cast<u64>(elementSize) * count;
        if (file->IsInMemory())
        {
            // Cannot go negative, because FSeek and this function keep the cursor between 0 and
            // the size.
            const u64 available = static_cast<u64>(file->m_nSize - file->m_nCursor);
            const u64 copied = std::min(requested, available);
            std::memcpy(data, static_cast<const char*>(file->m_pInMemoryData->GetAddress()) + file->m_nCursor, static_cast<std::size_t>(copied));
            file->m_nCursor += static_cast<s64>(copied);
            return static_cast<std::size_t>(copied / elementSize);
        }
        u64 bytesRead = 0;
        if (!file->m_fileIOBase)
        {
            return 0;
        }
        // The returned status is not used: bytesRead starts at 0, and the count alone decides what
        // is reported. Short reads are allowed here, as they are for an image.
        file->m_fileIOBase->Read(file->m_fileHandle, data, requested, false, &bytesRead);
        return static_cast<std::size_t>(bytesRead / elementSize);
    }

    // For an image this is true as soon as the cursor reaches the end, without a read having to
    // fail first as with C's feof. An empty image is at its end from the start.
    int FEof(CZipFile* file)
    {
        if (file->IsInMemory())
        {
            return file->m_nCursor == file->m_nSize ? 1 : 0;
        }
        return file->m_fileIOBase && file->m_fileIOBase->Eof(file->m_fileHandle) ? 1 : 0;
    }

    // The local header has to agree with the entry on CRC, both sizes and method before its
    // lengths are used. A mismatch returns an error and leaves the entry untouched.
    ErrorEnum RefreshFromLocalHeader(FileEntryBase* fileEntry, const ZipFile::LocalFileHeader& header)
    {
        if (header.lCRC32 != fileEntry->lCRC32 || header.lSizeCompressed != fileEntry->lSizeCompressed ||
            header.lSizeUncompressed != fileEntry->lSizeUncompressed || header.nMethod != fileEntry->nMethod)
        {
            return ZD_ERROR_IO_FAILED;
        }
        // Uses the name and extra field lengths of the local header itself, as they decide where
        // the data really begins.
        fileEntry->nFileDataOffset = fileEntry->nFileHeaderOffset + static_cast<u32>(sizeof(header)) + header.nFileNameLength + header.nExtraFieldLength;
        fileEntry->nEOFOffset = fileEntry->nFileDataOffset + fileEntry->lSizeCompressed;
        return ZD_ERROR_SUCCESS;
    }

    // Fills in the data offset on demand. An entry that already has one returns success without
    // touching the file, so repeated calls are cheap; otherwise the file position is moved.
    ErrorEnum Refresh(CZipFile* file, FileEntryBase* fileEntry)
    {
        if (!fileEntry)
        {
            return ZD_ERROR_INVALID_CALL;
        }
        if (fileEntry->nFileDataOffset != INVALID_DATA_OFFSET)
        {
            return ZD_ERROR_SUCCESS;
        }
        ZipFile::LocalFileHeader header{};
        // One element of the header's size is requested, so a header cut off by the end of the
        // file returns 0 and is treated as a failure.
        if (FSeek(file, fileEntry->nFileHeaderOffset, 0) != 0 || FRead(file, &header, sizeof(header), 1) != 1)
        {
            return ZD_ERROR_IO_FAILED;
        }
        return RefreshFromLocalHeader(fileEntry, header);
    }
} // namespace VQ::IO::ZipDir
