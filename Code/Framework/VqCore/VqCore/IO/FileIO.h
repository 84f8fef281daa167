#pragma once
// The file IO interface every module reads and writes files through, with
// aliases (names such as @products@ standing for folders). Two process-wide
// slots hold the installed implementations: the global instance, which may
// see into archives, and the direct instance, which only touches the disk.
// Every Result is 0 on success; handle 0 is never a file.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/IO/OpenMode.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::IO
{
    using HandleType = u32;
    inline constexpr HandleType InvalidHandle = 0;

    enum class ResultCode : u32
    {
        Success = 0,
        Error = 1,
        //! A handle the file IO does not know.
        Error_HandleInvalid = 2,
    };

    class Result
    {
    public:
        constexpr Result(ResultCode code)
            : m_resultCode(code)
        {
        }
        constexpr ResultCode GetResultCode() const { return m_resultCode; }
        constexpr explicit operator bool() const { return m_resultCode == ResultCode::Success; }
        constexpr bool operator==(const Result& other) const { return m_resultCode == other.m_resultCode; }
        constexpr bool operator==(ResultCode code) const { return m_resultCode == code; }

    private:
        ResultCode m_resultCode;
    };

    enum class SeekType : u32
    {
        SeekFromStart = 0,
        SeekFromCurrent = 1,
        SeekFromEnd = 2,
    };

    //! 2 (end) and 1 (current) map to their seek types; anything else seeks from the start.
    SeekType GetSeekTypeFromFSeekMode(int whence);
    int GetFSeekModeFromSeekType(SeekType type);

    //! Whole-name wildcard match, ignoring case unless asked: '?' is one character, '*' any run.
    bool NameMatchesFilter(VQStd::string_view name, VQStd::string_view filter, bool caseSensitive = false);

    class FileIOBase
    {
    public:
        VQ_RTTI(FileIOBase, "{B0C8F3A3-2C1E-4C68-9A4D-6C3B4C0B7E41}")

        //! Called with each found path; false stops the search.
        using FindFilesCallbackType = VQStd::function<bool(const char*)>;

        virtual ~FileIOBase() = default;

        //! The installed global file IO, or null.
        static FileIOBase* GetInstance();
        //! Reports when a non-null instance replaces another non-null one.
        static void SetInstance(FileIOBase* instance);
        //! The direct instance once its slot exists (even when null), else the global one.
        static FileIOBase* GetDirectInstance();
        static void SetDirectInstance(FileIOBase* instance);

        virtual Result Open(const char* filePath, OpenMode mode, HandleType& fileHandle) = 0;
        virtual Result Close(HandleType fileHandle) = 0;
        virtual Result Tell(HandleType fileHandle, u64& offset) = 0;
        virtual Result Seek(HandleType fileHandle, s64 offset, SeekType type) = 0;
        virtual Result Read(HandleType fileHandle, void* buffer, u64 size, bool failOnFewerThanSizeBytesRead = false, u64* bytesRead = nullptr) = 0;
        virtual Result Write(HandleType fileHandle, const void* buffer, u64 size, u64* bytesWritten = nullptr) = 0;
        virtual Result Flush(HandleType fileHandle) = 0;
        virtual bool Eof(HandleType fileHandle) = 0;
        virtual u64 ModificationTime(HandleType fileHandle) = 0;
        virtual u64 ModificationTime(const char* filePath) = 0;
        virtual Result Size(const char* filePath, u64& size) = 0;
        virtual Result Size(HandleType fileHandle, u64& size) = 0;
        virtual bool Exists(const char* filePath) = 0;
        virtual bool IsDirectory(const char* filePath) = 0;
        virtual bool IsReadOnly(const char* filePath) = 0;
        virtual Result CreatePath(const char* filePath) = 0;
        virtual Result DestroyPath(const char* filePath) = 0;
        virtual Result Remove(const char* filePath) = 0;
        virtual Result Copy(const char* sourceFilePath, const char* destinationFilePath) = 0;
        virtual Result Rename(const char* originalFilePath, const char* newFilePath) = 0;
        virtual Result FindFiles(const char* filePath, const char* filter, FindFilesCallbackType callback) = 0;

        virtual void SetAlias(const char* alias, const char* path) = 0;
        virtual void ClearAlias(const char* alias) = 0;
        //! The folder the alias stands for, or null.
        virtual const char* GetAlias(const char* alias) const = 0;
        virtual void SetDeprecatedAlias(VQStd::string_view oldAlias, VQStd::string_view newAlias) = 0;
        //! Rewrites the buffer in place; the new length, or nothing when it cannot.
        virtual VQStd::optional<u64> ConvertToAlias(char* inOutBuffer, u64 bufferLength) const = 0;
        virtual bool ConvertToAlias(FixedMaxPath& convertedPath, const PathView& path) const = 0;
        virtual bool ResolvePath(const char* path, char* resolvedPath, u64 resolvedPathSize) const = 0;
        virtual bool ResolvePath(FixedMaxPath& resolvedPath, const PathView& path) const = 0;
        virtual bool ReplaceAlias(FixedMaxPath& replacedAliasPath, const PathView& path) const = 0;
        virtual bool GetFilename(HandleType fileHandle, char* filename, u64 filenameSize) const = 0;
        virtual bool IsRemoteIOEnabled() { return false; }

        VQStd::optional<FixedMaxPath> ConvertToAlias(const PathView& path) const;
        VQStd::optional<FixedMaxPath> ResolvePath(const PathView& path) const;
    };

    //! A stream over a handle of the installed file IO (FileIOBase::GetInstance).
    class FileIOStream : public GenericStream
    {
    public:
        FileIOStream() = default;
        //! Adopts an open handle; with ownsHandle false destruction leaves it open.
        FileIOStream(HandleType fileHandle, OpenMode mode, bool ownsHandle);
        //! failOnFewerThanSizeBytesRead is passed to every read: a short read then counts as a failure.
        FileIOStream(const char* path, OpenMode mode, bool failOnFewerThanSizeBytesRead = false);
        ~FileIOStream() override;
        FileIOStream(const FileIOStream&) = delete;
        FileIOStream& operator=(const FileIOStream&) = delete;

        bool Open(const char* path, OpenMode mode);
        bool IsOpen() const override { return m_handle != InvalidHandle; }
        HandleType GetHandle() const { return m_handle; }
        const char* GetFilename() const override { return m_filename.c_str(); }
        OpenMode GetModeFlags() const override { return m_mode; }
        bool CanSeek() const override { return true; }
        bool CanRead() const override;
        bool CanWrite() const override;
        void Seek(OffsetType bytes, SeekMode mode) override;
        SizeType Read(SizeType bytes, void* buffer) override;
        SizeType Write(SizeType bytes, const void* buffer) override;
        SizeType GetCurPos() const override;
        SizeType GetLength() const override;
        bool ReOpen() override;
        void Close() override;
        void Flush();

    private:
        HandleType m_handle = InvalidHandle;
        VQStd::string m_filename;
        OpenMode m_mode = OpenMode::Invalid;
        bool m_ownsHandle = true;
        bool m_failOnFewerThanSizeBytesRead = false;
    };

    //! Reads a native file or a handle of a file IO; empty when nothing is open. Reports nothing.
    class FileReader
    {
    public:
        FileReader() = default;
        //! With a null file IO the path is opened as a native file.
        FileReader(FileIOBase* fileIO, const char* filePath);
        FileReader(FileReader&& other) noexcept;
        FileReader& operator=(FileReader&& other) noexcept;
        FileReader(const FileReader&) = delete;
        FileReader& operator=(const FileReader&) = delete;
        ~FileReader();

        //! The process's standard input as a native file, left open when released.
        static FileReader GetStdin();

        bool Open(FileIOBase* fileIO, const char* filePath);
        void Close();
        bool IsOpen() const;
        SizeType Length() const;
        SizeType Read(SizeType size, void* buffer);
        SizeType Tell() const;
        bool Seek(OffsetType offset, SeekType type);
        bool Eof() const;
        bool GetFilePath(FixedMaxPath& filePath) const;

    private:
        VQStd::variant<std::monostate, SystemFile, HandleType> m_file;
        FileIOBase* m_fileIO = nullptr;
    };

    //! Reopens a closed stream up to retryCount times, sleeping delayMs before each try.
    bool RetryOpenStream(FileIOStream& stream, int retryCount, int delayMs);
} // namespace VQ::IO
