/*
 * Delivers one event, or a flush, to the logger an id names. The typed record functions funnel
 * into one template, which resolves the factory, has it look up the logger and calls the matching
 * IEventLogger member on it. The variant-based RecordEvent sits on top: it checks that phase and
 * argument record agree, then forwards to a typed function. Nothing is kept between calls, so
 * factory and logger are looked up anew for each event.
 */
#include <VqCore/Metrics/EventLoggerUtils.h>

#include <VqCore/Interface/Interface.h>

#include <cstdio>

namespace VQ::Metrics::Utility
{
    namespace
    {
        using ErrorString = IEventLogger::ErrorString;

        // Asks for the global factory at each call instead of caching it, so a factory registered
        // later is picked up. The result can be null, and callers test it before use.
        IEventLoggerFactory* ResolveFactory(IEventLoggerFactory* factory)
        {
            return factory ? factory : Interface<IEventLoggerFactory>::Get();
        }

        // The arguments pass through C varargs, so each must match its specifier exactly: texts as
        // const char*, enums cast to the type printed.
        ErrorString Format(const char* format, auto... args)
        {
            // One char more than ErrorString holds, for the terminator. snprintf cuts a longer
            // message to max_size() chars, so the text handed to ErrorString fits.
            char text[ErrorString::max_size() + 1];
            snprintf(text, sizeof(text), format, args...);
            return ErrorString(text);
        }

        // Args is deduced from both the record and the member pointer, so a pointer to a member
        // taking another record type does not compile. The eventWords text only fills in the
        // failure messages.
        template<class Args>
        ResultOutcome Record(EventLoggerId loggerId, const Args& args, IEventLoggerFactory* factory, const char* eventWords,
                             ResultOutcome (IEventLogger::*record)(const Args&))
        {
            IEventLoggerFactory* resolved = ResolveFactory(factory);
            if (!resolved)
            {
                return ResultOutcome::Failure(
                    Format("Cannot record %s event. There is no globally registered Event Logger Factory with the VQ::Interface<IEventLoggerFactory>",
                           eventWords));
            }
            // Recorded under a pin, never through a bare pointer: an unregister on another thread would free the
            // logger in the middle of the call.
            struct Call
            {
                // Refers to the caller's record without copying it. This holds because the Call
                // lives in this stack frame and is used only during the lookup below.
                const Args& m_args;
                ResultOutcome (IEventLogger::*m_record)(const Args&);
                ResultOutcome m_result = ResultOutcome::Success();
            } call{ args, record };
            // The lambda captures nothing; what it needs travels through the context pointer. The
            // callback has to finish before UseEventLogger returns, since call is a local and its
            // result is read right after.
            const bool found = resolved->UseEventLogger(
                loggerId, [](IEventLogger& logger, void* context)
                {
                    Call& pending = *static_cast<Call*>(context);
                    // The callback returns void, so the logger's outcome goes back through the
                    // Call.
                    pending.m_result = (logger.*pending.m_record)(pending.m_args);
                },
                &call);
            // Tested before m_result is read: with no logger found the callback has not run, and
            // m_result would still hold its initial Success.
            if (!found)
            {
                return ResultOutcome::Failure(Format("EventLogger with Id %u is not registered found with the EventLoggerFactory. Cannot record %s event",
                                                     static_cast<u32>(loggerId), eventWords));
            }
            // The logger's own outcome, which may itself be a failure.
            return call.m_result;
        }

        ResultOutcome Incompatible(EventPhase phase, const char* recordName)
        {
            return ResultOutcome::Failure(
                Format("Event phase type '%c' is not compatible with the %s event structure", static_cast<char>(phase), recordName));
        }
    } // namespace

    // Has no result to return, so a missing factory or an unknown id passes silently as a no-op.
    void Flush(EventLoggerId loggerId, IEventLoggerFactory* factory)
    {
        if (IEventLoggerFactory* resolved = ResolveFactory(factory))
        {
            resolved->UseEventLogger(
                loggerId, [](IEventLogger& logger, void*) { logger.Flush(); }, nullptr);
        }
    }

    // Begin and end take the same DurationArgs, so the compiler cannot catch a swapped member
    // pointer here; pointer and wording must be kept in step by hand.
    ResultOutcome RecordDurationEventBegin(EventLoggerId loggerId, const DurationArgs& args, IEventLoggerFactory* factory)
    {
        return Record(loggerId, args, factory, "duration begin", &IEventLogger::RecordDurationEventBegin);
    }

    ResultOutcome RecordDurationEventEnd(EventLoggerId loggerId, const DurationArgs& args, IEventLoggerFactory* factory)
    {
        return Record(loggerId, args, factory, "duration end", &IEventLogger::RecordDurationEventEnd);
    }

    ResultOutcome RecordCompleteEvent(EventLoggerId loggerId, const CompleteArgs& args, IEventLoggerFactory* factory)
    {
        return Record(loggerId, args, factory, "complete", &IEventLogger::RecordCompleteEvent);
    }

    ResultOutcome RecordInstantEvent(EventLoggerId loggerId, const InstantArgs& args, IEventLoggerFactory* factory)
    {
        return Record(loggerId, args, factory, "instant", &IEventLogger::RecordInstantEvent);
    }

    ResultOutcome RecordCounterEvent(EventLoggerId loggerId, const CounterArgs& args, IEventLoggerFactory* factory)
    {
        return Record(loggerId, args, factory, "counter", &IEventLogger::RecordCounterEvent);
    }

    // The three async functions share AsyncArgs and differ only in member pointer and wording, as
    // the duration pair does.
    ResultOutcome RecordAsyncEventStart(EventLoggerId loggerId, const AsyncArgs& args, IEventLoggerFactory* factory)
    {
        return Record(loggerId, args, factory, "async start", &IEventLogger::RecordAsyncEventStart);
    }

    ResultOutcome RecordAsyncEventInstant(EventLoggerId loggerId, const AsyncArgs& args, IEventLoggerFactory* factory)
    {
        return Record(loggerId, args, factory, "async instant", &IEventLogger::RecordAsyncEventInstant);
    }

    ResultOutcome RecordAsyncEventEnd(EventLoggerId loggerId, const AsyncArgs& args, IEventLoggerFactory* factory)
    {
        return Record(loggerId, args, factory, "async end", &IEventLogger::RecordAsyncEventEnd);
    }

    // The alternative held by the variant picks the branch, then the phase is checked against it.
    // DurationArgs with DurationEnd reaches RecordDurationEventEnd, while CompleteArgs with
    // DurationEnd fails with a message naming CompleteArgs, before any logger is looked up.
    ResultOutcome RecordEvent(EventLoggerId loggerId, EventPhase phase, const EventArgsVariant& args, IEventLoggerFactory* factory)
    {
        // Tested ahead of the phase, so without a factory even a mismatched phase reports the
        // missing factory. Only the test uses the resolved pointer; the typed functions get the
        // original argument and resolve it again.
        if (!ResolveFactory(factory))
        {
            return ResultOutcome::Failure(ErrorString("Cannot record an event. There is no globally registered Event Logger Factory with the "
                                                      "VQ::Interface<IEventLoggerFactory> that can lookup the event logger"));
        }
        if (const auto* duration = std::get_if<DurationArgs>(&args))
        {
            switch (phase)
            {
            case EventPhase::DurationBegin:
                return RecordDurationEventBegin(loggerId, *duration, factory);
            case EventPhase::DurationEnd:
                return RecordDurationEventEnd(loggerId, *duration, factory);
            default:
                return Incompatible(phase, "DurationArgs");
            }
        }
        if (const auto* complete = std::get_if<CompleteArgs>(&args))
        {
            return phase == EventPhase::Complete ? RecordCompleteEvent(loggerId, *complete, factory) : Incompatible(phase, "CompleteArgs");
        }
        if (const auto* instant = std::get_if<InstantArgs>(&args))
        {
            return phase == EventPhase::Instant ? RecordInstantEvent(loggerId, *instant, factory) : Incompatible(phase, "InstantArgs");
        }
        if (const auto* counter = std::get_if<CounterArgs>(&args))
        {
            return phase == EventPhase::Counter ? RecordCounterEvent(loggerId, *counter, factory) : Incompatible(phase, "CounterArgs");
        }
        // The four other alternatives have returned by now, which leaves AsyncArgs. A new
        // alternative in EventArgsVariant needs its own branch above this line.
        const auto& async = std::get<AsyncArgs>(args);
        switch (phase)
        {
        case EventPhase::AsyncStart:
            return RecordAsyncEventStart(loggerId, async, factory);
        case EventPhase::AsyncInstant:
            return RecordAsyncEventInstant(loggerId, async, factory);
        case EventPhase::AsyncEnd:
            return RecordAsyncEventEnd(loggerId, async, factory);
        default:
            return Incompatible(phase, "AsyncArgs");
        }
    }
} // namespace VQ::Metrics::Utility
