/*
 * Adapts the ZLib wrapper to the seek-point compressor that it plugs into. SetCodecHeader must
 * supply the two-byte zlib header before RestartDecompression, because a restart primes the
 * decoder with it. A write goes from StartCompression through Compress calls whose flush value
 * marks plain data, a seek point or the end.
 */
#include <VqCore/IO/CompressorZLib.h>

#include <algorithm>
#include <cstring>

namespace VQ::IO
{
    namespace
    {
        // The values are positional and must keep the member order of Format. The leading size
        // matches what SetCodecHeader copies, and the %d placeholders in each message must keep
        // their number and order.
        const SeekPointCompressor::Format ZLibFormat = {
            sizeof(ZLib::Header),
            false,
            0,
            nullptr,
            "Decompress cache size %d must be multiple of 32 KB!",
            "Data buffer size %d must be multiple of 32 KB!",
            "CompressorZLib has it's data buffer still referenced, it means that %d compressed streams have NOT closed! Freeing data...",
            "Buffer usecount should be 0 if the buffer is NULL",
            "Invalid data buffer! We should have a non null pointer!",
            "We did not read enough data, we have only %d bytes left in the buffer and we need %d!",
            "We should have at least one seek point for the entire stream!",
            "We have an invalid archive, this is impossible!",
            "Stream has compressor already enabled!",
            "This stream doesn't have compression enabled! Call Stream::WriteCompressed after you create the file!",
            "We can write compressed data only at the end of the stream!",
            "You can't write while reading/decompressing a compressed stream!",
            "You can't read while writing/compressing a compressed stream!",
            "Stream is not open to be closed!",
            "This stream doesn't have decompression enabled!",
            "This should be impossible, we should always have a valid seek point at 0 offset!",
            "Read offset should always be before the end of stream!",
        };
    } // namespace

    void CompressorZLibData::StartCompression(int compressionLevel)
    {
        // Clamped before the cast: 0 becomes 1, 12 becomes 9, and a negative level cannot turn
        // into a huge unsigned number.
        m_zlib.StartCompressor(static_cast<unsigned int>(std::clamp(compressionLevel, 1, 9)));
    }

    unsigned int CompressorZLibData::Compress(const void* input, unsigned int& remaining, void* output, unsigned int outputSize, Flush flush)
    {
        // A full flush also resets deflate's history, so data after a seek point does not refer
        // back past it and inflate can begin there.
        const ZLib::FlushType flushType = flush == Flush::SeekPoint ? ZLib::FT_FULL_FLUSH : flush == Flush::Finish ? ZLib::FT_FINISH : ZLib::FT_NO_FLUSH;
        return m_zlib.Compress(input, remaining, output, outputSize, flushType);
    }

    void CompressorZLibData::RestartDecompression()
    {
        // A decoder that already exists is reset for the jump to another seek point; the first
        // restart has none yet and starts one.
        if (m_zlib.IsDecompressorStarted())
        {
            m_zlib.ResetDecompressor(&m_zlibHeader);
        }
        else
        {
            m_zlib.StartDecompressor(&m_zlibHeader);
        }
    }

    unsigned int CompressorZLibData::Decompress(const void* input, unsigned int inputSize, void* output, unsigned int& outputSize)
    {
        return m_zlib.Decompress(input, inputSize, output, outputSize);
    }

    void CompressorZLibData::SetCodecHeader(const u8* bytes)
    {
        std::memcpy(&m_zlibHeader, bytes, sizeof(m_zlibHeader));
    }

    CompressorZLib::CompressorZLib(unsigned int decompressionCachePerStream, unsigned int dataBufferSize)
        : SeekPointCompressor(ZLibFormat, decompressionCachePerStream, dataBufferSize)
    {
    }
} // namespace VQ::IO
