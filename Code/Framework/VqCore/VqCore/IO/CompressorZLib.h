#pragma once
// Compressed files as a run of segments that each begin at a seek point (a
// full flush), followed by a table of the seek points. Any uncompressed range
// is read by restarting inflate at the nearest seek point at or before it,
// primed with the stream's two-byte zlib header; repeated and following reads
// are served from a per-stream cache. Seek points and their count are
// big-endian.

#include <VqCore/Compression/ZLib.h>
#include <VqCore/IO/Compressor.h>
#include <VqCore/std/containers.h>

namespace VQ::IO
{
    struct CompressorZLibSeekPoint
    {
        u64 m_compressedOffset;
        u64 m_uncompressedOffset;
    };

    class CompressorZLibData : public CompressorData
    {
    public:
        explicit CompressorZLibData(IAllocator* zlibAllocator = nullptr);
        ~CompressorZLibData() override;

        ZLib m_zlib;
        u64 m_compressedOffset = 0;
        //! Where the seek-point table begins.
        u64 m_compressedDataEnd = 0;
        u8* m_decompressedCache = nullptr;
        u32 m_decompressedCacheDataSize = 0;
        ZLib::Header m_zlibHeader = 0;
        union
        {
            u64 m_decompressedCacheOffset; //!< reading: uncompressed offset of the cache's first byte
            u64 m_autoSeekSize; //!< writing: distance of automatic seek points, 0 for none
        };
        VQStd::vector<CompressorZLibSeekPoint> m_seekPoints;
    };

    class CompressorZLib : public Compressor
    {
    public:
        //! Both sizes must be multiples of 32 KiB.
        CompressorZLib(unsigned int decompressionCachePerStream = 64 * 1024, unsigned int dataBufferSize = 128 * 1024);
        ~CompressorZLib() override;

        static u32 TypeId();
        u32 GetTypeId() const override { return TypeId(); }
        bool ReadHeaderAndData(CompressorStream* stream, u8* data, u32 dataSize) override;
        bool WriteHeaderAndData(CompressorStream* stream) override;
        SizeType Read(CompressorStream* stream, SizeType byteSize, SizeType offset, void* buffer) override;
        SizeType Write(CompressorStream* stream, SizeType byteSize, const void* data, SizeType offset = SizeType(-1)) override;
        bool WriteSeekPoint(CompressorStream* stream) override;
        bool StartCompressor(CompressorStream* stream, int compressionLevel, SizeType autoSeekDataSize) override;
        bool Close(CompressorStream* stream) override;

        void AcquireDataBuffer();
        void ReleaseDataBuffer();
        //! The count of valid bytes now in the data buffer; 0 when the data is exhausted.
        SizeType FillCompressedBuffer(CompressorStream* stream);

    private:
        //! Compresses what the codec still holds with the flush and writes it out.
        bool FlushPending(CompressorStream* stream, CompressorZLibData* data, ZLib::FlushType flushType);

        CompressorStream* m_lastReadStream = nullptr;
        u64 m_lastReadStreamOffset = 0;
        u64 m_lastReadStreamSize = 0;
        u8* m_compressedDataBuffer = nullptr;
        u32 m_compressedDataBufferSize = 0;
        u32 m_compressedDataBufferUseCount = 0;
        u32 m_decompressionCachePerStream = 0;
    };
} // namespace VQ::IO
