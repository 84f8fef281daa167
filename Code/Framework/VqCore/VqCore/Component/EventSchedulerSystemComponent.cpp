#include <VqCore/Component/EventSchedulerSystemComponent.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/ILogger.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <limits>

namespace VQ
{
    namespace
    {
        // The console may set it from another thread while the tick reads it.
        ConsoleDataWrapper<TimeMs, ThreadSafety::RequiresLock> bg_maxScheduledEventProcessTimeMs(TimeMs{ 0 }, nullptr,
            "bg_maxScheduledEventProcessTimeMs",
            "The maximum number of milliseconds per frame to allow scheduled event execution. 0 means unlimited",
            static_cast<ConsoleFunctorFlags>(1));

        // std heaps keep the greatest element on top; these orders put the earliest there.
        bool LaterExecuteTime(const ScheduledEventHandle* lhs, const ScheduledEventHandle* rhs) { return *lhs > *rhs; }

        s64 Deadline(const ScheduledEventHandle* handle)
        {
            return static_cast<s64>(handle->GetExecuteTimeMs()) + static_cast<s64>(handle->GetDurationTimeMs());
        }
        bool LaterDeadline(const ScheduledEventHandle* lhs, const ScheduledEventHandle* rhs) { return Deadline(lhs) > Deadline(rhs); }

        void LogAt(LogLevel level, const char* file, const char* function, int line, const char* format, unsigned value)
        {
            if (ILogger* logger = ILogger::Find(); logger && logger->GetLogLevel() <= level)
            {
                logger->LogFormatted(level, format, file, function, line, value);
            }
        }
    } // namespace

    EventSchedulerSystemComponent::EventSchedulerSystemComponent()
        : m_dumpStatsConsoleCommand("EventSchedulerSystemComponent.DumpStats", "Dump EventSchedulerSystemComponent stats to the console window",
              ConsoleFunctorFlags::Null, Uuid(), *this, &EventSchedulerSystemComponent::DumpStats)
    {
        const auto registered = ::VQ::Interface<IEventScheduler>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
        m_registered = registered.IsSuccess();
        // A refused second scheduler must not take the single-handler bus from the registered one.
        if (m_registered)
        {
            IEventSchedulerRequestBus::Handler::BusConnect();
        }
    }

    EventSchedulerSystemComponent::~EventSchedulerSystemComponent()
    {
        if (m_tickFrame)
        {
            // Destroyed by a callback of its own tick: the tick ends without coming back here.
            m_tickFrame->m_schedulerDestroyed = true;
        }
        TickBus::Handler::BusDisconnect();
        ReleaseAll();
        IEventSchedulerRequestBus::Handler::BusDisconnect();
        if (m_registered)
        {
            const auto unregistered = ::VQ::Interface<IEventScheduler>::Unregister(this);
            VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.IsSuccess() ? "" : unregistered.GetError().c_str());
        }
    }

    void EventSchedulerSystemComponent::Activate() { TickBus::Handler::BusConnect(); }

    void EventSchedulerSystemComponent::Deactivate()
    {
        TickBus::Handler::BusDisconnect();
        ReleaseAll();
    }

    void EventSchedulerSystemComponent::ReleaseAll()
    {
        // Caller-owned events outlive the pool: cut their links so that their later
        // removal, re-enqueueing or destruction touches no released handle.
        for (ScheduledEventHandle& handle : m_handles)
        {
            if (!handle.m_ownsScheduledEvent && handle.m_event)
            {
                if (handle.m_event->m_handle == &handle)
                {
                    handle.m_event->m_handle = nullptr;
                }
                // A handle still running its callback then neither requeues nor frees anything.
                handle.m_event = nullptr;
            }
        }
        m_queue.clear();
        m_pendingQueue.clear();
        m_freeOwnedEvents.clear();
        m_freeHandles.clear();
        ++m_releaseCount;
        if (m_tickFrame)
        {
            // Released from inside a callback: the running event (its callback included)
            // and its handle must outlive the call, and maybe this scheduler. Moving a deque
            // keeps its elements in place.
            m_tickFrame->m_retiredOwnedEvents.push_back(std::move(m_ownedEvents));
            m_tickFrame->m_retiredHandles.push_back(std::move(m_handles));
        }
        m_ownedEvents.clear();
        m_handles.clear();
    }

    void EventSchedulerSystemComponent::OnTick(float, ScriptTimePoint)
    {
        // Released pools live until this frame goes, when the outermost tick returns.
        TickFrame frame;
        const bool outermost = m_tickFrame == nullptr;
        if (outermost)
        {
            m_tickFrame = &frame;
        }
        TickFrame& tick = *m_tickFrame;
        RunDueEvents(tick);
        if (tick.m_schedulerDestroyed)
        {
            return; // this scheduler is gone
        }
        if (outermost)
        {
            m_tickFrame = nullptr;
        }
    }

    void EventSchedulerSystemComponent::RunDueEvents(TickFrame& tick)
    {
        const s64 start = static_cast<s64>(Internal::SchedulerNowMs());
        s64 budget = static_cast<s64>(bg_maxScheduledEventProcessTimeMs.Get());

        while (!m_queue.empty() && static_cast<s64>(m_queue.front()->m_executeTime) <= start)
        {
            std::pop_heap(m_queue.begin(), m_queue.end(), &LaterExecuteTime);
            ScheduledEventHandle* due = m_queue.back();
            m_queue.pop_back();
            m_pendingQueue.push_back(due);
            std::push_heap(m_pendingQueue.begin(), m_pendingQueue.end(), &LaterDeadline);
        }

        bool outOfBudget = false;
        while (!m_pendingQueue.empty())
        {
            // Only a positive budget limits: 0 means unlimited, and a negative one (the console takes
            // any number) would be spent before the first event of every tick and stall the queue.
            if (budget > 0)
            {
                const s64 now = static_cast<s64>(Internal::SchedulerNowMs());
                budget = static_cast<s64>(bg_maxScheduledEventProcessTimeMs.Get());
                // A budget switched to 0 meanwhile means unlimited, as it does at the start.
                if (budget > 0 && now - start > budget)
                {
                    outOfBudget = true;
                    break;
                }
            }

            std::pop_heap(m_pendingQueue.begin(), m_pendingQueue.end(), &LaterDeadline);
            ScheduledEventHandle* handle = m_pendingQueue.back();
            m_pendingQueue.pop_back();
            handle->m_queued = false;

            const u64 releasesBefore = m_releaseCount;
            const bool requeued = handle->Notify();
            if (tick.m_schedulerDestroyed)
            {
                return; // destroyed by the callback: nothing of it may be touched
            }
            if (m_releaseCount != releasesBefore)
            {
                // The callback deactivated the scheduler: what was due is dropped with the pools.
                return;
            }
            // A tick run from the callback may have recycled this handle already, and
            // the callback may have handed it out again: only a handle that is still
            // this tick's, neither free nor back in a heap, is recycled here.
            if (!requeued && !handle->m_free && !handle->m_queued)
            {
                if (handle->m_ownsScheduledEvent && handle->m_event)
                {
                    // Drop the callback now so that what it captured does not live on in the pool.
                    handle->m_event->m_callback = nullptr;
                    m_freeOwnedEvents.push_back(handle->m_event);
                }
                FreeHandle(handle);
            }
        }

        if (outOfBudget)
        {
            LogAt(LogLevel::Warn, __FILE__, __func__, __LINE__,
                "Failed to trigger all pending scheduled events, %u events remain on the pending queue",
                static_cast<unsigned>(m_pendingQueue.size()));
        }
    }

    ScheduledEventHandle* EventSchedulerSystemComponent::AddEvent(ScheduledEvent* scheduledEvent, TimeMs delay)
    {
        if (!scheduledEvent)
        {
            return nullptr;
        }
        ScheduledEventHandle* handle = scheduledEvent->m_handle;
        if (handle && handle->m_queued)
        {
            // Still waiting in a heap, where its position depends on its times: leave
            // that entry to be recycled and give the event a fresh handle.
            scheduledEvent->ClearHandle();
            handle = nullptr;
        }
        if (!handle)
        {
            handle = AllocateHandle();
            scheduledEvent->m_handle = handle;
        }
        Schedule(handle, scheduledEvent, delay, false);
        return handle;
    }

    void EventSchedulerSystemComponent::AddCallback(const VQStd::function<void()>& callback, const Name& eventName, TimeMs delay)
    {
        ScheduledEvent* scheduledEvent = AllocateManagedEvent(callback, eventName);
        Schedule(scheduledEvent->m_handle, scheduledEvent, delay, true);
    }

    void EventSchedulerSystemComponent::Schedule(ScheduledEventHandle* handle, ScheduledEvent* scheduledEvent, TimeMs delay, bool ownsEvent)
    {
        const TimeMs now = Internal::SchedulerNowMs();
        const s64 delayMs = std::max<s64>(static_cast<s64>(delay), 0);
        // A delay past the end of the clock waits for ever rather than wrapping round to a time long gone.
        const s64 latest = std::numeric_limits<s64>::max() - static_cast<s64>(now);
        handle->m_executeTime = TimeMs{ delayMs > latest ? std::numeric_limits<s64>::max() : static_cast<s64>(now) + delayMs };
        handle->m_durationTime = TimeMs{ delayMs };
        handle->m_event = scheduledEvent;
        handle->m_ownsScheduledEvent = ownsEvent;
        handle->m_queued = true;
        scheduledEvent->m_timeInserted = now;
        m_queue.push_back(handle);
        std::push_heap(m_queue.begin(), m_queue.end(), &LaterExecuteTime);
    }

    ScheduledEvent* EventSchedulerSystemComponent::AllocateManagedEvent(const VQStd::function<void()>& callback, const Name& eventName)
    {
        ScheduledEvent* scheduledEvent = nullptr;
        if (!m_freeOwnedEvents.empty())
        {
            scheduledEvent = m_freeOwnedEvents.back();
            m_freeOwnedEvents.pop_back();
            scheduledEvent->m_eventName = eventName;
            scheduledEvent->m_callback = callback;
        }
        else
        {
            scheduledEvent = &m_ownedEvents.emplace_back(callback, eventName);
        }
        scheduledEvent->m_handle = AllocateHandle();
        return scheduledEvent;
    }

    ScheduledEventHandle* EventSchedulerSystemComponent::AllocateHandle()
    {
        if (!m_freeHandles.empty())
        {
            ScheduledEventHandle* handle = m_freeHandles.back();
            m_freeHandles.pop_back();
            handle->m_free = false;
            return handle;
        }
        return &m_handles.emplace_back(TimeMs{ 0 }, TimeMs{ 0 }, nullptr, false);
    }

    void EventSchedulerSystemComponent::FreeHandle(ScheduledEventHandle* handle)
    {
        if (handle && !handle->m_free)
        {
            handle->m_free = true;
            handle->m_event = nullptr;
            handle->m_ownsScheduledEvent = false;
            handle->m_queued = false;
            m_freeHandles.push_back(handle);
        }
    }

    void EventSchedulerSystemComponent::DumpStats(const ConsoleCommandContainer&)
    {
        ILogger* logger = ILogger::Find();
        if (!logger || logger->GetLogLevel() > LogLevel::Info)
        {
            return;
        }
        const std::pair<const char*, std::size_t> lines[] = {
            { "EventSchedulerSystemComponent::HandleCount = %u", m_handles.size() },
            { "EventSchedulerSystemComponent::FreeHandleCount = %u", m_freeHandles.size() },
            { "EventSchedulerSystemComponent::OwnedEventCount = %u", m_ownedEvents.size() },
            { "EventSchedulerSystemComponent::FreeEventCount = %u", m_freeOwnedEvents.size() },
            { "EventSchedulerSystemComponent::QueueSize = %u", m_queue.size() },
        };
        for (const auto& [format, count] : lines)
        {
            LogAt(LogLevel::Info, __FILE__, __func__, __LINE__, format, static_cast<unsigned>(count));
        }
    }

    void EventSchedulerSystemComponent::Reflect(ReflectContext* context)
    {
        ReflectComponentWithoutFields<EventSchedulerSystemComponent>(context, 1);
    }

    void EventSchedulerSystemComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("EventSchedulerService"));
    }

    void EventSchedulerSystemComponent::GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(Crc32("EventSchedulerService"));
    }
} // namespace VQ
