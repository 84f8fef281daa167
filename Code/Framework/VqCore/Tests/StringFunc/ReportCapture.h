#pragma once
// A trace that records reports instead of printing them, installed for the
// lifetime of the object, so tests can check which message a failure produced.

#include <VqCore/Debug/ITrace.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace VqTest
{
    class ReportCapture : public VQ::Debug::ITrace
    {
    public:
        std::vector<std::string> m_asserts;
        std::vector<std::string> m_warnings;
        std::vector<std::string> m_windows;

        void Assert(const char*, int, const char*, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            m_asserts.push_back(Format(format, args));
            va_end(args);
        }

        void Warning(const char*, int, const char*, const char* window, const char* format, ...) override
        {
            va_list args;
            va_start(args, format);
            m_warnings.push_back(Format(format, args));
            va_end(args);
            m_windows.push_back(window ? window : "");
        }

    private:
        static std::string Format(const char* format, va_list args)
        {
            char text[MaxMessageLength];
            vsnprintf(text, sizeof(text), format, args);
            return text;
        }
    };
} // namespace VqTest
