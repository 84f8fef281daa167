/*
 * Writes the common header of compressed files and fills read requests from decompressed caches.
 * The header's size field comes from the CompressorData attached to the stream, so it holds the
 * count reached at the time of the call. Seek points and starting a compressor are refused unless
 * a codec overrides them.
 */
#include <VqCore/IO/Compressor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/CompressorStream.h>

#include <algorithm>
#include <cstring>

namespace VQ::IO
{
    bool Compressor::WriteHeaderAndData(CompressorStream* stream)
    {
        VQ_Assert(stream->CanWrite(), "Stream is not open for write!");
        if (!stream->CanWrite())
        {
            // The header would go to a stream that cannot take it, or to none at all.
            return false;
        }
        CompressorData* data = stream->GetCompressorData();
        VQ_Assert(data != nullptr, "Stream doesn't have attached compressor, call WriteCompressed first!");
        if (data == nullptr)
        {
            return false;
        }
        VQ_Assert(data->m_compressor == this, "Invalid compressor data! Data belongs to a different compressor");

        u8 header[HeaderSize];
        std::memcpy(header, Magic, sizeof(Magic));
        CompressorByteOrder::StoreBigEndian<u32>(header + 4, GetTypeId());
        CompressorByteOrder::StoreBigEndian<u64>(header + 8, data->m_uncompressedSize);
        return stream->GetWrappedStream()->WriteAtOffset(HeaderSize, header, 0) == HeaderSize;
    }

    bool Compressor::WriteSeekPoint(CompressorStream*)
    {
        return false;
    }

    bool Compressor::StartCompressor(CompressorStream*, int, SizeType)
    {
        return false;
    }
} // namespace VQ::IO

namespace VQ::IO
{
    void CompressorCacheRequest::ServeFrom(const u8* cache, u64 cacheOffset, u64 cacheSize)
    {
        const u64 requestEnd = m_offset + m_size;
        const u64 cacheEnd = cacheOffset + cacheSize;
        // Both ranges are half open: a cache ending exactly where the request starts shares no
        // byte with it.
        if (cache == nullptr || cacheSize == 0 || m_size == 0 || cacheOffset >= requestEnd || cacheEnd <= m_offset)
        {
            return;
        }
        if (cacheOffset <= m_offset)
        {
            // Request 100 to 150, cache 80 to 120: 20 bytes are copied from cache + 20, leaving
            // offset 120 and size 30.
            const u64 length = std::min<u64>(cacheEnd, requestEnd) - m_offset;
            std::memcpy(m_buffer, cache + (m_offset - cacheOffset), length);
            m_buffer += length;
            m_offset += length;
            m_size -= length;
            m_copied += length;
        }
        else if (cacheEnd >= requestEnd)
        {
            // Request 100 to 150, cache 130 to 200: 20 bytes go to m_buffer + 30 and size drops to
            // 30; buffer and offset stay, as the front is still missing. A cache strictly inside
            // the request copies nothing, since one offset and size cannot describe two gaps.
            const u64 length = requestEnd - cacheOffset;
            std::memcpy(m_buffer + (cacheOffset - m_offset), cache, length);
            m_size -= length;
            m_copied += length;
        }
    }
} // namespace VQ::IO
