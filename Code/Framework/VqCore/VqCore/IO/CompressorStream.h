#pragma once
// A stream over another stream that reads and writes through a compressor when
// the wrapped data carries the compressed-file header, and passes everything
// through otherwise. It keeps no cursor of its own: its position is the wrapped
// stream's, so compressed data is addressed with ReadAtOffset, or with a Seek
// to the uncompressed offset right before each Read.

#include <VqCore/IO/Compressor.h>
#include <VqCore/IO/GenericStreams.h>

namespace VQ::IO
{
    class CompressorStream : public GenericStream
    {
    public:
        static constexpr u32 DecompressionCacheSize = 64 * 1024;
        static constexpr u32 DataBufferSize = 128 * 1024;

        //! Opens the path through the installed file IO and owns that stream.
        CompressorStream(const char* path, OpenMode mode);
        CompressorStream(GenericStream* stream, bool deleteStreamOnDestruct);
        ~CompressorStream() override;
        CompressorStream(const CompressorStream&) = delete;
        CompressorStream& operator=(const CompressorStream&) = delete;

        bool IsOpen() const override;
        bool CanSeek() const override { return true; }
        bool CanRead() const override;
        bool CanWrite() const override;
        void Seek(OffsetType bytes, SeekMode mode) override;
        SizeType Read(SizeType bytes, void* buffer) override;
        SizeType Write(SizeType bytes, const void* buffer) override;
        SizeType GetCurPos() const override;
        SizeType GetLength() const override;
        SizeType ReadAtOffset(SizeType bytes, void* buffer, OffsetType offset = -1) override;
        SizeType WriteAtOffset(SizeType bytes, const void* buffer, OffsetType offset = -1) override;
        bool IsCompressed() const override;
        const char* GetFilename() const override;
        OpenMode GetModeFlags() const override;
        bool ReOpen() override;
        void Close() override;

        SizeType GetCompressedLength() const { return GetLength(); }
        SizeType GetUncompressedLength() const;

        //! Starts compressed writing; only on an empty wrapped stream.
        bool WriteCompressedHeader(u32 compressorId, int compressionLevel = 1, SizeType autoSeekSize = 0);
        bool WriteCompressedSeekPoint();
        //! True when the magic was found; IsCompressed tells whether reads decompress, and a stream
        //! whose compressor could not be set up reads nothing.
        bool ReadCompressedHeader();
        Compressor* CreateCompressor(u32 compressorId);

        //! True when the compressed file this stream wrote could not be finished by its Close, its ReOpen or
        //! its destruction (the wrapped stream refused the last bytes): the file is not whole. Cleared when a
        //! new compressed file is started.
        bool HasFinishFailed() const { return m_finishFailed; }

        CompressorData* GetCompressorData() const { return m_compressorData; }
        //! Replaces the attached data and destroys the previous one.
        void SetCompressorData(CompressorData* compressorData);
        GenericStream* GetWrappedStream() const { return m_stream; }

    private:
        bool IsCompressing() const { return m_compressorData != nullptr && m_compressor != nullptr; }
        //! Finishes and detaches the attached data; the stream is plain afterwards.
        void CloseCompressor();

        GenericStream* m_stream = nullptr;
        bool m_isStreamOwner = false;
        CompressorData* m_compressorData = nullptr;
        Compressor* m_compressor = nullptr;
        //! The header says compressed but no compressor could take it (an unknown codec, a damaged
        //! table): its bytes are a container, not the content, so reads give nothing.
        bool m_undecodable = false;
        bool m_finishFailed = false;
    };
} // namespace VQ::IO
