#pragma once
// The scheduler's entry for one scheduled event: when it is due, the delay it
// was added with and the event (null once the event went away). Handles live
// in the scheduler's pool and are recycled; a handle that owns its event is a
// fire-and-forget callback of the scheduler.

#include <VqCore/Time/ITime.h>

namespace VQ
{
    class ScheduledEvent;

    class ScheduledEventHandle
    {
    public:
        ScheduledEventHandle(TimeMs executeTime, TimeMs durationTime, ScheduledEvent* scheduledEvent, bool ownsScheduledEvent);

        TimeMs GetExecuteTimeMs() const { return m_executeTime; }
        TimeMs GetDurationTimeMs() const { return m_durationTime; }
        ScheduledEvent* GetScheduledEvent() const { return m_event; }
        bool GetOwnsScheduledEvent() const { return m_ownsScheduledEvent; }
        //! Forgets the event unless the handle owns it.
        void Clear();
        //! Runs the event; true when the handle is scheduled again and must be kept.
        bool Notify();

        bool operator>(const ScheduledEventHandle& rhs) const { return m_executeTime > rhs.m_executeTime; }

    private:
        friend class ScheduledEvent;
        friend class EventSchedulerSystemComponent;

        TimeMs m_executeTime;
        TimeMs m_durationTime;
        ScheduledEvent* m_event;
        bool m_ownsScheduledEvent;
        //! In the scheduler's queue or pending set, as opposed to free or running.
        bool m_queued = false;
        //! On the scheduler's free list.
        bool m_free = false;
    };
} // namespace VQ
