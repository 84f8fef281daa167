/*
 * Wraps one zstd compression stream and one decompression stream whose memory comes from a
 * framework allocator. Each side must be started before use, and each Compress or Decompress call
 * makes a single streaming call over the caller's buffers, so looping is left to the caller.
 * Compress reports leftover input through its size argument. Decompress instead keeps a running
 * offset into the caller's buffer, which TakeConsumedInput hands out and clears, and it limits
 * each read to the size zstd last asked for.
 */
#include <VqCore/Compression/ZStd.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <algorithm>

// The custom-memory constructors are in zstd's static section; resetting a
// stream keeps its parameters and answers the size of the next frame's start.
#define ZSTD_STATIC_LINKING_ONLY
#define ZSTD_DISABLE_DEPRECATE_WARNINGS
#include <zstd.h>

namespace VQ
{
    ZStd::ZStd(IAllocator* allocator)
        : m_allocator(allocator ? allocator : &AllocatorInstance<SystemAllocator>::Get())
    {
    }

    // The stop functions assert when nothing is running, hence the checks. Both streams are freed
    // through m_allocator, so the allocator has to outlive this object.
    ZStd::~ZStd()
    {
        if (IsCompressorStarted())
        {
            StopCompressor();
        }
        if (IsDecompressorStarted())
        {
            StopDecompressor();
        }
    }

    // opaque is the m_allocator pointer placed in ZSTD_customMem when a stream is created; zstd
    // passes it back unchanged on each call.
    void* ZStd::AllocateMem(void* opaque, std::size_t size)
    {
        return static_cast<IAllocator*>(opaque)->allocate(size, 4);
    }

    void ZStd::FreeMem(void* opaque, void* address)
    {
        static_cast<IAllocator*>(opaque)->deallocate(address);
    }

    void ZStd::StartCompressor(unsigned int compressionLevel)
    {
        VQ_Assert(m_streamCompression == nullptr, "Compressor already started!");
        // A second start keeps the running stream and its level; the new level is not applied.
        if (m_streamCompression != nullptr)
        {
            return;
        }
        m_streamCompression = ZSTD_createCStream_advanced(ZSTD_customMem{ &ZStd::AllocateMem, &ZStd::FreeMem, m_allocator });
        VQ_Assert(m_streamCompression != nullptr, "ZStandard internal error - failed to create compression stream\n");
        if (m_streamCompression != nullptr)
        {
            ZSTD_CCtx_setParameter(m_streamCompression, ZSTD_c_compressionLevel, static_cast<int>(compressionLevel));
        }
    }

    void ZStd::StopCompressor()
    {
        VQ_Assert(m_streamCompression != nullptr, "Compressor not started!");
        if (m_streamCompression != nullptr)
        {
            ZSTD_freeCStream(m_streamCompression);
            // Clearing the pointer lets StartCompressor create a new stream and keeps a repeated
            // stop from freeing this one twice.
            m_streamCompression = nullptr;
        }
    }

    void ZStd::ResetCompressor()
    {
        VQ_Assert(m_streamCompression != nullptr, "Compressor not started!");
        if (m_streamCompression == nullptr)
        {
            return;
        }
        // Resetting only the session drops an unfinished frame but keeps the compression level set
        // at the start.
        const size_t reset = ZSTD_CCtx_reset(m_streamCompression, ZSTD_reset_session_only);
        // The size is declared only after a successful reset, and a failed reset is carried
        // forward so that the one assertion covers both steps.
        const size_t pledged = ZSTD_isError(reset) ? reset : ZSTD_CCtx_setPledgedSrcSize(m_streamCompression, ZSTD_CONTENTSIZE_UNKNOWN);
        VQ_Assert(!ZSTD_isError(pledged), "Can't reset compressor");
    }

    // On return dataSize is the input not yet taken, and the result is the bytes written. If 600
    // of 1000 bytes are taken and 200 written, dataSize becomes 400, the result is 200, and the
    // caller resumes 600 bytes further on.
    unsigned int ZStd::Compress(const void* data, unsigned int& dataSize, void* compressedData, unsigned int compressedDataSize, FlushType flushType)
    {
        VQ_Assert(m_streamCompression != nullptr, "Compressor not started!");
        if (m_streamCompression == nullptr)
        {
            return 0;
        }
        ZSTD_inBuffer in{ data, dataSize, 0 };
        ZSTD_outBuffer out{ compressedData, compressedDataSize, 0 };
        // Any value other than FT_END and FT_FLUSH means continue, where zstd may hold data back
        // and write nothing. Output that does not fit stays in the stream for later calls.
        const ZSTD_EndDirective directive = flushType == FT_END ? ZSTD_e_end : flushType == FT_FLUSH ? ZSTD_e_flush : ZSTD_e_continue;
        const size_t result = ZSTD_compressStream2(m_streamCompression, &out, &in, directive);
        VQ_Assert(!ZSTD_isError(result), "ZStd streaming compression error: %s", ZSTD_getErrorName(result));
        dataSize = static_cast<unsigned int>(in.size - in.pos);
        return static_cast<unsigned int>(out.pos);
    }

    u64 ZStd::GetMinCompressedBufferSize(u64 sourceSize) const
    {
        // A worst-case bound for compressing in one pass. It depends only on the size, so no
        // started compressor is needed.
        return ZSTD_compressBound(static_cast<size_t>(sourceSize));
    }

    void ZStd::StartDecompressor()
    {
        VQ_Assert(m_streamDecompression == nullptr, "Decompressor already started!");
        if (m_streamDecompression != nullptr)
        {
            return;
        }
        m_streamDecompression = ZSTD_createDStream_advanced(ZSTD_customMem{ &ZStd::AllocateMem, &ZStd::FreeMem, m_allocator });
        VQ_Assert(m_streamDecompression != nullptr, "ZStandard internal error: %s", "failed to create decompression stream");
        if (m_streamDecompression == nullptr)
        {
            return;
        }
        const size_t result = ZSTD_initDStream(m_streamDecompression);
        // Decompress never feeds more than this, so it must be set before the first call; zero
        // would offer the decoder no input.
        m_nextBlockSize = result;
        VQ_Assert(!ZSTD_isError(result), "ZStandard internal error: %s", ZSTD_getErrorName(result));
        m_compressedBufferIndex = 0;
        m_inBuffer.m_size = 0;
        m_inBuffer.m_position = 0;
        m_outBuffer.m_size = 0;
        m_outBuffer.m_position = 0;
    }

    void ZStd::StopDecompressor()
    {
        VQ_Assert(m_streamDecompression != nullptr, "Decompressor not started!");
        if (m_streamDecompression == nullptr)
        {
            return;
        }
        const size_t result = ZSTD_freeDStream(m_streamDecompression);
        VQ_Assert(!ZSTD_isError(result), "ZStandard internal error: %s", ZSTD_getErrorName(result));
        m_streamDecompression = nullptr;
    }

    // compressedData must keep pointing at the same buffer start between calls, since the running
    // offset is added here, until TakeConsumedInput clears it.
    unsigned int ZStd::Decompress(
        const void* compressedData, unsigned int compressedDataSize, void* outputData, unsigned int outputDataSize, u64* sizeOfNextBlock)
    {
        VQ_Assert(m_streamDecompression != nullptr, "Decompressor not started!");
        if (m_streamDecompression == nullptr)
        {
            return DecompressError;
        }
        // The decoder names how much it wants next; what lies beyond the caller's buffer is never read.
        const u64 available = compressedDataSize > m_compressedBufferIndex ? compressedDataSize - m_compressedBufferIndex : 0;
        // With 100 bytes, an offset of 40 and 80 wanted, 60 are available, so the read starts at
        // byte 40 and covers 60. An offset beyond the size is clamped to the buffer's end with
        // nothing to read.
        m_inBuffer.m_source = static_cast<const u8*>(compressedData) + std::min<u64>(m_compressedBufferIndex, compressedDataSize);
        m_inBuffer.m_size = static_cast<std::size_t>(std::min(m_nextBlockSize, available));
        m_inBuffer.m_position = 0;
        m_outBuffer.m_destination = outputData;
        m_outBuffer.m_size = outputDataSize;
        m_outBuffer.m_position = 0;

        ZSTD_inBuffer in{ m_inBuffer.m_source, m_inBuffer.m_size, 0 };
        ZSTD_outBuffer out{ m_outBuffer.m_destination, m_outBuffer.m_size, 0 };
        const size_t result = ZSTD_decompressStream(m_streamDecompression, &out, &in);
        m_inBuffer.m_position = in.pos;
        m_outBuffer.m_position = out.pos;
        // An error returns before the offset, the wanted size or sizeOfNextBlock is updated.
        if (ZSTD_isError(result))
        {
            VQ_Assert(false, "ZStd streaming decompression error: %s", ZSTD_getErrorName(result));
            return DecompressError;
        }
        m_nextBlockSize = result;
        if (result == 0)
        {
            // The frame is complete: the decoder is made ready for the next one.
            m_nextBlockSize = ZSTD_resetDStream(m_streamDecompression);
        }
        // Advances by what zstd took, which can be less than offered when the output fills up.
        m_compressedBufferIndex += static_cast<u32>(in.pos);
        if (sizeOfNextBlock)
        {
            *sizeOfNextBlock = m_nextBlockSize;
        }
        return static_cast<unsigned int>(out.pos);
    }

    // Returns the input consumed since the last take. The caller must then advance its buffer by
    // that amount, because the next Decompress reads from the start of what it is given; the
    // decoder's own state is untouched, so this works in mid-frame.
    unsigned int ZStd::TakeConsumedInput()
    {
        const unsigned int consumed = m_compressedBufferIndex;
        m_compressedBufferIndex = 0;
        return consumed;
    }
} // namespace VQ
