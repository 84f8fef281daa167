#pragma once
// What the zlib and zstd compressors share: a compressed file is a run of
// segments that each begin at a seek point, followed by a table of the seek
// points. Any uncompressed range is read by restarting the codec at the
// nearest seek point at or before it, primed with the codec's stored leading
// bytes; repeated and following reads are served from a per-stream cache, and
// compressed input is read through a data buffer shared by every stream of the
// compressor. The codec and the format's details (leading-byte count, byte
// order, message texts) come from the derived compressor.

#include <VqCore/IO/Compressor.h>
#include <VqCore/std/containers.h>

namespace VQ::IO
{
    struct CompressorSeekPoint
    {
        u64 m_compressedOffset;
        u64 m_uncompressedOffset;
    };

    //! Per-stream state; the derived data owns the codec and its leading bytes.
    class SeekPointCompressorData : public CompressorData
    {
    public:
        enum class Flush
        {
            None,
            SeekPoint, //!< what follows can be decoded by a restarted codec
            Finish,
        };

        ~SeekPointCompressorData() override;

        virtual void StartCompression(int compressionLevel) = 0;
        virtual bool IsCompressing() const = 0;
        virtual unsigned int Compress(const void* input, unsigned int& remaining, void* output, unsigned int outputSize, Flush flush) = 0;
        //! Starts or restarts decoding as if at the first byte after the codec's leading bytes.
        virtual void RestartDecompression() = 0;
        virtual bool IsDecompressing() const = 0;
        //! Returns the input consumed; outputSize becomes the output space left.
        virtual unsigned int Decompress(const void* input, unsigned int inputSize, void* output, unsigned int& outputSize) = 0;
        virtual void SetCodecHeader(const u8* bytes) = 0;

        u64 m_compressedOffset = 0;
        //! Where the seek-point table begins.
        u64 m_compressedDataEnd = 0;
        u8* m_decompressedCache = nullptr;
        u32 m_decompressedCacheDataSize = 0;
        union
        {
            u64 m_decompressedCacheOffset = 0; //!< reading: uncompressed offset of the cache's first byte
            u64 m_autoSeekSize; //!< writing: distance of automatic seek points, 0 for none
        };
        VQStd::vector<CompressorSeekPoint> m_seekPoints;
        //! Writing: compressed output the wrapped stream refused. What the codec gives out after it cannot be
        //! decoded, so the stream takes nothing more and is never finished into a readable file.
        bool m_outputLost = false;
    };

    class SeekPointCompressor : public Compressor
    {
    public:
        //! The texts and layout details that differ between the codecs.
        struct Format
        {
            u32 m_codecHeaderSize;
            bool m_littleEndian;
            //! Later seek points lie this far past the end of the previous segment.
            u32 m_seekPointSkip;
            const char* m_shortHeaderWindow; //!< null: a short header is an assertion
            const char* m_cacheSizeNotMultiple;
            const char* m_bufferSizeNotMultiple;
            const char* m_bufferStillReferenced;
            const char* m_bufferUseCountNotZero;
            const char* m_invalidDataBuffer;
            const char* m_notEnoughData;
            const char* m_noSeekPoint;
            const char* m_invalidArchive;
            const char* m_alreadyEnabled;
            const char* m_compressionNotEnabled;
            const char* m_writeOnlyAtEnd;
            const char* m_writeWhileReading;
            const char* m_readWhileWriting;
            const char* m_notOpenToClose;
            const char* m_decompressionNotEnabled;
            const char* m_noSeekPointAtZero;
            const char* m_readOffsetPastEnd;
        };

        ~SeekPointCompressor() override;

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

    protected:
        //! Both sizes must be multiples of 32 KiB.
        SeekPointCompressor(const Format& format, unsigned int decompressionCachePerStream, unsigned int dataBufferSize);

        virtual SeekPointCompressorData* CreateData() = 0;

    private:
        u64 FirstDataOffset() const;
        void StoreU32(u8* out, u32 value) const;
        void StoreU64(u8* out, u64 value) const;
        u32 LoadU32(const u8* in) const;
        u64 LoadU64(const u8* in) const;
        bool FlushPending(CompressorStream* stream, SeekPointCompressorData* data, SeekPointCompressorData::Flush flush);

        const Format& m_format;
        CompressorStream* m_lastReadStream = nullptr;
        u64 m_lastReadStreamOffset = 0;
        u64 m_lastReadStreamSize = 0;
        u8* m_compressedDataBuffer = nullptr;
        u32 m_compressedDataBufferSize = 0;
        u32 m_compressedDataBufferUseCount = 0;
        u32 m_decompressionCachePerStream = 0;
    };
} // namespace VQ::IO
