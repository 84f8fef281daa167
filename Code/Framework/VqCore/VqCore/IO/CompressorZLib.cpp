#include <VqCore/IO/CompressorZLib.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/CompressorStream.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <algorithm>
#include <cstring>

namespace VQ::IO
{
    namespace
    {
        constexpr u32 SeekPointCountSize = 4;
        constexpr u32 SeekPointRecordSize = 16;
        // The 16-byte header, the seek-point count and zlib's two-byte stream header.
        constexpr u64 FirstDataOffset = Compressor::HeaderSize + SeekPointCountSize + sizeof(ZLib::Header);

        CompressorZLibData* ZLibData(CompressorStream* stream)
        {
            return static_cast<CompressorZLibData*>(stream->GetCompressorData());
        }
    } // namespace

    CompressorZLibData::CompressorZLibData(IAllocator* zlibAllocator)
        : m_zlib(zlibAllocator)
        , m_decompressedCacheOffset(0)
    {
    }

    CompressorZLibData::~CompressorZLibData()
    {
        delete[] m_decompressedCache;
    }

    CompressorZLib::CompressorZLib(unsigned int decompressionCachePerStream, unsigned int dataBufferSize)
        : m_compressedDataBufferSize(dataBufferSize)
        , m_decompressionCachePerStream(decompressionCachePerStream)
    {
        VQ_Assert((decompressionCachePerStream & (32 * 1024 - 1)) == 0, "Decompress cache size %d must be multiple of 32 KB!", decompressionCachePerStream);
        VQ_Assert((dataBufferSize & (32 * 1024 - 1)) == 0, "Data buffer size %d must be multiple of 32 KB!", dataBufferSize);
    }

    CompressorZLib::~CompressorZLib()
    {
        VQ_Warning("IO", m_compressedDataBufferUseCount == 0,
            "CompressorZLib has it's data buffer still referenced, it means that %d compressed streams have NOT closed! Freeing data...",
            m_compressedDataBufferUseCount);
        while (m_compressedDataBufferUseCount > 0)
        {
            ReleaseDataBuffer();
        }
    }

    u32 CompressorZLib::TypeId()
    {
        return 0x73887D3A; // Crc32 of "zlib"
    }

    void CompressorZLib::AcquireDataBuffer()
    {
        if (m_compressedDataBuffer == nullptr)
        {
            VQ_Assert(m_compressedDataBufferUseCount == 0, "Buffer usecount should be 0 if the buffer is NULL");
            m_compressedDataBuffer = static_cast<u8*>(static_cast<void*>(AllocatorInstance<SystemAllocator>::Get().allocate(m_compressedDataBufferSize, 16)));
            m_lastReadStream = nullptr;
        }
        ++m_compressedDataBufferUseCount;
    }

    void CompressorZLib::ReleaseDataBuffer()
    {
        if (m_compressedDataBufferUseCount == 0)
        {
            return;
        }
        --m_compressedDataBufferUseCount;
        if (m_compressedDataBufferUseCount == 0)
        {
            VQ_Assert(m_compressedDataBuffer != nullptr, "Invalid data buffer! We should have a non null pointer!");
            if (m_compressedDataBuffer != nullptr)
            {
                AllocatorInstance<SystemAllocator>::Get().deallocate(m_compressedDataBuffer, m_compressedDataBufferSize, 16);
            }
            m_compressedDataBuffer = nullptr;
            m_lastReadStream = nullptr;
        }
    }

    bool CompressorZLib::ReadHeaderAndData(CompressorStream* stream, u8* data, u32 dataSize)
    {
        if (stream->GetCompressorData() != nullptr)
        {
            return false;
        }
        constexpr u32 needed = SeekPointCountSize + sizeof(ZLib::Header);
        if (dataSize < needed)
        {
            VQ_Assert(false, "We did not read enough data, we have only %d bytes left in the buffer and we need %d!", dataSize, needed);
            return false;
        }

        const u32 seekPointCount = CompressorByteOrder::LoadBigEndian<u32>(data);
        auto* zlibData = new CompressorZLibData();
        zlibData->m_compressor = this;
        zlibData->m_compressedOffset = FirstDataOffset;
        std::memcpy(&zlibData->m_zlibHeader, data + SeekPointCountSize, sizeof(ZLib::Header));
        // A file without seek points was never closed; nothing in it can be located.
        const SizeType compressedLength = stream->GetLength();
        const u64 tableSize = u64(seekPointCount) * SeekPointRecordSize;
        VQ_Assert(seekPointCount > 0, "We should have at least one seek point for the entire stream!");
        VQ_Assert(compressedLength == 0 || tableSize <= compressedLength - FirstDataOffset, "We have an invalid archive, this is impossible!");
        if (seekPointCount == 0 || compressedLength == 0 || tableSize > compressedLength - FirstDataOffset)
        {
            delete zlibData;
            return false;
        }

        VQStd::vector<u8> table(tableSize);
        if (stream->GetWrappedStream()->ReadAtOffset(tableSize, table.data(), static_cast<OffsetType>(compressedLength - tableSize)) < tableSize)
        {
            delete zlibData;
            return false;
        }
        zlibData->m_seekPoints.resize(seekPointCount);
        for (u32 i = 0; i < seekPointCount; ++i)
        {
            zlibData->m_seekPoints[i].m_compressedOffset = CompressorByteOrder::LoadBigEndian<u64>(table.data() + i * SeekPointRecordSize);
            zlibData->m_seekPoints[i].m_uncompressedOffset = CompressorByteOrder::LoadBigEndian<u64>(table.data() + i * SeekPointRecordSize + 8);
        }
        if (m_decompressionCachePerStream != 0)
        {
            zlibData->m_decompressedCache = new u8[m_decompressionCachePerStream];
        }
        zlibData->m_compressedDataEnd = compressedLength - tableSize;
        zlibData->m_zlib.StartDecompressor(&zlibData->m_zlibHeader);
        AcquireDataBuffer();
        stream->SetCompressorData(zlibData);
        return true;
    }

    bool CompressorZLib::WriteHeaderAndData(CompressorStream* stream)
    {
        if (!Compressor::WriteHeaderAndData(stream))
        {
            return false;
        }
        u8 count[SeekPointCountSize];
        CompressorByteOrder::StoreBigEndian<u32>(count, static_cast<u32>(ZLibData(stream)->m_seekPoints.size()));
        return stream->GetWrappedStream()->WriteAtOffset(sizeof(count), count, Compressor::HeaderSize) == sizeof(count);
    }

    bool CompressorZLib::StartCompressor(CompressorStream* stream, int compressionLevel, SizeType autoSeekDataSize)
    {
        VQ_Assert(stream != nullptr && stream->GetCompressorData() == nullptr, "Stream has compressor already enabled!");
        if (stream == nullptr || stream->GetCompressorData() != nullptr)
        {
            return false;
        }
        AcquireDataBuffer();
        auto* zlibData = new CompressorZLibData();
        zlibData->m_compressor = this;
        zlibData->m_autoSeekSize = autoSeekDataSize;
        zlibData->m_zlib.StartCompressor(static_cast<unsigned int>(std::clamp(compressionLevel, 1, 9)));
        stream->SetCompressorData(zlibData);
        if (!WriteHeaderAndData(stream))
        {
            return false;
        }
        zlibData->m_seekPoints.push_back({ FirstDataOffset, 0 });
        return true;
    }

    bool CompressorZLib::FlushPending(CompressorStream* stream, CompressorZLibData* data, ZLib::FlushType flushType)
    {
        // A full output buffer means the codec may hold more; ask again until it does not.
        unsigned int produced = 0;
        do
        {
            unsigned int noInput = 0;
            produced = data->m_zlib.Compress(nullptr, noInput, m_compressedDataBuffer, m_compressedDataBufferSize, flushType);
            if (produced > 0 && stream->GetWrappedStream()->Write(produced, m_compressedDataBuffer) != produced)
            {
                return false;
            }
        } while (produced == m_compressedDataBufferSize);
        return true;
    }

    SizeType CompressorZLib::Write(CompressorStream* stream, SizeType byteSize, const void* data, SizeType offset)
    {
        CompressorZLibData* zlibData = ZLibData(stream);
        VQ_Assert(zlibData != nullptr, "This stream doesn't have compression enabled! Call Stream::WriteCompressed after you create the file!");
        if (zlibData == nullptr)
        {
            return 0;
        }
        VQ_Assert(offset == SizeType(-1) || offset == stream->GetCurPos(), "We can write compressed data only at the end of the stream!");
        VQ_Assert(!zlibData->m_zlib.IsDecompressorStarted(), "You can't write while reading/decompressing a compressed stream!");
        if (zlibData->m_zlib.IsDecompressorStarted())
        {
            return 0;
        }

        m_lastReadStream = nullptr;
        const u8* input = static_cast<const u8*>(data);
        unsigned int remaining = static_cast<unsigned int>(byteSize);
        while (remaining > 0)
        {
            const unsigned int before = remaining;
            const unsigned int produced = zlibData->m_zlib.Compress(input, remaining, m_compressedDataBuffer, m_compressedDataBufferSize);
            input += before - remaining;
            if (produced > 0)
            {
                const SizeType written = stream->GetWrappedStream()->Write(produced, m_compressedDataBuffer);
                if (written != produced)
                {
                    return written;
                }
            }
        }
        zlibData->m_uncompressedSize += byteSize;

        const u64 distance = zlibData->m_autoSeekSize;
        if (distance != 0)
        {
            const bool firstDue = zlibData->m_seekPoints.empty() && zlibData->m_uncompressedSize >= distance;
            const bool nextDue = !zlibData->m_seekPoints.empty() &&
                zlibData->m_uncompressedSize - zlibData->m_seekPoints.back().m_uncompressedOffset > distance;
            if (firstDue || nextDue)
            {
                WriteSeekPoint(stream);
            }
        }
        return byteSize;
    }

    bool CompressorZLib::WriteSeekPoint(CompressorStream* stream)
    {
        CompressorZLibData* zlibData = ZLibData(stream);
        VQ_Assert(zlibData != nullptr, "This stream doesn't have compression enabled! Call Stream::WriteCompressed after you create the file!");
        if (zlibData == nullptr || !zlibData->m_zlib.IsCompressorStarted())
        {
            return false;
        }
        m_lastReadStream = nullptr;
        if (!FlushPending(stream, zlibData, ZLib::FT_FULL_FLUSH))
        {
            return false;
        }
        zlibData->m_seekPoints.push_back({ stream->GetLength(), zlibData->m_uncompressedSize });
        return true;
    }

    bool CompressorZLib::Close(CompressorStream* stream)
    {
        VQ_Assert(stream->IsOpen(), "Stream is not open to be closed!");
        CompressorZLibData* zlibData = ZLibData(stream);
        if (zlibData == nullptr)
        {
            return false;
        }

        bool result = true;
        if (zlibData->m_zlib.IsCompressorStarted())
        {
            m_lastReadStream = nullptr;
            result = FlushPending(stream, zlibData, ZLib::FT_FINISH) && WriteHeaderAndData(stream);
            if (result)
            {
                VQStd::vector<u8> table(zlibData->m_seekPoints.size() * SeekPointRecordSize);
                for (size_t i = 0; i < zlibData->m_seekPoints.size(); ++i)
                {
                    CompressorByteOrder::StoreBigEndian<u64>(table.data() + i * SeekPointRecordSize, zlibData->m_seekPoints[i].m_compressedOffset);
                    CompressorByteOrder::StoreBigEndian<u64>(table.data() + i * SeekPointRecordSize + 8, zlibData->m_seekPoints[i].m_uncompressedOffset);
                }
                GenericStream* wrapped = stream->GetWrappedStream();
                wrapped->Seek(0, GenericStream::SeekMode::End);
                result = wrapped->Write(table.size(), table.data()) == table.size();
            }
        }
        else if (m_lastReadStream == stream)
        {
            m_lastReadStream = nullptr;
        }
        ReleaseDataBuffer();
        stream->SetCompressorData(nullptr);
        return result;
    }

    SizeType CompressorZLib::FillCompressedBuffer(CompressorStream* stream)
    {
        CompressorZLibData* zlibData = ZLibData(stream);
        SizeType kept = 0;
        if (m_lastReadStream == stream && zlibData->m_compressedOffset > m_lastReadStreamOffset &&
            zlibData->m_compressedOffset < m_lastReadStreamOffset + m_lastReadStreamSize)
        {
            const SizeType start = zlibData->m_compressedOffset - m_lastReadStreamOffset;
            kept = m_lastReadStreamSize - start;
            std::memmove(m_compressedDataBuffer, m_compressedDataBuffer + start, kept);
        }

        const u64 readOffset = zlibData->m_compressedOffset + kept;
        VQ_Assert(readOffset <= zlibData->m_compressedDataEnd, "Read offset should always be before the end of stream!");
        SizeType toRead = m_compressedDataBufferSize - kept;
        if (readOffset + toRead > zlibData->m_compressedDataEnd)
        {
            toRead = readOffset < zlibData->m_compressedDataEnd ? zlibData->m_compressedDataEnd - readOffset : 0;
        }
        const SizeType read = toRead > 0
            ? stream->GetWrappedStream()->ReadAtOffset(toRead, m_compressedDataBuffer + kept, static_cast<OffsetType>(readOffset))
            : 0;

        m_lastReadStream = stream;
        m_lastReadStreamOffset = zlibData->m_compressedOffset;
        m_lastReadStreamSize = kept + read;
        return m_lastReadStreamSize;
    }

    SizeType CompressorZLib::Read(CompressorStream* stream, SizeType byteSize, SizeType offset, void* buffer)
    {
        CompressorZLibData* zlibData = ZLibData(stream);
        VQ_Assert(zlibData != nullptr, "This stream doesn't have decompression enabled!");
        if (zlibData == nullptr)
        {
            return 0;
        }
        VQ_Assert(!zlibData->m_zlib.IsCompressorStarted(), "You can't read while writing/compressing a compressed stream!");
        if (zlibData->m_zlib.IsCompressorStarted())
        {
            return 0;
        }

        CompressorCacheRequest request{ static_cast<u8*>(buffer), offset, byteSize, 0 };
        request.ServeFrom(zlibData->m_decompressedCache, zlibData->m_decompressedCacheOffset, zlibData->m_decompressedCacheDataSize);
        if (request.m_size == 0)
        {
            return request.m_copied;
        }

        const auto& points = zlibData->m_seekPoints;
        auto after = std::upper_bound(points.begin(), points.end(), request.m_offset,
            [](u64 value, const CompressorZLibSeekPoint& point) { return value < point.m_uncompressedOffset; });
        VQ_Assert(after != points.begin(), "This should be impossible, we should always have a valid seek point at 0 offset!");
        const CompressorZLibSeekPoint& point = after == points.begin() ? points.front() : *(after - 1);
        const u64 position = zlibData->m_decompressedCacheOffset + zlibData->m_decompressedCacheDataSize;
        if (point.m_uncompressedOffset > position || request.m_offset < position)
        {
            zlibData->m_compressedOffset = point.m_compressedOffset;
            zlibData->m_decompressedCacheOffset = point.m_uncompressedOffset;
            zlibData->m_decompressedCacheDataSize = 0;
            zlibData->m_zlib.ResetDecompressor(&zlibData->m_zlibHeader);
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
                zlibData->m_decompressedCacheOffset += zlibData->m_decompressedCacheDataSize;
                unsigned int freeSpace = m_decompressionCachePerStream;
                const unsigned int used = zlibData->m_zlib.Decompress(m_compressedDataBuffer + consumed,
                    static_cast<unsigned int>(available - consumed), zlibData->m_decompressedCache, freeSpace);
                zlibData->m_decompressedCacheDataSize = m_decompressionCachePerStream - freeSpace;
                consumed += used;
                if (used == 0 && zlibData->m_decompressedCacheDataSize == 0)
                {
                    break;
                }
                progressed = true;
                request.ServeFrom(zlibData->m_decompressedCache, zlibData->m_decompressedCacheOffset, zlibData->m_decompressedCacheDataSize);
            }
            zlibData->m_compressedOffset += consumed;
            // Corrupt data that neither consumes nor produces would refill the same bytes forever.
            if (!progressed)
            {
                break;
            }
        }
        return request.m_copied;
    }
} // namespace VQ::IO
