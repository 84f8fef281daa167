/*
 * Reports are formatted into fixed buffers, offered to the listeners of the trace message bus and,
 * unless one of them takes them, written to the debugger and a raw C stream. Asserts, errors and
 * warnings go through a pre-event that can swallow them, then are printed piece by piece through
 * Output, which offers each piece again. The ignore list, assert verbosity and raw stream are
 * environment variables shared between modules, so Init has to run before they take effect.
 * Thread-local guards bound the recursion that arises when a listener reports in turn.
 */
#include <VqCore/Debug/Trace.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/DebugPlatform.h>
#include <VqCore/Debug/StackTracer.h>
#include <VqCore/Debug/TraceMessageBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/NativeUI/NativeUIRequests.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/std/parallel/thread.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace VQ::Debug
{
    namespace
    {
        // Modules find the shared variables by these names, so a changed spelling in one module
        // would cut it off from the others' state.
        constexpr const char* IgnoredAssertSetName = "IgnoredAssertSet";
        constexpr const char* AssertVerbosityLevelName = "assertVerbosityLevel";
        constexpr const char* SysLogLevelName = "sys_LogLevel";
        constexpr const char* RawCStreamName = "raw_c_stream";

        constexpr const char* FrameOpen = "\n==================================================================\n";
        constexpr const char* FrameClose = "==================================================================\n";
        constexpr const char* AssertSeparator = "------------------------------------------------\n";

        constexpr unsigned MaxCallstackFrames = 25;
        //! Longest report text: the appended "\n" and the terminator always fit the 4096-byte buffer.
        constexpr std::size_t MaxReportLength = ITrace::MaxMessageLength - 2;

        //! The ignore list shared by every module; look-ups and insertions take its lock.
        struct IgnoredAssertSet
        {
            // Only the 64-bit key is stored, so two places whose keys collide would be ignored
            // together.
            bool Contains(u64 key)
            {
                std::lock_guard lock(m_mutex);
                return m_keys.count(key) != 0;
            }
            void Insert(u64 key)
            {
                std::lock_guard lock(m_mutex);
                m_keys.insert(key);
            }

            std::mutex m_mutex;
            std::unordered_set<u64> m_keys;
        };

        // This module's holds on the shared variables.
        EnvironmentVariable<IgnoredAssertSet> s_ignoredAsserts;
        // This and the next hold are filled only in the module whose Init created the variables;
        // other code finds the verbosity by name. The ignore list and the stream are held by each
        // module that ran Init.
        EnvironmentVariable<int> s_assertVerbosityLevel;
        EnvironmentVariable<int> s_sysLogLevel;
        EnvironmentVariable<FILE*> s_rawStream;

        // Shared by Assert and Error: while it is set, either of them returns at once on this
        // thread, so a listener that asserts inside an error report cannot recurse. Warnings and
        // prints do not look at it.
        thread_local bool t_reportGuard = false;
        //! Set by "Ignore All" in the assert dialog: this thread reports no further assert.
        //! Its errors are still reported, so a failure after that choice is never hidden.
        thread_local bool t_assertsIgnored = false;

        //! Warnings, printfs and outputs take no report guard, so a handler may report in turn;
        //! a handler that reports on every report it sees would recurse until the stack ran out.
        //! Past this many nested reports on one thread the innermost are dropped.
        constexpr int MaxNestedReports = 16;
        thread_local int t_nestedReports = 0;

        // Takes one of the thread's slots for as long as the object lives. A warning holds a slot
        // of its own while each Output it makes takes another, so both count towards the limit.
        class NestedReport
        {
        public:
            // The test comes before the count is raised: with 15 live reports the next enters and
            // makes it 16, the one after finds 16 and stays out. A report that stayed out must not
            // lower the count either, hence the stored flag.
            NestedReport()
                : m_entered(t_nestedReports < MaxNestedReports)
            {
                t_nestedReports += m_entered ? 1 : 0;
            }
            ~NestedReport() { t_nestedReports -= m_entered ? 1 : 0; }
            NestedReport(const NestedReport&) = delete;
            NestedReport& operator=(const NestedReport&) = delete;
            explicit operator bool() const { return m_entered; }

        private:
            bool m_entered;
        };

        const char* OrEmpty(const char* text) { return text ? text : ""; }

        //! Formats into `buffer`, cutting the text to `maxLength` characters.
        void FormatInto(char (&buffer)[ITrace::MaxMessageLength], std::size_t maxLength, const char* format, va_list args)
        {
            // Makes a null format come out as the empty text instead of uninitialised memory.
            buffer[0] = '\0';
            if (format)
            {
                // The size includes the terminator. For MaxReportLength this is 4094 + 1, which
                // leaves one byte of the 4096 for the newline added later.
                Locale::FormatV(buffer, maxLength + 1, format, args);
            }
        }

        //! The message followed by "\n"; `length` must leave room for both characters.
        void AppendNewline(char (&buffer)[ITrace::MaxMessageLength])
        {
            const std::size_t length = std::strlen(buffer);
            buffer[length] = '\n';
            buffer[length + 1] = '\0';
        }

        //! Routers see the event first and may end the dispatch; the handlers' answers are OR-ed.
        template<class Offer>
        bool Dispatch(Offer&& offer)
        {
            // Without listeners the report counts as not handled, which sends the callers on to
            // their own output.
            if (!TraceMessageEvents::AnyListenerObjects())
            {
                return false;
            }
            bool handled = false;
            TraceMessageBus::Broadcast(
                [&](TraceMessageEvents* listener)
                {
                    // The offer is made before the answers are combined, so a handler that said
                    // true does not keep later ones from seeing the report.
                    const bool answer = offer(*listener);
                    // A router's answer is not the handlers' verdict.
                    if (dynamic_cast<Internal::EBusRouter<TraceMessageBus>*>(listener) == nullptr)
                    {
                        handled = answer || handled;
                    }
                });
            return handled;
        }

        //! Points the shared raw stream at stdout (0), stderr (1) or nowhere (2).
        void ApplyRawOutputRedirect(int value)
        {
            EnvironmentVariable<FILE*> stream = Environment::FindVariable<FILE*>(RawCStreamName);
            // Before the stream exists there is nothing to change, and the setting is not lost:
            // Init creates the stream from the console's value through ConsoleRawStream.
            if (!stream.IsConstructed())
            {
                return;
            }
            switch (value)
            {
            case 0:
                *stream = stdout;
                break;
            case 1:
                *stream = stderr;
                break;
            case 2:
                *stream = nullptr;
                break;
            // An unknown value leaves the current stream in place here, whereas a stream newly
            // created under such a value starts at stdout.
            default:
                break;
            }
        }

        //! The stream bg_redirectrawoutput names on the console; standard output without a console or a readable
        //! value, and for any value but 1 and 2.
        FILE* ConsoleRawStream()
        {
            FILE* stream = stdout;
            if (IConsole* console = Interface<IConsole>::Get())
            {
                int redirect = 0;
                if (console->GetValueAs("bg_redirectrawoutput", redirect) == GetValueResult::Success)
                {
                    stream = redirect == 2 ? nullptr : redirect == 1 ? stderr : stdout;
                }
            }
            return stream;
        }

        // The first two callbacks look up the serving trace at each change, so they stay right
        // when another trace takes over. The third needs no trace, as it works on the shared
        // stream.
        void OnTraceLogLevelChanged(const int& level) { ITrace::Instance().SetTraceLogLevel(level); }
        void OnAlwaysShowCallstackChanged(const bool& show) { ITrace::Instance().SetAlwaysShowCallstack(show); }
        void OnRedirectRawOutputChanged(const int& value) { ApplyRawOutputRedirect(value); }
    } // namespace
} // namespace VQ::Debug

VQ_CVAR(int, bg_traceLogLevel, 3, &VQ::Debug::OnTraceLogLevelChanged, VQ::ConsoleFunctorFlags::Null,
    "Enable trace message logging in release mode.  0=disabled, 1=errors, 2=warnings, 3=info, 4=debug, 5=trace.");
VQ_CVAR(bool, bg_alwaysShowCallstack, false, &VQ::Debug::OnAlwaysShowCallstackChanged, VQ::ConsoleFunctorFlags::Null,
    "Force stack trace output without allowing ebus interception.");
// No callback is needed: Assert reads this value from the console each time it gets as far as the
// break decision.
VQ_CVAR(bool, bg_assertsAutoBreak, true, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Automatically break on assert when the debugger is attached. 0=disabled, 1=enabled.");
::VQ::ConsoleDataWrapper<int, ::VQ::ThreadSafety::RequiresLock> bg_redirectrawoutput(0, &VQ::Debug::OnRedirectRawOutputChanged,
    "bg_redirectrawoutput",
    "Set to the value of the C stream FILE* object to write raw trace output. Defaults to the stdout FILE stream. Valid values are 0 = "
    "stdout, 1 = stderr, 2 = redirect to NUL",
    VQ::ConsoleFunctorFlags::Null);

namespace VQ::Debug
{
    // The flag is only stored here; Init acts on it once there is a stream to redirect.
    Trace::Trace(bool suppressRawOutput)
        : m_suppressRawOutput(suppressRawOutput)
    {
    }

    u64 Trace::AssertKey(const char* file, int line)
    {
        const u64 crc = (file && *file) ? static_cast<u32>(Crc32(file, std::strlen(file), true)) : 0u;
        const u64 wideLine = static_cast<u64>(static_cast<s64>(line));
        return wideLine ^ (crc + 0x9E3779B9ull + (wideLine << 6) + (wideLine >> 2));
    }

    // The look-up by name works in modules that hold no copy of the variable. Before it exists the
    // level reads as 1, the same value Init gives it.
    int Trace::GetAssertVerbosityLevel()
    {
        EnvironmentVariable<int> level = Environment::FindVariable<int>(AssertVerbosityLevelName);
        return level.IsConstructed() ? *level : 1;
    }

    void Trace::SetAssertVerbosityLevel(int level)
    {
        EnvironmentVariable<int> variable = Environment::FindVariable<int>(AssertVerbosityLevelName);
        // Before Init has created the variable the new level is dropped.
        if (variable.IsConstructed())
        {
            *variable = level;
        }
    }

    void Trace::Crash()
    {
        std::abort();
    }

    void Trace::Init()
    {
        EnvironmentVariable<IgnoredAssertSet> ignored = Environment::FindVariable<IgnoredAssertSet>(IgnoredAssertSetName);
        if (!ignored.IsConstructed())
        {
            // The first trace of the process: its module owns the shared variables.
            const u32 ignoredId = Internal::EnvironmentVariableNameToId(IgnoredAssertSetName);
            ignored = Environment::CreateVariableEx<IgnoredAssertSet>(ignoredId, true, false);
            s_assertVerbosityLevel =
                Environment::CreateVariableEx<int>(Internal::EnvironmentVariableNameToId(AssertVerbosityLevelName), true, false, 1);
            s_sysLogLevel = Environment::CreateVariableEx<int>(Internal::EnvironmentVariableNameToId(SysLogLevelName), true, false, 2);
            // A redirect set before any trace existed had no stream to change: the stream starts where it says.
            s_rawStream =
                Environment::CreateVariableEx<FILE*>(Internal::EnvironmentVariableNameToId(RawCStreamName), true, false, ConsoleRawStream());
            // The assignment sets the level to 1 even if the variable already held another value;
            // the log level below is treated alike.
            if (s_assertVerbosityLevel.IsConstructed())
            {
                *s_assertVerbosityLevel = 1;
            }
            if (s_sysLogLevel.IsConstructed())
            {
                *s_sysLogLevel = 2;
            }
        }
        s_ignoredAsserts = ignored;

        // After the branch above the stream is normally found. Creating it here covers the case
        // where the ignore list exists but the stream does not.
        EnvironmentVariable<FILE*> rawStream = Environment::FindVariable<FILE*>(RawCStreamName);
        if (!rawStream.IsConstructed())
        {
            rawStream = Environment::CreateVariable<FILE*>(RawCStreamName, ConsoleRawStream());
        }
        s_rawStream = rawStream;

        // This has to follow the creation of the stream, since the redirect does nothing without
        // one. The stream is shared, so raw output of the other modules using it stops too.
        if (m_suppressRawOutput)
        {
            ApplyRawOutputRedirect(2);
        }

        // The console variables changed whatever trace served when they were set: this one starts where they say,
        // not at its constructor's defaults.
        if (IConsole* console = Interface<IConsole>::Get())
        {
            int logLevel = 0;
            // A variable that cannot be read leaves the trace's own setting untouched.
            if (console->GetValueAs("bg_traceLogLevel", logLevel) == GetValueResult::Success)
            {
                SetTraceLogLevel(logLevel);
            }
            bool alwaysShowCallstack = false;
            if (console->GetValueAs("bg_alwaysShowCallstack", alwaysShowCallstack) == GetValueResult::Success)
            {
                SetAlwaysShowCallstack(alwaysShowCallstack);
            }
        }
    }

    void Trace::Destroy()
    {
        // From here on Assert finds no list in this module, so it neither skips known places nor
        // adds new ones until Init runs again.
        s_ignoredAsserts.Reset();
    }

    void Trace::Terminate(int exitCode)
    {
        // The level decides only about the notice, because Printf itself checks none; the stack is
        // printed at any level.
        if (ITrace::Instance().GetTraceLogLevel() >= 3)
        {
            Printf("Exit", "Called Terminate() with exit code: 0x%x", exitCode);
        }
        PrintCallstack("Exit", 0, nullptr);
        // The process ends without exit handlers, so buffered streams are never written
        // otherwise: the notice, the stack and every report before them would be lost.
        std::fflush(nullptr);
        Platform::Terminate(exitCode);
    }

    // Reports a failed check and returns to the caller unless a break or the dialog intervenes.
    // Verbosity 0 or a taken pre-event prints no report. Level 1 prints it and, with no debugger
    // attached, silences that place afterwards. Level 2 prints it and then asks through the
    // dialog, and higher levels print it each time without asking.
    void Trace::Assert(const char* file, int line, const char* function, const char* format, ...)
    {
        const u64 key = AssertKey(file, line);
        // A reference and not a copy: listeners may run Destroy or Init during this call, and the
        // later IsConstructed checks must see that.
        EnvironmentVariable<IgnoredAssertSet>& ignored = s_ignoredAsserts;
        if (ignored.IsConstructed() && ignored->Contains(key))
        {
            return;
        }
        if (t_reportGuard || t_assertsIgnored)
        {
            return;
        }
        // Nothing clears this flag automatically, so each return from here on has to do it; a
        // missed one would mute asserts and errors on this thread for good.
        t_reportGuard = true;

        char message[MaxMessageLength];
        va_list args;
        va_start(args, format);
        FormatInto(message, MaxReportLength, format, args);
        va_end(args);

        const bool preHandled = Dispatch([&](TraceMessageEvents& listener) { return listener.OnPreAssert(file, line, function, message); });
        const bool alwaysShowCallstack = GetAlwaysShowCallstack();
        if (alwaysShowCallstack)
        {
            PrintCallstack(GetDefaultSystemWindow(), 1, nullptr);
        }
        // A taken pre-event is treated as verbosity 0. The forced call stack above has been
        // printed by then, so a listener cannot hold it back.
        const int verbosity = preHandled ? 0 : GetAssertVerbosityLevel();
        if (verbosity <= 0)
        {
            t_reportGuard = false;
            return;
        }

        const char* window = GetDefaultSystemWindow();
        char header[MaxMessageLength];
        snprintf(header, sizeof(header), "Trace::Assert\n %s(%d): (%tu) '%s'\n", OrEmpty(file), line,
            static_cast<std::size_t>(VQStd::this_thread::get_id().m_id), OrEmpty(function));
        // The newline is added only now: OnPreAssert saw the bare text, while OnAssert and the
        // dialog get it with the newline.
        AppendNewline(message);
        Output(window, FrameOpen);
        Output(window, header);
        Output(window, message);

        // A handler that takes the assert here ends it with the frame closed: no stack, no entry
        // in the ignore list, no break and no dialog follow.
        if (Dispatch([&](TraceMessageEvents& listener) { return listener.OnAssert(message); }))
        {
            Output(window, FrameClose);
            t_reportGuard = false;
            return;
        }
        Output(window, AssertSeparator);
        // With the forced call stack on, it was already written before the frame was opened.
        if (!alwaysShowCallstack)
        {
            PrintCallstack(window, 1, nullptr);
        }
        Output(window, FrameClose);

        char dialogText[MaxMessageLength];
        snprintf(dialogText, sizeof(dialogText), "Assert \n\n %s(%d) \n %s \n\n %s", OrEmpty(file), line, OrEmpty(function), message);

        // An assert in a loop is thus reported once and then stays quiet in all modules sharing
        // the list. With a debugger attached the place is not added and keeps reporting.
        if (verbosity == 1 && !IsDebuggerPresent() && ignored.IsConstructed())
        {
            Output(window, "====Assert added to ignore list by spec and verbosity setting.====\n");
            // A handler of that line may have ended the trace, which let the list go, or started it again.
            if (ignored.IsConstructed())
            {
                ignored->Insert(key);
            }
        }

        bool autoBreak = false;
        if (IConsole* console = Interface<IConsole>::Get())
        {
            // Without a console, or with an unreadable value, there is no automatic break,
            // although the variable's own default is true.
            if (console->GetValueAs("bg_assertsAutoBreak", autoBreak) != GetValueResult::Success)
            {
                autoBreak = false;
            }
        }
        // Breaking replaces the dialog, even at level 2.
        if (autoBreak && IsDebuggerPresent())
        {
            ITrace::Instance().Break();
            t_reportGuard = false;
            return;
        }

        if (verbosity == 2)
        {
            // The preset choice changes nothing, which covers a request that nobody answers.
            NativeUI::AssertDialogResult choice = NativeUI::AssertDialogResult::NoChoice;
            NativeUI::NativeUIRequestBus::BroadcastResult(choice, &NativeUI::NativeUIRequests::DisplayAssertDialog, VQStd::string_view(dialogText));
            switch (choice)
            {
            case NativeUI::AssertDialogResult::Ignore:
                if (ignored.IsConstructed())
                {
                    ignored->Insert(key);
                }
                break;
            case NativeUI::AssertDialogResult::IgnoreAll:
                // Lowering the shared level ends the dialogs for other threads as well, but those
                // still report new places; only this thread goes silent, through the flag below.
                SetAssertVerbosityLevel(1);
                t_assertsIgnored = true;
                break;
            case NativeUI::AssertDialogResult::Break:
                ITrace::Instance().Break();
                break;
            case NativeUI::AssertDialogResult::NoChoice:
                break;
            }
        }
        t_reportGuard = false;
    }

    // Needs trace level 1 or more and uses the same guard as Assert, so an error raised by a
    // listener during an assert or error report is dropped.
    void Trace::Error(const char* file, int line, const char* function, const char* window, const char* format, ...)
    {
        if (GetTraceLogLevel() < 1 || t_reportGuard)
        {
            return;
        }
        t_reportGuard = true;
        window = OrEmpty(window);

        char message[MaxMessageLength];
        va_list args;
        va_start(args, format);
        FormatInto(message, MaxReportLength, format, args);
        va_end(args);

        // This is the one point where a listener can suppress the error. The answer to OnError
        // further down is not used, as header and message are already out by then.
        if (Dispatch([&](TraceMessageEvents& listener) { return listener.OnPreError(window, file, line, function, message); }))
        {
            t_reportGuard = false;
            return;
        }
        char header[MaxMessageLength];
        snprintf(header, sizeof(header), "Trace::Error\n %s(%d): '%s'\n", OrEmpty(file), line, OrEmpty(function));
        AppendNewline(message);
        Output(window, FrameOpen);
        Output(window, header);
        Output(window, message);
        Dispatch([&](TraceMessageEvents& listener) { return listener.OnError(window, message); });
        Output(window, FrameClose);
        t_reportGuard = false;
    }

    // Works like Error but from level 2 on, and takes a slot instead of the guard. A warning
    // raised while an assert or error is being reported therefore still gets through, and the
    // early returns have nothing to reset.
    void Trace::Warning(const char* file, int line, const char* function, const char* window, const char* format, ...)
    {
        if (GetTraceLogLevel() < 2)
        {
            return;
        }
        const NestedReport nested;
        if (!nested)
        {
            return;
        }
        window = OrEmpty(window);

        char message[MaxMessageLength];
        va_list args;
        va_start(args, format);
        FormatInto(message, MaxReportLength, format, args);
        va_end(args);

        if (Dispatch([&](TraceMessageEvents& listener) { return listener.OnPreWarning(window, file, line, function, message); }))
        {
            return;
        }
        char header[MaxMessageLength];
        snprintf(header, sizeof(header), "Trace::Warning\n %s(%d): '%s'\n", OrEmpty(file), line, OrEmpty(function));
        AppendNewline(message);
        Output(window, FrameOpen);
        Output(window, header);
        Output(window, message);
        // The answer is not used; the closing line has to follow the frame opened above in any
        // case.
        Dispatch([&](TraceMessageEvents& listener) { return listener.OnWarning(window, message); });
        Output(window, FrameClose);
    }

    // Checks no trace level and adds no newline, so the caller supplies its own line ends. With no
    // room to reserve for one, the text may be 4095 characters long.
    void Trace::Printf(const char* window, const char* format, ...)
    {
        const NestedReport nested;
        if (!nested)
        {
            return;
        }
        window = OrEmpty(window);
        char message[MaxMessageLength];
        va_list args;
        va_start(args, format);
        FormatInto(message, MaxMessageLength - 1, format, args);
        va_end(args);

        // A listener that takes the print here also keeps it from OnOutput, the debugger and the
        // raw stream.
        if (!Dispatch([&](TraceMessageEvents& listener) { return listener.OnPrintf(window, message); }))
        {
            Output(window, message);
        }
    }

    // The pieces of a framed report come through here one by one, so a listener may take some and
    // leave others to the raw stream.
    void Trace::Output(const char* window, const char* text)
    {
        const NestedReport nested;
        if (!nested)
        {
            return;
        }
        window = OrEmpty(window);
        // Handlers read the text: a missing one is the empty text to them.
        text = OrEmpty(text);
        if (!Dispatch([&](TraceMessageEvents& listener) { return listener.OnOutput(window, text); }))
        {
            OutputToRawAndDebugger(window, text);
        }
    }

    // Asks no listener, so what is written here cannot be intercepted on the bus.
    void Trace::OutputToRawAndDebugger(const char* window, const char* text)
    {
        window = OrEmpty(window);
        Platform::OutputToDebugger(window, text);
        RawOutput(window, text);
    }

    void Trace::RawOutput(const char* window, const char* text)
    {
        // Having no variable and holding a null stream differ: before Init the text goes to
        // stdout, while a null stream means output was switched off and the text is dropped.
        FILE* stream = s_rawStream.IsConstructed() ? *s_rawStream : stdout;
        if (stream == nullptr)
        {
            return;
        }
        // Window "Exit" with text "done" is written as "Exit: done"; an empty window leaves out
        // the colon as well.
        if (window && *window)
        {
            fputs(window, stream);
            fputs(": ", stream);
        }
        if (text)
        {
            fputs(text, stream);
        }
    }

    void Trace::PrintCallstack(const char* window, unsigned suppressCount, void* nativeContext)
    {
        StackFrame frames[MaxCallstackFrames];
        unsigned int numFrames = 0;
        if (nativeContext)
        {
            // Where contexts cannot be converted this reports and gives 0 frames, so the function
            // ends below without printing a stack.
            numFrames = StackConverter::FromNative(frames, MaxCallstackFrames, nativeContext);
        }
        else
        {
            // The added 1 keeps this function out of the list. Assert passes 1, so Record gets 2
            // and the first frame is Assert's caller; Terminate passes 0, so Record gets 1 and the
            // list starts with Terminate itself.
            numFrames = StackRecorder::Record(frames, MaxCallstackFrames, suppressCount + 1);
        }
        if (numFrames == 0)
        {
            return;
        }
        SymbolStorage::StackLine lines[MaxCallstackFrames];
        SymbolStorage::DecodeFrames(frames, numFrames, lines);
        const bool raw = GetAlwaysShowCallstack();
        for (unsigned int i = 0; i < numFrames; ++i)
        {
            // Frames without a program counter leave empty lines at the end of the array; they
            // would otherwise print as blank lines.
            if (lines[i][0] == '\0')
            {
                continue;
            }
            char line[SymbolStorage::MaxStackLine];
            // At most 254 characters plus the newline and the terminator fill the 256 bytes
            // exactly, so a long name is cut but its line end survives.
            snprintf(line, sizeof(line), "%.254s\n", lines[i]);
            // The forced mode writes straight to the raw stream, past the listeners and the
            // debugger output.
            if (raw)
            {
                RawOutput(window, line);
            }
            else
            {
                Output(window, line);
            }
        }
    }
} // namespace VQ::Debug
