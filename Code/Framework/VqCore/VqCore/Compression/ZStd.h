#pragma once
// One zstd streaming compression context and one streaming decompression
// context whose memory all comes from a framework allocator. Compress is one
// streaming call over the caller's buffers: it leaves the unconsumed input in
// the in-out count and returns the bytes produced. Decompress walks one
// compressed buffer: each call decodes the next block at the buffer's start
// plus the input already consumed, and answers the bytes produced and the
// input size the decoder wants next. Misuse and zstd failures are asserted
// through the trace.

#include <VqCore/base.h>

#include <cstddef>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace VQ
{
    class IAllocator;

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

        //! What Decompress returns when it cannot decode.
        static constexpr unsigned int DecompressError = 0xFFFFFFFF;

        //! A null allocator means the process-wide system allocator.
        explicit ZStd(IAllocator* allocator = nullptr);
        ~ZStd();
        ZStd(const ZStd&) = delete;
        ZStd& operator=(const ZStd&) = delete;

        void StartCompressor(unsigned int compressionLevel);
        void StopCompressor();
        //! Starts a new frame with the same parameters and an unknown source size.
        void ResetCompressor();
        unsigned int Compress(const void* data, unsigned int& dataSize, void* compressedData, unsigned int compressedDataSize,
            FlushType flushType = FT_CONTINUE);
        bool IsCompressorStarted() const { return m_streamCompression != nullptr; }
        //! The largest compressed size of `sourceSize` bytes in one frame.
        u64 GetMinCompressedBufferSize(u64 sourceSize) const;

        void StartDecompressor();
        void StopDecompressor();
        bool IsDecompressorStarted() const { return m_streamDecompression != nullptr; }
        //! No effect: zstd frames carry no header of the wrapper's own.
        void ResetDecompressor(u32* header) { VQ_UNUSED(header); }
        void SetupDecompressHeader(u32 header) { VQ_UNUSED(header); }
        //! Decodes from `compressedData` plus the input consumed so far, at most the size the decoder
        //! asked for and never past `compressedDataSize`; stores that size for the next call in
        //! `sizeOfNextBlock` and returns the bytes written to `outputData`, or DecompressError.
        unsigned int Decompress(const void* compressedData, unsigned int compressedDataSize, void* outputData, unsigned int outputDataSize,
            u64* sizeOfNextBlock);
        //! The input consumed since the decompressor started or since the last call, and counts
        //! afresh: the next Decompress reads from the start of the buffer it is given. For callers
        //! that hand over each chunk of input in a buffer of its own.
        unsigned int TakeConsumedInput();

    private:
        static void* AllocateMem(void* opaque, std::size_t size);
        static void FreeMem(void* opaque, void* address);

        struct InputBuffer
        {
            const void* m_source = nullptr;
            std::size_t m_size = 0;
            std::size_t m_position = 0;
        };
        struct OutputBuffer
        {
            void* m_destination = nullptr;
            std::size_t m_size = 0;
            std::size_t m_position = 0;
        };

        ZSTD_CCtx_s* m_streamCompression = nullptr;
        ZSTD_DCtx_s* m_streamDecompression = nullptr;
        IAllocator* m_allocator = nullptr;
        InputBuffer m_inBuffer;
        OutputBuffer m_outBuffer;
        u64 m_nextBlockSize = 0;
        u32 m_compressedBufferIndex = 0;
    };
} // namespace VQ
