/*
 * Keeps the pointer to the trace in use and implements the default reporting. A formatted report
 * is rendered into a fixed buffer, offered to the trace message listeners, and printed to stderr
 * or stdout only when none of them took it over. Constructing a trace makes it the current one,
 * and destroying the current one empties the pointer, after which the next use of Instance falls
 * back to the default trace.
 */
#include <VqCore/Debug/ITrace.h>

#include <VqCore/Debug/TraceMessageBus.h>
#include <VqCore/Serialization/Locale.h>

#include <cstdarg>
#include <cstdio>

namespace VQ::Debug
{
    // Constant-initialized, so reports made from constructors of other static objects already read
    // a valid null.
    std::atomic<ITrace*> ITrace::s_tracer{ nullptr };

    namespace
    {
        // Renders with the vsnprintf rules into a fixed buffer; longer texts are cut.
        struct FormattedMessage
        {
            char m_text[ITrace::MaxMessageLength];

            FormattedMessage(const char* format, va_list args)
            {
                // A null format skips the rendering and yields an empty message.
                m_text[0] = '\0';
                if (format)
                {
                    Locale::FormatV(m_text, sizeof(m_text), format, args);
                }
            }
        };

        // A null pointer passed for %s is undefined behaviour, so optional strings go through here
        // before printing.
        const char* OrEmpty(const char* text) { return text ? text : ""; }

        // Per thread, so one thread offering a report does not keep another thread's report from
        // the listeners.
        thread_local bool t_offering = false;

        //! True when a listener took the report over. Reports raised by the listeners themselves are not offered again.
        template<class Offer>
        bool OfferToListeners(Offer&& offer)
        {
            if (t_offering || !TraceMessageEvents::AnyListenerObjects())
            {
                return false;
            }
            t_offering = true;
            bool handled = false;
            TraceMessageBus::EnumerateHandlers(
                [&](TraceMessageEvents* listener)
                {
                    // The offer stands first in the expression: with the operands swapped,
                    // short-circuiting would skip the remaining listeners once one had handled the
                    // report.
                    handled = offer(*listener) || handled;
                    return true;
                });
            t_offering = false;
            return handled;
        }
    } // namespace

    ITrace::ITrace()
    {
        s_tracer.store(this, std::memory_order_release);
    }

    ITrace::~ITrace()
    {
        ITrace* self = this;
        // Clears the pointer only if it still names this object; a trace constructed later stays
        // installed.
        s_tracer.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }

    ITrace& ITrace::InstallDefault()
    {
        static ITrace s_defaultTrace;
        // Once the full trace is gone the default one serves again, so a report
        // made during shut-down still reaches a live object. Threads reporting
        // at once all install the same default, unless a trace came meanwhile.
        ITrace* installed = nullptr;
        // On the very first call the constructor of the static has already stored itself, so the
        // exchange normally fails and the installed trace is returned below. It succeeds on later
        // calls that find the pointer empty again.
        if (s_tracer.compare_exchange_strong(installed, &s_defaultTrace, std::memory_order_acq_rel))
        {
            return s_defaultTrace;
        }
        return *installed;
    }

    bool ITrace::GetAlwaysShowCallstack() const
    {
        return __atomic_load_n(&m_alwaysShowCallstack, __ATOMIC_ACQUIRE) != 0;
    }

    void ITrace::SetAlwaysShowCallstack(bool show)
    {
        __atomic_store_n(&m_alwaysShowCallstack, show ? 1 : 0, __ATOMIC_RELEASE);
    }

    void ITrace::Assert(const char* file, int line, const char* function, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        FormattedMessage message(format, args);
        va_end(args);
        // The single | calls both handlers whatever the first one returns; || would hide the
        // second call from a listener that handles the first.
        const bool handled = OfferToListeners([&](TraceMessageEvents& listener)
            { return listener.OnPreAssert(file, line, function, message.m_text) | listener.OnAssert(message.m_text); });
        if (!handled)
        {
            // Reporting is all that happens here; control returns to the caller after a failed
            // assert.
            fprintf(stderr, "Assert: %s:%d (%s): %s\n", OrEmpty(file), line, OrEmpty(function), message.m_text);
        }
    }

    void ITrace::Error(const char* file, int line, const char* function, const char* window, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        FormattedMessage message(format, args);
        va_end(args);
        const bool handled = OfferToListeners([&](TraceMessageEvents& listener)
            { return listener.OnPreError(window, file, line, function, message.m_text) | listener.OnError(window, message.m_text); });
        if (!handled)
        {
            fprintf(stderr, "Error: %s:%d (%s): %s: %s\n", OrEmpty(file), line, OrEmpty(function), OrEmpty(window), message.m_text);
        }
    }

    void ITrace::Warning(const char* file, int line, const char* function, const char* window, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        FormattedMessage message(format, args);
        va_end(args);
        const bool handled = OfferToListeners([&](TraceMessageEvents& listener)
            { return listener.OnPreWarning(window, file, line, function, message.m_text) | listener.OnWarning(window, message.m_text); });
        if (!handled)
        {
            fprintf(stderr, "Warning: %s:%d (%s): %s: %s\n", OrEmpty(file), line, OrEmpty(function), OrEmpty(window), message.m_text);
        }
    }

    void ITrace::Printf(const char* window, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        FormattedMessage message(format, args);
        va_end(args);
        if (!OfferToListeners([&](TraceMessageEvents& listener) { return listener.OnPrintf(window, message.m_text); }))
        {
            fprintf(stdout, "%s: %s\n", OrEmpty(window), message.m_text);
        }
    }

    void ITrace::Output(const char* window, const char* text)
    {
        if (!OfferToListeners([&](TraceMessageEvents& listener) { return listener.OnOutput(window, text); }))
        {
            fprintf(stdout, "%s: %s\n", OrEmpty(window), OrEmpty(text));
        }
    }

    void ITrace::RawOutput(const char* window, const char* text)
    {
        // Goes straight to stdout without asking the listeners, unlike Output.
        fprintf(stdout, "%s: %s\n", OrEmpty(window), OrEmpty(text));
    }
} // namespace VQ::Debug
