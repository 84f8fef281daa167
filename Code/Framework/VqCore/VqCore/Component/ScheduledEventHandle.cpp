/*
 * Fires a scheduled event and decides whether its handle stays in use. Notify runs the callback
 * first, then reads the handle's state again, because the callback may have unlinked, destroyed or
 * rescheduled the event.
 */
#include <VqCore/Component/ScheduledEventHandle.h>

#include <VqCore/Component/IEventScheduler.h>
#include <VqCore/Component/ScheduledEvent.h>
#include <VqCore/Console/ILogger.h>
#include <VqCore/Interface/Interface.h>

namespace VQ
{
    ScheduledEventHandle::ScheduledEventHandle(TimeMs executeTime, TimeMs durationTime, ScheduledEvent* scheduledEvent, bool ownsScheduledEvent)
        : m_executeTime(executeTime)
        , m_durationTime(durationTime)
        , m_event(scheduledEvent)
        , m_ownsScheduledEvent(ownsScheduledEvent)
    {
    }

    void ScheduledEventHandle::Clear()
    {
        if (!m_ownsScheduledEvent)
        {
            m_event = nullptr;
        }
    }

    bool ScheduledEventHandle::Notify()
    {
        if (!m_event)
        {
            return false;
        }
        // The link must hold both ways: if the event points to another handle, its callback is not
        // run through this one.
        if (m_event->m_handle != this)
        {
            if (ILogger* logger = ILogger::Find(); logger && logger->GetLogLevel() <= LogLevel::Warn)
            {
                logger->LogFormatted(LogLevel::Warn, "ScheduledEventHandle event pointer doesn't match to the pointer of handle to the event.",
                    __FILE__, __func__, __LINE__);
            }
            return false;
        }

        m_event->Notify();
        if (!m_event)
        {
            return false; // the callback removed or destroyed its event
        }
        if (m_queued)
        {
            return true; // the callback scheduled its event again through this handle
        }
        // A one-shot event is unlinked here, so IsScheduled turns false.
        if (!m_event->m_autoRequeue)
        {
            m_event->ClearHandle();
            return false;
        }

        IEventScheduler* scheduler = Interface<IEventScheduler>::Get();
        if (!scheduler)
        {
            m_event->ClearHandle();
            return false;
        }
        // The interval is restored after AddEvent so that a shortened catch-up delay cannot become
        // the cadence. With interval 100, inserted at 1000 and now 1130, the delay is 70, which
        // aims for 1200.
        const TimeMs interval = m_event->m_timeInterval;
        scheduler->AddEvent(m_event, m_event->NextCadenceDelay(Internal::SchedulerNowMs()));
        m_event->m_timeInterval = interval;
        return true;
    }
} // namespace VQ
