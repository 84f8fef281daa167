#pragma once
// Timers that each carry a 64-bit user value, handled in bounded batches.
// Re-arming is cheap: the owner moves a timer's next expiry forward through
// FindItem, and the queue notices when the old heap entry comes due. Every
// operation holds the queue's recursive mutex, except while a handler runs, so
// a handler may take other locks and register or find timers of the same queue
// (also from other threads) without waiting on the queue. The clock is the
// time system's elapsed milliseconds.

#include <VqCore/Time/ITime.h>
#include <VqCore/base.h>
#include <VqCore/Utils/CallsUnderWay.h>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace VqNetworking
{
    using TimeoutId = VQ::u32;

    enum class TimeoutResult : VQ::s32
    {
        Rearm = 0,  //!< keep the timer; it fires again one timeout later
        Remove = 1, //!< any non-zero verdict deletes the timer
    };

    class TimeoutQueue
    {
    public:
        struct TimeoutItem
        {
            VQ::u64 m_userData = 0;
            VQ::TimeMs m_timeoutMs = VQ::TimeMs{ 0 };  //!< the re-arm interval
            VQ::TimeMs m_nextTimeoutTimeMs = VQ::TimeMs{ 0 }; //!< absolute, on the queue's clock
        };

        //! Called with a copy of an expired timer; changing the copy's timeout changes the next interval.
        //! A handler may destroy the queue (with its owner): the update then returns without touching it.
        using TimeoutHandler = std::function<TimeoutResult(TimeoutItem&)>;

        TimeoutQueue() = default;
        ~TimeoutQueue();

        //! A timer that first expires timeoutMs after now; ids count up from 0 and, after they wrap, pass over live timers.
        TimeoutId RegisterItem(VQ::u64 userData, VQ::TimeMs timeoutMs);
        //! The stored timer, valid until it is removed, or null.
        TimeoutItem* FindItem(TimeoutId timeoutId);
        //! Handles timers that expired before now, at most maxTimeouts − 1 per call (−1: no practical limit).
        void UpdateTimeouts(const TimeoutHandler& handler, VQ::s32 maxTimeouts = -1);

        std::size_t GetItemCount() const;

        //! now + interval, an interval below zero taken as zero and a sum beyond the clock's range as its end.
        static VQ::TimeMs ExpiryAfter(VQ::TimeMs now, VQ::TimeMs interval);

    private:
        // Tests bring the id counter to its wrap without registering four billion timers.
        friend struct TimeoutQueueTestAccess;

        struct TimeoutQueueItem
        {
            TimeoutId m_timeoutId = 0;
            VQ::TimeMs m_timeoutTimeMs = VQ::TimeMs{ 0 };
        };

        void PushHeap(const TimeoutQueueItem& entry);
        TimeoutQueueItem PopHeap();

        TimeoutId m_nextTimeoutId = 0;
        std::map<TimeoutId, TimeoutItem> m_timeoutItemMap;
        std::vector<TimeoutQueueItem> m_timeoutItemQueue; //!< min-heap on the expiry time
        mutable std::recursive_mutex m_timeoutItemMutex;
        //! The updates under way, told by the destructor. Updates on several threads overlap while their handlers
        //! run unlocked and end in any order.
        VQ::CallsUnderWay m_updatesUnderWay;
    };
} // namespace VqNetworking
