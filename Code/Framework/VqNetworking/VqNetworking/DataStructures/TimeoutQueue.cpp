#include <VqNetworking/DataStructures/TimeoutQueue.h>
#include <VqNetworking/Utilities/NetworkLog.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <limits>

namespace VqNetworking
{
    namespace
    {
        VQ::s64 Ms(VQ::TimeMs time) { return static_cast<VQ::s64>(time); }

        VQ::TimeMs Now()
        {
            VQ::ITime* time = VQ::Interface<VQ::ITime>::Get();
            return time ? time->GetElapsedTimeMs() : VQ::TimeMs{ 0 };
        }
    } // namespace

    TimeoutQueue::~TimeoutQueue() { m_updatesUnderWay.MarkDestroyed(); }

    TimeoutId TimeoutQueue::RegisterItem(VQ::u64 userData, VQ::TimeMs timeoutMs)
    {
        std::scoped_lock lock(m_timeoutItemMutex);
        // Once the counter has wrapped, an id may still name a live timer (a connection's idle timer outlives
        // billions of packet timers): taking it would drop that timer and hand its heap entry to the new one.
        while (m_timeoutItemMap.count(m_nextTimeoutId) != 0)
        {
            ++m_nextTimeoutId;
        }
        const TimeoutId id = m_nextTimeoutId;
        const VQ::TimeMs expiry = ExpiryAfter(Now(), timeoutMs);
        VQ_NET_LOG_TAGGED("TimeoutQueue", "Pushing timeoutid %u with user data %lu to expire at time %u", id,
            static_cast<unsigned long>(userData), static_cast<unsigned>(Ms(expiry)));
        m_timeoutItemMap[id] = TimeoutItem{ userData, timeoutMs, expiry };
        PushHeap({ id, expiry });
        ++m_nextTimeoutId;
        return id;
    }

    TimeoutQueue::TimeoutItem* TimeoutQueue::FindItem(TimeoutId timeoutId)
    {
        std::scoped_lock lock(m_timeoutItemMutex);
        const auto found = m_timeoutItemMap.find(timeoutId);
        return found == m_timeoutItemMap.end() ? nullptr : &found->second;
    }

    VQ::TimeMs TimeoutQueue::ExpiryAfter(VQ::TimeMs now, VQ::TimeMs interval)
    {
        const VQ::s64 start = Ms(now);
        const VQ::s64 step = std::max<VQ::s64>(Ms(interval), 0);
        return VQ::TimeMs{ start > 0 && step > std::numeric_limits<VQ::s64>::max() - start ? std::numeric_limits<VQ::s64>::max() : start + step };
    }

    std::size_t TimeoutQueue::GetItemCount() const
    {
        std::scoped_lock lock(m_timeoutItemMutex);
        return m_timeoutItemMap.size();
    }

    void TimeoutQueue::UpdateTimeouts(const TimeoutHandler& handler, VQ::s32 maxTimeouts)
    {
        if (!handler)
        {
            // Reported before anything is taken off the heap: thrown from the first due timer's call, it would
            // leave that timer out of the heap, never to fire again.
            VQ_Assert(false, "Bad function call!");
            return;
        }
        std::unique_lock lock(m_timeoutItemMutex);
        // Listed from here to the end of the call, also when a handler throws, unless the queue is gone.
        const VQ::CallsUnderWay::Watch underWay(m_updatesUnderWay);
        const VQ::TimeMs now = Now();
        VQ::u32 limit = std::min<VQ::u32>(static_cast<VQ::u32>(maxTimeouts), 0x7FFFFFFFu);
        limit = std::max<VQ::u32>(limit, 1);

        VQ::u32 taken = 0;
        while (!m_timeoutItemQueue.empty() && Ms(m_timeoutItemQueue.front().m_timeoutTimeMs) < Ms(now))
        {
            // The limit is the most entries one call takes; stopping one short of it would let a limit of 1
            // (or 0, raised to 1) stop every timer for good.
            if (taken == limit)
            {
                VQ_NET_LOG_WARN("Terminating timeout queue iteration due to hitting timeout count limit: %d", static_cast<int>(limit));
                break;
            }
            ++taken;
            const TimeoutQueueItem entry = PopHeap();
            const auto found = m_timeoutItemMap.find(entry.m_timeoutId);
            if (found == m_timeoutItemMap.end())
            {
                continue;
            }
            if (Ms(found->second.m_nextTimeoutTimeMs) > Ms(now))
            {
                // Re-armed through FindItem since this entry was made.
                PushHeap({ entry.m_timeoutId, found->second.m_nextTimeoutTimeMs });
                continue;
            }
            TimeoutItem copy = found->second;
            // The handler runs without the queue's lock: handlers take their connection's lock, and the
            // owner finds timers while holding it, so holding both here would invert that order.
            lock.unlock();
            TimeoutResult result = TimeoutResult::Remove;
            try
            {
                result = handler(copy);
            }
            catch (...)
            {
                if (underWay.Destroyed())
                {
                    lock.release();
                    throw;
                }
                // The timer stays due, for the next update: off the heap it would stay registered and never fire.
                lock.lock();
                PushHeap(entry);
                throw;
            }
            if (underWay.Destroyed())
            {
                lock.release(); // unlocked before the handler, and gone with the queue
                return;
            }
            lock.lock();
            if (result != TimeoutResult::Rearm)
            {
                VQ_NET_LOG_TAGGED("TimeoutQueue", "Popping timeoutid %u with user data %lu, expire time %d, current time %u",
                    entry.m_timeoutId, static_cast<unsigned long>(copy.m_userData), static_cast<int>(Ms(copy.m_nextTimeoutTimeMs)),
                    static_cast<unsigned>(Ms(now)));
                // The handler may have registered timers, so the iterator is looked up again.
                m_timeoutItemMap.erase(entry.m_timeoutId);
            }
            else
            {
                // Never earlier than now, so that a re-armed timer is not due again within this call.
                PushHeap({ entry.m_timeoutId, ExpiryAfter(now, copy.m_timeoutMs) });
            }
        }
    }

    void TimeoutQueue::PushHeap(const TimeoutQueueItem& entry)
    {
        std::size_t hole = m_timeoutItemQueue.size();
        m_timeoutItemQueue.push_back(entry);
        while (hole > 0)
        {
            const std::size_t parent = (hole - 1) / 2;
            if (Ms(m_timeoutItemQueue[parent].m_timeoutTimeMs) <= Ms(entry.m_timeoutTimeMs))
            {
                break;
            }
            m_timeoutItemQueue[hole] = m_timeoutItemQueue[parent];
            hole = parent;
        }
        m_timeoutItemQueue[hole] = entry;
    }

    TimeoutQueue::TimeoutQueueItem TimeoutQueue::PopHeap()
    {
        const TimeoutQueueItem front = m_timeoutItemQueue.front();
        const TimeoutQueueItem last = m_timeoutItemQueue.back();
        m_timeoutItemQueue.pop_back();
        const std::size_t size = m_timeoutItemQueue.size();
        if (size == 0)
        {
            return front;
        }
        // The hole walks down to a leaf along the earlier child (the right one on equal expiries),
        // then the last entry is sifted up from there.
        std::size_t hole = 0;
        for (std::size_t child = 2; child <= size; child = 2 * hole + 2)
        {
            if (child == size || Ms(m_timeoutItemQueue[child - 1].m_timeoutTimeMs) < Ms(m_timeoutItemQueue[child].m_timeoutTimeMs))
            {
                --child;
            }
            m_timeoutItemQueue[hole] = m_timeoutItemQueue[child];
            hole = child;
        }
        while (hole > 0)
        {
            const std::size_t parent = (hole - 1) / 2;
            if (Ms(m_timeoutItemQueue[parent].m_timeoutTimeMs) <= Ms(last.m_timeoutTimeMs))
            {
                break;
            }
            m_timeoutItemQueue[hole] = m_timeoutItemQueue[parent];
            hole = parent;
        }
        m_timeoutItemQueue[hole] = last;
        return front;
    }
} // namespace VqNetworking
