#pragma once
// One zlib deflate stream and one inflate stream whose memory all comes from a
// framework allocator. Each Compress or Decompress is exactly one zlib call over
// the caller's buffers: no framing, buffering or looping here. Misuse and zlib
// failures are reported through the trace; only progress counts are returned.

#include <VqCore/base.h>

struct z_stream_s;

namespace VQ
{
    class IAllocator;

    class ZLib
    {
    public:
        //! The first two bytes of a zlib stream (method and flags) in memory order.
        using Header = u16;

        //! zlib's own flush values; anything else is passed as no flush.
        enum FlushType : u32
        {
            FT_NO_FLUSH = 0,
            FT_PARTIAL_FLUSH = 1,
            FT_SYNC_FLUSH = 2,
            FT_FULL_FLUSH = 3,
            FT_FINISH = 4,
            FT_BLOCK = 5,
            FT_TREES = 6,
        };

        //! A null allocator means the process-wide system allocator.
        explicit ZLib(IAllocator* allocator = nullptr);
        ~ZLib();
        ZLib(const ZLib&) = delete;
        ZLib& operator=(const ZLib&) = delete;

        void StartCompressor(unsigned int compressionLevel);
        void StopCompressor();
        void ResetCompressor();
        //! After the call inputSize holds the input not consumed; returns the bytes written.
        unsigned int Compress(const void* data, unsigned int& inputSize, void* output, unsigned int outputSize, FlushType flushType = FT_NO_FLUSH);
        unsigned int GetMinCompressedBufferSize(unsigned int sourceSize);
        bool IsCompressorStarted() const { return m_strDeflate != nullptr; }

        void StartDecompressor(Header* header = nullptr);
        void StopDecompressor();
        void ResetDecompressor(Header* header = nullptr);
        //! Positions the decompressor after a zlib header so raw data of the same stream can follow.
        void SetupDecompressHeader(Header header);
        //! After the call outputSize holds the output space still free; returns the input consumed.
        unsigned int Decompress(const void* indata, unsigned int inputSize, void* outdata, unsigned int& outputSize, FlushType flushType = FT_NO_FLUSH);
        bool IsDecompressorStarted() const { return m_strInflate != nullptr; }

        static void* AllocateMem(void* userData, unsigned int items, unsigned int size);
        static void FreeMem(void* userData, void* address);

    private:
        z_stream_s* CreateStream();
        void FreeStream(z_stream_s*& stream);

        z_stream_s* m_strDeflate = nullptr;
        z_stream_s* m_strInflate = nullptr;
        IAllocator* m_allocator = nullptr;
    };
} // namespace VQ
