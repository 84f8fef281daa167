#pragma once
// A named callback its user owns and schedules with a delay, once or with
// automatic requeueing at a steady cadence. While scheduled it is linked to a
// handle of the scheduler; unlinking (removal, destruction, re-enqueueing)
// only cuts the link, and the scheduler recycles the orphaned handle when it
// comes up. Operations that need the scheduler do nothing without one.
// Main thread only.

#include <VqCore/Name/Name.h>
#include <VqCore/Time/ITime.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ScheduledEventHandle;

    class ScheduledEvent
    {
    public:
        ScheduledEvent(const VQStd::function<void()>& callback, const Name& eventName);
        ~ScheduledEvent();

        ScheduledEvent(const ScheduledEvent&) = delete;
        ScheduledEvent& operator=(const ScheduledEvent&) = delete;

        //! (Re)schedules the event `delay` from now; the delay becomes its interval.
        void Enqueue(TimeMs delay, bool autoRequeue = false);
        //! Schedules it again after it fired, keeping the cadence of its interval.
        void Requeue();
        //! Schedules it again with a new interval.
        void Requeue(TimeMs delay);
        //! Unschedules it: its callback will not run and it stops requeueing.
        void RemoveFromQueue();
        //! Cuts the link to its handle.
        void ClearHandle();

        bool IsScheduled() const { return m_handle != nullptr; }
        bool GetAutoRequeue() const { return m_autoRequeue; }
        TimeMs GetIntervalMs() const { return m_timeInterval; }
        const Name& GetEventName() const { return m_eventName; }
        TimeMs TimeInQueueMs() const;
        TimeMs RemainingTimeInQueueMs() const;
        //! Calls the callback, if one is set.
        void Notify();

    private:
        friend class ScheduledEventHandle;
        friend class EventSchedulerSystemComponent;

        //! The delay that keeps the event on the grid of its interval.
        TimeMs NextCadenceDelay(TimeMs now) const;

        Name m_eventName;
        VQStd::function<void()> m_callback;
        ScheduledEventHandle* m_handle = nullptr;
        TimeMs m_timeInterval{ 0 };
        TimeMs m_timeInserted{ 0 };
        bool m_autoRequeue = false;
    };

    namespace Internal
    {
        //! The time system's elapsed milliseconds, 0 without a time system.
        TimeMs SchedulerNowMs();
    } // namespace Internal
} // namespace VQ
