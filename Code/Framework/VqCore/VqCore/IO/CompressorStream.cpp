/*
 * Forwards stream calls to a wrapped stream, sending reads and writes through a zlib or zstd
 * compressor while compressor data is attached. Construction and reopening look for a header at
 * offset 0, which picks the compressor and attaches the data for reading; WriteCompressedHeader
 * starts a compressor for writing on an empty stream. The compressor is handed this object on each
 * call, so the wrapped stream must still be open when it finishes. Closing, reopening, destruction
 * and creating another compressor therefore finish and detach the current data first.
 */
#include <VqCore/IO/CompressorStream.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/CompressorZLib.h>
#include <VqCore/IO/CompressorZStd.h>
#include <VqCore/IO/FileIO.h>

#include <cstring>

namespace VQ::IO
{
    namespace
    {
        // How much of the start of a stream is read to find and parse the headers.
        constexpr u32 HeaderReadSize = 4096;
    } // namespace

    CompressorStream::CompressorStream(const char* path, OpenMode mode)
        : m_stream(new FileIOStream(path, mode, false))
        , m_isStreamOwner(true)
    {
        if (m_stream->IsOpen())
        {
            ReadCompressedHeader();
        }
    }

    // A null stream is accepted: the forwarding methods test m_stream and answer with false, zero
    // or an empty name. When deleteStreamOnDestruct is false the caller must keep the stream alive
    // longer than this object, because the destructor still asks it whether it is open.
    CompressorStream::CompressorStream(GenericStream* stream, bool deleteStreamOnDestruct)
        : m_stream(stream)
        , m_isStreamOwner(deleteStreamOnDestruct)
    {
        if (m_stream != nullptr && m_stream->IsOpen())
        {
            ReadCompressedHeader();
        }
    }

    CompressorStream::~CompressorStream()
    {
        // Finishing needs both the compressor and the open wrapped stream, so it comes before
        // either is deleted.
        CloseCompressor();
        if (m_isStreamOwner)
        {
            delete m_stream;
        }
        delete m_compressor;
        delete m_compressorData;
    }

    bool CompressorStream::IsOpen() const
    {
        return m_stream != nullptr && m_stream->IsOpen();
    }

    bool CompressorStream::CanRead() const
    {
        return m_stream != nullptr && m_stream->CanRead();
    }

    bool CompressorStream::CanWrite() const
    {
        return m_stream != nullptr && m_stream->CanWrite();
    }

    void CompressorStream::Seek(OffsetType bytes, SeekMode mode)
    {
        if (m_stream != nullptr)
        {
            m_stream->Seek(bytes, mode);
        }
    }

    SizeType CompressorStream::Read(SizeType bytes, void* buffer)
    {
        if (IsCompressing())
        {
            // The wrapped stream's position is taken as an uncompressed offset here, not as a
            // place in the compressed file.
            return m_compressor->Read(this, bytes, GetCurPos(), buffer);
        }
        return m_stream != nullptr && !m_undecodable ? m_stream->Read(bytes, buffer) : 0;
    }

    SizeType CompressorStream::Write(SizeType bytes, const void* buffer)
    {
        if (IsCompressing())
        {
            return m_compressor->Write(this, bytes, buffer, GetCurPos());
        }
        return m_stream != nullptr ? m_stream->Write(bytes, buffer) : 0;
    }

    SizeType CompressorStream::GetCurPos() const
    {
        return m_stream != nullptr ? m_stream->GetCurPos() : 0;
    }

    SizeType CompressorStream::GetLength() const
    {
        return m_stream != nullptr ? m_stream->GetLength() : 0;
    }

    SizeType CompressorStream::GetUncompressedLength() const
    {
        if (m_compressorData != nullptr)
        {
            return m_compressorData->m_uncompressedSize;
        }
        // A plain stream's length is already its uncompressed length; an undecodable one reports 0
        // to agree with reads that return nothing.
        return m_undecodable ? 0 : GetLength();
    }

    SizeType CompressorStream::ReadAtOffset(SizeType bytes, void* buffer, OffsetType offset)
    {
        if (IsCompressing())
        {
            return m_compressor->Read(this, bytes, static_cast<SizeType>(offset), buffer);
        }
        return m_stream != nullptr && !m_undecodable ? m_stream->ReadAtOffset(bytes, buffer, offset) : 0;
    }

    SizeType CompressorStream::WriteAtOffset(SizeType bytes, const void* buffer, OffsetType offset)
    {
        if (IsCompressing())
        {
            return m_compressor->Write(this, bytes, buffer, static_cast<SizeType>(offset));
        }
        return m_stream != nullptr ? m_stream->WriteAtOffset(bytes, buffer, offset) : 0;
    }

    bool CompressorStream::IsCompressed() const
    {
        return m_compressorData != nullptr;
    }

    const char* CompressorStream::GetFilename() const
    {
        return m_stream != nullptr ? m_stream->GetFilename() : "";
    }

    OpenMode CompressorStream::GetModeFlags() const
    {
        return m_stream != nullptr ? m_stream->GetModeFlags() : OpenMode::Invalid;
    }

    bool CompressorStream::ReOpen()
    {
        if (m_stream == nullptr)
        {
            return false;
        }
        // The header is read again into a new compressor: the data of the current one (a read's seek points, a
        // write still to be finished) goes first, or it would stay attached to a compressor that is gone.
        CloseCompressor();
        const bool reopened = m_stream->ReOpen();
        if (reopened)
        {
            ReadCompressedHeader();
        }
        return reopened;
    }

    void CompressorStream::Close()
    {
        if (m_stream == nullptr)
        {
            return;
        }
        // CloseCompressor skips the finish on a stream that is not open, so closing the wrapped
        // stream first would lose the last bytes of a compressed write.
        CloseCompressor();
        m_stream->Close();
    }

    void CompressorStream::CloseCompressor()
    {
        if (m_stream != nullptr && m_stream->IsOpen() && IsCompressing())
        {
            // Close cannot answer: a file left without its last bytes is told as the stream's state and a warning.
            if (!m_compressor->Close(this))
            {
                m_finishFailed = true;
                VQ_Warning("IO", false, "Unable to finish the compressed stream [%s]: the wrapped stream refused its last bytes!",
                    m_stream->GetFilename());
            }
        }
        // Data left by a wrapped stream closed behind this one's back can no longer be finished.
        SetCompressorData(nullptr);
        // The flag belonged to the header just dropped; the next header read decides again.
        m_undecodable = false;
    }

    bool CompressorStream::WriteCompressedHeader(u32 compressorId, int compressionLevel, SizeType autoSeekSize)
    {
        if (m_compressorData != nullptr)
        {
            VQ_Warning("IO", false, "Compressor already started!");
            return false;
        }
        const SizeType length = GetLength();
        if (length != 0)
        {
            VQ_Warning("IO", false,
                "We can start compressing a stream only before we have written any data to it! Currently you have %llu bytes written!",
                static_cast<unsigned long long>(length));
            return false;
        }
        if (CreateCompressor(compressorId) == nullptr)
        {
            VQ_Warning("IO", false, "Compressor is non-existent, unable to write compressed header");
            return false;
        }
        if (!m_compressor->StartCompressor(this, compressionLevel, autoSeekSize))
        {
            return false;
        }
        // Cleared only once the new start has succeeded, so a refused start keeps an earlier
        // failure visible.
        m_finishFailed = false;
        return true;
    }

    bool CompressorStream::WriteCompressedSeekPoint()
    {
        // A plain stream has no seek point to write, which counts as success, so callers need not
        // check first.
        return IsCompressing() ? m_compressor->WriteSeekPoint(this) : true;
    }

    bool CompressorStream::ReadCompressedHeader()
    {
        if (!CanRead())
        {
            return false;
        }
        if (m_compressorData != nullptr)
        {
            // Already set up, for reading or for writing; a new compressor would orphan the data.
            return true;
        }
        u8 header[HeaderReadSize];
        const SizeType bytesRead = m_stream->ReadAtOffset(sizeof(header), header, 0);
        // The size test comes first so that memcmp sees only bytes that were read. A file holding
        // the header and nothing after it is also treated as plain, since the test asks for at
        // least one byte beyond HeaderSize.
        if (bytesRead <= Compressor::HeaderSize || std::memcmp(header, Compressor::Magic, sizeof(Compressor::Magic)) != 0)
        {
            return false;
        }
        // The id fills bytes 4 to 7 and the uncompressed size bytes 8 to 15, both big-endian
        // whatever order the codec's own table uses. Bytes 73 88 7D 3A, for instance, load as
        // 0x73887D3A, the id of CompressorZLib.
        const u32 compressorId = CompressorByteOrder::LoadBigEndian<u32>(header + 4);
        const u64 uncompressedSize = CompressorByteOrder::LoadBigEndian<u64>(header + 8);
        if (CreateCompressor(compressorId) == nullptr)
        {
            VQ_Assert(false, "Can't create compressor 0x%08x for stream! We can't load this stream!", compressorId);
            VQ_Assert(false, "Failed to setup compressor 0x%08x for stream!", compressorId);
            // Set after CreateCompressor, which runs CloseCompressor and would clear the flag. The
            // result is still true because the magic was found, even though nothing can be
            // decoded.
            m_undecodable = true;
            return true;
        }
        if (m_compressor->ReadHeaderAndData(this, header + Compressor::HeaderSize, static_cast<u32>(bytesRead - Compressor::HeaderSize)))
        {
            // No data was attached before ReadHeaderAndData, which attaches it on success, so the
            // size can be stored only now.
            m_compressorData->m_uncompressedSize = uncompressedSize;
        }
        else
        {
            VQ_Assert(false, "Failed to setup compressor 0x%08x for stream!", compressorId);
            m_undecodable = true;
        }
        return true;
    }

    Compressor* CompressorStream::CreateCompressor(u32 compressorId)
    {
        // The old data is finished by the compressor it was attached with, so this precedes the
        // delete.
        CloseCompressor();
        delete m_compressor;
        m_compressor = nullptr;
        if (compressorId == CompressorZLib::TypeId())
        {
            m_compressor = new CompressorZLib(DecompressionCacheSize, DataBufferSize);
        }
        else if (compressorId == CompressorZStd::TypeId())
        {
            m_compressor = new CompressorZStd(DecompressionCacheSize, DataBufferSize);
        }
        else
        {
            VQ_Assert(false, "Unable to create compressor with type id [0x%08x]", compressorId);
        }
        return m_compressor;
    }

    void CompressorStream::SetCompressorData(CompressorData* compressorData)
    {
        // Takes ownership. Passing the pointer already attached must do nothing, or the data would
        // be deleted and then kept as a dangling pointer.
        if (m_compressorData != compressorData)
        {
            delete m_compressorData;
            m_compressorData = compressorData;
        }
    }
} // namespace VQ::IO
