/*
 * Each report goes from its variadic override through Format, which renders it into a fixed
 * buffer. Asserts and errors are stored one entry per call, while prints are joined into a single
 * string with nothing put between them. Saw looks through the asserts only and needs the whole
 * text to match. The containers have no lock, so reports and checks must not overlap across
 * threads.
 */
#pragma once
// Installs itself as the trace for its lifetime and keeps the formatted text
// of every assert, error and printf, so tests can check what was reported.

#include <VqCore/Debug/ITrace.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace VqTest
{
    class AssertRecorder : public VQ::Debug::ITrace
    {
    public:
        void Assert(const char*, int, const char*, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            m_asserts.push_back(Format(format, args));
            va_end(args);
        }
        void Error(const char*, int, const char*, const char*, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            m_errors.push_back(Format(format, args));
            va_end(args);
        }
        void Printf(const char*, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            m_printed += Format(format, args);
            va_end(args);
        }

        bool Saw(const std::string& message) const
        {
            for (const std::string& text : m_asserts)
            {
                if (text == message)
                {
                    return true;
                }
            }
            return false;
        }

        std::vector<std::string> m_asserts;
        std::vector<std::string> m_errors;
        std::string m_printed;

    private:
        static std::string Format(const char* format, va_list args)
        {
            char buffer[MaxMessageLength];
            // vsnprintf cuts a longer message to the buffer and still terminates it, so Saw would
            // have to be given the cut text.
            vsnprintf(buffer, sizeof(buffer), format, args);
            return buffer;
        }
    };
} // namespace VqTest
