#pragma once
// A thin owner of one operating-system file descriptor, plus static file-system
// operations on terminated path texts. Failures are results (false, 0 or
// nothing done); only misuse is reported, as asserts through the trace.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>

namespace VQ::IO
{
    class SystemFile
    {
    public:
        //! Open-mode bits; callers combine them.
        enum OpenMode : int
        {
            OpenReadOnly = 0x001,
            OpenReadWrite = 0x002, //!< wins over the other access bits
            OpenWriteOnly = 0x004,
            OpenAppend = 0x008, //!< write-only, positioned at the end after opening
            OpenCreateNew = 0x010, //!< fails when the file exists; wins over OpenCreate
            OpenCreate = 0x020, //!< creates, or truncates an existing file
            OpenTruncate = 0x040, //!< only used without a create bit
            OpenCreatePath = 0x080, //!< with a create bit: creates the missing folders first
            SkipCloseOnDestruction = 0x100,
        };

        //! Platform flags of an open; callers combine them.
        enum PlatformFlag : int
        {
            //! Opens without waiting for the other end of a pipe, and keeps the file only when what was opened is
            //! neither a pipe nor a socket: the descriptor itself is asked, so that a path that becomes a pipe after
            //! any earlier look at it cannot hold the caller either.
            OpenRefusingPipes = 0x1,
        };

        //! The values are the POSIX whence values.
        enum class SeekMode : int
        {
            SeekFromStart = 0,
            SeekFromCurrent = 1,
            SeekFromEnd = 2,
        };

        static constexpr std::size_t MaxNameLength = 1024;
        using FileName = VQStd::fixed_string<MaxNameLength>;
        //! Called with each matching entry name and whether it is a file; the result does not stop the walk.
        using FindFileCB = VQStd::function<bool(const char* name, bool isFile)>;

        SystemFile() = default;
        SystemFile(const char* fileName, int mode, int platformFlags = 0);
        ~SystemFile();

        SystemFile(SystemFile&& other) noexcept;
        SystemFile& operator=(SystemFile&& other) noexcept;
        SystemFile(const SystemFile&) = delete;
        SystemFile& operator=(const SystemFile&) = delete;

        //! A null name reopens the stored one; a name longer than 1024 characters fails at once.
        bool Open(const char* fileName, int mode, int platformFlags = 0);
        bool ReOpen(int mode, int platformFlags = 0);
        void Close();
        bool IsOpen() const { return m_handle != -1; }

        //! False when the position did not move: a closed file, or a place the file cannot seek to.
        bool Seek(s64 offset, SeekMode mode);
        u64 Tell() const;
        bool Eof() const;
        u64 Read(u64 byteSize, void* buffer);
        u64 Write(const void* buffer, u64 byteSize);
        void Flush();
        u64 Length() const;
        u64 ModificationTime() const;
        u64 DiskOffset() const { return 0; }
        const char* Name() const { return m_fileName.c_str(); }
        int NativeHandle() const { return m_handle; }

        static SystemFile GetStdin();
        static SystemFile GetStdout();
        static SystemFile GetStderr();
        static const char* GetNullFilename();

        static bool Exists(const char* path);
        static bool IsDirectory(const char* path);
        static u64 ModificationTime(const char* path);
        static u64 Length(const char* path);
        //! Reads size bytes (the whole file for 0) from offset into buffer, which holds at least that many.
        static u64 Read(const char* path, void* buffer, u64 size = 0, u64 offset = 0);
        static bool Delete(const char* path);
        //! An existing destination is replaced whatever overwrite says.
        static bool Rename(const char* sourcePath, const char* targetPath, bool overwrite = false);
        static bool IsWritable(const char* path);
        static bool SetWritable(const char* path, bool writable);
        static bool CreateDir(const char* path);
        static void CreatePath(const char* path);
        static bool DeleteDir(const char* path);
        //! Lists the folder of the filter's parent path, matching names against its file name pattern.
        static void FindFiles(const char* filter, FindFileCB callback);

    private:
        static SystemFile StandardStream(int descriptor, const char* name);
        bool PlatformOpen(int mode, int platformFlags);
        int PlatformClose();
        bool OpenStoredName(int mode, int platformFlags);

        int m_handle = -1;
        FileName m_fileName;
        bool m_closeOnDestruction = true;
    };
} // namespace VQ::IO
