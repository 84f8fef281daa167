#include <VqCore/Compression/ZStd.h>

#include <VqCore/Debug/Report.h>

#include <zstd.h>

namespace VQ
{
    ZStd::~ZStd()
    {
        ZSTD_freeCCtx(m_compressor);
        ZSTD_freeDCtx(m_decompressor);
    }

    void ZStd::StartCompressor(unsigned int compressionLevel)
    {
        VQ_Assert(m_compressor == nullptr, "Compressor already started!");
        if (m_compressor == nullptr)
        {
            m_compressor = ZSTD_createCCtx();
        }
        ZSTD_CCtx_reset(m_compressor, ZSTD_reset_session_and_parameters);
        ZSTD_CCtx_setParameter(m_compressor, ZSTD_c_compressionLevel, static_cast<int>(compressionLevel));
    }

    void ZStd::StopCompressor()
    {
        VQ_Assert(m_compressor != nullptr, "Compressor not started!");
        ZSTD_freeCCtx(m_compressor);
        m_compressor = nullptr;
    }

    unsigned int ZStd::Compress(const void* data, unsigned int& inputSize, void* output, unsigned int outputSize, FlushType flushType)
    {
        VQ_Assert(m_compressor != nullptr, "Compressor not started!");
        if (m_compressor == nullptr)
        {
            return 0;
        }
        ZSTD_inBuffer in{ data, inputSize, 0 };
        ZSTD_outBuffer out{ output, outputSize, 0 };
        const ZSTD_EndDirective directive = flushType == FT_END ? ZSTD_e_end : flushType == FT_FLUSH ? ZSTD_e_flush : ZSTD_e_continue;
        const size_t result = ZSTD_compressStream2(m_compressor, &out, &in, directive);
        VQ_Assert(!ZSTD_isError(result), "ZStd streaming compression error: %s", ZSTD_getErrorName(result));
        inputSize = static_cast<unsigned int>(in.size - in.pos);
        return static_cast<unsigned int>(out.pos);
    }

    void ZStd::StartDecompressor()
    {
        VQ_Assert(m_decompressor == nullptr, "Decompressor already started!");
        if (m_decompressor == nullptr)
        {
            m_decompressor = ZSTD_createDCtx();
        }
        ZSTD_DCtx_reset(m_decompressor, ZSTD_reset_session_only);
    }

    void ZStd::StopDecompressor()
    {
        VQ_Assert(m_decompressor != nullptr, "Decompressor not started!");
        ZSTD_freeDCtx(m_decompressor);
        m_decompressor = nullptr;
    }

    void ZStd::ResetDecompressor()
    {
        VQ_Assert(m_decompressor != nullptr, "Decompressor not started!");
        if (m_decompressor != nullptr)
        {
            ZSTD_DCtx_reset(m_decompressor, ZSTD_reset_session_only);
        }
    }

    unsigned int ZStd::Decompress(const void* input, unsigned int inputSize, void* output, unsigned int& outputSize)
    {
        VQ_Assert(m_decompressor != nullptr, "Decompressor not started!");
        if (m_decompressor == nullptr)
        {
            return 0;
        }
        ZSTD_inBuffer in{ input, inputSize, 0 };
        ZSTD_outBuffer out{ output, outputSize, 0 };
        const size_t result = ZSTD_decompressStream(m_decompressor, &out, &in);
        if (ZSTD_isError(result))
        {
            VQ_Error("IO", false, "ZStd streaming decompression error: %s", ZSTD_getErrorName(result));
        }
        outputSize -= static_cast<unsigned int>(out.pos);
        return static_cast<unsigned int>(in.pos);
    }
} // namespace VQ
