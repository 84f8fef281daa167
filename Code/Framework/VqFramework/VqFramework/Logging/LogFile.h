#pragma once
// A text log written through the file IO, one line per message, in a
// machine-readable form ("~~ms~~level~~thread~~window~~message", the
// default) or a human-readable one. A log opened in a folder with a base name
// rolls over into "<base>.<epoch seconds>.log" backups past its roll-over
// length, keeping at most 5 files. Any thread may append; an append that the
// log's own writing provokes on the same thread is dropped.

#include <VqCore/IO/FileIO.h>
#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VqFramework
{
    class LogFile
    {
    public:
        enum SeverityLevel
        {
            SEV_DEBUG = 0,
            SEV_NORMAL = 1,
            SEV_WARNING = 2,
            SEV_ERROR = 3,
            SEV_ASSERT = 4,
            SEV_EXCEPTION = 5,
        };

        static constexpr VQ::u64 DefaultRollOverLength = 4 * 1024 * 1024;
        static constexpr std::size_t MaxLogFilesKept = 5;
        //! Backups made within one second get a count after the seconds; past this many the name is taken again.
        static constexpr int MaxBackupNameAttempts = 1000;

        LogFile(const char* baseDirectory, const char* fileName, VQ::u64 maxBytes, bool overwriteExisting = false);
        //! Never rolls over.
        LogFile(const char* fullPath, bool overwriteExisting = false);
        ~LogFile();
        LogFile(const LogFile&) = delete;
        LogFile& operator=(const LogFile&) = delete;

        void SetMachineReadable(bool newValue) { m_machineReadable = newValue; }
        bool IsOpen() const { return m_fileHandle != VQ::IO::InvalidHandle; }
        const VQStd::string& GetFileName() const { return m_fileName; }

        void AppendLog(SeverityLevel severity, const char* category, const char* dataSource);
        void AppendLog(SeverityLevel severity, const char* dataSource);
        //! A thread id or time of 0 means the calling thread and now.
        void AppendLog(SeverityLevel severity, const char* dataSource, int dataLength, const char* category, int categoryLen,
            VQ::u64 threadId = 0, VQ::u64 time = 0);
        void FlushLog();
        void CheckSizeAndCycleFiles();
        //! Empty (with a warning) when the name cannot be built.
        VQStd::string CreateNewBackupFileName();

    private:
        void Init(const char* baseDirectory, const char* fileName, VQ::u64 maxBytes, bool overwriteExisting);
        void InitAbsolute(const char* fullPath, bool overwriteExisting);
        bool OpenLogFile(bool overwriteExisting);
        void Write(const char* data, std::size_t length);

        VQ::IO::FileIOBase* m_fileIO = nullptr;
        VQ::IO::HandleType m_fileHandle = VQ::IO::InvalidHandle;
        VQStd::string m_fileName;
        VQStd::string m_baseFilename;
        VQStd::string m_logDirectory;
        VQ::u64 m_rollOverLength = 0;
        std::recursive_mutex m_lock;
        bool m_machineReadable = true;
        bool m_inWrite = false;
    };
} // namespace VqFramework
