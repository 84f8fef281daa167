#include <VqCore/Metrics/EventLoggerFactoryImpl.h>

#include <algorithm>
#include <utility>

namespace VQ::Metrics
{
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
        m_entries.insert(position, IdToEventLoggerEntry{ loggerId, std::move(logger) });
        return true;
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
        EventLoggerPtr removed(nullptr, EventLoggerDeleter(false));
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            const auto position = LowerBound(loggerId);
            if (position == m_entries.end() || position->m_id != loggerId)
            {
                return false;
            }
            removed = std::move(position->m_logger);
            m_entries.erase(position);
        }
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
            bool goOn = false;
            try
            {
                goOn = visitor(*entry->m_logger);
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
            EventLoggerPtr removed(nullptr, EventLoggerDeleter(false));
            {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                if (m_entries.empty())
                {
                    break;
                }
                removed = std::move(m_entries.back().m_logger);
                m_entries.pop_back();
            }
        }
    }
} // namespace VQ::Metrics
