#pragma once
// Free functions that record an event into the logger registered under an
// id. A null factory means the process-wide one; a missing factory or
// logger is a failed result with a message, never an assertion.

#include <VqCore/Metrics/IEventLoggerFactory.h>

#include <variant>

namespace VQ::Metrics::Utility
{
    using ResultOutcome = IEventLogger::ResultOutcome;
    using EventArgsVariant = std::variant<DurationArgs, CompleteArgs, InstantArgs, CounterArgs, AsyncArgs>;

    void Flush(EventLoggerId loggerId, IEventLoggerFactory* factory = nullptr);
    ResultOutcome RecordDurationEventBegin(EventLoggerId loggerId, const DurationArgs& args, IEventLoggerFactory* factory = nullptr);
    ResultOutcome RecordDurationEventEnd(EventLoggerId loggerId, const DurationArgs& args, IEventLoggerFactory* factory = nullptr);
    ResultOutcome RecordCompleteEvent(EventLoggerId loggerId, const CompleteArgs& args, IEventLoggerFactory* factory = nullptr);
    ResultOutcome RecordInstantEvent(EventLoggerId loggerId, const InstantArgs& args, IEventLoggerFactory* factory = nullptr);
    ResultOutcome RecordCounterEvent(EventLoggerId loggerId, const CounterArgs& args, IEventLoggerFactory* factory = nullptr);
    ResultOutcome RecordAsyncEventStart(EventLoggerId loggerId, const AsyncArgs& args, IEventLoggerFactory* factory = nullptr);
    ResultOutcome RecordAsyncEventInstant(EventLoggerId loggerId, const AsyncArgs& args, IEventLoggerFactory* factory = nullptr);
    ResultOutcome RecordAsyncEventEnd(EventLoggerId loggerId, const AsyncArgs& args, IEventLoggerFactory* factory = nullptr);
    //! Records the args as the phase says; a phase the record cannot carry fails.
    ResultOutcome RecordEvent(EventLoggerId loggerId, EventPhase phase, const EventArgsVariant& args, IEventLoggerFactory* factory = nullptr);
} // namespace VQ::Metrics::Utility
