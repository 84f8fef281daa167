#include <VqCore/std/parallel/semaphore.h>
#include <VqCore/std/parallel/thread.h>

#include "Common/RecordingTrace.h"
#include <Tests/Support/ThreadCount.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <csignal>
#include <functional>
#include <sched.h>
#include <string>
#include <thread>

namespace
{
    using namespace std::chrono_literals;

    //! The threads of this process as the kernel lists them.
    std::size_t ProcessThreadCount()
    {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        {
            ++count;
        }
        return count;
    }

    //! A detached thread still announces its stop after its function returned;
    //! the test must not end, and tear the process down, before it is gone.
    bool WaitForThreadCount(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (ProcessThreadCount() > count)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // What a thread saw of itself; each field is written by the thread before it ends.
    struct ThreadView
    {
        std::string m_name;
        size_t m_stackSize = 0;
        cpu_set_t m_cpus;
    };

    void LookAtSelf(ThreadView& view)
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        view.m_name = name;
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &view.m_stackSize);
        pthread_attr_destroy(&attr);
        CPU_ZERO(&view.m_cpus);
        sched_getaffinity(0, sizeof(view.m_cpus), &view.m_cpus);
    }

    //! Runs a thread with the descriptor that waits until it was named, then looks at itself.
    ThreadView RunWith(const VQStd::thread_desc& desc)
    {
        ThreadView view;
        VQStd::semaphore named(0, 32767);
        VQStd::thread worker(desc, [&view, &named]() {
            named.acquire();
            LookAtSelf(view);
        });
        EXPECT_TRUE(worker.joinable());
        named.release(1);
        worker.join();
        return view;
    }

    int FirstAllowedCpu()
    {
        cpu_set_t allowed;
        sched_getaffinity(0, sizeof(allowed), &allowed);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        {
            if (CPU_ISSET(cpu, &allowed))
            {
                return cpu;
            }
        }
        return -1;
    }

    TEST(Thread, DescriptorDefaults)
    {
        const VQStd::thread_desc desc;
        EXPECT_STREQ(desc.m_name, "VQStd::thread");
        EXPECT_EQ(desc.m_stackSize, -1);
        EXPECT_EQ(desc.m_priority, -100000);
        EXPECT_EQ(desc.m_cpuId, -1);
        EXPECT_TRUE(desc.m_isJoinable);
    }

    TEST(Thread, NamesLongerThanTheSystemAllowsKeepBothEnds)
    {
        const struct
        {
            const char* m_name;
            const char* m_seen;
        } cases[] = {
            {"abcdefghijklmnopqrst", "abcdefg.nopqrst"},
            {"abcdefghijklmno", "abcdefghijklmno"},
            {"IO Scheduler", "IO Scheduler"},
            {nullptr, "VQStd thread"},
        };
        for (const auto& c : cases)
        {
            VQStd::thread_desc desc;
            desc.m_name = c.m_name;
            EXPECT_EQ(RunWith(desc).m_name, c.m_seen);
        }
    }

    TEST(Thread, StackSizeFromTheDescriptorOrTwoMegabytes)
    {
        const struct
        {
            int m_requested;
            size_t m_expected;
        } cases[] = {{-1, 2u * 1024 * 1024}, {65536, 65536}};
        // The C library may hand a new thread a cached stack of an earlier one,
        // at most four times the size asked for, so only that range is seen.
        // ThreadSanitizer gives every thread at least the stack its own
        // bookkeeping needs, so there only the lower bound holds.
#if defined(__SANITIZE_THREAD__)
        constexpr bool StacksAreEnlarged = true;
#else
        constexpr bool StacksAreEnlarged = false;
#endif
        for (const auto& c : cases)
        {
            VQStd::thread_desc desc;
            desc.m_stackSize = c.m_requested;
            const size_t seen = RunWith(desc).m_stackSize;
            EXPECT_GE(seen, c.m_expected) << c.m_requested;
            if (!StacksAreEnlarged)
            {
                EXPECT_LE(seen, 4 * c.m_expected) << c.m_requested;
            }
        }

        // Without a descriptor: wait until the constructor has named the thread.
        ThreadView view;
        VQStd::semaphore named(0, 32767);
        VQStd::thread plain([&view, &named]() {
            named.acquire();
            LookAtSelf(view);
        });
        named.release(1);
        plain.join();
        EXPECT_GE(view.m_stackSize, 2u * 1024 * 1024);
        EXPECT_EQ(view.m_name, "VQStd thread");
    }

    TEST(Thread, CpuIndexPinsTheThreadAndAnUnnamableCpuIsOnlyAWarning)
    {
        const int cpu = FirstAllowedCpu();
        ASSERT_GE(cpu, 0);
        VQStd::thread_desc desc;
        desc.m_cpuId = cpu;
        const ThreadView pinned = RunWith(desc);
        EXPECT_EQ(CPU_COUNT(&pinned.m_cpus), 1);
        EXPECT_TRUE(CPU_ISSET(cpu, &pinned.m_cpus));

        cpu_set_t allowed;
        sched_getaffinity(0, sizeof(allowed), &allowed);
        desc.m_cpuId = -1;
        const ThreadView free = RunWith(desc);
        EXPECT_TRUE(CPU_EQUAL(&free.m_cpus, &allowed));

        // Beyond the set, and inside it but not one of this process's CPUs: the system refuses the
        // latter only when the thread is made.
        int notAllowed = CPU_SETSIZE - 1;
        while (notAllowed >= 0 && CPU_ISSET(notAllowed, &allowed))
        {
            --notAllowed;
        }
        ASSERT_GE(notAllowed, 0);
        for (const int refused : {2000, notAllowed})
        {
            VqTest::RecordingTrace trace;
            desc.m_cpuId = refused;
            const ThreadView unpinned = RunWith(desc);
            EXPECT_TRUE(CPU_EQUAL(&unpinned.m_cpus, &allowed)) << refused;
            const auto warnings = trace.Messages("warning");
            ASSERT_EQ(warnings.size(), 1u) << refused;
            EXPECT_EQ(warnings[0].rfind("pthread_setaffinity_np failed with code 22", 0), 0u) << warnings[0];
            EXPECT_TRUE(trace.Messages("assert").empty()) << refused;
        }
    }

    TEST(Thread, ArgumentsReachTheFunctionAndItsStateIsGoneAfterJoin)
    {
        auto captured = std::make_shared<int>(5);
        std::atomic<int> sum{0};
        VQStd::thread worker(
            VQStd::thread_desc{}, [held = captured, &sum](int a, int b) { sum = *held + a + b; }, 10, 20);
        worker.join();
        EXPECT_EQ(sum.load(), 35);
        EXPECT_FALSE(worker.joinable());
        // The new thread destroys its copy of the callable before it ends.
        EXPECT_EQ(captured.use_count(), 1);
    }

    TEST(Thread, JoinAndDetachNeedAThreadAndMovesTransferIt)
    {
        VqTest::RecordingTrace trace;
        VQStd::thread empty;
        empty.join();
        empty.detach();
        EXPECT_EQ(trace.Messages("assert"), (std::vector<std::string>{"Thread must be joinable!", "Thread must be joinable!"}));

        std::atomic<bool> ran{false};
        VQStd::thread first([&ran]() { ran = true; });
        VQStd::thread second(std::move(first));
        EXPECT_FALSE(first.joinable());
        EXPECT_TRUE(second.joinable());
        EXPECT_NE(second.get_id(), VQStd::this_thread::get_id());
        second.join();
        EXPECT_TRUE(ran.load());

        const std::size_t threadsBefore = ProcessThreadCount();
        VQStd::semaphore done(0, 32767);
        VQStd::thread detached([&done]() { done.release(1); });
        detached.detach();
        EXPECT_FALSE(detached.joinable());
        EXPECT_TRUE(done.try_acquire_for(5s));
        EXPECT_TRUE(WaitForThreadCount(threadsBefore));
        EXPECT_EQ(trace.Messages("assert").size(), 2u);
    }

    // A thread that joins its own object (a worker told to stop itself) is refused by the
    // platform: the object keeps the handle, so that its owner can still join it.
    TEST(Thread, AThreadJoiningItselfIsRefusedAndStaysJoinable)
    {
        VqTest::RecordingTrace trace;
        VQStd::semaphore started(0, 32767);
        VQStd::thread* self = nullptr;
        std::atomic<bool> stillJoinable{false};
        VQStd::thread worker([&]() {
            started.acquire();
            self->join();
            stillJoinable = self->joinable();
        });
        self = &worker;
        started.release(1);
        const std::size_t threadsBefore = ProcessThreadCount();
        while (trace.Messages("assert").empty())
        {
            std::this_thread::yield();
        }
        ASSERT_TRUE(worker.joinable()) << "the handle was dropped: nobody can join the thread any more";
        worker.join();
        EXPECT_TRUE(stillJoinable.load());
        EXPECT_FALSE(worker.joinable());
        EXPECT_LE(ProcessThreadCount(), threadsBefore);
        EXPECT_EQ(trace.Messages("assert"), std::vector<std::string>{"Thread must be joinable!"});
    }

    // A worker whose object its own work destroys releases itself: nobody else can join it any more.
    TEST(Thread, AThreadDetachingItselfIsReleasedWithoutAReport)
    {
        VqTest::RecordingTrace trace;
        VQStd::semaphore started(0, 32767);
        VQStd::semaphore done(0, 32767);
        VQStd::thread* self = nullptr;
        std::atomic<bool> stillJoinable{true};
        VQStd::thread worker([&]() {
            started.acquire();
            self->detach();
            stillJoinable = self->joinable();
            done.release(1);
        });
        self = &worker;
        // Counted while the worker waits: a sanitizer's own thread, started with the first one, is in both counts.
        const std::size_t threadsWithWorker = ProcessThreadCount();
        started.release(1);
        ASSERT_TRUE(done.try_acquire_for(5s));
        EXPECT_FALSE(stillJoinable.load());
        EXPECT_FALSE(worker.joinable());
        EXPECT_TRUE(WaitForThreadCount(threadsWithWorker - 1)) << "the detached thread was not released when it ended";
        EXPECT_TRUE(trace.Messages("assert").empty()) << trace.Messages("assert").front();
    }

    //! Whether the running thread is detached: the system then releases it when it ends.
    bool IsDetached(pthread_t handle)
    {
        pthread_attr_t attributes;
        int state = PTHREAD_CREATE_JOINABLE;
        if (pthread_getattr_np(handle, &attributes) == 0)
        {
            pthread_attr_getdetachstate(&attributes, &state);
            pthread_attr_destroy(&attributes);
        }
        return state == PTHREAD_CREATE_DETACHED;
    }

    // A running thread whose handle is dropped or overwritten is reported, and is neither stopped
    // nor lost: it is detached, so that it still finishes and its stack goes when it does.
    TEST(Thread, DroppingOrOverwritingARunningThreadAssertsAndDetachesIt)
    {
        VqTest::RecordingTrace trace;
        VQStd::semaphore gate(0, 32767);
        std::atomic<int> finished{0};
        pthread_t dropped = 0;
        {
            VQStd::thread worker([&]() {
                gate.acquire();
                ++finished;
            });
            dropped = worker.native_handle();
        }
        VQStd::thread kept([&]() {
            gate.acquire();
            ++finished;
        });
        const pthread_t overwritten = kept.native_handle();
        VQStd::thread replacement([&]() { ++finished; });
        kept = std::move(replacement);
        EXPECT_EQ(trace.Messages("assert"),
            (std::vector<std::string>{"You must call detach or join before you delete a thread!",
                "You must call detach or join before you delete/move over the current thread!"}));
        EXPECT_TRUE(IsDetached(dropped)) << "the dropped thread is joined by nobody and keeps its stack for good";
        EXPECT_TRUE(IsDetached(overwritten)) << "the overwritten thread is joined by nobody and keeps its stack for good";

        // Neither thread was stopped: both still finish once let go.
        gate.release(2);
        kept.join();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (finished.load() < 3 && std::chrono::steady_clock::now() < limit)
        {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(finished.load(), 3);
    }

    TEST(Thread, AnyPriorityStartsTheThreadUnderTheDefaultPolicy)
    {
        for (int priority : {-1, 10, -100000})
        {
            int policy = -1;
            VQStd::thread_desc desc;
            desc.m_priority = priority;
            VQStd::thread worker(desc, [&policy]() {
                sched_param param;
                pthread_getschedparam(pthread_self(), &policy, &param);
            });
            worker.join();
            EXPECT_EQ(policy, SCHED_OTHER) << priority;
        }
    }

    TEST(Thread, HardwareConcurrencyCountsOnlineProcessors)
    {
        EXPECT_EQ(VQStd::thread::hardware_concurrency(), static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)));
    }

    TEST(Semaphore, TimedAcquireTakesOnlyAvailableUnits)
    {
        VQStd::semaphore semaphore(0, 32767);
        EXPECT_FALSE(semaphore.try_acquire_for(0us));
        semaphore.release(2);
        EXPECT_TRUE(semaphore.try_acquire_for(0us));
        EXPECT_TRUE(semaphore.try_acquire_for(0us));
        EXPECT_FALSE(semaphore.try_acquire_for(0us));
        EXPECT_FALSE(semaphore.try_acquire_for(-5ms));

        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(semaphore.try_acquire_for(30ms));
        EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);

        VQStd::semaphore initial(3, 32767);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(initial.try_acquire_for(0us));
        }
        EXPECT_FALSE(initial.try_acquire_for(0us));
    }

    // The longest durations mean "until a unit comes": they must not wrap round to a deadline already past.
    TEST(Semaphore, TimedAcquireForTheLongestDurationWaitsForARelease)
    {
        const std::function<bool(VQStd::semaphore&)> waits[] = {
            [](VQStd::semaphore& s) { return s.try_acquire_for(std::chrono::milliseconds::max()); },
            [](VQStd::semaphore& s) { return s.try_acquire_for(std::chrono::seconds::max()); },
            [](VQStd::semaphore& s) { return s.try_acquire_for(std::chrono::hours::max()); },
        };
        for (std::size_t i = 0; i < std::size(waits); ++i)
        {
            VQStd::semaphore semaphore(0, 32767);
            std::thread releaser([&semaphore]() {
                std::this_thread::sleep_for(20ms);
                semaphore.release(1);
            });
            EXPECT_TRUE(waits[i](semaphore)) << i;
            releaser.join();
        }
    }

    TEST(Semaphore, AcquireWaitsForAReleaseFromAnotherThread)
    {
        VQStd::semaphore semaphore(0, 32767);
        std::atomic<int> acquired{0};
        VQStd::thread waiter([&]() {
            for (int i = 0; i < 3; ++i)
            {
                semaphore.acquire();
                ++acquired;
            }
        });
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(acquired.load(), 0);
        semaphore.release(3);
        waiter.join();
        EXPECT_EQ(acquired.load(), 3);
    }

    TEST(Semaphore, ReleaseWaitsForRoomUnderTheMaximumCount)
    {
        VQStd::semaphore semaphore(0, 1);
        semaphore.release(1); // uses the only room
        std::atomic<bool> secondReleased{false};
        VQStd::thread releaser([&]() {
            semaphore.release(1);
            secondReleased = true;
        });
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(secondReleased.load());
        semaphore.acquire(); // gives the room back
        releaser.join();
        EXPECT_TRUE(secondReleased.load());
        EXPECT_TRUE(semaphore.try_acquire_for(0us));
    }

    // Every unit a release adds takes one unit of room, and a release of nothing takes none: otherwise
    // releases of nothing use the room up for good, and releases of several units let the count run past
    // the maximum.
    TEST(Semaphore, ReleaseTakesRoomForEachUnitItAdds)
    {
        // Left behind on purpose when a release hangs, with the thread stuck in it.
        auto* semaphore = new VQStd::semaphore(0, 2);
        auto done = std::make_shared<std::promise<int>>();
        std::future<int> result = done->get_future();
        std::thread producer([semaphore, done]() {
            int count = 0;
            for (int round = 0; round < 5; ++round)
            {
                semaphore->release(0);
                semaphore->release(1);
                count += semaphore->try_acquire_for(0us) ? 1 : 0;
            }
            done->set_value(count);
        });
        if (result.wait_for(5s) != std::future_status::ready)
        {
            producer.detach();
            FAIL() << "releases of nothing used up the room under the maximum count";
        }
        producer.join();
        EXPECT_EQ(result.get(), 5);
        EXPECT_FALSE(semaphore->try_acquire_for(0us));

        semaphore->release(2);
        semaphore->acquire();
        semaphore->acquire();
        semaphore->release(2); // the semaphore is full again
        std::atomic<bool> thirdReleased{false};
        VQStd::thread releaser([&]() {
            semaphore->release(1);
            thirdReleased = true;
        });
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(thirdReleased.load()) << "the count ran past the maximum";
        semaphore->acquire();
        releaser.join();
        EXPECT_TRUE(semaphore->try_acquire_for(0us));
        EXPECT_TRUE(semaphore->try_acquire_for(0us));
        EXPECT_FALSE(semaphore->try_acquire_for(0us));
        delete semaphore;
    }

    // A consumer that drains with timed acquires must not use up the producer's room: the
    // releases after the maximum count of such rounds would otherwise wait for ever.
    TEST(Semaphore, TimedAcquiresGiveTheRoomBackToLaterReleases)
    {
        // Both are left behind on purpose when a release hangs, with the thread stuck in it.
        auto* semaphore = new VQStd::semaphore(0, 2);
        auto acquired = std::make_shared<std::promise<int>>();
        std::future<int> result = acquired->get_future();
        std::thread producer([semaphore, acquired]() {
            int count = 0;
            for (int round = 0; round < 5; ++round)
            {
                semaphore->release(1);
                count += semaphore->try_acquire_for(0us) ? 1 : 0;
            }
            acquired->set_value(count);
        });
        if (result.wait_for(5s) != std::future_status::ready)
        {
            producer.detach();
            FAIL() << "a release waited for room that the timed acquires never gave back";
        }
        producer.join();
        EXPECT_EQ(result.get(), 5);
        delete semaphore;
    }

    // Creating a thread detached leaves nothing to join: the object holds no thread, so neither its
    // destructor nor a join reaches a thread that the system may already have released.
    TEST(Thread, ADescriptorThatIsNotJoinableLeavesAnEmptyObject)
    {
        VqTest::RecordingTrace trace;
        VQStd::semaphore done(0, 32767);
        {
            VQStd::thread_desc desc;
            desc.m_isJoinable = false;
            desc.m_name = "DetachedProbe";
            VQStd::thread detached(desc, [&done]() { done.release(1); });
            EXPECT_TRUE(done.try_acquire_for(5s));
            EXPECT_FALSE(detached.joinable());
        }
        // Nothing joins the thread, so the test waits for it to end: its exit still tells the thread-events bus,
        // which must not outlive the process's environment.
        EXPECT_TRUE(VqTest::ThreadCountSettlesAt("DetachedProbe", 0));
        EXPECT_EQ(trace.Messages("assert"), std::vector<std::string>{});
    }

    //! Installs a handler that does nothing for one signal, for the lifetime of the object.
    class QuietSignal
    {
    public:
        explicit QuietSignal(int signal)
            : m_signal(signal)
        {
            struct sigaction action = {};
            action.sa_handler = [](int) {};
            sigemptyset(&action.sa_mask);
            sigaction(m_signal, &action, &m_previous);
        }
        ~QuietSignal() { sigaction(m_signal, &m_previous, nullptr); }

    private:
        int m_signal;
        struct sigaction m_previous = {};
    };

    // A signal caught while a thread waits (a child process ending under a handler, a profiler's
    // timer) interrupts the platform's wait; the wait must go on rather than end as if it had
    // what it waited for.
    TEST(Semaphore, ASignalDoesNotEndABlockedWait)
    {
        struct Case
        {
            const char* m_name;
            unsigned int m_maximumCount;
            std::function<void(VQStd::semaphore&)> m_prepare; //!< what makes the wait block
            std::function<void(VQStd::semaphore&)> m_wait;
            std::function<void(VQStd::semaphore&)> m_unblock;
        };
        const Case cases[] = {
            { "acquire without a unit", 32767, [](VQStd::semaphore&) {}, [](VQStd::semaphore& s) { s.acquire(); },
                [](VQStd::semaphore& s) { s.release(1); } },
            { "release without room", 1, [](VQStd::semaphore& s) { s.release(1); }, [](VQStd::semaphore& s) { s.release(1); },
                [](VQStd::semaphore& s) { s.acquire(); } },
        };
        const QuietSignal quiet(SIGUSR1);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VqTest::RecordingTrace trace;
            VQStd::semaphore semaphore(0, c.m_maximumCount);
            c.m_prepare(semaphore);
            std::atomic<bool> returned{false};
            VQStd::thread waiter([&]() {
                c.m_wait(semaphore);
                returned = true;
            });
            for (int i = 0; i < 5; ++i)
            {
                std::this_thread::sleep_for(10ms);
                pthread_kill(waiter.native_handle(), SIGUSR1);
            }
            std::this_thread::sleep_for(30ms);
            EXPECT_FALSE(returned.load()) << "the wait ended on the signal";
            c.m_unblock(semaphore);
            waiter.join();
            EXPECT_TRUE(returned.load());
            EXPECT_EQ(trace.Messages("assert"), std::vector<std::string>{});
        }
    }
} // namespace
