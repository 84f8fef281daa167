/*
 * Each report is formatted with its arguments into one string and appended under a mutex, asserts
 * and warnings to separate lists. Readers get a copy of a list, so a test can walk it while other
 * threads still report.
 */
#pragma once
// A trace that records asserts and warnings instead of printing them, so tests
// can check what a misuse reported. Installed for its lifetime.

#include <VqCore/Debug/ITrace.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace VqTest
{
    class RecordingTrace : public VQ::Debug::ITrace
    {
    public:
        void Assert(const char*, int, const char*, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            Record(m_asserts, format, args);
            va_end(args);
        }
        void Warning(const char*, int, const char*, const char* window, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            Record(m_warnings, format, args, window);
            va_end(args);
        }

        std::vector<std::string> Asserts() const
        {
            std::lock_guard lock(m_mutex);
            return m_asserts;
        }
        std::vector<std::string> Warnings() const
        {
            std::lock_guard lock(m_mutex);
            return m_warnings;
        }
        // Matches any part of a message. It searches the copy from Asserts() and takes no lock
        // itself, since std::mutex must not be locked twice by one thread.
        bool HasAssert(const std::string& text) const
        {
            for (const std::string& message : Asserts())
            {
                if (message.find(text) != std::string::npos)
                {
                    return true;
                }
            }
            return false;
        }

    private:
        // A window of "IO" stores "IO: text"; asserts pass none and stay unprefixed.
        void Record(std::vector<std::string>& into, const char* format, va_list args, const char* window = nullptr)
        {
            // Longer messages are cut to 4095 characters.
            char buffer[4096];
            vsnprintf(buffer, sizeof buffer, format, args);
            // Formatting needs no lock because the buffer is local; only the append is shared.
            std::lock_guard lock(m_mutex);
            into.push_back(window ? std::string(window) + ": " + buffer : std::string(buffer));
        }

        mutable std::mutex m_mutex;
        std::vector<std::string> m_asserts;
        std::vector<std::string> m_warnings;
    };
} // namespace VqTest
