#pragma once
// The zstd compressor of compressor streams. A zstd decoder cannot start in the
// middle of a frame, so every seek point ends the frame and the next segment is
// a new frame; since each frame opens with the same four-byte magic, which the
// file keeps as the codec's leading bytes, a seek point lies just past that
// magic and a restarted decoder is primed with it, as at the file's start. The
// seek-point count and table are little-endian.

#include <VqCore/Compression/ZStd.h>
#include <VqCore/IO/SeekPointCompressor.h>

namespace VQ::IO
{
    using CompressorZStdSeekPoint = CompressorSeekPoint;

    class CompressorZStdData : public SeekPointCompressorData
    {
    public:
        void StartCompression(int compressionLevel) override;
        bool IsCompressing() const override { return m_zstd.IsCompressorStarted(); }
        unsigned int Compress(const void* input, unsigned int& remaining, void* output, unsigned int outputSize, Flush flush) override;
        void RestartDecompression() override;
        bool IsDecompressing() const override { return m_zstd.IsDecompressorStarted(); }
        unsigned int Decompress(const void* input, unsigned int inputSize, void* output, unsigned int& outputSize) override;
        void SetCodecHeader(const u8* bytes) override;

        ZStd m_zstd;
        u32 m_zstdHeader = 0;
    };

    class CompressorZStd : public SeekPointCompressor
    {
    public:
        CompressorZStd(unsigned int decompressionCachePerStream = 64 * 1024, unsigned int dataBufferSize = 128 * 1024);

        static u32 TypeId() { return 0x72FD505E; } // Crc32 of "zstd"
        u32 GetTypeId() const override { return TypeId(); }

    protected:
        SeekPointCompressorData* CreateData() override { return new CompressorZStdData(); }
    };
} // namespace VQ::IO
