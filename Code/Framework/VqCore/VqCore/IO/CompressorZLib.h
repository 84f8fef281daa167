#pragma once
// The zlib compressor of compressor streams: seek points are full flushes, and
// inflate restarts at one primed with the stream's two-byte zlib header. The
// seek-point count and table are big-endian.

#include <VqCore/Compression/ZLib.h>
#include <VqCore/IO/SeekPointCompressor.h>

namespace VQ::IO
{
    using CompressorZLibSeekPoint = CompressorSeekPoint;

    class CompressorZLibData : public SeekPointCompressorData
    {
    public:
        void StartCompression(int compressionLevel) override;
        bool IsCompressing() const override { return m_zlib.IsCompressorStarted(); }
        unsigned int Compress(const void* input, unsigned int& remaining, void* output, unsigned int outputSize, Flush flush) override;
        void RestartDecompression() override;
        bool IsDecompressing() const override { return m_zlib.IsDecompressorStarted(); }
        unsigned int Decompress(const void* input, unsigned int inputSize, void* output, unsigned int& outputSize) override;
        void SetCodecHeader(const u8* bytes) override;

        ZLib m_zlib;
        ZLib::Header m_zlibHeader = 0;
    };

    class CompressorZLib : public SeekPointCompressor
    {
    public:
        CompressorZLib(unsigned int decompressionCachePerStream = 64 * 1024, unsigned int dataBufferSize = 128 * 1024);

        static u32 TypeId() { return 0x73887D3A; } // Crc32 of "zlib"
        u32 GetTypeId() const override { return TypeId(); }

    protected:
        SeekPointCompressorData* CreateData() override { return new CompressorZLibData(); }
    };
} // namespace VQ::IO
