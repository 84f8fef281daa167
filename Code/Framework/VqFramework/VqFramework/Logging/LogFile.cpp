/*
 * Writes log lines to a file and starts a new file once the current one reaches its size limit.
 * Initialization settles the path and opens the file; the short append calls measure their texts
 * and pass them to the long one, which builds the line under a recursive lock. After each line
 * written there, the size is checked, and a full file is closed, renamed to a backup name stamped
 * with the time, and replaced by a fresh one. Old files of the same log are removed on that
 * occasion, oldest first.
 */
#include <VqFramework/Logging/LogFile.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <tuple>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::IO::OpenMode OverwriteMode = VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Text;
        constexpr VQ::IO::OpenMode AppendMode = VQ::IO::OpenMode::Append | VQ::IO::OpenMode::Text;

        // Each tag is exactly five characters, the default one included, because the caller writes
        // a fixed length of 5.
        const char* SeverityTag(LogFile::SeverityLevel severity)
        {
            switch (severity)
            {
            case LogFile::SEV_DEBUG:
                return " DBG ";
            case LogFile::SEV_WARNING:
                return " WRN ";
            case LogFile::SEV_ERROR:
                return " ERR ";
            case LogFile::SEV_ASSERT:
                return " AST ";
            case LogFile::SEV_EXCEPTION:
                return " EXC ";
            default:
                return "     ";
            }
        }

        //! Whether a file name is one this log gives its file or its backups: the base name, then ".log", or a dot,
        //! the seconds and, for a further backup within the same second, a dot and a count, then ".log". Other
        //! logs in the folder may begin with the same base name.
        bool IsOwnLogName(VQStd::string_view name, VQStd::string_view baseName)
        {
            constexpr VQStd::string_view Extension = ".log";
            // The size test comes first: it keeps the base name and the extension from overlapping
            // in a short name, and the length computed for the stamp below from wrapping round.
            if (name.size() < baseName.size() + Extension.size() || name.substr(0, baseName.size()) != baseName ||
                name.substr(name.size() - Extension.size()) != Extension)
            {
                return false;
            }
            VQStd::string_view stamp = name.substr(baseName.size(), name.size() - baseName.size() - Extension.size());
            // For the base name Game, Game.log leaves an empty stamp and passes at once, and
            // Game.1700000000.2.log is used up in two rounds. GameServer.log leaves "Server",
            // which has no leading dot, and fails. A third numbered part would still be there
            // after the loop, and fails as well.
            for (int part = 0; part < 2 && !stamp.empty(); ++part)
            {
                // Starts past the dot, so a count still at 1 afterwards means that no digit
                // followed it.
                std::size_t digits = 1;
                while (digits < stamp.size() && stamp[digits] >= '0' && stamp[digits] <= '9')
                {
                    ++digits;
                }
                if (stamp[0] != '.' || digits == 1)
                {
                    return false;
                }
                stamp.remove_prefix(digits);
            }
            return stamp.empty();
        }

        //! snprintf's count, limited to what the buffer holds.
        std::size_t Written(int formatted, std::size_t bufferSize)
        {
            // snprintf returns the length the whole text would have had: 100 for an 80-byte buffer
            // becomes 79 here, the characters really stored before the terminating zero.
            if (formatted < 0)
            {
                return 0;
            }
            return std::min(static_cast<std::size_t>(formatted), bufferSize - 1);
        }

        //! The thread and window part of a line. A long window name is cut, not the delimiter that closes the part:
        //! without it the line no longer reads back as its fields.
        std::size_t FormatThreadAndWindow(char* buffer, std::size_t size, const char* prefixFormat, VQ::u64 threadId, const char* window,
            int windowLength, int width, const char* close)
        {
            const std::size_t prefix = Written(std::snprintf(buffer, size, prefixFormat, reinterpret_cast<void*>(threadId)), size);
            const std::size_t used = prefix + std::strlen(close);
            // Room is what remains after the prefix, the closing delimiter and the terminating
            // zero. With a 64-byte buffer, a 17-character prefix and a one-character delimiter, 63
            // - 18 leaves 45 characters, so a 60-character window name is cut to 45.
            const std::size_t room = used < size - 1 ? size - 1 - used : 0;
            const int shown = static_cast<int>(std::min(static_cast<std::size_t>(windowLength), room));
            // The precision limits how much of the window name is read, so it needs no terminating
            // zero. The width pads a short name on the left: at width 14, "System" gets eight
            // spaces before it.
            return prefix + Written(std::snprintf(buffer + prefix, size - prefix, "%*.*s%s", width, shown, window, close), size - prefix);
        }
    } // namespace

    LogFile::LogFile(const char* baseDirectory, const char* fileName, VQ::u64 maxBytes, bool overwriteExisting)
    {
        Init(baseDirectory, fileName, maxBytes, overwriteExisting);
    }

    LogFile::LogFile(const char* fullPath, bool overwriteExisting)
    {
        InitAbsolute(fullPath, overwriteExisting);
    }

    LogFile::~LogFile()
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_fileIO && IsOpen())
        {
            m_fileIO->Close(m_fileHandle);
            m_fileHandle = VQ::IO::InvalidHandle;
        }
    }

    // A missing or empty name, or no file interface, leaves the log unopened. The size limit is in
    // bytes, and 0 means that the file never rolls over.
    void LogFile::Init(const char* baseDirectory, const char* fileName, VQ::u64 maxBytes, bool overwriteExisting)
    {
        m_fileIO = VQ::IO::FileIOBase::GetInstance();
        if (!fileName || fileName[0] == '\0' || !m_fileIO)
        {
            return;
        }
        m_rollOverLength = maxBytes;
        m_baseFilename = fileName;
        m_logDirectory = baseDirectory ? baseDirectory : "";
        if (!VQ::StringFunc::Path::ConstructFull(m_logDirectory.c_str(), fileName, ".log", m_fileName))
        {
            return;
        }
        OpenLogFile(overwriteExisting);
    }

    void LogFile::InitAbsolute(const char* fullPath, bool overwriteExisting)
    {
        m_fileIO = VQ::IO::FileIOBase::GetInstance();
        if (!fullPath || fullPath[0] == '\0' || !m_fileIO)
        {
            return;
        }
        m_fileName = fullPath;
        m_logDirectory = fullPath;
        m_baseFilename.clear();
        // A limit of 0 switches roll-over off, so the base name cleared above is not needed for
        // backup names.
        m_rollOverLength = 0;
        OpenLogFile(overwriteExisting);
    }

    bool LogFile::OpenLogFile(bool overwriteExisting)
    {
        VQStd::string folder;
        if (!VQ::StringFunc::Path::GetFullPath(m_fileName.c_str(), folder))
        {
            return false;
        }
        m_fileIO->CreatePath(folder.c_str());
        // An existing file is continued unless the caller asked to overwrite it; a file that does
        // not exist yet is opened in the overwrite mode.
        const bool overwrite = overwriteExisting || !m_fileIO->Exists(m_fileName.c_str());
        if (!m_fileIO->Open(m_fileName.c_str(), overwrite ? OverwriteMode : AppendMode, m_fileHandle))
        {
            VQ_Warning("Log Component", false, "Unable to open the log file for writing");
            return false;
        }
        return true;
    }

    void LogFile::AppendLog(SeverityLevel severity, const char* category, const char* dataSource)
    {
        if (!IsOpen() || !dataSource)
        {
            return;
        }
        AppendLog(severity, dataSource, static_cast<int>(std::strlen(dataSource)), category,
            category ? static_cast<int>(std::strlen(category)) : 0);
    }

    void LogFile::AppendLog(SeverityLevel severity, const char* dataSource)
    {
        if (!dataSource || !IsOpen())
        {
            return;
        }
        AppendLog(severity, dataSource, static_cast<int>(std::strlen(dataSource)), nullptr, 0);
    }

    void LogFile::Write(const char* data, std::size_t length)
    {
        m_fileIO->Write(m_fileHandle, data, length);
    }

    // Builds one line from texts given by pointer and length, which need not end in a zero. A
    // thread id of 0 stands for the calling thread. The time counts only in the machine-readable
    // form, where 0 stands for now; the plain form stamps the current local time whatever was
    // passed.
    void LogFile::AppendLog(
        SeverityLevel severity, const char* dataSource, int dataLength, const char* category, int categoryLen, VQ::u64 threadId, VQ::u64 time)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The recursive lock holds back other threads but lets the same thread in again, so the
        // flag is what drops a line logged from inside the writing of another. Every path past
        // this point has to clear it, or the log would stay silent.
        if (!dataSource || dataLength <= 0 || m_inWrite)
        {
            return;
        }
        m_inWrite = true;
        if (threadId == 0)
        {
            threadId = static_cast<VQ::u64>(pthread_self());
        }
        const bool hasCategory = category && categoryLen > 0 && category[0] != '\0';
        if (m_fileIO && IsOpen())
        {
            bool written = true;
            // The machine-readable line reads ~~time~~severity~~thread~~window~~message, with the
            // time in UTC milliseconds. The plain one has the local time, then thread and window
            // if a category was given, then the severity tag and the message.
            if (m_machineReadable)
            {
                if (time == 0)
                {
                    time = VQStd::GetTimeUTCMilliSecond();
                }
                char header[80];
                Write(header, Written(std::snprintf(header, sizeof(header), "~~%llu~~%i", static_cast<unsigned long long>(time), severity),
                                  sizeof(header)));
                // The header buffer is used again: the first part is already written, and the
                // arguments are evaluated, filling the buffer anew, before Write reads it. Without
                // a category the window is "none", hence the length 4.
                Write(header, FormatThreadAndWindow(header, sizeof(header), "~~%p~~", threadId, hasCategory ? category : "none",
                                  hasCategory ? categoryLen : 4, 0, "~~"));
            }
            else
            {
                char timestamp[64];
                const std::time_t now = std::time(nullptr);
                std::tm local{};
                std::size_t length = 0;
                if (localtime_r(&now, &local))
                {
                    length = std::strftime(timestamp, sizeof(timestamp), "%Y-%m-%dT%H:%M:%S", &local);
                }
                // The substitute has the same 19 characters as a real timestamp, so what follows
                // stays in its column.
                if (length == 0)
                {
                    std::strcpy(timestamp, "0000-00-00T00:00:00");
                    length = std::strlen(timestamp);
                }
                // The result of this first write decides the rest: when it fails, the message, the
                // flush and the size check are all skipped.
                written = static_cast<bool>(m_fileIO->Write(m_fileHandle, timestamp, length));
                if (written && hasCategory)
                {
                    char header[64];
                    Write(header, FormatThreadAndWindow(header, sizeof(header), "{%p}[", threadId, category, categoryLen, 14, "]"));
                }
                if (written)
                {
                    Write(SeverityTag(severity), 5);
                }
            }
            if (written)
            {
                Write(dataSource, static_cast<std::size_t>(dataLength));
                // Reading the last character relies on the length being above zero, which was
                // checked on entry. A message that brings its own newline gets no second one.
                if (dataSource[dataLength - 1] != '\n')
                {
                    Write("\n", 1);
                }
                // Severe lines are flushed at once instead of waiting in a buffer. The flush takes
                // the lock again, which works because it is recursive.
                if (severity == SEV_ERROR || severity == SEV_ASSERT || severity == SEV_EXCEPTION)
                {
                    FlushLog();
                }
                // Checked after the whole line, so a line is never split between two files; a file
                // may therefore exceed the limit by part of its last line.
                CheckSizeAndCycleFiles();
            }
        }
        m_inWrite = false;
    }

    void LogFile::FlushLog()
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_fileIO && IsOpen())
        {
            m_fileIO->Flush(m_fileHandle);
        }
    }

    // Tries base.<seconds>.log first, then base.<seconds>.1.log, .2.log and so on until a name is
    // free. The number of attempts is bounded, and the last name tried is returned even if it is
    // taken. Empty when no path can be built.
    VQStd::string LogFile::CreateNewBackupFileName()
    {
        // Wall-clock seconds since the epoch: the monotonic clock counts from boot, and would name a backup
        // after the machine's uptime, lower after every restart than the backups made before it.
        const long long now = static_cast<long long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
        VQStd::string backupName;
        for (int attempt = 0;; ++attempt)
        {
            char extension[64];
            if (attempt == 0)
            {
                std::snprintf(extension, sizeof(extension), ".%lld.log", now);
            }
            else
            {
                std::snprintf(extension, sizeof(extension), ".%lld.%d.log", now, attempt);
            }
            if (!VQ::StringFunc::Path::ConstructFull(m_logDirectory.c_str(), m_baseFilename.c_str(), extension, backupName))
            {
                VQ_Warning("Log Component", false, "Unable to construct the backup file path");
                return {};
            }
            // Roll-overs within one second would share a name, and the rename would replace the earlier backup.
            if (attempt >= MaxBackupNameAttempts || !m_fileIO || !m_fileIO->Exists(backupName.c_str()))
            {
                return backupName;
            }
        }
    }

    void LogFile::CheckSizeAndCycleFiles()
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (!m_fileIO || !IsOpen())
        {
            return;
        }
        VQ::u64 position = 0;
        // With a limit of 1000, position 999 stays and 1000 rolls over. A limit of 0 wraps to the
        // largest 64-bit value when 1 is subtracted, so no position gets past it. A position that
        // cannot be read also leaves the file as it is.
        if (!m_fileIO->Tell(m_fileHandle, position) || position <= m_rollOverLength - 1)
        {
            return;
        }
        // Closed before the rename, and the handle invalidated, so that no return from here on
        // leaves a stale handle behind.
        m_fileIO->Close(m_fileHandle);
        m_fileHandle = VQ::IO::InvalidHandle;

        const VQStd::string backupName = CreateNewBackupFileName();
        VQStd::string folder;
        if (!VQ::StringFunc::Path::GetFullPath(m_fileName.c_str(), folder))
        {
            return;
        }
        // The log's own names begin with its file's name less ".log": the base name itself would match none of
        // them when it has an extension of its own (a.b logs to a.log and a.<seconds>.log) or a folder part, and
        // its backups would then pile up without limit.
        VQStd::string stem;
        if (!VQ::StringFunc::Path::GetFileName(m_fileName.c_str(), stem))
        {
            stem = m_baseFilename;
        }
        char filter[VQ::IO::MaxPathLength];
        std::snprintf(filter, sizeof(filter), "%s*.log", stem.c_str());
        // Every file counts, also those that share a modification time (whole seconds): roll-overs come faster
        // than that, and files left out of the count would never be removed. Among equal times the log being
        // rolled over goes last, so that it is never taken for an old backup.
        struct FoundLog
        {
            VQ::u64 m_time;
            bool m_isCurrent;
            VQStd::string m_path;
            bool operator<(const FoundLog& other) const
            {
                return std::tie(m_time, m_isCurrent, m_path) < std::tie(other.m_time, other.m_isCurrent, other.m_path);
            }
        };
        VQStd::vector<FoundLog> found;
        m_fileIO->FindFiles(folder.c_str(), filter,
            [this, &found, &stem](const char* path)
            {
                const char* name = std::strrchr(path, '/');
                // The filter is only a coarse match: for the stem Game it also finds
                // GameServer.log, which must be neither counted nor removed.
                if (IsOwnLogName(name ? name + 1 : path, stem))
                {
                    found.push_back({ m_fileIO->ModificationTime(path), m_fileName == path, VQStd::string(path) });
                }
                return true;
            });
        std::sort(found.begin(), found.end());
        // Removes from the oldest end until the limit is met: with 7 files found and a limit of 5,
        // indices 0 and 1 go. Adding to the index rather than subtracting from the size keeps a
        // short list from wrapping round. The current log is among those counted, and the new file
        // opened below comes on top of them.
        for (std::size_t i = 0; i + MaxLogFilesKept < found.size(); ++i)
        {
            m_fileIO->Remove(found[i].m_path.c_str());
        }

        const bool renamed = static_cast<bool>(m_fileIO->Rename(m_fileName.c_str(), backupName.c_str()));
        // After a failed rename the full file still has the log's name, so it is opened for
        // appending to keep its lines; the next line then tries the roll-over again.
        if (!m_fileIO->Open(m_fileName.c_str(), renamed ? OverwriteMode : AppendMode, m_fileHandle))
        {
            m_fileHandle = VQ::IO::InvalidHandle;
            std::printf("Log Component:Unable to open the log file for writing\n");
        }
    }
} // namespace VqFramework
