#pragma once
// The logger factory: entries kept sorted by id, searched by binary search,
// every operation under one mutex. The mutex is recursive because a visitor runs
// with it held and may use the factory: ask it, register, unregister (itself or
// another logger), even destroy it. The visit goes on by id, so it sees every
// logger whose id is above the one just visited, including those registered
// meanwhile, and none that was unregistered.

#include <VqCore/Metrics/IEventLoggerFactory.h>

#include <memory>
#include <mutex>

namespace VQ::Metrics
{
    class EventLoggerFactoryImpl : public IEventLoggerFactory
    {
    public:
        VQ_RTTI(EventLoggerFactoryImpl, "{7F44BCD5-D4B9-464C-A54C-ECDF3C2E3802}", IEventLoggerFactory)

        //! Deletes the logger only when the factory owns it.
        struct EventLoggerDeleter
        {
            EventLoggerDeleter() = default;
            explicit EventLoggerDeleter(bool deleteOnRelease)
                : m_delete(deleteOnRelease)
            {
            }
            void operator()(IEventLogger* logger) const;

            bool m_delete = true;
        };
        using EventLoggerPtr = std::unique_ptr<IEventLogger, EventLoggerDeleter>;

        //! Shared so that a use in flight pins the logger: the last holder runs the deleter.
        using SharedEventLoggerPtr = std::shared_ptr<IEventLogger>;

        struct IdToEventLoggerEntry
        {
            EventLoggerId m_id{};
            SharedEventLoggerPtr m_logger;
        };

        EventLoggerFactoryImpl() = default;
        ~EventLoggerFactoryImpl() override;
        EventLoggerFactoryImpl(const EventLoggerFactoryImpl&) = delete;
        EventLoggerFactoryImpl& operator=(const EventLoggerFactoryImpl&) = delete;

        void VisitEventLoggers(const VisitEventLoggerCallback& visitor) const override;
        RegisterOutcome RegisterEventLogger(EventLoggerId loggerId, std::unique_ptr<IEventLogger> logger) override;
        bool RegisterEventLogger(EventLoggerId loggerId, IEventLogger& logger) override;
        bool UnregisterEventLogger(EventLoggerId loggerId) override;
        IEventLogger* FindEventLogger(EventLoggerId loggerId) const override;
        bool IsRegistered(EventLoggerId loggerId) const override;
        bool UseEventLogger(EventLoggerId loggerId, UseEventLoggerFunction use, void* context) const override;

    private:
        using EntryList = VQStd::vector<IdToEventLoggerEntry>;

        //! The first entry whose id is not below loggerId; the caller holds the mutex.
        EntryList::iterator LowerBound(EventLoggerId loggerId);
        EntryList::const_iterator LowerBound(EventLoggerId loggerId) const;
        //! Inserts unless the id is taken; on refusal the logger stays in the given pointer.
        bool Insert(EventLoggerId loggerId, EventLoggerPtr& logger);
        //! Drops the factory's hold on a logger taken out of the list, without the lock. An owned logger still
        //! pinned is deleted by its last pin; a borrowed one is waited for until no other thread uses it, since
        //! its owner may free it as soon as the unregister returns. Not from inside a visit (mayWait false): the
        //! visit holds the mutex, which a thread using the logger may be waiting for.
        static void Release(SharedEventLoggerPtr logger, bool mayWait);

        EntryList m_entries;
        mutable std::recursive_mutex m_mutex;
        //! The innermost running visit's flag, set when a visitor destroys the factory.
        mutable bool* m_destroyedWhileVisiting = nullptr;
        //! How many visits run, each holding one lock of the mutex.
        mutable u32 m_visitDepth = 0;
    };
} // namespace VQ::Metrics
