#include <VqCore/Metrics/EventLoggerFactoryImpl.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace VQ::Metrics
{
    namespace
    {
        //! The pins this thread holds, innermost first, on its own stack: an unregister on the thread that is
        //! using the logger must not wait for itself.
        struct PinRecord
        {
            const IEventLogger* m_logger;
            PinRecord* m_outer;
        };
        thread_local PinRecord* t_innermostPin = nullptr;

        class ScopedPin
        {
        public:
            explicit ScopedPin(const IEventLogger* logger)
                : m_record{ logger, t_innermostPin }
            {
                t_innermostPin = &m_record;
            }
            ~ScopedPin() { t_innermostPin = m_record.m_outer; }
            ScopedPin(const ScopedPin&) = delete;
            ScopedPin& operator=(const ScopedPin&) = delete;

        private:
            PinRecord m_record;
        };

        long PinsOfThisThread(const IEventLogger* logger)
        {
            long count = 0;
            for (const PinRecord* record = t_innermostPin; record; record = record->m_outer)
            {
                count += record->m_logger == logger ? 1 : 0;
            }
            return count;
        }
    } // namespace

    void EventLoggerFactoryImpl::EventLoggerDeleter::operator()(IEventLogger* logger) const
    {
        if (logger && m_delete)
        {
            delete logger;
        }
    }

    EventLoggerFactoryImpl::EntryList::iterator EventLoggerFactoryImpl::LowerBound(EventLoggerId loggerId)
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), loggerId,
                                [](const IdToEventLoggerEntry& entry, EventLoggerId id) { return entry.m_id < id; });
    }

    EventLoggerFactoryImpl::EntryList::const_iterator EventLoggerFactoryImpl::LowerBound(EventLoggerId loggerId) const
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), loggerId,
                                [](const IdToEventLoggerEntry& entry, EventLoggerId id) { return entry.m_id < id; });
    }

    bool EventLoggerFactoryImpl::Insert(EventLoggerId loggerId, EventLoggerPtr& logger)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto position = LowerBound(loggerId);
        if (position != m_entries.end() && position->m_id == loggerId)
        {
            return false;
        }
        if (m_entries.size() == m_entries.capacity())
        {
            m_entries.reserve(std::max(m_entries.size() + 1, m_entries.size() + m_entries.size() / 2));
            position = LowerBound(loggerId);
        }
        SharedEventLoggerPtr shared(std::move(logger));
        m_entries.insert(position, IdToEventLoggerEntry{ loggerId, std::move(shared) });
        return true;
    }

    void EventLoggerFactoryImpl::Release(SharedEventLoggerPtr logger, bool mayWait)
    {
        if (!logger || !mayWait)
        {
            return;
        }
        const EventLoggerDeleter* deleter = std::get_deleter<EventLoggerDeleter>(logger);
        if (deleter && deleter->m_delete)
        {
            return; // owned: deleted here, or by the last use still running
        }
        const std::weak_ptr<IEventLogger> watched = logger;
        const IEventLogger* const raw = logger.get();
        logger.reset();
        // No new pin can be taken (the entry is gone), so the count only falls.
        const long ownPins = PinsOfThisThread(raw);
        while (watched.use_count() > ownPins)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    auto EventLoggerFactoryImpl::RegisterEventLogger(EventLoggerId loggerId, std::unique_ptr<IEventLogger> logger) -> RegisterOutcome
    {
        EventLoggerPtr owned(logger.release(), EventLoggerDeleter(true));
        if (!owned || !Insert(loggerId, owned))
        {
            return RegisterOutcome::Failure(std::unique_ptr<IEventLogger>(owned.release()));
        }
        return RegisterOutcome::Success();
    }

    bool EventLoggerFactoryImpl::RegisterEventLogger(EventLoggerId loggerId, IEventLogger& logger)
    {
        EventLoggerPtr borrowed(&logger, EventLoggerDeleter(false));
        return Insert(loggerId, borrowed);
    }

    bool EventLoggerFactoryImpl::UnregisterEventLogger(EventLoggerId loggerId)
    {
        // Deleted only once it is out of the list and the lock is given back: its destructor may
        // register or unregister loggers of this factory, which must not happen in the middle of
        // the erase.
        SharedEventLoggerPtr removed;
        bool insideVisit = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            const auto position = LowerBound(loggerId);
            if (position == m_entries.end() || position->m_id != loggerId)
            {
                return false;
            }
            removed = std::move(position->m_logger);
            m_entries.erase(position);
            // Visits hold the mutex while they run: one that runs now runs on this thread.
            insideVisit = m_visitDepth > 0;
        }
        Release(std::move(removed), !insideVisit);
        return true;
    }

    IEventLogger* EventLoggerFactoryImpl::FindEventLogger(EventLoggerId loggerId) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto position = LowerBound(loggerId);
        return position != m_entries.end() && position->m_id == loggerId ? position->m_logger.get() : nullptr;
    }

    bool EventLoggerFactoryImpl::IsRegistered(EventLoggerId loggerId) const
    {
        return FindEventLogger(loggerId) != nullptr;
    }

    bool EventLoggerFactoryImpl::UseEventLogger(EventLoggerId loggerId, UseEventLoggerFunction use, void* context) const
    {
        SharedEventLoggerPtr pinned;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            const auto position = LowerBound(loggerId);
            if (position == m_entries.end() || position->m_id != loggerId)
            {
                return false;
            }
            pinned = position->m_logger;
        }
        // The factory is not touched from here on: the use may unregister this logger or destroy the factory.
        const ScopedPin pin(pinned.get());
        use(*pinned, context);
        return true;
    }

    void EventLoggerFactoryImpl::VisitEventLoggers(const VisitEventLoggerCallback& visitor) const
    {
        std::unique_lock<std::recursive_mutex> lock(m_mutex);
        bool destroyed = false;
        bool* const outerDestroyed = std::exchange(m_destroyedWhileVisiting, &destroyed);
        ++m_visitDepth;
        // By id, not by position: the visitor may insert or erase entries.
        auto entry = m_entries.cbegin();
        while (entry != m_entries.cend())
        {
            const EventLoggerId visitedId = entry->m_id;
            // Pinned: a visitor that unregisters the logger it was handed still holds a live one.
            const SharedEventLoggerPtr visited = entry->m_logger;
            const ScopedPin pin(visited.get());
            bool goOn = false;
            try
            {
                goOn = visitor(*visited);
            }
            catch (...)
            {
                // The visit ends here as well: left registered, it would take a later destructor for a visit still
                // running, write through its dead flag and let the visit that really runs go on in freed memory.
                if (destroyed)
                {
                    if (outerDestroyed)
                    {
                        *outerDestroyed = true;
                    }
                    lock.release();
                }
                else
                {
                    --m_visitDepth;
                    m_destroyedWhileVisiting = outerDestroyed;
                }
                throw;
            }
            if (destroyed)
            {
                // The destructor gave the mutex back; nothing of the factory may be touched.
                if (outerDestroyed)
                {
                    *outerDestroyed = true;
                }
                lock.release();
                return;
            }
            if (!goOn)
            {
                break;
            }
            entry = std::upper_bound(m_entries.cbegin(), m_entries.cend(), visitedId,
                                     [](EventLoggerId id, const IdToEventLoggerEntry& candidate) { return id < candidate.m_id; });
        }
        --m_visitDepth;
        m_destroyedWhileVisiting = outerDestroyed;
    }

    EventLoggerFactoryImpl::~EventLoggerFactoryImpl()
    {
        if (m_destroyedWhileVisiting)
        {
            // Destroyed by a visitor, on the visiting thread: its visits end without touching the factory, so the
            // locks they hold are released here, before the mutex goes.
            *m_destroyedWhileVisiting = true;
            for (; m_visitDepth > 0; --m_visitDepth)
            {
                m_mutex.unlock();
            }
        }
        // One logger at a time, taken out of the list before it is deleted and without the lock: a logger's
        // destructor may still look up, register or unregister loggers here, and finds a list that is whole.
        for (;;)
        {
            SharedEventLoggerPtr removed;
            {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                if (m_entries.empty())
                {
                    break;
                }
                removed = std::move(m_entries.back().m_logger);
                m_entries.pop_back();
            }
            // The mutex is not held here, not even when a visitor destroys the factory: waiting is safe.
            Release(std::move(removed), true);
        }
    }
} // namespace VQ::Metrics
