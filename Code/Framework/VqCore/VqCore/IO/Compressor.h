#pragma once
// The codec side of compressor streams. A compressed file starts with a 16-byte
// header: "VQCS", the compressor's type id (big-endian u32) and the
// uncompressed size (big-endian u64); the compressor's own header, its data and
// its seek-point table follow. Each compressor keeps per-stream state in a
// CompressorData attached to the stream.

#include <VqCore/IO/GenericStreams.h>

namespace VQ::IO
{
    class CompressorStream;
    class Compressor;

    //! Per-stream state of a compressor; each compressor derives its own.
    class CompressorData
    {
    public:
        virtual ~CompressorData() = default;

        Compressor* m_compressor = nullptr;
        //! Bytes written so far, or the size read from the header.
        SizeType m_uncompressedSize = 0;
    };

    class Compressor
    {
    public:
        static constexpr u32 HeaderSize = 16;
        static constexpr char Magic[4] = { 'V', 'Q', 'C', 'S' };

        virtual ~Compressor() = default;

        virtual u32 GetTypeId() const = 0;
        //! Takes the bytes that follow the 16-byte header.
        virtual bool ReadHeaderAndData(CompressorStream* stream, u8* data, u32 dataSize) = 0;
        //! Writes the 16-byte header at offset 0 of the wrapped stream.
        virtual bool WriteHeaderAndData(CompressorStream* stream);
        //! Offsets are uncompressed offsets.
        virtual SizeType Read(CompressorStream* stream, SizeType byteSize, SizeType offset, void* buffer) = 0;
        virtual SizeType Write(CompressorStream* stream, SizeType byteSize, const void* data, SizeType offset = SizeType(-1)) = 0;
        virtual bool WriteSeekPoint(CompressorStream* stream);
        virtual bool StartCompressor(CompressorStream* stream, int compressionLevel, SizeType autoSeekDataSize);
        virtual bool Close(CompressorStream* stream) = 0;
    };

    //! Fixed-width integers in the byte order the compressed format asks for.
    namespace CompressorByteOrder
    {
        template<class T>
        void StoreBigEndian(u8* out, T value)
        {
            for (size_t i = 0; i < sizeof(T); ++i)
            {
                out[i] = static_cast<u8>(value >> (8 * (sizeof(T) - 1 - i)));
            }
        }

        template<class T>
        T LoadBigEndian(const u8* in)
        {
            T value = 0;
            for (size_t i = 0; i < sizeof(T); ++i)
            {
                value = static_cast<T>((value << 8) | in[i]);
            }
            return value;
        }

        template<class T>
        void StoreLittleEndian(u8* out, T value)
        {
            for (size_t i = 0; i < sizeof(T); ++i)
            {
                out[i] = static_cast<u8>(value >> (8 * i));
            }
        }

        template<class T>
        T LoadLittleEndian(const u8* in)
        {
            T value = 0;
            for (size_t i = sizeof(T); i > 0; --i)
            {
                value = static_cast<T>((value << 8) | in[i - 1]);
            }
            return value;
        }
    } // namespace CompressorByteOrder
} // namespace VQ::IO

namespace VQ::IO
{
    //! The part of a read request still to be filled, served from a decompressed cache.
    struct CompressorCacheRequest
    {
        u8* m_buffer;
        u64 m_offset;
        SizeType m_size;
        SizeType m_copied;

        //! Copies the overlap of the cache [cacheOffset, cacheOffset + cacheSize) when the cache covers
        //! the request's start (the request shrinks from the front) or its end (from the back).
        void ServeFrom(const u8* cache, u64 cacheOffset, u64 cacheSize);
    };
} // namespace VQ::IO
