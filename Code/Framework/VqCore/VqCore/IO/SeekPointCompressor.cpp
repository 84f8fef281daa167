/*
 * Compresses a stream in segments, so that reading can start near any offset instead of at the
 * beginning. Writing runs from StartCompressor through Write and WriteSeekPoint to Close, which
 * flushes the codec, stores the seek-point count in the header and appends the table of offsets.
 * Reading starts with ReadHeaderAndData, which loads that table; Read then decompresses into a
 * cache kept per stream. The streams of one compressor share a single use-counted buffer for
 * compressed bytes. m_lastReadStream names the stream whose input it holds, and the writing paths
 * clear it before they overwrite the buffer.
 */
#include <VqCore/IO/SeekPointCompressor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/CompressorStream.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace VQ::IO
{
    namespace
    {
        // These sizes are part of the stored layout: a 4-byte count, then at the end of the file
        // one 16-byte record per seek point, made of two 64-bit offsets. BufferGranularity is not
        // stored; it only constrains the two buffer sizes given to the constructor.
        constexpr u32 SeekPointCountSize = 4;
        constexpr u32 SeekPointRecordSize = 16;
        constexpr u32 BufferGranularity = 32 * 1024;

        // Gives null for a stream without compressor data, which is why callers test the result
        // before using it.
        SeekPointCompressorData* SeekData(CompressorStream* stream)
        {
            return static_cast<SeekPointCompressorData*>(stream->GetCompressorData());
        }
    } // namespace

    SeekPointCompressorData::~SeekPointCompressorData()
    {
        // Matches the array new in ReadHeaderAndData.
        delete[] m_decompressedCache;
    }

    SeekPointCompressor::SeekPointCompressor(const Format& format, unsigned int decompressionCachePerStream, unsigned int dataBufferSize)
        : m_format(format)
        , m_compressedDataBufferSize(dataBufferSize)
        , m_decompressionCachePerStream(decompressionCachePerStream)
    {
        VQ_Assert(decompressionCachePerStream != 0 && decompressionCachePerStream % BufferGranularity == 0, format.m_cacheSizeNotMultiple,
            decompressionCachePerStream);
        // No buffer at all is no multiple to work with: the codec would be asked for output it has no room to give.
        VQ_Assert(dataBufferSize != 0 && dataBufferSize % BufferGranularity == 0, format.m_bufferSizeNotMultiple, dataBufferSize);
    }

    // Streams still holding the buffer are reported, then their uses are released one by one until
    // the last release frees the memory.
    SeekPointCompressor::~SeekPointCompressor()
    {
        VQ_Warning("IO", m_compressedDataBufferUseCount == 0, m_format.m_bufferStillReferenced, m_compressedDataBufferUseCount);
        while (m_compressedDataBufferUseCount > 0)
        {
            ReleaseDataBuffer();
        }
    }

    // Compressed data starts after the common header, the count and the codec header. With a codec
    // header of 2 bytes that is HeaderSize + 6. The reader's size check, the first seek point and
    // the start of decompression all rely on this value.
    u64 SeekPointCompressor::FirstDataOffset() const
    {
        return Compressor::HeaderSize + SeekPointCountSize + m_format.m_codecHeaderSize;
    }

    void SeekPointCompressor::StoreU32(u8* out, u32 value) const
    {
        // The format fixes the byte order for both storing and loading, so a file must be read
        // with the same setting it was written with.
        m_format.m_littleEndian ? CompressorByteOrder::StoreLittleEndian(out, value) : CompressorByteOrder::StoreBigEndian(out, value);
    }

    void SeekPointCompressor::StoreU64(u8* out, u64 value) const
    {
        m_format.m_littleEndian ? CompressorByteOrder::StoreLittleEndian(out, value) : CompressorByteOrder::StoreBigEndian(out, value);
    }

    u32 SeekPointCompressor::LoadU32(const u8* in) const
    {
        return m_format.m_littleEndian ? CompressorByteOrder::LoadLittleEndian<u32>(in) : CompressorByteOrder::LoadBigEndian<u32>(in);
    }

    u64 SeekPointCompressor::LoadU64(const u8* in) const
    {
        return m_format.m_littleEndian ? CompressorByteOrder::LoadLittleEndian<u64>(in) : CompressorByteOrder::LoadBigEndian<u64>(in);
    }

    // The buffer is allocated for the first user and shared by later ones. Each successful call
    // needs one matching ReleaseDataBuffer, which Close makes.
    void SeekPointCompressor::AcquireDataBuffer()
    {
        if (m_compressedDataBuffer == nullptr)
        {
            VQ_Assert(m_compressedDataBufferUseCount == 0, m_format.m_bufferUseCountNotZero);
            m_compressedDataBuffer = static_cast<u8*>(static_cast<void*>(AllocatorInstance<SystemAllocator>::Get().allocate(m_compressedDataBufferSize, 16)));
            // A fresh buffer holds no stream's bytes, so FillCompressedBuffer must not reuse
            // anything from it.
            m_lastReadStream = nullptr;
        }
        ++m_compressedDataBufferUseCount;
    }

    void SeekPointCompressor::ReleaseDataBuffer()
    {
        // An extra release is ignored, which keeps the unsigned count from wrapping below zero.
        if (m_compressedDataBufferUseCount == 0)
        {
            return;
        }
        --m_compressedDataBufferUseCount;
        if (m_compressedDataBufferUseCount == 0)
        {
            VQ_Assert(m_compressedDataBuffer != nullptr, m_format.m_invalidDataBuffer);
            if (m_compressedDataBuffer != nullptr)
            {
                // Size and alignment must equal those passed to allocate in AcquireDataBuffer.
                AllocatorInstance<SystemAllocator>::Get().deallocate(m_compressedDataBuffer, m_compressedDataBufferSize, 16);
            }
            m_compressedDataBuffer = nullptr;
            m_lastReadStream = nullptr;
        }
    }

    // Prepares a stream for reading. The data passed in begins with the seek-point count, followed
    // by the codec header; the table itself is fetched from the end of the wrapped stream.
    // Everything that can fail is checked before the seek data is created, so a refused stream
    // keeps no compressor data and no use of the shared buffer.
    bool SeekPointCompressor::ReadHeaderAndData(CompressorStream* stream, u8* data, u32 dataSize)
    {
        if (stream->GetCompressorData() != nullptr)
        {
            return false;
        }
        const u32 needed = SeekPointCountSize + m_format.m_codecHeaderSize;
        if (dataSize < needed)
        {
            // A format that names an error window gets a short header reported as an error there;
            // the others assert. Both refuse the stream.
            if (m_format.m_shortHeaderWindow != nullptr)
            {
                VQ_Error(m_format.m_shortHeaderWindow, false, m_format.m_notEnoughData, dataSize, needed);
            }
            else
            {
                VQ_Assert(false, m_format.m_notEnoughData, dataSize, needed);
            }
            return false;
        }

        // Reading takes compressed bytes into the data buffer and decompresses into the cache: without either,
        // every read of the stream would answer nothing.
        if (m_compressedDataBufferSize == 0 || m_decompressionCachePerStream == 0)
        {
            return false;
        }

        const u32 seekPointCount = LoadU32(data);
        const SizeType compressedLength = stream->GetLength();
        // Widened to 64 bits before multiplying: a count of 268435456 times 16 is 4294967296,
        // which would wrap to 0 in 32 bits.
        const u64 tableSize = u64(seekPointCount) * SeekPointRecordSize;
        // A file without seek points was never closed; nothing in it can be located.
        VQ_Assert(seekPointCount > 0, m_format.m_noSeekPoint);
        // The length is compared first because the subtraction is unsigned and would wrap for a
        // file shorter than its headers.
        const bool tableFits = compressedLength >= FirstDataOffset() && tableSize <= compressedLength - FirstDataOffset();
        VQ_Assert(compressedLength == 0 || tableFits, m_format.m_invalidArchive);
        if (seekPointCount == 0 || !tableFits)
        {
            return false;
        }

        // The table is the last thing in the file. With 3 seek points in a file of 1000 bytes it
        // takes 48 bytes and starts at 952, which is also where the compressed data ends.
        VQStd::vector<u8> table(tableSize);
        if (stream->GetWrappedStream()->ReadAtOffset(tableSize, table.data(), static_cast<OffsetType>(compressedLength - tableSize)) < tableSize)
        {
            return false;
        }
        SeekPointCompressorData* seekData = CreateData();
        seekData->m_compressor = this;
        seekData->m_compressedOffset = FirstDataOffset();
        seekData->SetCodecHeader(data + SeekPointCountSize);
        seekData->m_seekPoints.resize(seekPointCount);
        for (u32 i = 0; i < seekPointCount; ++i)
        {
            seekData->m_seekPoints[i].m_compressedOffset = LoadU64(table.data() + i * SeekPointRecordSize);
            seekData->m_seekPoints[i].m_uncompressedOffset = LoadU64(table.data() + i * SeekPointRecordSize + 8);
        }
        seekData->m_decompressedCache = new u8[m_decompressionCachePerStream];
        seekData->m_compressedDataEnd = compressedLength - tableSize;
        seekData->RestartDecompression();
        // Taken only after the last failing return, so that each counted use belongs to a stream
        // that Close can release.
        AcquireDataBuffer();
        stream->SetCompressorData(seekData);
        return true;
    }

    // Runs twice for a written file. At the start no seek point exists yet and the count is stored
    // as 0; Close calls it again to overwrite that with the true count. Until then
    // ReadHeaderAndData refuses the file.
    bool SeekPointCompressor::WriteHeaderAndData(CompressorStream* stream)
    {
        if (!Compressor::WriteHeaderAndData(stream))
        {
            return false;
        }
        u8 count[SeekPointCountSize];
        StoreU32(count, static_cast<u32>(SeekData(stream)->m_seekPoints.size()));
        return stream->GetWrappedStream()->WriteAtOffset(sizeof(count), count, Compressor::HeaderSize) == sizeof(count);
    }

    bool SeekPointCompressor::StartCompressor(CompressorStream* stream, int compressionLevel, SizeType autoSeekDataSize)
    {
        VQ_Assert(stream != nullptr && stream->GetCompressorData() == nullptr, m_format.m_alreadyEnabled);
        if (stream == nullptr || stream->GetCompressorData() != nullptr)
        {
            return false;
        }
        // Without room for compressed output, every write, seek point and close would wait for room forever.
        if (m_compressedDataBufferSize == 0)
        {
            return false;
        }
        // WriteSeekPoint, Write and Close put codec output into this buffer, so it is held from
        // here until Close, or given back below if the header cannot be written.
        AcquireDataBuffer();
        SeekPointCompressorData* seekData = CreateData();
        seekData->m_compressor = this;
        seekData->m_autoSeekSize = autoSeekDataSize;
        seekData->StartCompression(compressionLevel);
        stream->SetCompressorData(seekData);
        if (!WriteHeaderAndData(stream))
        {
            // A start that wrote no header leaves the stream plain, so that it can be started again.
            stream->SetCompressorData(nullptr);
            ReleaseDataBuffer();
            return false;
        }
        // Added after the header so that the stored count remains 0 while writing goes on. It maps
        // uncompressed offset 0 to the first data byte, which gives Read a starting point for
        // every offset.
        seekData->m_seekPoints.push_back({ FirstDataOffset(), 0 });
        return true;
    }

    // Drains the codec without giving it new input. With a buffer of 65536 bytes and 150000 bytes
    // pending, the calls produce 65536, 65536 and 18928, and the last, being short, ends the loop.
    // A refused write sets m_outputLost, after which Write and WriteSeekPoint do nothing and Close
    // reports failure.
    bool SeekPointCompressor::FlushPending(CompressorStream* stream, SeekPointCompressorData* data, SeekPointCompressorData::Flush flush)
    {
        // A full output buffer means the codec may hold more; ask again until it does not.
        unsigned int produced = 0;
        do
        {
            unsigned int noInput = 0;
            produced = data->Compress(nullptr, noInput, m_compressedDataBuffer, m_compressedDataBufferSize, flush);
            if (produced > 0 && stream->GetWrappedStream()->Write(produced, m_compressedDataBuffer) != produced)
            {
                data->m_outputLost = true;
                return false;
            }
        } while (produced == m_compressedDataBufferSize);
        return true;
    }

    // Compresses input at the end of the stream; an offset of -1 means the current position.
    // Output the codec still holds back is written by a later call or by the flush in
    // WriteSeekPoint or Close.
    SizeType SeekPointCompressor::Write(CompressorStream* stream, SizeType byteSize, const void* data, SizeType offset)
    {
        SeekPointCompressorData* seekData = SeekData(stream);
        VQ_Assert(seekData != nullptr, m_format.m_compressionNotEnabled);
        if (seekData == nullptr)
        {
            return 0;
        }
        VQ_Assert(offset == SizeType(-1) || offset == stream->GetCurPos(), m_format.m_writeOnlyAtEnd);
        VQ_Assert(!seekData->IsDecompressing(), m_format.m_writeWhileReading);
        if (seekData->IsDecompressing() || seekData->m_outputLost)
        {
            return 0;
        }

        // The shared buffer is about to receive compressed output, so input left there by a
        // reading stream is no longer valid.
        m_lastReadStream = nullptr;
        const u8* input = static_cast<const u8*>(data);
        // The codecs count their input in 32 bits: a larger write goes to them in pieces, none of it left out.
        for (SizeType left = byteSize; left > 0;)
        {
            // A write of 5368709120 bytes, for example, goes to the codec as 4294967295 and then
            // 1073741825 bytes.
            unsigned int remaining = static_cast<unsigned int>(std::min<SizeType>(left, std::numeric_limits<unsigned int>::max()));
            left -= remaining;
            while (remaining > 0)
            {
                const unsigned int before = remaining;
                const unsigned int produced = seekData->Compress(
                    input, remaining, m_compressedDataBuffer, m_compressedDataBufferSize, SeekPointCompressorData::Flush::None);
                // Compress lowers remaining by the bytes it took, so the difference is how far the
                // input moves on.
                input += before - remaining;
                if (produced == 0 && remaining == before)
                {
                    // The codec took nothing and gave nothing (it could not get its memory, or its
                    // stream failed): offering the same bytes again would never end. What it held is
                    // lost with it, so the stream is broken like one whose output was refused.
                    seekData->m_outputLost = true;
                    return byteSize - left - remaining;
                }
                if (produced > 0)
                {
                    const SizeType written = stream->GetWrappedStream()->Write(produced, m_compressedDataBuffer);
                    if (written != produced)
                    {
                        seekData->m_outputLost = true;
                        return written;
                    }
                }
            }
        }
        seekData->m_uncompressedSize += byteSize;

        // A distance of 0 turns automatic seek points off. Otherwise the check runs once per
        // Write, after all its input: with a distance of 1000 and the last point at 0, a total of
        // 1000 adds none and 1001 adds one. A single write of 5000 bytes adds one point at 5000,
        // not five.
        const u64 distance = seekData->m_autoSeekSize;
        if (distance != 0)
        {
            const bool firstDue = seekData->m_seekPoints.empty() && seekData->m_uncompressedSize >= distance;
            const bool nextDue = !seekData->m_seekPoints.empty() &&
                seekData->m_uncompressedSize - seekData->m_seekPoints.back().m_uncompressedOffset > distance;
            if (firstDue || nextDue)
            {
                WriteSeekPoint(stream);
            }
        }
        return byteSize;
    }

    // Ends the current segment so that decompression can restart after it. The flush has to come
    // before the point is recorded, since the stored compressed offset is the stream length once
    // all pending output is written, plus the format's skip. If the flush fails, no point is
    // added.
    bool SeekPointCompressor::WriteSeekPoint(CompressorStream* stream)
    {
        SeekPointCompressorData* seekData = SeekData(stream);
        VQ_Assert(seekData != nullptr, m_format.m_compressionNotEnabled);
        if (seekData == nullptr || !seekData->IsCompressing() || seekData->m_outputLost)
        {
            return false;
        }
        m_lastReadStream = nullptr;
        if (!FlushPending(stream, seekData, SeekPointCompressorData::Flush::SeekPoint))
        {
            return false;
        }
        seekData->m_seekPoints.push_back({ stream->GetLength() + m_format.m_seekPointSkip, seekData->m_uncompressedSize });
        return true;
    }

    // Ends writing or reading and detaches the compressor data, also when the result is false. A
    // stream without compressor data returns false before the release, because it holds no use of
    // the buffer.
    bool SeekPointCompressor::Close(CompressorStream* stream)
    {
        VQ_Assert(stream->IsOpen(), m_format.m_notOpenToClose);
        SeekPointCompressorData* seekData = SeekData(stream);
        if (seekData == nullptr)
        {
            return false;
        }

        bool result = true;
        if (seekData->IsCompressing() && seekData->m_outputLost)
        {
            // Left without its seek-point count and table, the file reads as one never closed: refused whole
            // instead of handing out what follows the gap.
            m_lastReadStream = nullptr;
            result = false;
        }
        else if (seekData->IsCompressing())
        {
            m_lastReadStream = nullptr;
            // The flush comes first: if the last data cannot be written, the count in the header
            // stays 0 and the file is refused when read.
            result = FlushPending(stream, seekData, SeekPointCompressorData::Flush::Finish) && WriteHeaderAndData(stream);
            if (result)
            {
                VQStd::vector<u8> table(seekData->m_seekPoints.size() * SeekPointRecordSize);
                for (size_t i = 0; i < seekData->m_seekPoints.size(); ++i)
                {
                    StoreU64(table.data() + i * SeekPointRecordSize, seekData->m_seekPoints[i].m_compressedOffset);
                    StoreU64(table.data() + i * SeekPointRecordSize + 8, seekData->m_seekPoints[i].m_uncompressedOffset);
                }
                GenericStream* wrapped = stream->GetWrappedStream();
                // The table must directly follow the compressed data, because the reader locates
                // it by counting back from the end of the file.
                wrapped->Seek(0, GenericStream::SeekMode::End);
                result = wrapped->Write(table.size(), table.data()) == table.size();
            }
        }
        else if (m_lastReadStream == stream)
        {
            // A later stream could be created at the same address and would otherwise be taken for
            // the owner of the bytes still in the buffer.
            m_lastReadStream = nullptr;
        }
        ReleaseDataBuffer();
        stream->SetCompressorData(nullptr);
        return result;
    }

    // Loads compressed bytes starting at the stream's m_compressedOffset and returns how many the
    // buffer now holds; 0 means no more data. An unused tail from this stream's previous fill is
    // moved to the front and only the rest is read.
    SizeType SeekPointCompressor::FillCompressedBuffer(CompressorStream* stream)
    {
        SeekPointCompressorData* seekData = SeekData(stream);
        SizeType kept = 0;
        if (m_lastReadStream == stream && seekData->m_compressedOffset > m_lastReadStreamOffset &&
            seekData->m_compressedOffset < m_lastReadStreamOffset + m_lastReadStreamSize)
        {
            // Suppose the buffer holds 65536 bytes from offset 1000 and the stream now stands at
            // 61000. Then start is 60000, 5536 bytes are kept, and 60000 more are read from offset
            // 66536. The regions may overlap, hence memmove.
            const SizeType start = seekData->m_compressedOffset - m_lastReadStreamOffset;
            kept = m_lastReadStreamSize - start;
            std::memmove(m_compressedDataBuffer, m_compressedDataBuffer + start, kept);
        }

        const u64 readOffset = seekData->m_compressedOffset + kept;
        VQ_Assert(readOffset <= seekData->m_compressedDataEnd, m_format.m_readOffsetPastEnd);
        SizeType toRead = m_compressedDataBufferSize - kept;
        // The read stops at m_compressedDataEnd so that the codec is never fed the seek table as
        // data.
        if (readOffset + toRead > seekData->m_compressedDataEnd)
        {
            toRead = readOffset < seekData->m_compressedDataEnd ? seekData->m_compressedDataEnd - readOffset : 0;
        }
        const SizeType read = toRead > 0
            ? stream->GetWrappedStream()->ReadAtOffset(toRead, m_compressedDataBuffer + kept, static_cast<OffsetType>(readOffset))
            : 0;

        // Recorded for the next call, which uses these three values to decide what can be kept.
        // Another stream's fill replaces them, and this stream then reads its bytes again.
        m_lastReadStream = stream;
        m_lastReadStreamOffset = seekData->m_compressedOffset;
        m_lastReadStreamSize = kept + read;
        return m_lastReadStreamSize;
    }

    // Serves what it can from the cache, then decompresses onward from the current position or
    // from a seek point until the request is met or the data ends. The cache keeps its last block
    // between calls, so sequential reads continue without restarting the codec.
    SizeType SeekPointCompressor::Read(CompressorStream* stream, SizeType byteSize, SizeType offset, void* buffer)
    {
        SeekPointCompressorData* seekData = SeekData(stream);
        VQ_Assert(seekData != nullptr, m_format.m_decompressionNotEnabled);
        if (seekData == nullptr)
        {
            return 0;
        }
        VQ_Assert(!seekData->IsCompressing(), m_format.m_readWhileWriting);
        if (seekData->IsCompressing())
        {
            return 0;
        }
        // Nothing lies past the data; a seek point at its very end has no segment to restart in.
        if (offset >= seekData->m_uncompressedSize)
        {
            return 0;
        }

        CompressorCacheRequest request{ static_cast<u8*>(buffer), offset, byteSize, 0 };
        request.ServeFrom(seekData->m_decompressedCache, seekData->m_decompressedCacheOffset, seekData->m_decompressedCacheDataSize);
        if (request.m_size == 0)
        {
            return request.m_copied;
        }

        // upper_bound finds the first point past the offset, so the one before it is the last at
        // or before the offset. This needs the points sorted by uncompressed offset, the order in
        // which writing adds them.
        const auto& points = seekData->m_seekPoints;
        auto after = std::upper_bound(points.begin(), points.end(), request.m_offset,
            [](u64 value, const CompressorSeekPoint& point) { return value < point.m_uncompressedOffset; });
        VQ_Assert(after != points.begin(), m_format.m_noSeekPointAtZero);
        const CompressorSeekPoint& point = after == points.begin() ? points.front() : *(after - 1);
        const u64 position = seekData->m_decompressedCacheOffset + seekData->m_decompressedCacheDataSize;
        // Restarts only when going on would not do: the wanted data lies behind the decoder, or a
        // seek point lies ahead of it. With points at 0 and 1000 and the decoder at 900, an offset
        // of 950 decodes on and passes over 50 bytes, while 1500 restarts at 1000.
        if (point.m_uncompressedOffset > position || request.m_offset < position)
        {
            seekData->m_compressedOffset = point.m_compressedOffset;
            seekData->m_decompressedCacheOffset = point.m_uncompressedOffset;
            seekData->m_decompressedCacheDataSize = 0;
            seekData->RestartDecompression();
        }

        while (request.m_size > 0)
        {
            const SizeType available = FillCompressedBuffer(stream);
            if (available == 0)
            {
                break;
            }
            SizeType consumed = 0;
            bool progressed = false;
            while (request.m_size > 0 && consumed < available)
            {
                // Decompress overwrites the cache from its start, so the label first moves past
                // the block being replaced: a block of 65536 bytes at offset 0 is followed by one
                // labelled 65536.
                seekData->m_decompressedCacheOffset += seekData->m_decompressedCacheDataSize;
                unsigned int freeSpace = m_decompressionCachePerStream;
                const unsigned int used = seekData->Decompress(m_compressedDataBuffer + consumed,
                    static_cast<unsigned int>(available - consumed), seekData->m_decompressedCache, freeSpace);
                // Decompress lowers freeSpace by what it produced: a cache of 65536 with 5536 left
                // free holds 60000 bytes.
                seekData->m_decompressedCacheDataSize = m_decompressionCachePerStream - freeSpace;
                consumed += used;
                // The codec can do nothing with the bytes that remain, so the outer loop fetches
                // more behind them.
                if (used == 0 && seekData->m_decompressedCacheDataSize == 0)
                {
                    break;
                }
                progressed = true;
                request.ServeFrom(seekData->m_decompressedCache, seekData->m_decompressedCacheOffset, seekData->m_decompressedCacheDataSize);
            }
            // Only consumed bytes are passed, so FillCompressedBuffer keeps the unused rest for
            // the next round.
            seekData->m_compressedOffset += consumed;
            // Corrupt data that neither consumes nor produces would refill the same bytes forever.
            if (!progressed)
            {
                break;
            }
        }
        if (request.m_size > 0)
        {
            // The request was not met whole. Bytes placed behind a gap (a cache that covered only the end
            // of the request, or a damaged seek table whose segments are labelled past their true place)
            // are no part of what was read: only those from the offset on without a break count.
            return static_cast<SizeType>(request.m_offset - offset);
        }
        return request.m_copied;
    }
} // namespace VQ::IO
