/*
 * BuildZip turns a list of entries into the bytes of an archive, with strings serving as byte
 * buffers throughout. Each entry's data goes through Compress, and Put writes the header fields
 * around the result. Local records and directory records grow in two separate buffers, which are
 * joined once the last entry is written.
 */
#pragma once
// Zip images built in memory for the archive tests: stored, raw-deflate,
// zstd and LZ4-frame entries with their local and central headers.

#include <VqCore/base.h>

#include <lz4frame.h>
#include <string>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace VqTest
{
    using VQ::u16;
    using VQ::u32;

    // The headers tell only Store from the rest: the three compressed codecs share one method
    // number, so a reader has to tell them apart by the payload.
    enum class Codec
    {
        Store,
        Deflate,
        Zstd,
        Lz4,
    };

    //! Letters of a small alphabet in a scrambled order: about half their size when compressed.
    inline std::string ScrambledText(std::size_t size)
    {
        std::string text(size, '\0');
        // A fixed seed gives the same text for the same size on every run.
        u32 seed = 12345;
        for (char& letter : text)
        {
            seed = seed * 1103515245u + 12345u;
            // Four bits choose among 16 letters, a to p, hence the halving. The first step gives
            // seed 3554416254; shifted it is 54236, whose low four bits are 12, the letter m.
            letter = static_cast<char>('a' + ((seed >> 16) & 15));
        }
        return text;
    }

    inline std::string Deflate(const std::string& data)
    {
        z_stream stream{};
        // Negative window bits leave out the zlib header and trailer, as zip entries require.
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // The bound depends on the settings made by the init call, and gives room to finish in a
        // single deflate call.
        std::string out(deflateBound(&stream, data.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }

    inline std::string Compress(Codec codec, const std::string& data)
    {
        switch (codec)
        {
        case Codec::Deflate:
            return Deflate(data);
        case Codec::Zstd:
        {
            std::string out(ZSTD_compressBound(data.size()), '\0');
            out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 1));
            return out;
        }
        case Codec::Lz4:
        {
            std::string out(LZ4F_compressFrameBound(data.size(), nullptr), '\0');
            // The null preferences must match those the bound was computed for.
            out.resize(LZ4F_compressFrame(out.data(), out.size(), data.data(), data.size(), nullptr));
            return out;
        }
        default:
            return data;
        }
    }

    // Callers name T to fix the field's width: a plain 20 would otherwise take four bytes. Bytes
    // go out in memory order, which is zip's order on a little-endian host.
    template<class T>
    void Put(std::string& out, T value)
    {
        out.append(reinterpret_cast<const char*>(&value), sizeof(value));
    }

    struct Entry
    {
        std::string m_name;
        std::string m_data;
        Codec m_codec = Codec::Store;
    };

    //! A zip image: local headers and data, the central directory, the end record and the comment.
    inline std::string BuildZip(const std::vector<Entry>& entries, const std::string& comment = "", int commentLengthError = 0)
    {
        std::string file;
        std::string directory;
        for (const Entry& entry : entries)
        {
            const std::string payload = Compress(entry.m_codec, entry.m_data);
            const u16 method = entry.m_codec == Codec::Store ? 0 : 8;
            // Taken over the uncompressed data, not the payload.
            const u32 crc = static_cast<u32>(crc32(0, reinterpret_cast<const Bytef*>(entry.m_data.data()), static_cast<uInt>(entry.m_data.size())));
            // Read before the local header is added. A stored first entry with a 5-byte name and 3
            // bytes of data takes 30 + 5 + 3, so the second gets offset 38.
            const u32 offset = static_cast<u32>(file.size());
            Put<u32>(file, 0x04034B50);
            Put<u16>(file, 20);
            Put<u16>(file, 0);
            Put<u16>(file, method);
            Put<u16>(file, 0x6DAF);
            Put<u16>(file, 0x5A21);
            Put<u32>(file, crc);
            Put<u32>(file, static_cast<u32>(payload.size()));
            Put<u32>(file, static_cast<u32>(entry.m_data.size()));
            Put<u16>(file, static_cast<u16>(entry.m_name.size()));
            Put<u16>(file, 0);
            file += entry.m_name + payload;

            Put<u32>(directory, 0x02014B50);
            Put<u16>(directory, 20);
            Put<u16>(directory, 20);
            Put<u16>(directory, 0);
            Put<u16>(directory, method);
            Put<u16>(directory, 0x6DAF);
            Put<u16>(directory, 0x5A21);
            Put<u32>(directory, crc);
            Put<u32>(directory, static_cast<u32>(payload.size()));
            Put<u32>(directory, static_cast<u32>(entry.m_data.size()));
            Put<u16>(directory, static_cast<u16>(entry.m_name.size()));
            Put<u16>(directory, 0);
            Put<u16>(directory, 0);
            Put<u16>(directory, 0);
            Put<u16>(directory, 0);
            Put<u32>(directory, 0);
            Put<u32>(directory, offset);
            directory += entry.m_name;
        }
        // Must be read before the directory is appended, while the size still marks its start.
        const u32 directoryOffset = static_cast<u32>(file.size());
        file += directory;
        Put<u32>(file, 0x06054B50);
        Put<u16>(file, 0);
        Put<u16>(file, 0);
        Put<u16>(file, static_cast<u16>(entries.size()));
        Put<u16>(file, static_cast<u16>(entries.size()));
        Put<u32>(file, static_cast<u32>(directory.size()));
        Put<u32>(file, directoryOffset);
        // A nonzero error makes the declared length disagree with the comment: "note" with 3
        // declares 7 bytes, and 4 follow.
        Put<u16>(file, static_cast<u16>(comment.size() + commentLengthError));
        return file + comment;
    }

} // namespace VqTest
