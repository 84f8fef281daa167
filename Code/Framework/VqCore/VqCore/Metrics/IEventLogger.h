#pragma once
// The abstract metrics event logger. Each recording operation writes one
// event of the phase its name gives and answers success or a short message.
// A logger must be done with the record's views before the call returns.

#include <VqCore/Metrics/EventModel.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ::Metrics
{
    class IEventLogger
    {
    public:
        VQ_RTTI(IEventLogger, "{D39D09FA-DEA0-4874-BC45-4B310C3DD52E}")

        using ErrorString = VQStd::fixed_string<256>;
        using ResultOutcome = Outcome<void, ErrorString>;

        virtual ~IEventLogger() = default;

        virtual void SetName(std::string_view name) = 0;
        virtual std::string_view GetName() const = 0;
        virtual void Flush() = 0;

        virtual ResultOutcome RecordDurationEventBegin(const DurationArgs& args) = 0;
        virtual ResultOutcome RecordDurationEventEnd(const DurationArgs& args) = 0;
        virtual ResultOutcome RecordCompleteEvent(const CompleteArgs& args) = 0;
        virtual ResultOutcome RecordInstantEvent(const InstantArgs& args) = 0;
        virtual ResultOutcome RecordCounterEvent(const CounterArgs& args) = 0;
        virtual ResultOutcome RecordAsyncEventStart(const AsyncArgs& args) = 0;
        virtual ResultOutcome RecordAsyncEventInstant(const AsyncArgs& args) = 0;
        virtual ResultOutcome RecordAsyncEventEnd(const AsyncArgs& args) = 0;
    };
} // namespace VQ::Metrics
