/*
 * Formats each printf-style report into one string and appends it to the list for its kind, in the
 * order of arrival, for a test to inspect later. Errors, warnings and printfs are stored as
 * "window: text", asserts as the text alone, and the file, line and function arguments are
 * dropped.
 */
#pragma once
// A trace that records reports instead of printing them, installed for the
// life of the object.

#include <VqCore/Debug/ITrace.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace VqTests
{
    class CapturingTrace : public VQ::Debug::ITrace
    {
    public:
        void Assert(const char*, int, const char*, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            // Format uses up the argument list, so args can't be read again afterwards and va_end
            // has to follow the call.
            m_asserts.push_back(Format(format, args));
            va_end(args);
        }
        void Error(const char*, int, const char*, const char* window, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            // The window has to be a real string, since std::string can't be built from a null
            // pointer.
            m_errors.push_back(std::string(window) + ": " + Format(format, args));
            va_end(args);
        }
        void Warning(const char*, int, const char*, const char* window, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            m_warnings.push_back(std::string(window) + ": " + Format(format, args));
            va_end(args);
        }
        void Printf(const char* window, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            m_printfs.push_back(std::string(window) + ": " + Format(format, args));
            va_end(args);
        }

        std::vector<std::string> m_asserts;
        std::vector<std::string> m_errors;
        std::vector<std::string> m_warnings;
        std::vector<std::string> m_printfs;

    private:
        static std::string Format(const char* format, va_list args)
        {
            // A longer message is cut to MaxMessageLength - 1 characters; vsnprintf still ends it
            // with a zero.
            char buffer[MaxMessageLength];
            std::vsnprintf(buffer, sizeof(buffer), format, args);
            return buffer;
        }
    };
} // namespace VqTests
