/*
 * Checks what the thread event bus reports about a VQStd::thread, in which order, and where the
 * thread's function is stored. A log connected to the bus collects started and stopped events, and
 * a sentinel captured by the function writes to the same log as it dies, so one vector shows the
 * order of them all. Entries come from the creating thread and from the new one, so writes are
 * locked; the tests read the log after a join, or under its mutex where the thread may be
 * detached.
 */
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/parallel/semaphore.h>
#include <VqCore/std/parallel/threadbus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    struct Event
    {
        std::string m_what;
        VQStd::thread_id m_id;
        // Set for "started" entries and null in the others. The tests compare the address alone
        // and do not read through it.
        const VQStd::thread_desc* m_desc = nullptr;
    };

    // Records the bus events, and "captured gone" when a thread's captured state dies.
    struct ThreadEventLog : VQStd::ThreadEventBus::Handler
    {
        ThreadEventLog() { BusConnect(); }
        ~ThreadEventLog() override { BusDisconnect(); }

        void OnThreadStarted(const VQStd::thread_id& id, const VQStd::thread_desc* desc) override { Add({ "started", id, desc }); }
        void OnThreadStopped(const VQStd::thread_id& id) override { Add({ "stopped", id, nullptr }); }

        void Add(Event event)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(std::move(event));
        }

        std::mutex m_mutex;
        std::vector<Event> m_events;
    };

    struct CaptureSentinel
    {
        explicit CaptureSentinel(ThreadEventLog& log)
            : m_log(log)
        {
        }
        // Runs on whichever thread destroys the function and records that thread's id, so the id
        // check in the test also proves that the new thread destroyed its own function. The log
        // must outlive the sentinel.
        ~CaptureSentinel() { m_log.Add({ "captured gone", VQStd::this_thread::get_id(), nullptr }); }
        ThreadEventLog& m_log;
    };

    TEST(ThreadEvents, StartOnCreatorWithDescriptorStopOnThreadAfterItsStateIsGone)
    {
        const VQStd::thread_desc desc;
        const VQStd::thread_desc* const cases[] = { &desc, nullptr };
        for (const VQStd::thread_desc* given : cases)
        {
            // Connected before the thread is made, or the start would be missed; a new log for
            // each case keeps the counts apart.
            ThreadEventLog log;
            // Only the thread's function holds the sentinel, so it dies with the function.
            auto body = [sentinel = std::make_unique<CaptureSentinel>(log)]() {};
            // The captured unique_ptr makes the lambda move-only, so it has to be moved in. One
            // branch runs, so it is moved once.
            VQStd::thread worker = given ? VQStd::thread(*given, std::move(body)) : VQStd::thread(std::move(body));
            const VQStd::thread_id id = worker.get_id();
            worker.join();

            std::vector<std::string> order;
            for (const Event& event : log.m_events)
            {
                order.push_back(event.m_what);
                EXPECT_EQ(event.m_id, id) << event.m_what;
            }
            // The start is sent by the creator before the thread may run its function.
            ASSERT_EQ(log.m_events.size(), 3u);
            EXPECT_EQ(order.front(), "started");
            EXPECT_EQ(std::count(order.begin(), order.end(), "started"), 1);
            const auto gone = std::find(order.begin(), order.end(), "captured gone");
            // Compares positions: started 0, captured gone 1, stopped 2 passes. A missing
            // "captured gone" yields end(), which is less than nothing here, and fails.
            EXPECT_LT(gone, std::find(order.begin(), order.end(), "stopped"));
            for (const Event& event : log.m_events)
            {
                if (event.m_what == "started")
                {
                    EXPECT_EQ(event.m_desc, given);
                }
            }
        }
    }

    // A store that adds a thread's context on its start and drops it on its stop keeps a stale
    // context for good when the stop overtakes the start, so a thread, however short its
    // function, is announced before it can be announced stopped, joinable or detached.
    TEST(ThreadEvents, EveryThreadIsAnnouncedStartedBeforeStopped)
    {
        for (const bool joinable : { true, false })
        {
            VQStd::thread_desc desc;
            desc.m_isJoinable = joinable;
            int overtaken = 0;
            // A race shows itself only now and then, hence many rounds; counting the reversed ones
            // lets the final message tell how frequent they were.
            for (int round = 0; round < 200; ++round)
            {
                VQStd::semaphore stopped(0, 32767);
                struct StopLog : ThreadEventLog
                {
                    explicit StopLog(VQStd::semaphore& s) : m_stopped(s) {}
                    void OnThreadStopped(const VQStd::thread_id& id) override
                    {
                        ThreadEventLog::OnThreadStopped(id);
                        // Released after the base class has stored the entry, so whoever gets the
                        // unit finds the stop already in the log.
                        m_stopped.release(1);
                    }
                    VQStd::semaphore& m_stopped;
                } log(stopped);
                VQStd::thread worker(desc, []() {});
                // A detached thread cannot be joined, so the stop event itself is the signal to go
                // on, with a time limit in case it never comes.
                ASSERT_TRUE(stopped.try_acquire_for(std::chrono::seconds(10)));
                if (worker.joinable())
                {
                    worker.join();
                }
                std::lock_guard<std::mutex> lock(log.m_mutex);
                ASSERT_EQ(log.m_events.size(), 2u);
                overtaken += log.m_events[0].m_what != "started" ? 1 : 0;
            }
            EXPECT_EQ(overtaken, 0) << (joinable ? "joinable" : "detached");
        }
    }

    TEST(ThreadEvents, TheFunctionTravelsInMemoryOfTheSystemAllocator)
    {
        VQ::IAllocator& system = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        // Captured by value, this makes the function at least 262144 bytes large, enough to stand
        // out from small allocations made meanwhile.
        std::array<char, 256 * 1024> payload{};
        payload[0] = 'x';
        VQStd::semaphore running(0, 32767);
        VQStd::semaphore finish(0, 32767);
        char seen = 0;
        const auto before = system.NumAllocatedBytes();
        VQStd::thread worker([payload, &running, &finish, &seen]() {
            seen = payload[0];
            running.release(1);
            finish.acquire();
        });
        // From here until finish is released the function is running, so its storage must still be
        // allocated when the bytes are counted.
        running.acquire();
        EXPECT_GE(system.NumAllocatedBytes(), before + payload.size());
        finish.release(1);
        worker.join();
        EXPECT_EQ(seen, 'x');
        // An upper bound rather than equality with the first count: the large block must be gone,
        // while small allocations may remain.
        EXPECT_LT(system.NumAllocatedBytes(), before + payload.size());
    }
} // namespace
