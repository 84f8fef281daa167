#pragma once
// The scheduler of delayed callbacks, found through `VQ::Interface` or its
// single-handler request bus. Times are the time system's scaled elapsed
// milliseconds, so scheduled events follow the simulation tick scale.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/Time/ITime.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ScheduledEvent;
    class ScheduledEventHandle;

    class IEventScheduler
    {
    public:
        VQ_TYPE_INFO(IEventScheduler, "{7EC1D754-C457-4295-9A2D-54042AC0E163}")

        virtual ~IEventScheduler() = default;

        //! Schedules a caller-owned event; a delay below 1 means the next tick.
        virtual ScheduledEventHandle* AddEvent(ScheduledEvent* event, TimeMs delay) = 0;
        //! Schedules a one-shot callback whose event the scheduler owns.
        virtual void AddCallback(const VQStd::function<void()>& callback, const Name& name, TimeMs delay) = 0;
    };

    struct IEventSchedulerRequests : EBusTraits
    {
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
    };

    using IEventSchedulerRequestBus = EBus<IEventScheduler, IEventSchedulerRequests>;
} // namespace VQ
