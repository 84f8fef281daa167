#include <Lumora/RHI/AsyncWorkQueue.h>

#include <Tests/Common/PoisonFreedMemory.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/StressDuration.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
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

        //! Queues the blocker on the started queue and returns once its worker is held there.
        void Hold(AsyncWorkQueue& queue)
        {
            queue.CreateAsyncWork(Blocker());
            queue.UnlockAsyncWorkQueue();
            m_entered.get_future().wait();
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

        // A restart goes on with the numbering.
        queue.ShutDown();
        queue.Init();
        EXPECT_EQ(queue.CreateAsyncWork([]() {}).GetIndex(), 5u);
        EXPECT_FALSE(queue.HasFinishedWork(AsyncWorkHandle(5)));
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
        gate.Hold(queue);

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
        gate.Hold(queue);
        const AsyncWorkHandle last = queue.CreateAsyncWork([]() {});

        auto waiter = std::async(std::launch::async, [&]() { queue.WaitToFinish(last); });
        EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
        queue.CancelWork(last);
        gate.m_open.set_value();
        EXPECT_EQ(waiter.wait_for(5s), std::future_status::ready);
    }

    TEST(AsyncWorkQueue, AnItemWaitingForACancelledItemReturnsUnreported)
    {
        // Cancelled just before the waiting item, or queued after it: either way the item is gone, so a wait
        // from the worker ends as a wait from any other thread does, with nothing to report.
        for (const bool cancelledFirst : { true, false })
        {
            VqTest::RecordingTrace trace;
            Gate gate;
            AsyncWorkQueue queue;
            queue.Init();
            gate.Hold(queue);

            std::promise<AsyncWorkHandle> cancelledHandle;
            const std::shared_future<AsyncWorkHandle> cancelledFuture = cancelledHandle.get_future().share();
            std::atomic_bool waited{ false };
            const auto waiter = [&queue, &waited, cancelledFuture]()
            {
                queue.WaitToFinish(cancelledFuture.get());
                waited = true;
            };
            AsyncWorkHandle cancelled;
            AsyncWorkHandle waiting;
            if (cancelledFirst)
            {
                cancelled = queue.CreateAsyncWork([]() {});
                waiting = queue.CreateAsyncWork(waiter);
            }
            else
            {
                waiting = queue.CreateAsyncWork(waiter);
                cancelled = queue.CreateAsyncWork([]() {});
            }
            cancelledHandle.set_value(cancelled);
            queue.CancelWork(cancelled);
            gate.m_open.set_value();
            queue.WaitToFinish(waiting);

            EXPECT_TRUE(waited.load()) << cancelledFirst;
            EXPECT_TRUE(trace.Asserts().empty()) << cancelledFirst << ": " << (trace.Asserts().empty() ? "" : trace.Asserts().front());
        }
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
        gate.Hold(queue);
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

    // A shut-down asked for while another one joins the worker. On another thread the second join failed at once
    // (the thread had its joiner) and it returned with the item still running; on the worker, under helgrind, the
    // item detached the thread being joined and overwrote the thread object during the join.
    TEST(AsyncWorkQueue, AShutDownAskedForDuringAnotherOneWaitsForItOrReturnsOnTheWorker)
    {
        for (const bool fromTheItem : { true, false })
        {
            SCOPED_TRACE(fromTheItem ? "asked for by the running item" : "asked for on another thread");
            VqTest::RecordingTrace trace;
            std::promise<void> open;
            std::shared_future<void> opened = open.get_future().share();
            std::promise<void> entered;
            std::atomic_bool itemReturned{ false };
            std::atomic_bool secondReturned{ false };
            AsyncWorkQueue queue;
            queue.Init();
            queue.CreateAsyncWork(
                [&]()
                {
                    entered.set_value();
                    opened.wait();
                    if (fromTheItem)
                    {
                        queue.ShutDown();
                        secondReturned = true;
                    }
                    itemReturned = true;
                });
            queue.UnlockAsyncWorkQueue();
            entered.get_future().wait();
            auto first = std::async(std::launch::async, [&]() { queue.ShutDown(); });
            std::this_thread::sleep_for(20ms); // into the join
            std::future<void> second;
            if (!fromTheItem)
            {
                second = std::async(std::launch::async, [&]() { queue.ShutDown(); secondReturned = true; });
                EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout) << "returned while the worker still ran the item";
            }
            open.set_value();
            ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
            if (second.valid())
            {
                ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
            }
            EXPECT_TRUE(itemReturned.load());
            EXPECT_TRUE(secondReturned.load());

            // Stopped once and cleanly: it starts again and runs work.
            queue.Init();
            std::atomic_bool ran{ false };
            const AsyncWorkHandle next = queue.CreateAsyncWork([&]() { ran = true; });
            queue.UnlockAsyncWorkQueue();
            queue.WaitToFinish(next);
            EXPECT_TRUE(ran.load());
            queue.ShutDown();
            EXPECT_TRUE(trace.Asserts().empty());
            EXPECT_TRUE(trace.Errors().empty());
        }
    }

    // Shown under valgrind (--fair-sched=yes gives the waiter its turn): the released waiter took the completion
    // mutex and looked at the queue once more after the destructor had freed it. Many rounds, as the window is short.
    TEST(AsyncWorkQueue, DestroyingTheQueueUnderAWaiterReleasesItBeforeTheQueueGoes)
    {
        for (int round = 0; round < 100; ++round)
        {
            auto* queue = new AsyncWorkQueue();
            queue->Init();
            const AsyncWorkHandle queued = queue->CreateAsyncWork([]() {});
            std::promise<void> entering;
            auto waiter = std::async(std::launch::async,
                [&entering, queue, queued]()
                {
                    entering.set_value();
                    queue->WaitToFinish(queued);
                });
            entering.get_future().wait();
            std::this_thread::sleep_for(2ms);
            delete queue;
            ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready) << "round " << round;
        }
    }

    TEST(AsyncWorkQueue, AnItemMayShutTheQueueDownAndThenDestroyOrRestartIt)
    {
        // From inside an item the worker can neither join itself nor touch the queue once the item returns: the item
        // may have destroyed the queue, or started the worker that now runs it. In a child process, so that a worker
        // using a destroyed queue ends only that.
        for (const bool restart : { false, true })
        {
            SCOPED_TRACE(restart ? "shut down and started again" : "shut down and destroyed");
            const auto run = [restart]()
            {
                VqTest::ScopedFreedMemoryPoison poison;
                VqTest::RecordingTrace trace;
                auto* queue = new AsyncWorkQueue();
                queue->Init();
                std::promise<void> returned;
                std::promise<void> unlocked;
                queue->CreateAsyncWork(
                    [&]()
                    {
                        // Not before this thread has let go of the queue too.
                        unlocked.get_future().wait();
                        queue->ShutDown();
                        if (restart)
                        {
                            queue->Init();
                        }
                        else
                        {
                            delete queue;
                        }
                        returned.set_value();
                    });
                queue->UnlockAsyncWorkQueue();
                unlocked.set_value();
                returned.get_future().wait();
                bool oneWorker = true;
                if (restart)
                {
                    std::mutex mutex;
                    std::vector<std::thread::id> threads;
                    AsyncWorkHandle last;
                    for (int item = 0; item < 50; ++item)
                    {
                        last = queue->CreateAsyncWork(
                            [&]()
                            {
                                std::lock_guard<std::mutex> lock(mutex);
                                threads.push_back(std::this_thread::get_id());
                            });
                        queue->UnlockAsyncWorkQueue();
                    }
                    queue->WaitToFinish(last);
                    std::lock_guard<std::mutex> lock(mutex);
                    oneWorker = threads.size() == 50 && std::count(threads.begin(), threads.end(), threads.front()) == 50;
                    queue->ShutDown();
                    delete queue;
                }
                // The old worker goes on past the item on its own: give it the time to use the queue, were it to.
                std::this_thread::sleep_for(200ms);
                std::_Exit(!oneWorker ? 5 : trace.Asserts().empty() && trace.Errors().empty() ? 0 : 4);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
                << "exit code 4: an assertion or error was reported; 5: two workers ran the items; a signal: the worker used the "
                   "destroyed queue";
        }
    }

    TEST(AsyncWorkQueue, ARestartWithItemsLeftUnrunKeepsEveryHandleUnique)
    {
        Gate gate;
        Gate later;
        AsyncWorkQueue queue;
        std::mutex mutex;
        std::vector<std::string> ran;
        const auto record = [&](const char* item)
        {
            std::lock_guard<std::mutex> lock(mutex);
            ran.push_back(item);
        };
        queue.Init();
        gate.Hold(queue);
        const AsyncWorkHandle left = queue.CreateAsyncWork([&]() { record("left"); });
        auto shutter = std::async(std::launch::async, [&]() { queue.ShutDown(); });
        std::this_thread::sleep_for(20ms);
        gate.m_open.set_value();
        ASSERT_EQ(shutter.wait_for(5s), std::future_status::ready);

        // The restarted worker runs the item left behind first; the new items must not share its handle,
        // or the end of the old item would count as the end of a new one.
        queue.Init();
        const AsyncWorkHandle blocked = queue.CreateAsyncWork(
            [&]()
            {
                later.m_entered.set_value();
                later.m_opened.wait();
                record("blocked");
            });
        const AsyncWorkHandle last = queue.CreateAsyncWork([&]() { record("last"); });
        queue.UnlockAsyncWorkQueue();
        later.m_entered.get_future().wait();
        EXPECT_NE(blocked.GetIndex(), left.GetIndex());
        EXPECT_NE(last.GetIndex(), left.GetIndex());
        EXPECT_TRUE(queue.HasFinishedWork(left));
        EXPECT_FALSE(queue.HasFinishedWork(blocked)) << "it is still running";
        EXPECT_FALSE(queue.HasFinishedWork(last)) << "it has not run yet";
        later.m_open.set_value();
        queue.WaitToFinish(last);
        EXPECT_EQ(ran, (std::vector<std::string>{ "left", "blocked", "last" }));
        queue.ShutDown();
    }

    // A handle kept from before a stop names work that has finished: after the start again it still reads as
    // finished, and a wait on it returns, rather than waiting for a new item that happens to get its number.
    TEST(AsyncWorkQueue, HandlesFromBeforeARestartStayFinished)
    {
        AsyncWorkQueue queue;
        queue.Init();
        std::vector<AsyncWorkHandle> before;
        for (int item = 0; item < 3; ++item)
        {
            before.push_back(queue.CreateAsyncWork([]() {}));
        }
        queue.UnlockAsyncWorkQueue();
        queue.WaitToFinish(before.back());
        queue.ShutDown();
        queue.Init();

        for (const AsyncWorkHandle& handle : before)
        {
            EXPECT_TRUE(queue.HasFinishedWork(handle)) << "handle " << handle.GetIndex();
        }
        auto waiter = std::async(std::launch::async, [&]() { queue.WaitToFinish(before.back()); });
        const bool returned = waiter.wait_for(5s) == std::future_status::ready;
        EXPECT_TRUE(returned) << "the wait on finished work hangs";
        const AsyncWorkHandle after = queue.CreateAsyncWork([]() {});
        EXPECT_GT(after.GetIndex(), before.back().GetIndex()) << "a new item shares a number with finished work";
        queue.UnlockAsyncWorkQueue();
        queue.WaitToFinish(after);
        queue.ShutDown(); // releases the hung waiter, if any
    }

    TEST(AsyncWorkQueue, ASecondInitIsRefusedAndOneWorkerGoesOnInOrder)
    {
        Gate gate;
        VqTest::RecordingTrace trace;
        AsyncWorkQueue queue;
        queue.Init();
        std::mutex mutex;
        std::vector<int> ran;
        std::vector<std::thread::id> threads;
        const auto record = [&](int item)
        {
            std::lock_guard<std::mutex> lock(mutex);
            ran.push_back(item);
            threads.push_back(std::this_thread::get_id());
        };
        const AsyncWorkHandle first = queue.CreateAsyncWork(
            [&]()
            {
                gate.m_entered.set_value();
                gate.m_opened.wait();
                record(0);
            });
        queue.UnlockAsyncWorkQueue();
        gate.m_entered.get_future().wait();

        // From the starting thread while an item runs, and from inside an item.
        queue.Init();
        const AsyncWorkHandle second = queue.CreateAsyncWork(
            [&]()
            {
                queue.Init();
                record(1);
            });
        const AsyncWorkHandle third = queue.CreateAsyncWork([&]() { record(2); });
        queue.UnlockAsyncWorkQueue();
        std::this_thread::sleep_for(20ms);
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_TRUE(ran.empty()) << "no second worker runs the later items beside the blocked one";
        }
        gate.m_open.set_value();
        queue.WaitToFinish(third);

        EXPECT_EQ(first.GetIndex(), 0u);
        EXPECT_EQ(second.GetIndex(), 1u) << "the numbering is not restarted";
        EXPECT_EQ(third.GetIndex(), 2u);
        EXPECT_EQ(ran, (std::vector<int>{ 0, 1, 2 }));
        ASSERT_EQ(threads.size(), 3u);
        EXPECT_EQ(threads[1], threads[0]);
        EXPECT_EQ(threads[2], threads[0]);
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "RHI: AsyncWorkQueue is already started.", "RHI: AsyncWorkQueue is already started." }));
        queue.ShutDown();
        EXPECT_TRUE(trace.Asserts().empty()) << "the one worker is joined";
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

    TEST(AsyncWorkQueue, AWaitFromTheWorkerForWorkItHasNotRunIsReportedAndReturns)
    {
        // The worker runs one item at a time: waiting there for its own item, or for one queued after it,
        // could never end. Such a wait is reported and returns.
        enum class Kind
        {
            WaitForItself,
            CancelItself,
            WaitForALaterItem
        };
        for (const Kind kind : { Kind::WaitForItself, Kind::CancelItself, Kind::WaitForALaterItem })
        {
            struct State
            {
                std::promise<AsyncWorkHandle> m_self;
                std::promise<void> m_returned;
                AsyncWorkHandle m_later;
                std::atomic_bool m_laterRan{ false };
                AsyncWorkQueue m_queue;
            };
            VqTest::RecordingTrace trace;
            auto state = std::make_unique<State>();
            state->m_queue.Init();
            const std::shared_future<AsyncWorkHandle> self = state->m_self.get_future().share();
            std::future<void> returned = state->m_returned.get_future();
            const AsyncWorkHandle handle = state->m_queue.CreateAsyncWork(
                [s = state.get(), self, kind]()
                {
                    switch (kind)
                    {
                    case Kind::WaitForItself:
                        s->m_queue.WaitToFinish(self.get());
                        break;
                    case Kind::CancelItself:
                        s->m_queue.CancelWork(self.get());
                        break;
                    case Kind::WaitForALaterItem:
                        self.get();
                        s->m_queue.WaitToFinish(s->m_later);
                        break;
                    }
                    s->m_returned.set_value();
                });
            if (kind == Kind::WaitForALaterItem)
            {
                state->m_later = state->m_queue.CreateAsyncWork([s = state.get()]() { s->m_laterRan = true; });
            }
            state->m_self.set_value(handle);
            state->m_queue.UnlockAsyncWorkQueue();
            if (returned.wait_for(5s) != std::future_status::ready)
            {
                ADD_FAILURE() << "the worker never came back from its wait, case " << static_cast<int>(kind);
                state.release(); // its worker is stuck for good; leave it alone
                continue;
            }
            state->m_queue.WaitToFinish(kind == Kind::WaitForALaterItem ? state->m_later : handle);
            EXPECT_TRUE(state->m_queue.HasFinishedWork(handle)) << static_cast<int>(kind);
            EXPECT_EQ(state->m_laterRan.load(), kind == Kind::WaitForALaterItem) << static_cast<int>(kind);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "A work queue's item waited for work the queue has not run yet: its "
                                                                 "worker runs one item at a time, so the wait would never end." })
                << static_cast<int>(kind);
        }
    }

    // The item has run once its callable returns: what the callable captured, let go of on the worker right
    // after, may wait for that item (a completion token that waits on release) and must come back unreported.
    TEST(AsyncWorkQueue, ACaptureReleasedAfterItsItemRanMayWaitForThatItem)
    {
        struct WaitsOnRelease
        {
            AsyncWorkQueue* m_queue = nullptr;
            std::shared_future<AsyncWorkHandle> m_self;
            std::promise<void>* m_returned = nullptr;
            ~WaitsOnRelease()
            {
                if (m_queue != nullptr)
                {
                    m_queue->WaitToFinish(m_self.get());
                    m_returned->set_value();
                }
            }
        };
        VqTest::RecordingTrace trace;
        std::promise<AsyncWorkHandle> self;
        std::promise<void> returned;
        std::future<void> returnedFuture = returned.get_future();
        auto queue = std::make_unique<AsyncWorkQueue>();
        queue->Init();
        auto token = std::make_shared<WaitsOnRelease>();
        token->m_queue = queue.get();
        token->m_self = self.get_future().share();
        token->m_returned = &returned;
        std::atomic_bool ran{ false };
        const AsyncWorkHandle handle = queue->CreateAsyncWork([token, &ran]() { ran = true; });
        token.reset();
        self.set_value(handle);
        queue->UnlockAsyncWorkQueue();
        if (returnedFuture.wait_for(5s) != std::future_status::ready)
        {
            ADD_FAILURE() << "the released capture never came back from its wait";
            queue.release(); // its worker is stuck for good; leave it alone
            return;
        }
        queue->WaitToFinish(handle);
        EXPECT_TRUE(ran.load());
        EXPECT_TRUE(queue->HasFinishedWork(handle));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
    }

    // A handle the queue never gave out (another queue's, or one made up) names no work that could ever finish
    // here: a wait on it, or its cancel, is reported and returns instead of blocking until that many more items
    // happened to be queued and run. The queue goes on with its own items.
    TEST(AsyncWorkQueue, AWaitOrCancelOfAHandleNeverGivenOutIsReportedAndReturns)
    {
        for (const bool cancel : { false, true })
        {
            SCOPED_TRACE(cancel ? "CancelWork" : "WaitToFinish");
            VqTest::RecordingTrace trace;
            auto queue = std::make_unique<AsyncWorkQueue>();
            queue->Init();
            const AsyncWorkHandle own = queue->CreateAsyncWork([]() {});
            const AsyncWorkHandle unissued(own.GetIndex() + 1);
            std::future<void> returned = std::async(std::launch::async,
                [&queue, unissued, cancel]()
                {
                    if (cancel)
                    {
                        queue->CancelWork(unissued);
                    }
                    else
                    {
                        queue->WaitToFinish(unissued);
                    }
                });
            if (returned.wait_for(5s) != std::future_status::ready)
            {
                ADD_FAILURE() << "the wait on a handle never given out did not return";
                queue->ShutDown(); // releases the waiter, so the test program can go on
                returned.wait();
                continue;
            }
            queue->UnlockAsyncWorkQueue();
            queue->WaitToFinish(own);
            EXPECT_TRUE(queue->HasFinishedWork(own));
            EXPECT_FALSE(queue->HasFinishedWork(unissued));
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RHI: AsyncWorkQueue was asked to wait for work it never queued." });
        }
    }

    // Producers on several threads keep queueing, waking, cancelling and
    // waiting for the stress duration, and some items queue more from the
    // worker: items run one at a time in handle order, every item that was not
    // cancelled runs exactly once, a cancelled one at most once, and a wait
    // returns only once its item has finished.
    TEST(AsyncWorkQueue, ProducersOnManyThreadsGetEveryItemRunOnceInHandleOrder)
    {
        AsyncWorkQueue queue;
        queue.Init();
        constexpr int Producers = 4;
        constexpr std::size_t PerRound = 8;
        const VqTest::StressClock clock;
        // A busy worker may run an item before CreateAsyncWork has returned its handle, so
        // items record a key of their own, and the handle of each key is noted afterwards.
        std::atomic<uint64_t> nextKey{ 0 };
        std::mutex mutex;
        std::vector<uint64_t> ranKeys;
        struct Made
        {
            uint64_t m_handle;
            bool m_cancelled;
        };
        std::unordered_map<uint64_t, Made> made;
        std::atomic<int> earlyWaits{ 0 };
        const auto ran = [&](uint64_t key)
        {
            std::lock_guard<std::mutex> lock(mutex);
            ranKeys.push_back(key);
        };
        const auto note = [&](uint64_t key, AsyncWorkHandle handle, bool cancelled)
        {
            std::lock_guard<std::mutex> lock(mutex);
            made[key] = Made{ handle.GetIndex(), cancelled };
        };
        std::vector<std::thread> producers;
        for (int p = 0; p < Producers; ++p)
        {
            producers.emplace_back(
                [&, p]()
                {
                    for (unsigned round = 0; round == 0 || clock.Running(); ++round)
                    {
                        std::vector<std::pair<uint64_t, AsyncWorkHandle>> items;
                        for (std::size_t i = 0; i < PerRound; ++i)
                        {
                            const uint64_t key = nextKey++;
                            const bool queuesMore = (round + i + p) % 5 == 0;
                            items.emplace_back(key,
                                queue.CreateAsyncWork(
                                    [&, key, queuesMore]()
                                    {
                                        ran(key);
                                        if (queuesMore)
                                        {
                                            const uint64_t innerKey = nextKey++;
                                            note(innerKey, queue.CreateAsyncWork([&, innerKey]() { ran(innerKey); }), false);
                                        }
                                    }));
                        }
                        queue.UnlockAsyncWorkQueue();
                        // Never the last: a cancelled last item counts as finished only once a later one has.
                        const std::size_t cancelled = (round + p) % (PerRound - 1);
                        queue.CancelWork(items[cancelled].second);
                        for (std::size_t i = 0; i < PerRound; ++i)
                        {
                            note(items[i].first, items[i].second, i == cancelled);
                        }
                        queue.WaitToFinish(items.back().second);
                        if (!queue.HasFinishedWork(items.back().second))
                        {
                            ++earlyWaits;
                        }
                    }
                });
        }
        for (std::thread& producer : producers)
        {
            producer.join();
        }
        // Items queued from the worker after the producers' last waits finish before this one.
        std::atomic_bool drained{ false };
        const AsyncWorkHandle last = queue.CreateAsyncWork([&]() { drained = true; });
        queue.UnlockAsyncWorkQueue();
        queue.WaitToFinish(last);
        ASSERT_TRUE(drained.load());
        queue.ShutDown();

        EXPECT_EQ(earlyWaits.load(), 0);
        ASSERT_GE(made.size(), PerRound * Producers);
        std::vector<uint64_t> ranHandles;
        for (const uint64_t key : ranKeys)
        {
            ranHandles.push_back(made.at(key).m_handle);
        }
        EXPECT_TRUE(std::is_sorted(ranHandles.begin(), ranHandles.end())) << "items ran out of handle order";
        EXPECT_EQ(std::adjacent_find(ranHandles.begin(), ranHandles.end()), ranHandles.end()) << "an item ran twice";
        std::size_t missing = 0;
        for (const auto& [key, item] : made)
        {
            missing += !item.m_cancelled && !std::binary_search(ranHandles.begin(), ranHandles.end(), item.m_handle) ? 1 : 0;
        }
        EXPECT_EQ(missing, 0u) << "of " << made.size() << " items";
    }
} // namespace

namespace
{
    //! Queues one more item on the queue when it is released, as a callable's capture may.
    struct QueuesOnRelease
    {
        AsyncWorkQueue* m_queue;
        std::shared_ptr<int> m_token;
        ~QueuesOnRelease()
        {
            if (m_queue != nullptr)
            {
                m_queue->CreateAsyncWork([token = m_token]() {});
            }
        }
    };

    // The items left unrun are destroyed with the queue, and one of them may queue work as it goes: that work is
    // destroyed too, not added to a queue being torn down.
    TEST(AsyncWorkQueue, WorkQueuedByAnItemDestroyedWithTheQueueIsDestroyedToo)
    {
        const auto token = std::make_shared<int>(0);
        for (const bool started : { false, true })
        {
            SCOPED_TRACE(started ? "started" : "never started");
            VqTest::RecordingTrace trace;
            {
                Gate gate;
                AsyncWorkQueue queue;
                if (started)
                {
                    queue.Init();
                    gate.Hold(queue);
                }
                auto releaser = std::make_shared<QueuesOnRelease>(QueuesOnRelease{ &queue, token });
                queue.CreateAsyncWork([releaser]() {});
                releaser.reset();
                if (started)
                {
                    std::thread([&gate]() {
                        std::this_thread::sleep_for(50ms);
                        gate.m_open.set_value();
                    }).detach();
                }
            }
            EXPECT_EQ(token.use_count(), 1) << "a callable queued as the queue went was never destroyed";
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RHI: AsyncWorkQueue is being destroyed: the work is not queued." });
        }
    }
} // namespace

namespace
{
    //! Starts its queue again when it is let go of: a capture of an item left unrun.
    struct StartsOnRelease
    {
        AsyncWorkQueue* m_queue = nullptr;
        ~StartsOnRelease()
        {
            if (m_queue)
            {
                m_queue->Init();
            }
        }
    };

    // A capture released with the queue's unrun items may try to start it again: a worker started then would run
    // on the freed queue and its thread object would be destroyed unjoined.
    TEST(AsyncWorkQueue, AStartFromACaptureReleasedWithTheQueueIsRefused)
    {
        const auto run = []()
        {
            VqTest::ScopedFreedMemoryPoison poison;
            VqTest::RecordingTrace trace;
            {
                AsyncWorkQueue queue;
                auto starter = std::make_shared<StartsOnRelease>();
                starter->m_queue = &queue;
                queue.CreateAsyncWork([starter]() {});
                starter.reset();
            }
            std::this_thread::sleep_for(100ms);
            const bool refused = trace.Asserts().empty() &&
                trace.Errors() == std::vector<std::string>{ "RHI: AsyncWorkQueue is being destroyed: it is not started." };
            std::_Exit(refused ? 0 : 4);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: the start was not refused; a signal: the worker used the destroyed queue";
    }
} // namespace

namespace
{
    //! Destroys its queue when it is let go of (the capture of the last owner of the queue's owner), and fills the
    //! queue's storage with a pattern that no lock or condition takes: a later use of the queue ends the program.
    struct DestroysOnRelease
    {
        AsyncWorkQueue* m_queue = nullptr;
        ~DestroysOnRelease()
        {
            m_queue->~AsyncWorkQueue();
            std::memset(static_cast<void*>(m_queue), 0xFF, sizeof(AsyncWorkQueue));
        }
    };

    // Cancelling an item lets go of its callable, and that may destroy the queue: the cancel must be over with the
    // queue before then.
    TEST(AsyncWorkQueue, ACancelWhoseCallableDestroysTheQueueDoesNotUseItAfter)
    {
        for (const bool waiter : { false, true })
        {
            SCOPED_TRACE(waiter ? "with a waiter on the item" : "no waiter");
            const auto run = [waiter]()
            {
                // A lock taken in the freed queue may wait for ever: the alarm ends the child instead.
                alarm(5);
                VqTest::RecordingTrace trace;
                Gate gate;
                alignas(AsyncWorkQueue) unsigned char storage[sizeof(AsyncWorkQueue)];
                auto* queue = new (storage) AsyncWorkQueue();
                queue->Init();
                gate.Hold(*queue);
                auto destroyer = std::make_shared<DestroysOnRelease>();
                destroyer->m_queue = queue;
                const AsyncWorkHandle handle = queue->CreateAsyncWork([destroyer]() {});
                destroyer.reset();
                std::thread waiting;
                if (waiter)
                {
                    waiting = std::thread([queue, handle]() { queue->WaitToFinish(handle); });
                    std::this_thread::sleep_for(50ms);
                }
                // The destructor joins the worker: let the held item go once the cancel has begun.
                std::thread([&gate]() {
                    std::this_thread::sleep_for(50ms);
                    gate.m_open.set_value();
                }).detach();
                queue->CancelWork(handle);
                if (waiting.joinable())
                {
                    waiting.join();
                }
                std::_Exit(trace.Asserts().empty() && trace.Errors().empty() ? 0 : 4);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
                << "a signal, an exception or a hang: the cancel used the queue its callable destroyed; exit code 4: an error was reported";
        }
    }
} // namespace

namespace
{
    // Two threads stopping the queue at once: the second may return only once the worker has ended, or its owner goes
    // on to destroy what the worker still runs on.
    TEST(AsyncWorkQueue, AShutDownThatMeetsAnotherReturnsOnlyOnceTheWorkerHasEnded)
    {
        VqTest::Deadline deadline("two ShutDown calls meeting on one worker", std::chrono::seconds(10));
        VqTest::RecordingTrace trace;
        Gate gate;
        std::atomic<bool> itemReturned{ false };
        AsyncWorkQueue queue;
        queue.Init();
        queue.CreateAsyncWork(
            [&]()
            {
                gate.m_entered.set_value();
                gate.m_opened.wait();
                std::this_thread::sleep_for(50ms);
                itemReturned = true;
            });
        queue.UnlockAsyncWorkQueue();
        gate.m_entered.get_future().wait();
        std::thread first([&]() { queue.ShutDown(); });
        // Let the first stop reach its join.
        std::this_thread::sleep_for(50ms);
        std::thread second(
            [&]()
            {
                queue.ShutDown();
                EXPECT_TRUE(itemReturned.load()) << "the second ShutDown returned while the worker still ran its item";
            });
        std::this_thread::sleep_for(50ms);
        gate.m_open.set_value();
        first.join();
        second.join();
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }
} // namespace
