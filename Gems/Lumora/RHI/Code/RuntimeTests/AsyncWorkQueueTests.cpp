#include <Lumora/RHI/AsyncWorkQueue.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    using VQ::RHI::AsyncWorkHandle;
    using VQ::RHI::AsyncWorkQueue;
    using namespace std::chrono_literals;

    //! A gate that a queued item blocks on until the test opens it. Tests declare it
    //! before their queue, so it outlives the worker that may still be leaving it.
    struct Gate
    {
        std::promise<void> m_open;
        std::shared_future<void> m_opened = m_open.get_future().share();
        std::promise<void> m_entered;

        VQStd::function<void()> Blocker()
        {
            return [this]()
            {
                m_entered.set_value();
                m_opened.wait();
            };
        }
    };

    TEST(AsyncWorkQueue, RunsItemsInOrderWithDenseHandlesFromZero)
    {
        AsyncWorkQueue queue;
        queue.Init();
        std::mutex mutex;
        std::vector<int> ran;
        std::vector<AsyncWorkHandle> handles;
        for (int i = 0; i < 5; ++i)
        {
            handles.push_back(queue.CreateAsyncWork([&, i]() { std::lock_guard<std::mutex> lock(mutex); ran.push_back(i); }));
        }
        queue.UnlockAsyncWorkQueue();
        queue.WaitToFinish(handles.back());

        for (uint64_t i = 0; i < handles.size(); ++i)
        {
            EXPECT_EQ(handles[i].GetIndex(), i);
            EXPECT_TRUE(queue.HasFinishedWork(handles[i]));
        }
        EXPECT_EQ(ran, (std::vector<int>{ 0, 1, 2, 3, 4 }));
        EXPECT_FALSE(queue.HasFinishedWork(AsyncWorkHandle()));
        EXPECT_FALSE(queue.HasFinishedWork(AsyncWorkHandle(5)));

        // Init restarts the numbering.
        queue.ShutDown();
        queue.Init();
        EXPECT_EQ(queue.CreateAsyncWork([]() {}).GetIndex(), 0u);
        EXPECT_FALSE(queue.HasFinishedWork(AsyncWorkHandle(0)));
    }

    TEST(AsyncWorkQueue, NothingHasFinishedBeforeTheFirstItemAndANullWaitReturnsAtOnce)
    {
        AsyncWorkQueue queue;
        queue.Init();
        const AsyncWorkHandle first = queue.CreateAsyncWork([]() {});
        EXPECT_FALSE(queue.HasFinishedWork(first));
        queue.WaitToFinish(AsyncWorkHandle());
        EXPECT_FALSE(queue.HasFinishedWork(first));
    }

    TEST(AsyncWorkQueue, QueuedItemsWaitForTheWakeUp)
    {
        AsyncWorkQueue queue;
        queue.Init();
        // Let the worker run dry and go to sleep first.
        const AsyncWorkHandle first = queue.CreateAsyncWork([]() {});
        queue.UnlockAsyncWorkQueue();
        queue.WaitToFinish(first);
        std::this_thread::sleep_for(20ms);

        std::atomic_bool ran{ false };
        const AsyncWorkHandle handle = queue.CreateAsyncWork([&]() { ran = true; });
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(ran.load());
        queue.UnlockAsyncWorkQueue();
        queue.WaitToFinish(handle);
        EXPECT_TRUE(ran.load());
    }

    TEST(AsyncWorkQueue, CancellingAQueuedItemRemovesItUnrun)
    {
        Gate gate;
        AsyncWorkQueue queue;
        queue.Init();
        queue.CreateAsyncWork(gate.Blocker());
        queue.UnlockAsyncWorkQueue();
        gate.m_entered.get_future().wait();

        std::atomic_bool cancelledRan{ false };
        auto captured = std::make_shared<int>(0);
        const AsyncWorkHandle cancelled = queue.CreateAsyncWork([&, captured]() { cancelledRan = true; });
        const AsyncWorkHandle later = queue.CreateAsyncWork([]() {});
        queue.CancelWork(cancelled);
        EXPECT_EQ(captured.use_count(), 1) << "the cancelled callable is destroyed";
        EXPECT_FALSE(queue.HasFinishedWork(cancelled));

        gate.m_open.set_value();
        queue.WaitToFinish(later);
        EXPECT_FALSE(cancelledRan.load());
        EXPECT_TRUE(queue.HasFinishedWork(cancelled));
    }

    TEST(AsyncWorkQueue, WaitingOnACancelledLastItemReturns)
    {
        Gate gate;
        AsyncWorkQueue queue;
        queue.Init();
        queue.CreateAsyncWork(gate.Blocker());
        queue.UnlockAsyncWorkQueue();
        gate.m_entered.get_future().wait();
        const AsyncWorkHandle last = queue.CreateAsyncWork([]() {});

        auto waiter = std::async(std::launch::async, [&]() { queue.WaitToFinish(last); });
        EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
        queue.CancelWork(last);
        gate.m_open.set_value();
        EXPECT_EQ(waiter.wait_for(5s), std::future_status::ready);
    }

    TEST(AsyncWorkQueue, CancellingTheRunningItemWaitsForIt)
    {
        Gate gate;
        AsyncWorkQueue queue;
        queue.Init();
        std::atomic_bool finished{ false };
        const AsyncWorkHandle running = queue.CreateAsyncWork(
            [&]()
            {
                gate.m_entered.set_value();
                gate.m_opened.wait();
                finished = true;
            });
        queue.UnlockAsyncWorkQueue();
        gate.m_entered.get_future().wait();

        auto canceller = std::async(std::launch::async, [&]() { queue.CancelWork(running); });
        EXPECT_EQ(canceller.wait_for(50ms), std::future_status::timeout);
        gate.m_open.set_value();
        canceller.wait();
        EXPECT_TRUE(finished.load());
        EXPECT_TRUE(queue.HasFinishedWork(running));
    }

    TEST(AsyncWorkQueue, ShutDownLeavesQueuedItemsUnrunAndReleasesWaiters)
    {
        Gate gate;
        AsyncWorkQueue queue;
        queue.ShutDown(); // not started: nothing to do
        queue.Init();
        queue.CreateAsyncWork(gate.Blocker());
        queue.UnlockAsyncWorkQueue();
        gate.m_entered.get_future().wait();
        std::atomic_bool ran{ false };
        const AsyncWorkHandle queued = queue.CreateAsyncWork([&]() { ran = true; });

        auto waiter = std::async(std::launch::async, [&]() { queue.WaitToFinish(queued); });
        auto shutter = std::async(std::launch::async, [&]() { queue.ShutDown(); });
        std::this_thread::sleep_for(20ms);
        gate.m_open.set_value();
        EXPECT_EQ(shutter.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(waiter.wait_for(5s), std::future_status::ready);
        EXPECT_FALSE(ran.load());
        queue.ShutDown();
    }

    TEST(AsyncWorkQueue, AnEmptyCallableIsReportedAndTheQueueGoesOn)
    {
        VqTest::RecordingTrace trace;
        AsyncWorkQueue queue;
        queue.Init();
        queue.CreateAsyncWork(VQStd::function<void()>());
        std::atomic_bool ran{ false };
        const AsyncWorkHandle next = queue.CreateAsyncWork([&]() { ran = true; });
        queue.UnlockAsyncWorkQueue();
        queue.WaitToFinish(next);
        EXPECT_TRUE(ran.load());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Bad function call!" });
    }

    TEST(AsyncWorkQueue, ACallableMayQueueMoreWork)
    {
        AsyncWorkQueue queue;
        queue.Init();
        std::promise<AsyncWorkHandle> inner;
        std::atomic_bool innerRan{ false };
        queue.CreateAsyncWork([&]() { inner.set_value(queue.CreateAsyncWork([&]() { innerRan = true; })); });
        queue.UnlockAsyncWorkQueue();
        queue.WaitToFinish(inner.get_future().get());
        EXPECT_TRUE(innerRan.load());
    }
} // namespace
