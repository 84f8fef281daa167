#pragma once
// One zstd compression stream and one decompression stream. Like ZLib, each
// Compress or Decompress is one streaming call over the caller's buffers and
// reports its progress: Compress leaves the unconsumed input in the in-out
// count and returns the bytes produced; Decompress leaves the free output space
// in the in-out capacity and returns the input consumed.

#include <VqCore/base.h>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace VQ
{
    class ZStd
    {
    public:
        //! Continue buffers input; Flush makes everything so far decodable; End closes the frame,
        //! so that decoding can start afresh after it.
        enum FlushType : u32
        {
            FT_CONTINUE = 0,
            FT_FLUSH = 1,
            FT_END = 2,
        };

        ZStd() = default;
        ~ZStd();
        ZStd(const ZStd&) = delete;
        ZStd& operator=(const ZStd&) = delete;

        void StartCompressor(unsigned int compressionLevel);
        void StopCompressor();
        unsigned int Compress(const void* data, unsigned int& inputSize, void* output, unsigned int outputSize, FlushType flushType = FT_CONTINUE);
        bool IsCompressorStarted() const { return m_compressor != nullptr; }

        void StartDecompressor();
        void StopDecompressor();
        //! Forgets the frame being decoded; the next input must start a frame.
        void ResetDecompressor();
        unsigned int Decompress(const void* input, unsigned int inputSize, void* output, unsigned int& outputSize);
        bool IsDecompressorStarted() const { return m_decompressor != nullptr; }

    private:
        ZSTD_CCtx_s* m_compressor = nullptr;
        ZSTD_DCtx_s* m_decompressor = nullptr;
    };
} // namespace VQ
