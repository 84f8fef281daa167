#pragma once
// The fuzzers' trace: bad input is expected to be reported, so reports are
// dropped instead of printed; printing them would cost most of each run.
// A crash, a sanitizer report or an explicit abort is what counts as a finding.
// With VQ_FUZZ_VERBOSE set the reports are printed, for looking into a finding.

#include <VqCore/Debug/ITrace.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Formats the variadic arguments of the report it is used in.
#define VQ_FUZZ_PRINT(format)                                                                                                      \
    if (Verbose())                                                                                                                 \
    {                                                                                                                              \
        va_list args;                                                                                                              \
        va_start(args, format);                                                                                                    \
        std::vfprintf(stderr, format, args);                                                                                       \
        std::fputc('\n', stderr);                                                                                                  \
        va_end(args);                                                                                                              \
    }

namespace VqFuzz
{
    class QuietTrace : public VQ::Debug::ITrace
    {
    public:
        void Assert(const char*, int, const char*, const char* format, ...) override { VQ_FUZZ_PRINT(format); }
        void Error(const char*, int, const char*, const char*, const char* format, ...) override { VQ_FUZZ_PRINT(format); }
        void Warning(const char*, int, const char*, const char*, const char* format, ...) override { VQ_FUZZ_PRINT(format); }
        void Printf(const char*, const char*, ...) override {}
        void Output(const char*, const char*) override {}
        void RawOutput(const char*, const char*) override {}

    private:
        static bool Verbose()
        {
            static const bool verbose = std::getenv("VQ_FUZZ_VERBOSE") != nullptr;
            return verbose;
        }
    };
} // namespace VqFuzz
