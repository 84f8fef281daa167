#pragma once
// The byte-stream interface every reader and writer of the framework goes
// through, with three streams beside it: over a native file, over a
// caller's buffer and over standard output. Failures are results (fewer
// bytes than asked, false); misuse is reported as asserts and the call goes on.

#include <VqCore/IO/OpenMode.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/base.h>

namespace VQ::IO
{
    using SizeType = u64;
    using OffsetType = s64;

    class GenericStream
    {
    public:
        enum class SeekMode : u32
        {
            Begin = 0,
            Current = 1,
            End = 2,
        };

        virtual ~GenericStream() = default;

        virtual bool IsOpen() const = 0;
        virtual bool CanSeek() const = 0;
        virtual bool CanRead() const = 0;
        virtual bool CanWrite() const = 0;
        virtual void Seek(OffsetType bytes, SeekMode mode) = 0;
        virtual SizeType Read(SizeType bytes, void* buffer) = 0;
        virtual SizeType Write(SizeType bytes, const void* buffer) = 0;
        //! Copies in 256-byte passes, one per started 256 bytes, whatever the reads deliver.
        virtual SizeType WriteFromStream(SizeType bytes, GenericStream* source);
        virtual SizeType GetCurPos() const = 0;
        virtual SizeType GetLength() const = 0;
        //! A negative offset reads at the current position.
        virtual SizeType ReadAtOffset(SizeType bytes, void* buffer, OffsetType offset = -1);
        virtual SizeType WriteAtOffset(SizeType bytes, const void* buffer, OffsetType offset = -1);
        virtual bool IsCompressed() const { return false; }
        virtual const char* GetFilename() const { return ""; }
        virtual OpenMode GetModeFlags() const { return OpenMode::Invalid; }
        virtual bool ReOpen() { return true; }
        virtual void Close() {}

        //! Clamped at 0 below, not limited above; modes past End count from the end.
        SizeType ComputeSeekPosition(OffsetType bytes, SeekMode mode) const;
    };

    SystemFile::SeekMode ConvertStreamToSystemFileSeekMode(GenericStream::SeekMode mode);

    class SystemFileStream : public GenericStream
    {
    public:
        SystemFileStream() = default;
        explicit SystemFileStream(SystemFile&& file);
        SystemFileStream(SystemFile&& file, OpenMode mode);
        SystemFileStream(const char* path, OpenMode mode);
        SystemFileStream(SystemFileStream&& other) noexcept;
        SystemFileStream& operator=(SystemFileStream&& other) noexcept;
        ~SystemFileStream() override;

        //! Closes what was open, then opens path; the mode is kept for ReOpen either way.
        bool Open(const char* path, OpenMode mode);

        bool IsOpen() const override { return m_file.IsOpen(); }
        bool CanSeek() const override { return true; }
        bool CanRead() const override { return true; }
        bool CanWrite() const override { return true; }
        void Seek(OffsetType bytes, SeekMode mode) override;
        SizeType Read(SizeType bytes, void* buffer) override;
        SizeType Write(SizeType bytes, const void* buffer) override;
        SizeType GetCurPos() const override;
        SizeType GetLength() const override;
        const char* GetFilename() const override { return m_file.Name(); }
        OpenMode GetModeFlags() const override { return m_mode; }
        bool ReOpen() override;
        void Close() override;

        SystemFile MoveSystemFile() &&;

    private:
        SystemFile m_file;
        OpenMode m_mode = OpenMode::Invalid;
    };

    //! A stream over memory the caller keeps alive; it never grows the buffer.
    class MemoryStream : public GenericStream
    {
    public:
        enum Mode : u32
        {
            ReadOnly = 0,
            ReadWrite = 1,
        };

        MemoryStream(const void* buffer, SizeType length);
        //! Capacity 0 gives a stream that reads length bytes and accepts no writes.
        MemoryStream(void* buffer, SizeType capacity, SizeType length);

        bool IsOpen() const override { return m_buffer != nullptr; }
        bool CanSeek() const override { return true; }
        bool CanRead() const override { return true; }
        bool CanWrite() const override { return true; }
        void Seek(OffsetType bytes, SeekMode mode) override;
        SizeType Read(SizeType bytes, void* buffer) override;
        SizeType Write(SizeType bytes, const void* buffer) override;
        //! Reads from the source straight into the buffer, once.
        SizeType WriteFromStream(SizeType bytes, GenericStream* source) override;
        SizeType GetCurPos() const override { return m_offset; }
        SizeType GetLength() const override { return m_length; }
        virtual const void* GetData() const { return m_buffer; }

        SizeType PrepareForWrite(SizeType bytes) const;

    private:
        bool CheckWritable() const;
        void Advance(SizeType written);

        const void* m_buffer = nullptr;
        SizeType m_capacity = 0;
        SizeType m_offset = 0;
        SizeType m_length = 0;
        Mode m_mode = ReadOnly;
    };

    class StdoutStream : public GenericStream
    {
    public:
        ~StdoutStream() override;

        bool IsOpen() const override { return true; }
        bool CanSeek() const override { return false; }
        bool CanRead() const override { return false; }
        bool CanWrite() const override { return true; }
        void Seek(OffsetType bytes, SeekMode mode) override;
        SizeType Read(SizeType bytes, void* buffer) override;
        SizeType Write(SizeType bytes, const void* buffer) override;
        SizeType GetCurPos() const override { return 0; }
        SizeType GetLength() const override { return 0; }
        const char* GetFilename() const override { return "<stdout>"; }
        OpenMode GetModeFlags() const override { return OpenMode::Write; }
    };
} // namespace VQ::IO
