#include <VqCore/Component/ScheduledEvent.h>

#include <VqCore/Component/IEventScheduler.h>
#include <VqCore/Component/ScheduledEventHandle.h>
#include <VqCore/Interface/Interface.h>

namespace VQ
{
    namespace Internal
    {
        TimeMs SchedulerNowMs()
        {
            ITime* time = Interface<ITime>::Get();
            return time ? time->GetElapsedTimeMs() : TimeMs{ 0 };
        }
    } // namespace Internal

    ScheduledEvent::ScheduledEvent(const VQStd::function<void()>& callback, const Name& eventName)
        : m_eventName(eventName)
        , m_callback(callback)
    {
    }

    ScheduledEvent::~ScheduledEvent()
    {
        ClearHandle();
        m_autoRequeue = false;
    }

    void ScheduledEvent::Enqueue(TimeMs delay, bool autoRequeue)
    {
        IEventScheduler* scheduler = Interface<IEventScheduler>::Get();
        if (!scheduler)
        {
            return;
        }
        ClearHandle();
        m_timeInterval = delay;
        m_autoRequeue = autoRequeue;
        scheduler->AddEvent(this, delay);
    }

    void ScheduledEvent::Requeue()
    {
        if (IEventScheduler* scheduler = Interface<IEventScheduler>::Get())
        {
            scheduler->AddEvent(this, NextCadenceDelay(Internal::SchedulerNowMs()));
        }
    }

    void ScheduledEvent::Requeue(TimeMs delay)
    {
        if (IEventScheduler* scheduler = Interface<IEventScheduler>::Get())
        {
            m_timeInterval = delay;
            scheduler->AddEvent(this, delay);
        }
    }

    void ScheduledEvent::RemoveFromQueue()
    {
        ClearHandle();
        m_autoRequeue = false;
    }

    void ScheduledEvent::ClearHandle()
    {
        if (m_handle && !m_handle->m_ownsScheduledEvent)
        {
            m_handle->m_event = nullptr;
        }
        m_handle = nullptr;
    }

    TimeMs ScheduledEvent::TimeInQueueMs() const
    {
        return TimeMs{ static_cast<s64>(Internal::SchedulerNowMs()) - static_cast<s64>(m_timeInserted) };
    }

    TimeMs ScheduledEvent::RemainingTimeInQueueMs() const
    {
        if (!IsScheduled())
        {
            return TimeMs{ 0 };
        }
        // Counted to the time the handle is due: after a late firing the event is requeued with less
        // than its interval to stay on its grid, and the interval would overstate what is left.
        const s64 remaining = static_cast<s64>(m_handle->GetExecuteTimeMs()) - static_cast<s64>(Internal::SchedulerNowMs());
        return TimeMs{ remaining >= 1 ? remaining : 0 };
    }

    void ScheduledEvent::Notify()
    {
        // A copy runs: the callback's owner may destroy this event (and the callback with it)
        // from inside it.
        if (const VQStd::function<void()> callback = m_callback)
        {
            callback();
        }
    }

    TimeMs ScheduledEvent::NextCadenceDelay(TimeMs now) const
    {
        const s64 interval = static_cast<s64>(m_timeInterval);
        const s64 inserted = static_cast<s64>(m_timeInserted);
        const s64 elapsed = static_cast<s64>(now) - inserted;
        if (elapsed < interval)
        {
            return m_timeInterval;
        }
        // Late: aim for the next point of the original grid (negative means at once).
        return TimeMs{ inserted + 2 * interval - static_cast<s64>(now) };
    }
} // namespace VQ
