/*
 * Runs a command queue through its life: commands are queued by the test thread, executed in order
 * by one worker thread, and awaited with FlushCommands. Commands report back through atomics or a
 * locked list of notes, which the tests read after a flush. The first tests share a fixture with a
 * started queue, while the later ones build their own to cover failing starts, restarts and
 * destruction. Two matrices drive the queue through callbacks supplied here, one over start and
 * stop, the other over what a command may do to its own queue from inside. Workers are counted by
 * queue name to show that none is left behind.
 */
#include <Lumora/RHI/CommandQueue.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestCommandQueue.h>
#include <RHI/TestRhiEnvironment.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/ThreadCount.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestCommandQueue;
    using VqTest::Rhi::TestRhiEnvironment;

    class CommandQueueTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_queue->SetName(VQ::Name("Graphics Queue"));
            CommandQueueDescriptor descriptor;
            // Differs on purpose from the class a default descriptor gives, which is Graphics, so
            // a later Init that overwrote the descriptor would be noticed.
            descriptor.m_hardwareQueueClass = HardwareQueueClass::Copy;
            ASSERT_EQ(m_queue->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
        }
        // Stops the worker before the members are destroyed. The notes and their mutex go before
        // the queue does, so a command still running then would write to dead objects.
        void TearDown() override { m_queue->Shutdown(); }

        // Called from commands on the worker, while Notes is called from the test thread, hence
        // the lock in both.
        void Note(const std::string& entry)
        {
            std::lock_guard lock(m_mutex);
            m_notes.push_back(entry);
        }
        // Returns a copy, so the caller can compare it after the lock is released.
        std::vector<std::string> Notes()
        {
            std::lock_guard lock(m_mutex);
            return m_notes;
        }

        // Declared ahead of the queue because the queue is built with its log, and so also
        // destroyed after it.
        TestRhiEnvironment m_rhi{ 1 };
        Ptr<TestCommandQueue> m_queue = new TestCommandQueue(m_rhi.Log());
        std::mutex m_mutex;
        std::vector<std::string> m_notes;
    };

    TEST_F(CommandQueueTest, CommandsRunInOrderOnTheWorkerWithTheNativeQueue)
    {
        EXPECT_EQ(m_queue->GetHardwareQueueClass(), HardwareQueueClass::Copy);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> onCaller{ 0 };
        std::atomic<int> wrongQueue{ 0 };
        for (const char* name : { "a", "b", "c" })
        {
            m_queue->QueueCommand(
                [this, name, caller, &onCaller, &wrongQueue](void* queue)
                {
                    // The comparison adds 0 or 1, so the counters hold how many commands ran on
                    // the wrong thread or got the wrong native queue.
                    onCaller += std::this_thread::get_id() == caller;
                    wrongQueue += queue != m_queue->NativeQueue();
                    Note(name);
                });
        }
        // The commands refer to local counters, so they must have finished before the test reads
        // them or returns.
        m_queue->FlushCommands();
        EXPECT_EQ(Notes(), (std::vector<std::string>{ "a", "b", "c" }));
        EXPECT_EQ(onCaller, 0);
        EXPECT_EQ(wrongQueue, 0);
    }

    TEST_F(CommandQueueTest, ACommandQueuedByACommandRunsAtOnce)
    {
        m_queue->QueueCommand(
            [this](void*)
            {
                Note("outer begins");
                // Queued from the worker itself, this command runs inside the QueueCommand call.
                // If it were appended instead, its note would come after "outer ends".
                m_queue->QueueCommand([this](void*) { Note("inner"); });
                Note("outer ends");
            });
        m_queue->FlushCommands();
        EXPECT_EQ(Notes(), (std::vector<std::string>{ "outer begins", "inner", "outer ends" }));
    }

    TEST_F(CommandQueueTest, AnEmptyCommandIsReportedWhereverItIsQueuedAndTheQueueGoesOn)
    {
        VqTest::RecordingTrace trace;
        // Queued by a caller, it reaches the worker's loop; queued by a command, it is run at once.
        m_queue->QueueCommand(TestCommandQueue::Command());
        m_queue->QueueCommand(
            [this](void*)
            {
                m_queue->QueueCommand(TestCommandQueue::Command());
                Note("after the inner one");
            });
        m_queue->QueueCommand([this](void*) { Note("next"); });
        m_queue->FlushCommands();
        EXPECT_EQ(Notes(), (std::vector<std::string>{ "after the inner one", "next" }));
        // Two asserts, one for each way in. The notes show that neither the outer command nor the
        // one behind it was lost.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Bad function call!", "Bad function call!" }));
    }

    TEST_F(CommandQueueTest, FlushWaitsForWhatWasQueuedBeforeIt)
    {
        // With nothing queued yet, the flush has to return rather than wait for a command.
        m_queue->FlushCommands();
        std::atomic<bool> finished{ false };
        m_queue->QueueCommand(
            [&finished](void*)
            {
                // The delay makes it likely that the flush begins while the command is still
                // running; a flush that returned early would then find the flag unset.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                finished = true;
            });
        m_queue->FlushCommands();
        EXPECT_TRUE(finished);
    }

    TEST_F(CommandQueueTest, ACommandFlushingItsOwnQueueDoesNotWaitForItself)
    {
        std::atomic<bool> flushed{ false };
        m_queue->QueueCommand([this, &flushed](void*) {
            m_queue->FlushCommands();
            flushed = true;
        });
        // Polls with a time limit instead of flushing, because a flush from here would hang along
        // with a stuck worker and the failure would never be reported.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!flushed && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(flushed) << "the worker is stuck in its own flush";
        // The flag is set while the command is still running, so this waits for the command itself
        // to end.
        m_queue->FlushCommands();
    }

    TEST_F(CommandQueueTest, ASecondInitIsRefusedAndKeepsTheOneWorker)
    {
        VqTest::RecordingTrace trace;
        // The default descriptor asks for another queue class than the fixture did, so the Copy
        // class seen below proves that the refused call changed nothing.
        EXPECT_EQ(m_queue->Init(m_rhi.Device(0), CommandQueueDescriptor()), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "CommandQueue: CommandQueue 'Graphics Queue' is already initialized." });
        const std::vector<std::string> calls = m_rhi.Log().Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CommandQueue.InitInternal"), 1);
        EXPECT_EQ(m_queue->GetHardwareQueueClass(), HardwareQueueClass::Copy) << "the descriptor stays";

        // Counts commands that ran on a thread other than the first one seen, so zero means a
        // single worker.
        std::atomic<int> workers{ 0 };
        std::thread::id first;
        for (int i = 0; i < 20; ++i)
        {
            m_queue->QueueCommand([&first, &workers](void*) {
                // A default thread id stands for no thread, so the first command records its own.
                // The variable needs no lock as long as one worker runs all the commands.
                if (first == std::thread::id())
                {
                    first = std::this_thread::get_id();
                }
                workers += std::this_thread::get_id() != first;
            });
        }
        m_queue->FlushCommands();
        EXPECT_EQ(workers, 0) << "every command ran on the same worker";
    }

    TEST_F(CommandQueueTest, ShutdownStopsTheWorkerOnceAndLaterCommandsNeverRun)
    {
        m_queue->Shutdown();
        EXPECT_FALSE(m_queue->IsInitialized());
        std::atomic<bool> ran{ false };
        m_queue->QueueCommand([&ran](void*) { ran = true; });
        // The queue is stopped with a command just handed to it, and the flush must still return
        // instead of waiting for a worker that is gone.
        m_queue->FlushCommands();
        m_queue->Shutdown();
        // Gives a worker that wrongly survived a moment to run the command before the flag is
        // read.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(ran);
        const std::vector<std::string> calls = m_rhi.Log().Calls();
        // Shutdown has been called twice by now, but the back end is told once.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CommandQueue.ShutdownInternal"), 1);
    }

    TEST(CommandQueue, ABackEndFailureStartsNothing)
    {
        TestRhiEnvironment rhi(1);
        // Makes the back end's part of Init return Fail, which Init must pass on to its caller.
        rhi.Log().FailOn("CommandQueue.InitInternal", ResultCode::Fail);
        Ptr<TestCommandQueue> queue = new TestCommandQueue(rhi.Log());
        EXPECT_EQ(queue->Init(rhi.Device(0), CommandQueueDescriptor()), ResultCode::Fail);
        EXPECT_FALSE(queue->IsInitialized());
        // Shutting down a queue that never started must not reach the back end, as the zero count
        // below confirms.
        queue->Shutdown();
        const std::vector<std::string> calls = rhi.Log().Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CommandQueue.ShutdownInternal"), 0);
    }

    TEST(CommandQueue, BackEndsAreToldToStartWithTheirValidationLayerOff)
    {
        // The hardware interface's own checks do not switch the back end's layer on.
        for (const bool checks : { false, true })
        {
            Validation::s_isEnabled = checks;
            EXPECT_EQ(ReadValidationMode(), ValidationMode::Disabled);
            // Pins the numeric value of the mode as well as its name.
            EXPECT_EQ(static_cast<uint32_t>(ReadValidationMode()), 0u);
        }
        // The switch is static and outlives this test, so it is not left at the last loop value,
        // true.
        Validation::s_isEnabled = false;
    }
    // A queue owned as the renderer owns it: through a counted pointer, so that the last release shuts it down.
    struct OwnedQueue
    {
        Ptr<TestCommandQueue> m_queue;
        // Shared with the commands that count in it, so the counter exists even for a command that
        // outlives this struct.
        std::shared_ptr<std::atomic<int>> m_staleRuns = std::make_shared<std::atomic<int>>(0);
    };

    // The matrix calls the functions below in sequences of its own and judges them by the state
    // text. A second worker, or a command run after its queue stopped, changes that text.
    TEST(CommandQueue, LifecycleMatrixKeepsOneWorkerAndRunsNothingLeftFromAStoppedRun)
    {
        TestRhiEnvironment rhi(1);
        VqTest::RecordingTrace trace;
        VqTest::Deadline deadline("the command queue's lifecycle matrix", std::chrono::seconds(30));
        // Worker threads are counted by this name, so it differs from the names other tests here
        // give their queues.
        const std::string name = "QueueMatrix";
        VqTest::LifecycleCalls<OwnedQueue> calls;
        calls.make = [&rhi, name]
        {
            auto owned = std::make_unique<OwnedQueue>();
            owned->m_queue = new TestCommandQueue(rhi.Log());
            owned->m_queue->SetName(VQ::Name(name));
            return owned;
        };
        calls.start = [&rhi](OwnedQueue& owned)
        {
            // A start refused because the queue already runs gives InvalidOperation, and so counts
            // as not started.
            return owned.m_queue->Init(rhi.Device(0), CommandQueueDescriptor()) == ResultCode::Success;
        };
        calls.stop = [](OwnedQueue& owned)
        {
            owned.m_queue->Shutdown();
            // Queued after the stop: the queue says such commands never run, a later start included.
            owned.m_queue->QueueCommand([stale = owned.m_staleRuns](void*) { ++*stale; });
        };
        calls.state = [name](OwnedQueue& owned)
        {
            // Lets whatever the queue would still run finish first, so a stale command shows in
            // the count read below.
            owned.m_queue->FlushCommands();
            return std::string(owned.m_queue->IsInitialized() ? "running" : "stopped") + ", workers " +
                std::to_string(VqTest::SettledThreadCount(name)) + ", stale commands run " + std::to_string(owned.m_staleRuns->load());
        };
        calls.failingStart = [&rhi](OwnedQueue& owned)
        {
            rhi.Log().FailOn("CommandQueue.InitInternal", ResultCode::Fail);
            const ResultCode result = owned.m_queue->Init(rhi.Device(0), CommandQueueDescriptor());
            // Lifted straight after the attempt, otherwise every later start with this environment
            // would fail as well.
            rhi.Log().StopFailing("CommandQueue.InitInternal");
            return result == ResultCode::Success;
        };
        calls.launchWork = [](OwnedQueue& owned)
        {
            for (int i = 0; i < 10; ++i)
            {
                // Ten commands of at least a millisecond each keep the worker busy for about ten,
                // long enough for a stop to arrive with commands still waiting.
                owned.m_queue->QueueCommand([](void*) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
            }
        };
        VqTest::RunLifecycleMatrix(calls);
        // Holds only if releasing the last reference to a queue also ended its worker.
        EXPECT_EQ(VqTest::SettledThreadCount(name), 0u);
    }

    // The commands a queue runs are its callbacks: what each may do to the queue from inside, driven as the
    // callback matrix drives it. A command's subscription is its place in a list the test queues one by one.
    struct CommandSubscribers
    {
        explicit CommandSubscribers(TestRhiEnvironment& rhi)
            : m_queue(new TestCommandQueue(rhi.Log()))
            , m_rhi(rhi)
        {
            m_queue->SetName(VQ::Name("QueueCallbacks"));
            m_queue->Init(rhi.Device(0), CommandQueueDescriptor());
        }
        ~CommandSubscribers()
        {
            // The queue goes with its last reference, whichever thread drops it.
            m_queue = nullptr;
        }
        Ptr<TestCommandQueue> m_queue;
        TestRhiEnvironment& m_rhi;
        // Commands keep only a weak pointer to this map, so one that runs after the object is gone
        // finds nothing and returns.
        std::shared_ptr<std::map<int, std::function<void()>>> m_subscribers = std::make_shared<std::map<int, std::function<void()>>>();
        // Grows with each subscription and is never reused, so a late command cannot hit a newer
        // subscriber. The map orders by it, which makes the order of subscription the order of
        // running.
        int m_next = 0;
    };

    TEST(CommandQueue, CallbackMatrixOverItsCommands)
    {
        TestRhiEnvironment rhi(1);
        VqTest::RecordingTrace trace;
        VqTest::CallbackCalls<CommandSubscribers> calls;
        calls.make = [&rhi] { return std::make_unique<CommandSubscribers>(rhi); };
        calls.subscribe = [](CommandSubscribers& object, std::function<void()> callback) -> VqTest::CallbackCalls<CommandSubscribers>::Token
        {
            const int id = object.m_next++;
            (*object.m_subscribers)[id] = std::move(callback);
            std::weak_ptr<std::map<int, std::function<void()>>> weak = object.m_subscribers;
            // The token owns no object, only this deleter, which a shared pointer runs with its
            // last copy even though the stored pointer is null. Dropping the token therefore
            // unsubscribes, and does nothing if the map is gone.
            return std::shared_ptr<void>(nullptr, [weak, id](void*)
                {
                    if (auto subscribers = weak.lock())
                    {
                        subscribers->erase(id);
                    }
                });
        };
        calls.trigger = [](CommandSubscribers& object)
        {
            // Each subscriber is one command; the trigger returns when they have all run. From inside a
            // command the next ones run at once (a command queueing a command), so no flush is needed there.
            const std::vector<int> ids = [&]
            {
                // The ids are copied first because a callback may add or remove subscribers while
                // the trigger is still going through them.
                std::vector<int> keys;
                for (const auto& entry : *object.m_subscribers)
                {
                    keys.push_back(entry.first);
                }
                return keys;
            }();
            // Holds the queue for the whole trigger, since a callback may destroy the object that
            // owns it.
            Ptr<TestCommandQueue> queue = object.m_queue;
            std::weak_ptr<std::map<int, std::function<void()>>> weak = object.m_subscribers;
            for (const int id : ids)
            {
                queue->QueueCommand([weak, id](void*)
                    {
                        auto subscribers = weak.lock();
                        if (!subscribers)
                        {
                            return;
                        }
                        // Looked up when the command runs, not when it is queued, so a subscriber
                        // removed in between is skipped.
                        auto found = subscribers->find(id);
                        if (found != subscribers->end())
                        {
                            // Runs a copy, because a callback that drops its own token erases the
                            // map entry while it is still executing.
                            std::function<void()> callback = found->second;
                            callback();
                        }
                    });
            }
            // From the test thread this waits for all the commands; from inside a command it
            // returns without waiting for itself.
            queue->FlushCommands();
        };
        // The queue was started with a default descriptor, hence the Graphics class.
        calls.ask = [](CommandSubscribers& object) { EXPECT_EQ(object.m_queue->GetHardwareQueueClass(), HardwareQueueClass::Graphics); };
        calls.clear = [](CommandSubscribers& object) { object.m_queue->FlushCommands(); };
        VqTest::RunCallbackMatrix(calls);
    }

    // The first command stops the queue from its own worker, by Shutdown or by dropping the last
    // reference. The worker cannot wait for itself there, yet it must end, and the command queued
    // behind must never run.
    TEST(CommandQueue, ACommandMayShutItsQueueDownAndThenItIsRestartedOrDestroyed)
    {
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE(destroy ? "the last reference dropped by the command" : "restarted after the command stopped it");
            TestRhiEnvironment rhi(1);
            VqTest::RecordingTrace trace;
            VqTest::Deadline deadline("a command stopping its queue", std::chrono::seconds(30));
            const std::string name = "QueueSelfStop";
            Ptr<TestCommandQueue> queue = new TestCommandQueue(rhi.Log());
            queue->SetName(VQ::Name(name));
            ASSERT_EQ(queue->Init(rhi.Device(0), CommandQueueDescriptor()), ResultCode::Success);
            std::promise<void> done;
            std::atomic<int> leftRuns{ 0 };
            // Holds the first command until the second is queued and the extra reference is taken.
            // Without it the worker could clear the shared pointer while this thread is still
            // using it.
            std::atomic<bool> blockRelease{ true };
            queue->QueueCommand([&queue, &done, &blockRelease, destroy](void*)
                {
                    while (blockRelease)
                    {
                        std::this_thread::yield();
                    }
                    if (destroy)
                    {
                        // This is the last reference, as none is kept in this case, so the queue
                        // is destroyed on its own worker in the middle of a command.
                        queue = nullptr;
                    }
                    else
                    {
                        queue->Shutdown();
                    }
                    // Touches only the test's own locals, so it works even after the queue is
                    // gone.
                    done.set_value();
                });
            queue->QueueCommand([&leftRuns](void*) { ++leftRuns; });
            // Taken before the release, while the pointer is still this thread's to read. It stays
            // null in the destroy case, since a second reference would keep the queue alive.
            Ptr<TestCommandQueue> kept = destroy ? nullptr : queue;
            blockRelease = false;
            done.get_future().wait();
            // The promise is fulfilled from inside the command, so the worker may still be on its
            // way out when the wait returns.
            EXPECT_EQ(VqTest::SettledThreadCount(name), 0u) << "the worker ends with the command that stopped it";
            if (!destroy)
            {
                EXPECT_FALSE(kept->IsInitialized());
                // A queue stopped by its own command must start again with one new worker that
                // takes commands as usual.
                ASSERT_EQ(kept->Init(rhi.Device(0), CommandQueueDescriptor()), ResultCode::Success);
                std::atomic<int> runs{ 0 };
                kept->QueueCommand([&runs](void*) { ++runs; });
                kept->FlushCommands();
                EXPECT_EQ(runs, 1);
                EXPECT_EQ(VqTest::SettledThreadCount(name), 1u);
                // Here the test thread drops both references, and releasing the second one has to
                // end the new worker.
                queue = nullptr;
                kept = nullptr;
                EXPECT_EQ(VqTest::SettledThreadCount(name), 0u);
            }
            // Checked after the restart as well, so a leftover command picked up by the new worker
            // would show here.
            EXPECT_EQ(leftRuns, 0) << "a command left when its queue stopped ran after all";
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
    }
} // namespace
