#include <VqCore/Metrics/EventLoggerFactoryImpl.h>

#include <algorithm>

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
        std::lock_guard<std::mutex> lock(m_mutex);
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
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto position = LowerBound(loggerId);
        if (position == m_entries.end() || position->m_id != loggerId)
        {
            return false;
        }
        m_entries.erase(position);
        return true;
    }

    IEventLogger* EventLoggerFactoryImpl::FindEventLogger(EventLoggerId loggerId) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto position = LowerBound(loggerId);
        return position != m_entries.end() && position->m_id == loggerId ? position->m_logger.get() : nullptr;
    }

    bool EventLoggerFactoryImpl::IsRegistered(EventLoggerId loggerId) const
    {
        return FindEventLogger(loggerId) != nullptr;
    }

    void EventLoggerFactoryImpl::VisitEventLoggers(const VisitEventLoggerCallback& visitor) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const IdToEventLoggerEntry& entry : m_entries)
        {
            if (!visitor(*entry.m_logger))
            {
                return;
            }
        }
    }
} // namespace VQ::Metrics
