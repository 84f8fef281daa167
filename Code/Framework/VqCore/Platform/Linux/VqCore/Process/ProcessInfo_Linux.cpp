/*
 * Fills a ProcessMemInfo from the text of two proc files, using fixed stack buffers and raw
 * descriptors for the file data. QueryMemInfo passes the calling process's own files to
 * QueryMemInfoFromFiles, which clears the result and then runs ReadStatus and ReadStat in turn.
 * ReadStatus cuts the status file into lines and hands each to ReadStatusLine, which stores the
 * sizes it recognises. ReadStat adds up page faults from the single line of the stat file.
 */
#include <VqCore/Process/ProcessInfo_Linux.h>

#include <VqCore/std/string/string.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace VQ::Process
{
    namespace
    {
        constexpr std::size_t ChunkSize = 4096;

        // Compares characters directly, so the result depends on neither the locale nor the sign
        // of char, as isspace would.
        bool IsBlank(char c)
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        }

        bool IsDigit(char c)
        {
            return c >= '0' && c <= '9';
        }

        //! Leading decimal digits of the text; 0 when it starts with none.
        u64 ReadDecimal(VQStd::string_view text)
        {
            u64 value = 0;
            for (char c : text)
            {
                if (!IsDigit(c))
                {
                    break;
                }
                value = value * 10 + static_cast<u64>(c - '0');
            }
            return value;
        }

        //! The kilobyte figure after a status label, in bytes.
        u64 ReadKilobytes(VQStd::string_view text)
        {
            std::size_t pos = 0;
            while (pos < text.size() && IsBlank(text[pos]))
            {
                ++pos;
            }
            if (pos < text.size() && text[pos] == '-')
            {
                ++pos;
            }
            // The digits end at the blank before the unit: "  1234 kB" gives 1234 * 1024 = 1263616
            // bytes. A value without digits gives 0.
            return ReadDecimal(text.substr(pos)) * 1024;
        }

        void ReadStatusLine(VQStd::string_view line, ProcessMemInfo& memInfo)
        {
            struct Field
            {
                // The colon is part of the label, so a longer name that merely begins the same way
                // does not match.
                VQStd::string_view m_label;
                u64 ProcessMemInfo::*m_target;
            };
            static constexpr Field Fields[] = {
                {"VmSize:", &ProcessMemInfo::m_pagefileUsage},
                {"VmRSS:", &ProcessMemInfo::m_workingSet},
                {"VmPeak:", &ProcessMemInfo::m_peakWorkingSet},
            };
            for (const Field& field : Fields)
            {
                // substr shortens its count to what the line holds, so a line shorter than the
                // label simply compares unequal.
                if (line.substr(0, field.m_label.size()) == field.m_label)
                {
                    memInfo.*field.m_target = ReadKilobytes(line.substr(field.m_label.size()));
                    return;
                }
            }
        }

        // Repeats a read that a signal interrupted before any data came; any other failure returns
        // as a negative count, which both callers treat like the end of the file.
        ssize_t ReadRetrying(int fd, char* buffer, std::size_t size)
        {
            ssize_t result;
            do
            {
                result = read(fd, buffer, size);
            } while (result < 0 && errno == EINTR);
            return result;
        }

        // Parses the file chunk by chunk and carries an unfinished last line over to the front of
        // the buffer, so a label or number split between two reads is seen whole.
        void ReadStatus(int fd, ProcessMemInfo& memInfo)
        {
            char buffer[ChunkSize];
            std::size_t carried = 0;
            for (;;)
            {
                // New data lands right behind the carried bytes. The size asked for is never zero,
                // since a tail is carried only when it starts past the front of the buffer; a
                // zero-size read would look like the end of the file.
                const ssize_t bytesRead = ReadRetrying(fd, buffer + carried, ChunkSize - carried);
                if (bytesRead <= 0)
                {
                    break;
                }
                const std::size_t filled = carried + static_cast<std::size_t>(bytesRead);
                const bool chunkFull = filled == ChunkSize;
                carried = 0;

                std::size_t pos = 0;
                while (pos < filled)
                {
                    // Skips empty lines as well as leading blanks, so the label comparison starts
                    // at the first visible character.
                    while (pos < filled && IsBlank(buffer[pos]))
                    {
                        ++pos;
                    }
                    if (pos == filled)
                    {
                        break;
                    }
                    const char* lineFeed = static_cast<const char*>(memchr(buffer + pos, '\n', filled - pos));
                    if (!lineFeed && chunkFull)
                    {
                        // The line goes on in the next chunk. A line that fills a whole
                        // chunk can never be completed and is dropped.
                        if (pos > 0)
                        {
                            carried = filled - pos;
                            // Source and destination may overlap when the tail is longer than the
                            // part before it, hence memmove rather than memcpy. With a full chunk
                            // and pos 4000, the last 96 bytes move to the front and the next read
                            // asks for 4000.
                            memmove(buffer, buffer + pos, carried);
                        }
                        break;
                    }
                    // Without a line feed in a chunk that is not full, the remaining text counts
                    // as a complete line, which covers a last line that has no line feed.
                    const std::size_t lineEnd = lineFeed ? static_cast<std::size_t>(lineFeed - buffer) : filled;
                    ReadStatusLine(VQStd::string_view(buffer + pos, lineEnd - pos), memInfo);
                    pos = lineEnd + 1;
                }
            }
        }

        void ReadStat(int fd, ProcessMemInfo& memInfo)
        {
            char buffer[ChunkSize];
            const ssize_t bytesRead = ReadRetrying(fd, buffer, sizeof(buffer));
            if (bytesRead <= 0)
            {
                return;
            }
            // Fields are split at single blanks, as the kernel writes them; the
            // 10th is the minor and the 12th the major fault count. The 2nd is the
            // process name in parentheses, which may hold blanks and parentheses
            // itself: the 3rd field starts after the last closing parenthesis.
            const VQStd::string_view text(buffer, static_cast<std::size_t>(bytesRead));
            std::size_t start = 0;
            int first = 1;
            if (const std::size_t nameEnd = text.rfind(')'); nameEnd != VQStd::string_view::npos)
            {
                // Steps over the parenthesis and the blank after it. For "42 (a b) c) S 1 1 1 0 -1
                // 4194304 150 0 3 0" field 3 is "S", field 10 is 150 and field 12 is 3, so 153
                // faults are added.
                start = nameEnd + 2;
                first = 3;
            }
            // start can end up one past the text, after the last field or when the parenthesis is
            // the final character; substr would throw there, so the loop stops first.
            for (int field = first; start <= text.size() && field <= 12; ++field)
            {
                std::size_t end = text.find(' ', start);
                if (end == VQStd::string_view::npos)
                {
                    end = text.size();
                }
                if (field == 10 || field == 12)
                {
                    memInfo.m_pageFaultCount += ReadDecimal(text.substr(start, end - start));
                }
                start = end + 1;
            }
        }
    } // namespace

    namespace Internal
    {
        bool QueryMemInfoFromFiles(const char* statusPath, const char* statPath, ProcessMemInfo& memInfo)
        {
            // Cleared first because ReadStat adds to the fault count and a label missing from the
            // file leaves its member untouched.
            memInfo = ProcessMemInfo{};
            const int statusFd = open(statusPath, O_RDONLY | O_CLOEXEC);
            if (statusFd < 0)
            {
                return false;
            }
            ReadStatus(statusFd, memInfo);
            close(statusFd);

            const int statFd = open(statPath, O_RDONLY | O_CLOEXEC);
            if (statFd < 0)
            {
                // The sizes read from the status file stay in memInfo although the call reports
                // failure. True means that both files could be opened, not that every figure was
                // found.
                return false;
            }
            ReadStat(statFd, memInfo);
            close(statFd);
            return true;
        }
    } // namespace Internal

    bool QueryMemInfo(ProcessMemInfo& memInfo)
    {
        return Internal::QueryMemInfoFromFiles("/proc/self/status", "/proc/self/stat", memInfo);
    }
} // namespace VQ::Process
