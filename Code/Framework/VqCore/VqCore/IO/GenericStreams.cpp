/*
 * Implements the generic stream helpers and three streams: over a native file, over caller-owned
 * memory and over standard output. The base class builds copying and offset access from the
 * virtual Seek, Read and Write, so a derived stream gets them without further work. MemoryStream
 * uses the base's seek arithmetic and replaces its copy loop with a direct read into its memory.
 * Transfers return the number of bytes moved, which may be less than requested.
 */
#include <VqCore/IO/GenericStreams.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace VQ::IO
{
    // GenericStream

    SizeType GenericStream::WriteFromStream(SizeType bytes, GenericStream* source)
    {
        if (!source)
        {
            VQ_Assert(false, "Cannot copy from a null input stream.");
            return 0;
        }
        VQ_Assert(source != this, "Can't write and read from the same stream.");
        constexpr SizeType PassSize = 256;
        char buffer[PassSize];
        // Counts what Write accepted, not what was read. If a source holds 300 bytes and 600 are
        // requested, the passes ask for 256, 256 and 88, receive 256, 44 and 0, and a target that
        // takes everything gives 300.
        SizeType written = 0;
        // The number of passes is fixed by the request: a short read does not end the copy.
        for (SizeType remaining = bytes; remaining > 0; remaining -= std::min(remaining, PassSize))
        {
            const SizeType read = source->Read(std::min(remaining, PassSize), buffer);
            if (read > 0)
            {
                written += Write(read, buffer);
            }
        }
        return written;
    }

    // A negative offset means reading from the current position. The position is not restored
    // afterwards: the stream stays where the read ended.
    SizeType GenericStream::ReadAtOffset(SizeType bytes, void* buffer, OffsetType offset)
    {
        if (offset >= 0)
        {
            Seek(offset, SeekMode::Begin);
        }
        return Read(bytes, buffer);
    }

    SizeType GenericStream::WriteAtOffset(SizeType bytes, const void* buffer, OffsetType offset)
    {
        if (offset >= 0)
        {
            Seek(offset, SeekMode::Begin);
        }
        return Write(bytes, buffer);
    }

    // Turns a signed move into an absolute position, stopping at 0 and at the largest SizeType
    // instead of wrapping. With a length of 100 and SeekMode::End, -30 gives 70, -130 gives 0 and
    // 20 gives 120; positions past the end are allowed.
    SizeType GenericStream::ComputeSeekPosition(OffsetType bytes, SeekMode mode) const
    {
        // Negating in the unsigned type gives the right size even for the most negative offset,
        // whose negation does not fit the signed type.
        const SizeType magnitude = bytes < 0 ? 0 - static_cast<SizeType>(bytes) : static_cast<SizeType>(bytes);
        if (mode == SeekMode::Begin)
        {
            return bytes > 0 ? magnitude : 0;
        }
        const SizeType base = mode == SeekMode::Current ? GetCurPos() : GetLength();
        if (bytes > 0)
        {
            // A sum that wrapped round would land back inside the data; past the end is past the end.
            return magnitude > std::numeric_limits<SizeType>::max() - base ? std::numeric_limits<SizeType>::max() : base + magnitude;
        }
        return magnitude > base ? 0 : base - magnitude;
    }

    // The cast relies on both enums numbering start, current and end alike. A value outside 0 to 2
    // asserts and falls back to the start.
    SystemFile::SeekMode ConvertStreamToSystemFileSeekMode(GenericStream::SeekMode mode)
    {
        const u32 value = static_cast<u32>(mode);
        if (value > 2)
        {
            VQ_Assert(false, "Invalid Seek mode specified %d", static_cast<int>(value));
            return SystemFile::SeekMode::SeekFromStart;
        }
        return static_cast<SystemFile::SeekMode>(value);
    }

    // SystemFileStream

    SystemFileStream::SystemFileStream(SystemFile&& file)
        : m_file(std::move(file))
    {
    }

    // The file is taken as it is: the mode is only recorded, for instance for a later ReOpen, and
    // is not applied to a file already open.
    SystemFileStream::SystemFileStream(SystemFile&& file, OpenMode mode)
        : m_file(std::move(file))
        , m_mode(mode)
    {
    }

    SystemFileStream::SystemFileStream(const char* path, OpenMode mode)
    {
        Open(path, mode);
    }

    SystemFileStream::SystemFileStream(SystemFileStream&& other) noexcept
        : m_file(std::move(other.m_file))
        , m_mode(other.m_mode)
    {
    }

    SystemFileStream& SystemFileStream::operator=(SystemFileStream&& other) noexcept
    {
        if (this != &other)
        {
            m_file = std::move(other.m_file);
            m_mode = other.m_mode;
        }
        return *this;
    }

    SystemFileStream::~SystemFileStream() = default;

    bool SystemFileStream::Open(const char* path, OpenMode mode)
    {
        // Recorded before the attempt, so it is kept even when the open fails.
        m_mode = mode;
        Close();
        // The native file keeps its former name for a path it cannot take (none, or too long):
        // opened or reopened with the new mode, that earlier file would be written over.
        m_file = SystemFile();
        return path != nullptr && m_file.Open(path, TranslateOpenModeToSystemFileMode(path, mode));
    }

    void SystemFileStream::Seek(OffsetType bytes, SeekMode mode)
    {
        m_file.Seek(bytes, ConvertStreamToSystemFileSeekMode(mode));
    }

    SizeType SystemFileStream::Read(SizeType bytes, void* buffer)
    {
        return m_file.Read(bytes, buffer);
    }

    SizeType SystemFileStream::Write(SizeType bytes, const void* buffer)
    {
        // The native file takes the buffer first and the size second when writing, the reverse of
        // its Read.
        return m_file.Write(buffer, bytes);
    }

    SizeType SystemFileStream::GetCurPos() const
    {
        return m_file.Tell();
    }

    SizeType SystemFileStream::GetLength() const
    {
        return m_file.Length();
    }

    bool SystemFileStream::ReOpen()
    {
        VQ_Assert(m_mode != OpenMode::Invalid,
            "File must have been opened at least once with valid OpenMode flags in order to be reopened");
        // The stream ends up closed even when the mode is invalid and nothing can be reopened. The
        // test below repeats the assert's condition for when execution continues past it.
        Close();
        if (m_mode == OpenMode::Invalid)
        {
            return false;
        }
        // A copy, so the path passed on does not point into the very object being opened. Open of
        // this class is not used because it replaces m_file, and the name with it.
        const SystemFile::FileName path(m_file.Name());
        return m_file.Open(path.c_str(), TranslateOpenModeToSystemFileMode(path.c_str(), m_mode));
    }

    void SystemFileStream::Close()
    {
        m_file.Close();
    }

    // Callable only on a stream being given up, as in std::move(stream).MoveSystemFile(). The file
    // passes to the caller without being closed here.
    SystemFile SystemFileStream::MoveSystemFile() &&
    {
        return std::move(m_file);
    }

    // MemoryStream

    MemoryStream::MemoryStream(const void* buffer, SizeType length)
        : m_buffer(buffer)
        , m_capacity(length)
        , m_length(length)
        , m_mode(ReadOnly)
    {
    }

    // The memory is borrowed and must outlive the stream. length says how many bytes already hold
    // data and bounds reading; capacity bounds writing, so length must not exceed it.
    MemoryStream::MemoryStream(void* buffer, SizeType capacity, SizeType length)
        : m_buffer(buffer)
        , m_capacity(capacity)
        , m_length(length)
        , m_mode(ReadWrite)
    {
    }

    // The offset may land beyond the data or even the capacity; Read and PrepareForWrite then give
    // 0. Writing between length and capacity is possible and extends the length over the gap,
    // whose bytes keep what the memory held.
    void MemoryStream::Seek(OffsetType bytes, SeekMode mode)
    {
        m_offset = ComputeSeekPosition(bytes, mode);
    }

    SizeType MemoryStream::Read(SizeType bytes, void* buffer)
    {
        // A stream without memory is closed: nothing to read.
        if (!m_buffer || m_offset >= m_length)
        {
            return 0;
        }
        // The test above guarantees m_offset is below m_length, so the subtraction cannot wrap.
        // With length 10 and offset 8, a request for 5 bytes gets 2.
        const SizeType count = std::min(m_length - m_offset, bytes);
        // Copes with a destination that overlaps the stream's own memory, which memcpy would not
        // allow.
        std::memmove(buffer, static_cast<const char*>(m_buffer) + m_offset, static_cast<std::size_t>(count));
        m_offset += count;
        return count;
    }

    // Says how many bytes fit from the offset to the capacity, without changing anything. With
    // capacity 16 and offset 12, a request for 10 gives 4; a stream without memory gives 0.
    SizeType MemoryStream::PrepareForWrite(SizeType bytes) const
    {
        return !m_buffer || m_offset >= m_capacity ? 0 : std::min(m_capacity - m_offset, bytes);
    }

    bool MemoryStream::CheckWritable() const
    {
        VQ_Assert(m_mode == ReadWrite, "This memory stream is not writable!");
        return m_mode == ReadWrite;
    }

    // Overwriting inside the data leaves the length alone: length 10, offset 2 and 3 bytes give
    // offset 5, length 10. From offset 8, 5 bytes move both to 13.
    void MemoryStream::Advance(SizeType written)
    {
        m_offset += written;
        m_length = std::max(m_length, m_offset);
    }

    SizeType MemoryStream::Write(SizeType bytes, const void* buffer)
    {
        if (!CheckWritable())
        {
            return 0;
        }
        const SizeType count = PrepareForWrite(bytes);
        // Leaving here also keeps a null m_buffer out of the pointer arithmetic below.
        if (count == 0)
        {
            return 0;
        }
        // The buffer was given writable to the read-write constructor.
        std::memcpy(const_cast<char*>(static_cast<const char*>(m_buffer)) + m_offset, buffer, static_cast<std::size_t>(count));
        Advance(count);
        return count;
    }

    SizeType MemoryStream::WriteFromStream(SizeType bytes, GenericStream* source)
    {
        if (!CheckWritable())
        {
            return 0;
        }
        if (!source)
        {
            VQ_Assert(false, "Cannot copy from a null input stream.");
            return 0;
        }
        if (source == this)
        {
            // Its own read would advance the offset and the write would advance it again, past the data.
            VQ_Assert(false, "Can't write and read from the same stream.");
            return 0;
        }
        const SizeType count = PrepareForWrite(bytes);
        if (count == 0)
        {
            return 0;
        }
        // Reads straight into the stream's memory with one call, so a short read ends the copy,
        // unlike the base version. Only the bytes delivered advance the offset, not the room that
        // was offered.
        const SizeType delivered = source->Read(count, const_cast<char*>(static_cast<const char*>(m_buffer)) + m_offset);
        Advance(delivered);
        return delivered;
    }

    // StdoutStream

    StdoutStream::~StdoutStream()
    {
        // Pushes out text still buffered by the C library; stdout itself stays open for the rest
        // of the process.
        std::fflush(stdout);
    }

    void StdoutStream::Seek(OffsetType, SeekMode)
    {
        VQ_Assert(false, "Cannot seek in stdout stream");
    }

    SizeType StdoutStream::Read(SizeType, void*)
    {
        VQ_Assert(false, "The stdout file handle cannot be read from");
        return 0;
    }

    SizeType StdoutStream::Write(SizeType bytes, const void* buffer)
    {
        if (bytes == 0)
        {
            return 0;
        }
        // An item size of 1 makes fwrite return a count of bytes, so a partial write is reported
        // as such.
        return std::fwrite(buffer, 1, static_cast<std::size_t>(bytes), stdout);
    }
} // namespace VQ::IO
