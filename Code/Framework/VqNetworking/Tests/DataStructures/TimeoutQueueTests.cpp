#include <VqNetworking/DataStructures/TimeoutQueue.h>

#include "Common/RecordingTrace.h"
#include "Console/ConsoleFixture.h"
#include "ManualClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace VqNetworking
{
    struct TimeoutQueueTestAccess
    {
        static void SetNextId(TimeoutQueue& queue, TimeoutId id) { queue.m_nextTimeoutId = id; }
    };
} // namespace VqNetworking

namespace
{
    using namespace VqNetworking;
    using VQ::TimeMs;

    class TimeoutQueueTest : public VqTests::ConsoleFixture
    {
    protected:
        //! Handles expired timers, recording their user data, with the given verdict.
        std::vector<VQ::u64> Update(TimeoutResult verdict, VQ::s32 maxTimeouts = -1)
        {
            std::vector<VQ::u64> handled;
            m_queue.UpdateTimeouts(
                [&](TimeoutQueue::TimeoutItem& item)
                {
                    handled.push_back(item.m_userData);
                    return verdict;
                },
                maxTimeouts);
            return handled;
        }

        int Warnings() const
        {
            int count = 0;
            for (const VqTests::LoggedLine& line : m_logged)
            {
                count += line.m_level == VQ::LogLevel::Warn ? 1 : 0;
            }
            return count;
        }

        VqNetworkingTest::ManualClock m_clock;
        TimeoutQueue m_queue;
    };

    TEST_F(TimeoutQueueTest, TimersExpireInTheOrderOfTheirExpiryOnlyOnceTheClockHasPassedIt)
    {
        EXPECT_EQ(m_queue.RegisterItem(100, TimeMs{ 100 }), 0u);
        EXPECT_EQ(m_queue.RegisterItem(50, TimeMs{ 50 }), 1u);
        EXPECT_EQ(m_queue.RegisterItem(75, TimeMs{ 75 }), 2u);
        m_clock.SetMs(50);
        EXPECT_TRUE(Update(TimeoutResult::Remove).empty()) << "an expiry equal to now is not yet due";
        m_clock.SetMs(51);
        EXPECT_EQ(Update(TimeoutResult::Remove), (std::vector<VQ::u64>{ 50 }));
        m_clock.SetMs(200);
        EXPECT_EQ(Update(TimeoutResult::Remove), (std::vector<VQ::u64>{ 75, 100 }));
        EXPECT_EQ(m_queue.GetItemCount(), 0u);
        EXPECT_EQ(m_queue.FindItem(1), nullptr);
    }

    TEST_F(TimeoutQueueTest, AnIntervalBelowZeroOrBeyondTheClocksRangeNeverMakesATimerDueTwiceInOneCall)
    {
        struct Case
        {
            const char* m_name;
            VQ::s64 m_intervalMs;
            int m_calls;
        };
        const Case cases[] = {
            { "below zero: due at once, and re-armed no earlier than now", -1, 1 },
            { "the largest interval: never due", std::numeric_limits<VQ::s64>::max(), 0 },
        };
        for (const Case& row : cases)
        {
            TimeoutQueue queue;
            m_clock.SetMs(1000);
            queue.RegisterItem(1, TimeMs{ row.m_intervalMs });
            m_clock.SetMs(1001);
            int calls = 0;
            queue.UpdateTimeouts([&](TimeoutQueue::TimeoutItem&) { return ++calls < 10 ? TimeoutResult::Rearm : TimeoutResult::Remove; });
            EXPECT_EQ(calls, row.m_calls) << row.m_name;
        }
    }

    TEST_F(TimeoutQueueTest, ARearmedTimerFiresOncePerIntervalAndTheHandlerCanChangeIt)
    {
        m_queue.RegisterItem(7, TimeMs{ 0 });
        m_clock.SetMs(1);
        EXPECT_EQ(Update(TimeoutResult::Rearm).size(), 1u) << "a timeout of 0 is not handled again in the same call";
        m_clock.SetMs(2);
        int calls = 0;
        m_queue.UpdateTimeouts(
            [&](TimeoutQueue::TimeoutItem& item)
            {
                ++calls;
                item.m_timeoutMs = TimeMs{ 500 }; // the copy's timeout sets the next interval only
                return TimeoutResult::Rearm;
            });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(m_queue.FindItem(0)->m_timeoutMs, TimeMs{ 0 }) << "the stored item is unchanged";
        m_clock.SetMs(400);
        EXPECT_TRUE(Update(TimeoutResult::Rearm).empty());
        m_clock.SetMs(503);
        EXPECT_EQ(Update(TimeoutResult::Rearm).size(), 1u);
    }

    TEST_F(TimeoutQueueTest, ATimerPushedForwardIsNotHandledAtItsOldExpiry)
    {
        const TimeoutId id = m_queue.RegisterItem(1, TimeMs{ 100 });
        m_clock.SetMs(90);
        m_queue.FindItem(id)->m_nextTimeoutTimeMs = TimeMs{ 300 };
        m_clock.SetMs(150);
        EXPECT_TRUE(Update(TimeoutResult::Remove).empty());
        m_clock.SetMs(301);
        EXPECT_EQ(Update(TimeoutResult::Remove), (std::vector<VQ::u64>{ 1 }));
    }

    // The limit is the most timers one call handles: 1000 handles 1000, and a limit of 0 or 1 still handles
    // one a call, so that no setting stops the timers for good.
    TEST_F(TimeoutQueueTest, EachCallHandlesAtMostItsLimit)
    {
        for (VQ::u64 i = 0; i < 1500; ++i)
        {
            m_queue.RegisterItem(i, TimeMs{ 10 });
        }
        m_clock.SetMs(11);
        EXPECT_EQ(Update(TimeoutResult::Remove, 1000).size(), 1000u);
        EXPECT_EQ(Warnings(), 1);
        EXPECT_EQ(m_logged.back().m_message, "Terminating timeout queue iteration due to hitting timeout count limit: 1000");
        EXPECT_EQ(Update(TimeoutResult::Remove, 1000).size(), 500u);
        EXPECT_EQ(Warnings(), 1);
    }

    TEST_F(TimeoutQueueTest, LimitsOfZeroAndOneHandleOneTimerACall)
    {
        for (const VQ::s32 limit : { 0, 1 })
        {
            SCOPED_TRACE(limit);
            m_clock.SetMs(100 * limit);
            m_queue.RegisterItem(1, TimeMs{ 10 });
            m_queue.RegisterItem(2, TimeMs{ 10 });
            m_clock.SetMs(100 * limit + 20);
            const int warned = Warnings();
            EXPECT_EQ(Update(TimeoutResult::Remove, limit).size(), 1u);
            EXPECT_EQ(Warnings(), warned + 1) << "a second timer was due";
            EXPECT_EQ(Update(TimeoutResult::Remove, limit).size(), 1u);
            EXPECT_EQ(Warnings(), warned + 1);
            EXPECT_EQ(m_queue.GetItemCount(), 0u);
        }
    }

    TEST_F(TimeoutQueueTest, AHandlerMayRegisterTimersOnTheSameQueue)
    {
        m_queue.RegisterItem(1, TimeMs{ 10 });
        m_clock.SetMs(20);
        m_queue.UpdateTimeouts(
            [&](TimeoutQueue::TimeoutItem& item)
            {
                m_queue.RegisterItem(item.m_userData + 1, TimeMs{ 10 });
                return TimeoutResult::Remove;
            });
        EXPECT_EQ(m_queue.GetItemCount(), 1u);
        ASSERT_NE(m_queue.FindItem(1), nullptr);
        EXPECT_EQ(m_queue.FindItem(1)->m_userData, 2u);
        EXPECT_EQ(m_queue.FindItem(0), nullptr);
    }

    // From inside a handler: ask the queue, run its update again, and from inside that one destroy the queue.
    // Both updates end at once, and the outer one's verdict is not applied to the queue that is gone.
    TEST_F(TimeoutQueueTest, AHandlerMayAskAndRunTheQueueAgainAndDestroyItFromInside)
    {
        auto queue = std::make_unique<TimeoutQueue>();
        for (VQ::u64 i = 0; i < 3; ++i)
        {
            queue->RegisterItem(i, TimeMs{ 10 });
        }
        m_clock.SetMs(20);
        std::vector<VQ::u64> handled;
        std::size_t askedCount = 0;
        queue->UpdateTimeouts(
            [&](TimeoutQueue::TimeoutItem& outer)
            {
                handled.push_back(outer.m_userData);
                askedCount = queue->GetItemCount();
                queue->UpdateTimeouts(
                    [&](TimeoutQueue::TimeoutItem& inner)
                    {
                        handled.push_back(inner.m_userData);
                        queue.reset();
                        return TimeoutResult::Remove;
                    });
                return TimeoutResult::Rearm;
            });
        EXPECT_EQ(queue, nullptr);
        EXPECT_EQ(askedCount, 3u) << "the timer being handled is still registered";
        ASSERT_EQ(handled.size(), 2u) << "no handler ran after the queue went";
        EXPECT_NE(handled[0], handled[1]) << "the inner update does not see the timer the outer one is handling";
    }

    TEST_F(TimeoutQueueTest, AHandlerRunsWithoutTheQueueLockedSoAnotherThreadFindsTimersMeanwhile)
    {
        // The owner finds timers while holding a connection's lock that handlers take: were the queue
        // locked during handlers, the two orders of taking both locks would deadlock.
        const TimeoutId other = m_queue.RegisterItem(7, TimeMs{ 1000 });
        m_queue.RegisterItem(1, TimeMs{ 10 });
        m_clock.SetMs(20);
        std::atomic<bool> found{ false };
        bool foundWhileHandling = false;
        std::thread finder;
        m_queue.UpdateTimeouts(
            [&](TimeoutQueue::TimeoutItem&)
            {
                finder = std::thread([&] { found = m_queue.FindItem(other) != nullptr; });
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (!found && std::chrono::steady_clock::now() < deadline)
                {
                    std::this_thread::yield();
                }
                foundWhileHandling = found;
                return TimeoutResult::Remove;
            });
        // Joined only here: a finder kept waiting on the queue gets it once the update is over.
        finder.join();
        EXPECT_TRUE(foundWhileHandling);
        EXPECT_EQ(m_queue.GetItemCount(), 1u);
    }

    // Handlers run with the queue unlocked, so two threads' updates overlap. The first one to end must not take
    // from the other its knowledge of the queue's destruction: a handler of the later one that replaces the queue
    // (destroys it and makes a new one, which may take the same memory) ends that update at once.
    TEST_F(TimeoutQueueTest, AnUpdateOverlappedByAnotherThreadsStillSeesItsHandlerDestroyTheQueue)
    {
        auto queue = std::make_unique<TimeoutQueue>();
        queue->RegisterItem(1, TimeMs{ 10 });
        queue->RegisterItem(2, TimeMs{ 10 });
        m_clock.SetMs(20);
        std::atomic<int> stage{ 0 };
        const auto waitFor = [&stage](int wanted)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (stage < wanted && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::yield();
            }
        };
        TimeoutQueue* replaced = queue.get();
        std::thread first(
            [&]
            {
                replaced->UpdateTimeouts(
                    [&](TimeoutQueue::TimeoutItem&)
                    {
                        stage = 1;
                        waitFor(2);
                        return TimeoutResult::Remove;
                    },
                    1);
            });
        waitFor(1);
        queue->UpdateTimeouts(
            [&](TimeoutQueue::TimeoutItem&)
            {
                stage = 2;
                first.join(); // the first update is over before this handler replaces the queue
                queue = std::make_unique<TimeoutQueue>();
                queue->RegisterItem(10, TimeMs{ 1000 });
                queue->RegisterItem(11, TimeMs{ 1000 });
                return TimeoutResult::Remove;
            },
            1);
        if (first.joinable())
        {
            first.join();
        }
        EXPECT_EQ(queue->GetItemCount(), 2u) << "the replaced queue's update went on in the new queue";
    }

    TEST_F(TimeoutQueueTest, IdsThatWrapPassOverTimersStillRegistered)
    {
        // A connection's idle timer lives for the connection's life while packet timers come and go.
        const TimeoutId connection = m_queue.RegisterItem(1, TimeMs{ 1000 });
        const TimeoutId handled = m_queue.RegisterItem(2, TimeMs{ 10 });
        TimeoutQueueTestAccess::SetNextId(m_queue, 0xFFFFFFFFu);
        const TimeoutId last = m_queue.RegisterItem(3, TimeMs{ 1000 });
        EXPECT_EQ(last, 0xFFFFFFFFu);
        // Also from a handler, while the timer it handles is still registered.
        TimeoutId fromHandler = 0;
        m_clock.SetMs(20);
        m_queue.UpdateTimeouts(
            [&](TimeoutQueue::TimeoutItem&)
            {
                fromHandler = m_queue.RegisterItem(4, TimeMs{ 1000 });
                return TimeoutResult::Remove;
            });
        const TimeoutId ids[] = { connection, last, fromHandler };
        for (const TimeoutId id : ids)
        {
            EXPECT_EQ(std::count(std::begin(ids), std::end(ids), id), 1) << id;
        }
        EXPECT_NE(fromHandler, handled);
        EXPECT_EQ(m_queue.GetItemCount(), 3u);
        const std::pair<TimeoutId, VQ::u64> kept[] = { { connection, 1 }, { last, 3 }, { fromHandler, 4 } };
        for (const auto& [id, userData] : kept)
        {
            ASSERT_NE(m_queue.FindItem(id), nullptr) << id;
            EXPECT_EQ(m_queue.FindItem(id)->m_userData, userData) << id;
        }
        m_clock.SetMs(2000);
        std::vector<VQ::u64> expired = Update(TimeoutResult::Remove);
        std::sort(expired.begin(), expired.end());
        EXPECT_EQ(expired, (std::vector<VQ::u64>{ 1, 3, 4 })) << "each timer fires once";
    }

    TEST_F(TimeoutQueueTest, ManyTimersComeOutInExpiryOrder)
    {
        // Expiries 0..96 in a scrambled order, several equal ones among them.
        for (VQ::u64 i = 0; i < 200; ++i)
        {
            m_queue.RegisterItem(i, TimeMs{ static_cast<VQ::s64>((i * 37) % 97) });
        }
        m_clock.SetMs(1000);
        VQ::s64 last = -1;
        m_queue.UpdateTimeouts(
            [&](TimeoutQueue::TimeoutItem& item)
            {
                EXPECT_GE(static_cast<VQ::s64>(item.m_nextTimeoutTimeMs), last);
                last = static_cast<VQ::s64>(item.m_nextTimeoutTimeMs);
                return TimeoutResult::Remove;
            });
        EXPECT_EQ(m_queue.GetItemCount(), 0u);
    }
} // namespace

namespace
{
    // A handler that fails (throws, or is empty) must not cost the timer it was called for: it stays registered
    // and due, and the next update hands it out.
    TEST_F(TimeoutQueueTest, AFailingHandlerLeavesItsTimerDueForTheNextUpdate)
    {
        m_queue.RegisterItem(7, TimeMs{ 10 });
        m_queue.RegisterItem(8, TimeMs{ 10 });
        m_clock.SetMs(20);
        {
            VqTest::RecordingTrace trace;
            m_queue.UpdateTimeouts(TimeoutQueue::TimeoutHandler{});
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Bad function call!" });
        }
        EXPECT_THROW(m_queue.UpdateTimeouts([](TimeoutQueue::TimeoutItem&) -> TimeoutResult { throw 5; }), int);
        EXPECT_EQ(m_queue.GetItemCount(), 2u);
        std::vector<VQ::u64> handled = Update(TimeoutResult::Remove);
        std::sort(handled.begin(), handled.end());
        EXPECT_EQ(handled, (std::vector<VQ::u64>{ 7, 8 }));
        EXPECT_EQ(m_queue.GetItemCount(), 0u);
    }
} // namespace
