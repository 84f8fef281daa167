// The streams take custom memory functions only through the library's advanced API.
#define ZSTD_STATIC_LINKING_ONLY
#include <VqCore/Compression/zstd_compression.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ
{
    namespace
    {
        // Can't be mistaken for a byte count as long as outputSize is smaller than it, since
        // Decompress never reports more than outputSize.
        constexpr unsigned int DecompressError = 0xFFFFFFFFu;

        // Unknown shares the default branch with Continue: neither forces output, so the
        // compressor may hold input back until a later Flush or Finish.
        ZSTD_EndDirective EndDirectiveOf(ZStd::FlushType flushType)
        {
            switch (flushType)
            {
            case ZStd::FlushType::Flush:
                return ZSTD_e_flush;
            case ZStd::FlushType::Finish:
                return ZSTD_e_end;
            default:
                return ZSTD_e_continue;
            }
        }
    } // namespace

    // Creates no stream; StartCompressor and StartDecompressor do that separately. The allocator
    // is borrowed, and it must outlive this object because the streams are freed through it.
    ZStd::ZStd(IAllocator* allocator)
        : m_allocator(allocator ? allocator : &AllocatorInstance<SystemAllocator>::Get())
    {
    }

    ZStd::~ZStd()
    {
        // The Stop methods assert on a stream that was not started, hence the check before each.
        if (IsCompressorStarted())
        {
            StopCompressor();
        }
        if (IsDecompressorStarted())
        {
            StopDecompressor();
        }
    }

    // zstd hands back as opaque the m_allocator pointer given at stream creation, which is how a
    // static callback reaches the instance's allocator.
    void* ZStd::AllocateMem(void* opaque, size_t size)
    {
        return static_cast<IAllocator*>(opaque)->allocate(size, 4);
    }

    void ZStd::FreeMem(void* opaque, void* address)
    {
        if (address)
        {
            static_cast<IAllocator*>(opaque)->deallocate(address);
        }
    }

    void ZStd::StartCompressor(unsigned int compressionLevel)
    {
        if (m_streamCompression)
        {
            VQ_Assert(false, "Compressor already started!");
            return;
        }
        // The braces fill zstd's custom memory struct in its order: allocate, free, opaque.
        m_streamCompression = ZSTD_createCStream_advanced({ &AllocateMem, &FreeMem, m_allocator });
        if (!m_streamCompression)
        {
            VQ_Assert(false, "ZStandard internal error - failed to create compression stream\n");
            return;
        }
        // The level stays with the context, so ResetCompressor does not have to set it again.
        ZSTD_CCtx_setParameter(m_streamCompression, ZSTD_c_compressionLevel, static_cast<int>(compressionLevel));
    }

    void ZStd::StopCompressor()
    {
        if (!m_streamCompression)
        {
            VQ_Assert(false, "Compressor not started!");
            return;
        }
        ZSTD_freeCStream(m_streamCompression);
        // Makes IsCompressorStarted false again, which lets StartCompressor run a second time and
        // keeps the destructor from freeing twice.
        m_streamCompression = nullptr;
    }

    void ZStd::ResetCompressor()
    {
        if (!m_streamCompression)
        {
            VQ_Assert(false, "Compressor not started!");
            return;
        }
        // A session-only reset abandons any unfinished frame but keeps the compression level. It
        // has to come first, as zstd accepts a pledged size only before a frame has begun.
        const size_t result = ZSTD_CCtx_reset(m_streamCompression, ZSTD_reset_session_only);
        const size_t pledged = ZSTD_CCtx_setPledgedSrcSize(m_streamCompression, ZSTD_CONTENTSIZE_UNKNOWN);
        VQ_Assert(!ZSTD_isError(result) && !ZSTD_isError(pledged), "Can't reset compressor");
    }

    unsigned int ZStd::Compress(const char* source, unsigned int& sourceSize, char* destination, unsigned int destinationSize,
                                FlushType flushType)
    {
        if (!m_streamCompression)
        {
            VQ_Assert(false, "Compressor not started!");
            return 0;
        }
        // Both buffers are local: between calls only the zstd context carries state, so the caller
        // may pass different memory each time.
        ZSTD_inBuffer input{ source, sourceSize, 0 };
        ZSTD_outBuffer output{ destination, destinationSize, 0 };
        const size_t result = ZSTD_compressStream2(m_streamCompression, &output, &input, EndDirectiveOf(flushType));
        if (ZSTD_isError(result))
        {
            VQ_Assert(false, "ZStd streaming compression error: %s", ZSTD_getErrorName(result));
            return 0;
        }
        // With 1000 bytes given and 600 consumed, sourceSize becomes 400 and the caller goes on
        // from source + 600. On the error path above it is left unchanged.
        sourceSize -= static_cast<unsigned int>(input.pos);
        return static_cast<unsigned int>(output.pos);
    }

    unsigned int ZStd::GetMinCompressedBufferSize(unsigned int sourceSize)
    {
        // A worst-case bound for one-pass compression, somewhat above sourceSize because
        // incompressible data still needs framing.
        return static_cast<unsigned int>(ZSTD_compressBound(sourceSize));
    }

    void ZStd::StartDecompressor()
    {
        if (m_streamDecompression)
        {
            VQ_Assert(false, "Decompressor already started!");
            return;
        }
        m_streamDecompression = ZSTD_createDStream_advanced({ &AllocateMem, &FreeMem, m_allocator });
        const size_t result = ZSTD_initDStream(m_streamDecompression);
        // The init call returns how much input the decoder wants first; the first Decompress uses
        // it as its limit.
        m_nextBlockSize = result;
        VQ_Assert(!ZSTD_isError(result), "ZStandard internal error: %s", ZSTD_getErrorName(result));
        // Only a new start takes the read index back to 0, so every Decompress call in between
        // must get the same compressed buffer from its beginning.
        m_compressedBufferIndex = 0;
        m_inBuffer.size = 0;
        m_inBuffer.pos = 0;
        m_outBuffer.size = 0;
        m_outBuffer.pos = 0;
    }

    void ZStd::StopDecompressor()
    {
        if (!m_streamDecompression)
        {
            VQ_Assert(false, "Decompressor not started!");
            return;
        }
        const size_t result = ZSTD_freeDStream(m_streamDecompression);
        VQ_Assert(!ZSTD_isError(result), "ZStandard internal error: %s", ZSTD_getErrorName(result));
        m_streamDecompression = nullptr;
    }

    unsigned int ZStd::Decompress(const void* compressed, unsigned int compressedSize, char* output, unsigned int outputSize,
                                  u64* nextBlockSize)
    {
        if (!m_streamDecompression)
        {
            VQ_Assert(false, "Decompressor not started!");
            return 0;
        }
        // The decoder's wish is only a hint and may reach past the end of the
        // caller's data: it never gets more than what is left of it.
        const u64 available = compressedSize > m_compressedBufferIndex ? compressedSize - m_compressedBufferIndex : 0;
        m_inBuffer.src = static_cast<const char*>(compressed) + m_compressedBufferIndex;
        // With the index at 100, a compressedSize of 130 and 50 bytes wanted, available is 30 and
        // 30 are offered. With a compressedSize of 80, available is 0 rather than a wrapped
        // difference.
        m_inBuffer.size = static_cast<size_t>(m_nextBlockSize < available ? m_nextBlockSize : available);
        m_inBuffer.pos = 0;
        m_outBuffer.dst = output;
        m_outBuffer.size = outputSize;
        m_outBuffer.pos = 0;

        // The one return value is either an error code, the next input size wanted, or 0 once a
        // frame is fully decoded and flushed, so the error test must precede the others.
        m_nextBlockSize = ZSTD_decompressStream(m_streamDecompression, &m_outBuffer, &m_inBuffer);
        if (ZSTD_isError(m_nextBlockSize))
        {
            VQ_Assert(false, "ZStd streaming decompression error: %s", ZSTD_getErrorName(m_nextBlockSize));
            return DecompressError;
        }
        if (m_nextBlockSize == 0)
        {
            // A frame is complete: the next one starts with its parameters kept.
            m_nextBlockSize = ZSTD_DCtx_reset(m_streamDecompression, ZSTD_reset_session_only);
        }
        // Advances by what was read, not by what was offered: input left over when the output
        // fills up is offered again by the next call.
        m_compressedBufferIndex += static_cast<u32>(m_inBuffer.pos);
        if (nextBlockSize)
        {
            *nextBlockSize = m_nextBlockSize;
        }
        // Zero is a normal result, for instance when the step read only a frame header.
        return static_cast<unsigned int>(m_outBuffer.pos);
    }
} // namespace VQ
