#pragma once
// The reporting interface every part of the system talks to. The object that
// was constructed last is the one in use; until the full diagnostics trace
// exists, a default trace prints asserts, errors and warnings to stderr and
// everything else to stdout, one formatted line each.

#include <VqCore/base.h>

#include <atomic>

namespace VQ::Debug
{
    class ITrace
    {
    public:
        //! Largest formatted message, terminator included; longer ones are cut.
        static constexpr std::size_t MaxMessageLength = 4096;

        ITrace();
        virtual ~ITrace();

        ITrace(const ITrace&) = delete;
        ITrace& operator=(const ITrace&) = delete;

        //! The trace in use; creates and installs the default trace on first use.
        static ITrace& Instance()
        {
            ITrace* tracer = s_tracer.load(std::memory_order_acquire);
            return tracer ? *tracer : InstallDefault();
        }

        virtual void Init() {}
        virtual void Destroy() {}
        virtual bool IsDebuggerPresent() { return false; }
        virtual void Break() {}
        virtual void Terminate(int exitCode) { VQ_UNUSED(exitCode); }
        virtual void Assert(const char* file, int line, const char* function, const char* format, ...) VQ_PRINTF_FORMAT(5, 6);
        virtual void Error(const char* file, int line, const char* function, const char* window, const char* format, ...)
            VQ_PRINTF_FORMAT(6, 7);
        virtual void Warning(const char* file, int line, const char* function, const char* window, const char* format, ...)
            VQ_PRINTF_FORMAT(6, 7);
        virtual void Printf(const char* window, const char* format, ...) VQ_PRINTF_FORMAT(3, 4);
        virtual void Output(const char* window, const char* text);
        virtual void RawOutput(const char* window, const char* text);
        virtual void OutputToRawAndDebugger(const char* window, const char* text) { RawOutput(window, text); }
        virtual void PrintCallstack(const char* window, unsigned suppressCount = 0, void* nativeContext = nullptr)
        {
            VQ_UNUSED(window);
            VQ_UNUSED(suppressCount);
            VQ_UNUSED(nativeContext);
        }

        int GetTraceLogLevel() const { return m_traceLogLevel; }
        void SetTraceLogLevel(int level) { m_traceLogLevel = level; }
        bool GetAlwaysShowCallstack() const;
        void SetAlwaysShowCallstack(bool show);

        //! Read by every thread that reports; the default trace is installed by
        //! whichever thread reports first while none is, so it is atomic.
        static std::atomic<ITrace*> s_tracer;

    protected:
        int m_traceLogLevel = 3; //!< 0=disabled, 1=errors, 2=warnings, 3=info, 4=debug, 5=trace
        int m_alwaysShowCallstack = 0; //!< read and written with atomic builtins

    private:
        static ITrace& InstallDefault();
    };
} // namespace VQ::Debug
