#pragma once
// One Zstandard streaming compression context and one streaming decompression
// context, both drawing their memory from a framework allocator. Decompress
// walks a buffer block by block: each call consumes exactly the number of
// bytes the decoder asked for last, and reports how many it wants next.

#include <VqCore/base.h>

#include <zstd.h>

namespace VQ
{
    class IAllocator;

    class ZStd
    {
    public:
        enum class FlushType
        {
            Unknown,
            //! Buffer input as the compressor sees fit.
            Continue,
            //! Write out everything given so far; the frame stays open.
            Flush,
            //! Write out everything and close the frame.
            Finish,
        };

        //! Without an allocator the system allocator serves.
        explicit ZStd(IAllocator* allocator = nullptr);
        ~ZStd();
        ZStd(const ZStd&) = delete;
        ZStd& operator=(const ZStd&) = delete;

        void StartCompressor(unsigned int compressionLevel = 1);
        void StopCompressor();
        void ResetCompressor();
        bool IsCompressorStarted() const { return m_streamCompression != nullptr; }
        //! Consumes what it can of the source (sourceSize becomes what is left) and returns the bytes written.
        unsigned int Compress(const char* source, unsigned int& sourceSize, char* destination, unsigned int destinationSize,
                              FlushType flushType);
        static unsigned int GetMinCompressedBufferSize(unsigned int sourceSize);

        void StartDecompressor();
        void StopDecompressor();
        bool IsDecompressorStarted() const { return m_streamDecompression != nullptr; }
        //! Zstandard frames carry no header of the wrapper's own: both do nothing.
        void ResetDecompressor(u32* header) { (void)header; }
        void SetupDecompressHeader(u32 header) { (void)header; }
        //! The decoded bytes of one step, or 0xFFFFFFFF on a stream error.
        unsigned int Decompress(const void* compressed, unsigned int compressedSize, char* output, unsigned int outputSize,
                                u64* nextBlockSize);

    private:
        static void* AllocateMem(void* opaque, size_t size);
        static void FreeMem(void* opaque, void* address);

        ZSTD_CStream* m_streamCompression = nullptr;
        ZSTD_DStream* m_streamDecompression = nullptr;
        IAllocator* m_allocator;
        ZSTD_inBuffer m_inBuffer{};
        ZSTD_outBuffer m_outBuffer{};
        u64 m_nextBlockSize = 0;
        u32 m_compressedBufferIndex = 0;
    };
} // namespace VQ
