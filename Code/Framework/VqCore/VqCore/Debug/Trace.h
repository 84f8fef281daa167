#pragma once
// The framework's trace. On top of the default trace's plain printing it
// offers every report to the trace-message bus first (a handler that returns
// true suppresses the default output), frames reports in blocks with exact
// headers, gates errors and warnings by the log level of bg_traceLogLevel,
// drops asserts and errors raised while the same thread is already inside one,
// keeps a process-wide ignore list of asserts with four verbosity levels, and
// writes raw output to a redirectable C stream. It becomes the process trace
// when constructed; Init creates or finds the process-wide variables it shares
// with the other modules of the process.

#include <VqCore/Debug/ITrace.h>

namespace VQ::Debug
{
    class Trace : public ITrace
    {
    public:
        //! With `suppressRawOutput`, Init switches raw output off as bg_redirectrawoutput 2 does.
        explicit Trace(bool suppressRawOutput = false);
        ~Trace() override = default;

        void Init() override;
        void Destroy() override;
        bool IsDebuggerPresent() override { return false; }
        void Break() override {}
        [[noreturn]] void Terminate(int exitCode) override;
        void Assert(const char* file, int line, const char* function, const char* format, ...) override VQ_PRINTF_FORMAT(5, 6);
        void Error(const char* file, int line, const char* function, const char* window, const char* format, ...) override
            VQ_PRINTF_FORMAT(6, 7);
        void Warning(const char* file, int line, const char* function, const char* window, const char* format, ...) override
            VQ_PRINTF_FORMAT(6, 7);
        void Printf(const char* window, const char* format, ...) override VQ_PRINTF_FORMAT(3, 4);
        void Output(const char* window, const char* text) override;
        void RawOutput(const char* window, const char* text) override;
        void OutputToRawAndDebugger(const char* window, const char* text) override;
        void PrintCallstack(const char* window, unsigned suppressCount = 0, void* nativeContext = nullptr) override;

        //! "System": the window of asserts and of framework messages without one of their own.
        static const char* GetDefaultSystemWindow() { return "System"; }
        static bool AttachDebugger() { return false; }
        static bool WaitForDebugger(float timeoutSeconds = -1.0f)
        {
            VQ_UNUSED(timeoutSeconds);
            return false;
        }
        static void HandleExceptions(bool isEnabled) { VQ_UNUSED(isEnabled); }
        [[noreturn]] static void Crash();
        //! The shared "assertVerbosityLevel", or 1 when it does not exist.
        static int GetAssertVerbosityLevel();
        //! Stores the level when the shared variable exists; otherwise does nothing.
        static void SetAssertVerbosityLevel(int level);
        //! Nothing records native exceptions on this platform.
        static void* GetNativeExceptionInfo() { return nullptr; }

        //! The key of the ignore list: the lower-cased file name's CRC-32 mixed with the line.
        static u64 AssertKey(const char* file, int line);

    private:
        bool m_suppressRawOutput = false;
    };
} // namespace VQ::Debug
