/*
 * Adapts the ZStd wrapper to the seek-point compressor, with separate frames as the units a read
 * can start from. RestartDecompression feeds each new decoder the four-byte frame magic stored by
 * SetCodecHeader, after which Decompress continues with the bytes that follow the magic. Both
 * drain the wrapper's consumed-input count after each step, so that the next step counts only its
 * own input.
 */
#include <VqCore/IO/CompressorZStd.h>

#include <VqCore/Debug/Report.h>

#include <cstring>

namespace VQ::IO
{
    namespace
    {
        // The values are positional and must keep the member order of Format. The third one covers
        // the magic that opens the frame after a seek point; the zlib table has 0 there because
        // its segments carry no such prefix.
        const SeekPointCompressor::Format ZStdFormat = {
            sizeof(u32),
            true,
            sizeof(u32), // the next frame's magic
            "CompressorZStd",
            "Decompress cache size %d must be multiple of 32 KB.",
            "Data buffer size %d must be multiple of 32 KB.",
            "CompressorZStd has it's data buffer still referenced, it means that %d compressed streams have NOT closed. Freeing data...",
            "Buffer usecount should be 0 if the buffer is NULL.",
            "Invalid data buffer. We should have a non null pointer.",
            "We did not read enough data, we have only %d bytes left in the buffer and we need %d.",
            "We should have at least one seek point for the entire stream.",
            "We have an invalid archive, this is impossible.",
            "Stream has compressor already enabled.",
            "This stream doesn't have compression enabled. Call Stream::WriteCompressed after you create the file.",
            "We can write compressed data only at the end of the stream.",
            "You can't write while reading/decompressing a compressed stream.",
            "You can't read while writing/compressing a compressed stream.",
            "Stream is not open to be closed.",
            "This stream doesn't have decompression enabled.",
            "This should be impossible, we should always have a valid seek point at 0 offset.",
            "Read offset should always be before the end of stream.",
        };
    } // namespace

    void CompressorZStdData::StartCompression(int compressionLevel)
    {
        // Levels below 1, negative ones included, become 1 before the unsigned cast; 19 stays 19.
        m_zstd.StartCompressor(static_cast<unsigned int>(compressionLevel < 1 ? 1 : compressionLevel));
    }

    unsigned int CompressorZStdData::Compress(const void* input, unsigned int& remaining, void* output, unsigned int outputSize, Flush flush)
    {
        // Both a seek point and the finish end the frame: a decoder can only start at a frame.
        const ZStd::FlushType flushType = flush == Flush::None ? ZStd::FT_CONTINUE : ZStd::FT_END;
        return m_zstd.Compress(input, remaining, output, outputSize, flushType);
    }

    void CompressorZStdData::RestartDecompression()
    {
        // A fresh decoder starts at a frame; it is primed with the frame magic that the file keeps apart.
        if (m_zstd.IsDecompressorStarted())
        {
            m_zstd.StopDecompressor();
        }
        m_zstd.StartDecompressor();
        u8 scratch[4];
        u64 nextBlockSize = 0;
        m_zstd.Decompress(&m_zstdHeader, sizeof(m_zstdHeader), scratch, sizeof(scratch), &nextBlockSize);
        // Taken outside the assert, so the four primed bytes are not counted towards the first
        // chunk of real input.
        const unsigned int consumed = m_zstd.TakeConsumedInput();
        VQ_Assert(consumed == sizeof(m_zstdHeader), "If you provided a valid header it should have been processed.");
    }

    // outputSize comes in as the room available and leaves as the room left: with 1000 given and
    // 300 bytes produced it becomes 700. The return value is the input used up; on a decoder error
    // it is 0 and outputSize is not reduced.
    unsigned int CompressorZStdData::Decompress(const void* input, unsigned int inputSize, void* output, unsigned int& outputSize)
    {
        // Each chunk of input comes in a buffer of its own, so the wrapper's running position is taken after every step.
        u64 nextBlockSize = 0;
        const unsigned int produced = m_zstd.Decompress(input, inputSize, output, outputSize, &nextBlockSize);
        // Taken before the error test, so a failed step leaves no count behind for the next one.
        const unsigned int consumed = m_zstd.TakeConsumedInput();
        if (produced == ZStd::DecompressError)
        {
            return 0;
        }
        outputSize -= produced;
        return consumed;
    }

    void CompressorZStdData::SetCodecHeader(const u8* bytes)
    {
        std::memcpy(&m_zstdHeader, bytes, sizeof(m_zstdHeader));
    }

    CompressorZStd::CompressorZStd(unsigned int decompressionCachePerStream, unsigned int dataBufferSize)
        : SeekPointCompressor(ZStdFormat, decompressionCachePerStream, dataBufferSize)
    {
    }
} // namespace VQ::IO
