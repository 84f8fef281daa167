/*
 * Runs timed workers, the datagram reader and the socket event manager against real threads and
 * loopback sockets, and checks what a caller can observe from outside. The worker tests count
 * starts, stops and updates in atomics that the worker raises and the test thread polls through
 * WaitFor, so starts minus stops gives the number of live workers. The reader tests go through a
 * fixed order: register a socket, flip so that the worker reads it, send, then flip again to see
 * the packets. The manager tests put a listener and a connecting client under one manager and
 * compare the descriptors handed to the read and write callbacks. Tests on the console fixture
 * also look at the asserts and log lines it collected.
 */
#include "Utilities/SocketTestHelpers.h"

#include <VqNetworking/Utilities/TcpSocket.h>
#include <VqNetworking/Utilities/TcpSocketManager.h>
#include <VqNetworking/Utilities/TimedThread.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>
#include <VqNetworking/Utilities/UdpSocket.h>

#include "Console/ConsoleFixture.h"

#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/ResidentBytes.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

namespace
{
    using namespace VqNetworking;
    using VqNetworkingTest::BoundPort;
    using VqNetworkingTest::Loopback;
    using VqNetworkingTest::SendDrained;
    using VqNetworkingTest::WaitFor;

    // Worker whose hooks do little more than count. The flags below let a test have one call made
    // on the worker thread itself, from its update or from its OnStop.
    class CountingThread final : public TimedThread
    {
    public:
        explicit CountingThread(VQ::s64 updateSleepMs = 0, VQ::TimeMs interval = VQ::TimeMs{ 5 })
            : TimedThread("CountingThread", interval)
            , m_updateSleepMs(updateSleepMs)
        {
        }
        // The stop and join belong in this destructor, not only in a base one: the worker calls
        // the overrides below and touches these members, and both are gone by the time a base
        // destructor runs.
        ~CountingThread() override
        {
            Stop();
            Join();
        }

        // The counters are raised on the worker and read on the test thread, hence atomic. They
        // add up over restarts and are not reset, so tests compare with an earlier reading or with
        // the number of rounds.
        std::atomic<int> m_starts{ 0 };
        std::atomic<int> m_stops{ 0 };
        std::atomic<int> m_updates{ 0 };
        //! Starts itself again from its next OnStop, as an owner told of the stop that wants it running would.
        std::atomic<bool> m_startFromStop{ false };
        //! Starts itself again from its next update once a Stop has come, as an update that needs one more pass would;
        //! m_waitingForStop tells when that update is waiting.
        std::atomic<bool> m_startFromUpdateAfterStop{ false };
        // Set just before the update begins to wait, so a test that sees it true knows its Stop
        // will arrive while that update is still in progress.
        std::atomic<bool> m_waitingForStop{ false };
        //! Run once, from the update after it is armed, on the worker.
        std::function<void(CountingThread&)> m_fromUpdate;
        // Set this only after m_fromUpdate has been assigned. The function object itself is not
        // atomic; the store here and the exchange in OnUpdate are what make the assignment visible
        // to the worker.
        std::atomic<bool> m_fromUpdateArmed{ false };
        // Becomes true after the action has returned, so it also proves that a Join or Stop made
        // from inside the update came back.
        std::atomic<bool> m_fromUpdateDone{ false };

    protected:
        void OnStart() override { ++m_starts; }
        void OnStop() override
        {
            // Counted before the possible restart, so a worker that starts itself again has
            // already recorded the end of its earlier run.
            ++m_stops;
            // The exchange uses the request up: the first OnStop restarts the worker, and the next
            // one lets it end.
            if (m_startFromStop.exchange(false))
            {
                Start();
            }
        }
        void OnUpdate(VQ::TimeMs) override
        {
            // Counted at the beginning of the update, before the sleep. A count of 1 therefore
            // means the first update has begun, while a count of 2 means the first one is over.
            ++m_updates;
            std::this_thread::sleep_for(std::chrono::milliseconds(m_updateSleepMs));
            if (m_fromUpdateArmed.exchange(false))
            {
                m_fromUpdate(*this);
                m_fromUpdateDone = true;
            }
            if (m_startFromUpdateAfterStop.exchange(false))
            {
                m_waitingForStop = true;
                // Holds the update open until another thread's Stop shows in IsRunning, so the
                // Start that follows lands after the stop but before the loop has had a chance to
                // end.
                WaitFor([this] { return !IsRunning(); });
                Start();
            }
        }

    private:
        VQ::s64 m_updateSleepMs;
    };

    class TimedThreadTest : public VqTests::ConsoleFixture
    {
    };

    // Two rounds on the same object show that a joined thread can be reused.
    TEST_F(TimedThreadTest, RunsUpdatesUntilStoppedAndCanStartAgainAfterAJoin)
    {
        CountingThread thread;
        EXPECT_FALSE(thread.IsRunning());
        thread.Join(); // nothing started: nothing to wait for
        for (int round = 1; round <= 2; ++round)
        {
            thread.Start();
            EXPECT_TRUE(thread.IsRunning());
            // The update count carries over from the first round, so progress is measured from
            // here; a fixed target of 3 would already be met when round two begins.
            const int before = thread.m_updates.load();
            ASSERT_TRUE(WaitFor([&] { return thread.m_updates.load() >= before + 3; }));
            thread.Stop();
            thread.Join();
            EXPECT_FALSE(thread.IsRunning());
            // One OnStart and one OnStop per round: the counters read 1 and 1 after the first
            // round, 2 and 2 after the second. They can be compared without waiting because Join
            // has returned.
            EXPECT_EQ(thread.m_starts.load(), round);
            EXPECT_EQ(thread.m_stops.load(), round);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(TimedThreadTest, StartAndStopInEveryOrderLeaveOneWorkerOrNone)
    {
        // The stop is the plain Stop with no Join after it: a caller that starts again before joining must still
        // end up with one worker whose handle the object holds.
        VqTest::LifecycleCalls<CountingThread> calls;
        // Each object comes from here with all counters at zero, which the worker arithmetic in
        // the state callback relies on.
        calls.make = [] { return std::make_unique<CountingThread>(); };
        calls.start = [](CountingThread& thread)
        {
            thread.Start();
            return thread.IsRunning();
        };
        calls.stop = [](CountingThread& thread) { thread.Stop(); };
        calls.state = [](CountingThread& thread)
        {
            if (thread.IsRunning())
            {
                // Long enough for a second worker, if there were one, to have started and counted.
                const int before = thread.m_updates.load();
                EXPECT_TRUE(WaitFor([&] { return thread.m_updates.load() >= before + 4; }));
            }
            else
            {
                // Stop does not wait, so IsRunning can be false while the worker has yet to reach
                // OnStop. Waiting for the counters to meet keeps that short gap from being
                // reported as a leftover worker. An object that was not started passes at once
                // with 0 and 0.
                EXPECT_TRUE(WaitFor([&] { return thread.m_starts.load() == thread.m_stops.load(); }));
            }
            // Start, stop, start gives 2 starts and 1 stop, so "running, 1 workers". A second
            // worker alive beside the first would make the difference 2 and change the text.
            return std::string(thread.IsRunning() ? "running" : "stopped") + ", " +
                std::to_string(thread.m_starts.load() - thread.m_stops.load()) + " workers";
        };
        VqTest::RunLifecycleMatrix(calls);
        // The message after << is evaluated only when the expectation fails, that is when the list
        // has an entry, so front() is not called on an empty list here or in the tests below.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(TimedThreadTest, WhatItsOwnUpdateAsksOfTheThreadLeavesOneWorkerOrNone)
    {
        // From inside its work: the start again, a question, a join (the worker cannot wait for itself), and the stop.
        const struct
        {
            const char* m_what;
            std::function<void(CountingThread&)> m_action;
            bool m_runningAfter;
        } rows[] = {
            { "start again", [](CountingThread& thread) { thread.Start(); }, true },
            { "ask", [](CountingThread& thread) { EXPECT_TRUE(thread.IsRunning()); }, true },
            { "join", [](CountingThread& thread) { thread.Join(); }, true },
            { "stop", [](CountingThread& thread) { thread.Stop(); }, false },
            { "stop and join", [](CountingThread& thread) { thread.Stop(); thread.Join(); }, false },
        };
        // Each row gets a fresh object, so the expected counts of 1 and then 2 hold whatever the
        // row before it did.
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_what);
            const VqTest::Deadline deadline(row.m_what, std::chrono::seconds(30));
            CountingThread thread;
            thread.m_fromUpdate = row.m_action;
            thread.Start();
            // Armed after Start, with the action already assigned above. Whichever update first
            // sees the flag runs the action once.
            thread.m_fromUpdateArmed = true;
            ASSERT_TRUE(WaitFor([&] { return thread.m_fromUpdateDone.load(); }));
            if (row.m_runningAfter)
            {
                // The action has finished by now, so three further updates can only come from a
                // loop that survived it. For the join row this shows that a Join on the worker
                // itself leaves the loop running.
                const int updates = thread.m_updates.load();
                EXPECT_TRUE(WaitFor([&] { return thread.m_updates.load() > updates + 2; })) << "the worker goes on";
                EXPECT_TRUE(thread.IsRunning());
            }
            else
            {
                // The action's Stop is seen at once by IsRunning, but OnStop comes only after the
                // update has returned, so the count has to be waited for.
                EXPECT_TRUE(WaitFor([&] { return thread.m_stops.load() == 1; })) << "the loop ended";
                EXPECT_FALSE(thread.IsRunning());
            }
            thread.Stop();
            thread.Join();
            // In the "start again" row this is what shows that Start on a running worker neither
            // adds a second one nor runs OnStart again.
            EXPECT_EQ(thread.m_starts.load(), 1) << "one worker, started once";
            EXPECT_EQ(thread.m_stops.load(), 1);
            thread.Start();
            EXPECT_TRUE(WaitFor([&] { return thread.m_starts.load() == 2 && thread.IsRunning(); })) << "and it starts again";
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(TimedThreadTest, AStartFromItsOwnStopRunsTheLoopAgainAndAStopAfterItEndsIt)
    {
        CountingThread thread;
        thread.Start();
        ASSERT_TRUE(WaitFor([&] { return thread.m_updates.load() > 0; }));
        // Set before the Stop, since the OnStop which that call brings about is the one that has
        // to find it.
        thread.m_startFromStop = true;
        thread.Stop();
        ASSERT_TRUE(WaitFor([&] { return thread.m_starts.load() == 2; })) << "the worker went round once more";
        // Read after the second OnStart, so a higher count later shows the restarted loop really
        // updating and not just IsRunning saying so.
        const int updates = thread.m_updates.load();
        EXPECT_TRUE(WaitFor([&] { return thread.m_updates.load() > updates; })) << "running, and a worker to show for it";
        EXPECT_TRUE(thread.IsRunning());
        thread.Stop();
        thread.Join();
        // The full run is start 1, stop 1 with a restart from inside it, start 2, stop 2. The
        // request was used up by the first OnStop, so the second Stop is final and the Start below
        // makes the third.
        EXPECT_EQ(thread.m_stops.load(), 2);
        thread.Start();
        EXPECT_TRUE(WaitFor([&] { return thread.m_starts.load() == 3; })) << "a later Start still starts a worker";

        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(TimedThreadTest, AStopAndJoinEndAWorkerThatStartsItselfAgain)
    {
        // An owner that stops and joins (every destructor) is not kept waiting by a worker that starts itself
        // again after the stop, from its update or from its OnStop.
        for (const bool fromUpdate : { true, false })
        {
            SCOPED_TRACE(fromUpdate ? "from its update" : "from its OnStop");
            CountingThread thread;
            thread.Start();
            ASSERT_TRUE(WaitFor([&] { return thread.m_updates.load() > 0; }));
            (fromUpdate ? thread.m_startFromUpdateAfterStop : thread.m_startFromStop) = true;
            // In the update case the test goes on only when the update is parked waiting for a
            // stop; otherwise the Stop could come before the restart is set up. The OnStop case
            // needs no such meeting point and passes at once.
            ASSERT_TRUE(WaitFor([&] { return !fromUpdate || thread.m_waitingForStop.load(); }));
            // Stop and Join run on a thread of their own so that a join that does not return can
            // be timed and reported here instead of blocking the test.
            auto joined = std::async(std::launch::async,
                [&thread]
                {
                    thread.Stop();
                    thread.Join();
                });
            // The result is kept, not asserted at once: the future of a std::async launch waits in
            // its destructor, so leaving the test with the join still stuck would hang it there.
            const bool came = joined.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            if (!came)
            {
                thread.Stop(); // lets the join come back after all, so that the failure is reported
            }
            joined.wait();
            ASSERT_TRUE(came) << "the join came back";
            EXPECT_FALSE(thread.IsRunning()) << "no worker after a join";
            thread.Start();
            // Two or more, because the worker's restart from inside may or may not have run
            // OnStart once more before the join ended it. Both are accepted so long as the object
            // is running after this Start.
            EXPECT_TRUE(WaitFor([&] { return thread.m_starts.load() >= 2 && thread.IsRunning(); })) << "and it starts again";
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(TimedThreadTest, NoCallOnTheThreadWaitsOutTheWorkersSleepBetweenUpdates)
    {
        // With a two-second interval, every call that ends or replaces the worker comes back at once, from the
        // owner or from the worker's own update; the calls that leave it running leave one worker.
        using Clock = std::chrono::steady_clock;
        const struct
        {
            const char* m_what;
            // False also for the row that arms an action from the update, since its m_action has
            // to do so before it calls Start.
            bool m_startFirst; //!< started, with its first update done: the worker is in its sleep
            // Takes the owning pointer by reference, not the thread, so that the last row can
            // destroy the object as its action.
            std::function<void(std::unique_ptr<CountingThread>&)> m_action;
            bool m_runningAfter;
            // Total OnStart calls expected once the action is over. Stop followed by Start without
            // a join expects 2, a new run, while Start on a running worker stays at 1. "join
            // without a stop" expects no running worker: a Join from the owner ends the loop by
            // itself, unlike one made on the worker.
            int m_startsAfter;
        } rows[] = {
            { "stop without a start", false, [](auto& thread) { thread->Stop(); thread->Join(); }, false, 0 },
            { "start twice", true, [](auto& thread) { thread->Start(); }, true, 1 },
            { "stop and join", true, [](auto& thread) { thread->Stop(); thread->Join(); }, false, 1 },
            { "join without a stop", true, [](auto& thread) { thread->Join(); }, false, 1 },
            { "stop and start again unjoined", true, [](auto& thread) { thread->Stop(); thread->Start(); }, true, 2 },
            { "stop from its own update, then join", false,
                [](auto& thread)
                {
                    // Assigned and armed before Start, so the very first update stops the worker.
                    // With a two-second interval, arming it later would mean waiting for the
                    // second update.
                    thread->m_fromUpdate = [](CountingThread& self) { self.Stop(); };
                    thread->m_fromUpdateArmed = true;
                    thread->Start();
                    EXPECT_TRUE(WaitFor([&] { return thread->m_stops.load() == 1; }));
                    thread->Join();
                },
                false, 1 },
            { "destroyed", true, [](auto& thread) { thread.reset(); }, false, 1 },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_what);
            const VqTest::Deadline deadline(row.m_what, std::chrono::seconds(30));
            auto thread = std::make_unique<CountingThread>(0, VQ::TimeMs{ 2000 });
            if (row.m_startFirst)
            {
                thread->Start();
                ASSERT_TRUE(WaitFor([&] { return thread->m_updates.load() == 1; }));
                // The count goes up at the beginning of the update, so a short pause gives the
                // worker time to leave it and enter its sleep, which is the state these rows are
                // about.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const auto start = Clock::now();
            row.m_action(thread);
            // The bound lies far from both outcomes: a call that wakes the worker takes a few
            // milliseconds, one that waits out the sleep nearly 2000.
            EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(250)) << "the call waited for the worker's sleep to run out";
            // Null after the "destroyed" row, for which the time taken is the whole check.
            if (thread)
            {
                // OnStart runs on the worker, so after a restart the count may trail the call.
                // Once it is reached, 2 starts less 1 stop leaves the one worker expected of the
                // unjoined restart.
                EXPECT_TRUE(WaitFor([&] { return thread->m_starts.load() == row.m_startsAfter; }));
                EXPECT_EQ(thread->IsRunning(), row.m_runningAfter);
                EXPECT_EQ(thread->m_starts.load() - thread->m_stops.load(), row.m_runningAfter ? 1 : 0) << "workers running";
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(TimedThreadTest, AnUpdateLongerThanTheIntervalIsReportedUnderItsTag)
    {
        m_console->PerformCommand("LoggerSystemComponent.EnableLog NET_TimedThread");
        // Drops whatever the console command logged, so that front() below is the first line
        // written by the worker.
        m_logged.clear();
        // A 25 ms update on the default 5 ms interval overruns by at least 20 ms, the lower bound
        // checked below. There is no upper bound, since a sleep may last longer than asked.
        CountingThread thread(25);
        thread.Start();
        // A second update having begun means the first, overlong one is complete. The log is read
        // only after the join, when the worker no longer writes to it.
        ASSERT_TRUE(WaitFor([&] { return thread.m_updates.load() >= 2; }));
        thread.Stop();
        thread.Join();
        ASSERT_FALSE(m_logged.empty());
        int bled = 0;
        ASSERT_EQ(std::sscanf(m_logged.front().m_message.c_str(), "TimedThread bled %d ms", &bled), 1) << m_logged.front().m_message;
        EXPECT_GE(bled, 20);
        EXPECT_EQ(m_logged.front().m_level, VQ::LogLevel::Notice);
    }

    //! Destroys itself from its own update once let go, as an owner that lets go of its worker from inside it would.
    class SelfDestroyingThread final : public TimedThread
    {
    public:
        // Both flags are references to atomics owned by the test, because the test has to read
        // m_destroyed after the object is gone.
        SelfDestroyingThread(std::atomic<bool>& letGo, std::atomic<bool>& destroyed)
            : TimedThread("SelfDestroyingThread", VQ::TimeMs{ 1 })
            , m_letGo(letGo)
            , m_destroyed(destroyed)
        {
        }
        ~SelfDestroyingThread() override
        {
            Stop();
            Join();
            // Set last, so the test sees it only after Stop and a Join made on the worker itself
            // have both returned.
            m_destroyed = true;
        }

    protected:
        void OnStart() override {}
        void OnStop() override {}
        void OnUpdate(VQ::TimeMs) override
        {
            if (m_letGo.load())
            {
                // Nothing may follow this in the update: the members are gone, and the call
                // returns into the loop of an object that no longer exists.
                delete this;
            }
        }

    private:
        std::atomic<bool>& m_letGo;
        std::atomic<bool>& m_destroyed;
    };

    TEST_F(TimedThreadTest, AWorkerDestroyedFromItsOwnUpdateTouchesNothingOfItAfterwards)
    {
        // What the worker would read of the freed object shows under valgrind; here it must at least end quietly.
        std::atomic<bool> letGo{ false };
        // Both flags are locals that must outlive the worker, which is why the test waits for this
        // one before it returns.
        std::atomic<bool> destroyed{ false };
        (new SelfDestroyingThread(letGo, destroyed))->Start();
        letGo = true; // only once Start is done with the object
        ASSERT_TRUE(WaitFor([&] { return destroyed.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the worker's last steps, were it to take any
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    //! Waits for itself from its own start, as a derived class that joins whatever it has running would.
    class SelfJoiningThread final : public TimedThread
    {
    public:
        SelfJoiningThread()
            : TimedThread("SelfJoiningThread", VQ::TimeMs{ 1 })
        {
        }
        ~SelfJoiningThread() override
        {
            Stop();
            Join();
        }

        std::atomic<int> m_starts{ 0 };

    protected:
        void OnStart() override
        {
            Join(); // on the worker itself: nothing to wait for
            // Counted after the Join, so a count of 1 proves that the join returned.
            ++m_starts;
        }
        void OnStop() override {}
        void OnUpdate(VQ::TimeMs) override {}
    };

    TEST_F(TimedThreadTest, AJoinFromTheWorkersOwnStartWaitsForNothing)
    {
        // The worker may run before Start has stored its handle; a Join then must still know it is on the worker.
        for (int round = 0; round < 50; ++round)
        {
            SelfJoiningThread thread;
            thread.Start();
            ASSERT_TRUE(WaitFor([&] { return thread.m_starts.load() == 1; }));
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    class UdpReaderThreadTest : public VqTests::ConsoleFixture
    {
    protected:
        // Port 0 lets the system choose a free one for each socket, so tests cannot collide on a
        // fixed number; BoundPort finds out later which was given.
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            ASSERT_TRUE(m_socket.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
            ASSERT_TRUE(m_sender.Open(0, UdpSocket::CanAcceptConnections::False, TrustZone::ExternalClientToServer));
        }

        // Needs PrepareTarget first, as m_target is zeroed until then. The assertion leaves only
        // this helper when it fails, not the calling test.
        void SendDatagram(VQ::u8 value)
        {
            const VQ::u8 data[] = { value, value, value };
            ASSERT_EQ(::sendto(m_sender.GetSocketFd(), data, 3, 0, reinterpret_cast<const sockaddr*>(&m_target), sizeof(m_target)), 3);
        }

        // Fills in the loopback address and the port the receiving socket was actually given, both
        // in network byte order as sockaddr_in requires.
        void PrepareTarget()
        {
            m_target = {};
            m_target.sin_family = AF_INET;
            m_target.sin_port = htons(BoundPort(m_socket.GetSocketFd()));
            m_target.sin_addr.s_addr = htonl(0x7F000001u);
        }

        UdpSocket m_socket;
        UdpSocket m_sender;
        sockaddr_in m_target{};
        UdpReaderThread m_reader; // destroyed first: stops reading before the sockets close
    };

    TEST_F(UdpReaderThreadTest, ASocketIsReadFromTheNextFlipAndItsDatagramsShowAfterTheOneAfter)
    {
        PrepareTarget();
        ASSERT_TRUE(m_reader.RegisterSocket(m_socket));
        EXPECT_TRUE(m_reader.IsRunning());
        // Null means the socket is not being read yet; from the next flip on it has a list, which
        // may be empty. The tests rely on the two being different.
        EXPECT_EQ(m_reader.PacketsForSocket(m_socket), nullptr);
        SendDatagram(7);

        m_reader.FlipBuffers();
        const UdpReaderThread::ReceivedPackets* packets = m_reader.PacketsForSocket(m_socket);
        ASSERT_NE(packets, nullptr);
        EXPECT_EQ(packets->size(), 0u) << "the worker had not been reading this socket before the flip";
        EXPECT_EQ(m_reader.GetSocketCount(), 1u);

        // How soon the worker picks the datagram up is not fixed, so each pass flips and looks
        // again. A flip that comes too early just yields an empty list.
        ASSERT_TRUE(WaitFor(
            [&]
            {
                m_reader.FlipBuffers();
                packets = m_reader.PacketsForSocket(m_socket);
                return packets && packets->size() == 1;
            }));
        // Examined before the next flip, after which the list is fetched anew and found empty.
        const UdpReaderThread::ReceivedPacket& packet = (*packets)[0];
        EXPECT_EQ(packet.m_size, 3u);
        EXPECT_EQ(packet.m_data[2], 7);
        EXPECT_EQ(packet.m_address, Loopback(BoundPort(m_sender.GetSocketFd())));

        m_reader.FlipBuffers();
        EXPECT_EQ(m_reader.PacketsForSocket(m_socket)->size(), 0u) << "each datagram is handed over once";
    }

    // Its two arenas, 1 MB each, are received into: a process that never gets
    // a datagram (the batch importer) must not fault them in.
    TEST_F(UdpReaderThreadTest, ItsArenasStayUntouchedUntilDatagramsArrive)
    {
        const std::int64_t before = VqTest::ResidentBytes();
        ASSERT_GT(before, 0);
        auto reader = std::make_unique<UdpReaderThread>();
        // Half an arena is the limit, so touching even one of the two would exceed it, while the
        // small allocations of the object itself stay well below.
        EXPECT_LT(VqTest::ResidentBytes() - before, std::int64_t{ UdpReaderThread::ArenaSize } / 2) << "the arenas were faulted in";
    }

    TEST_F(UdpReaderThreadTest, ADuplicateRegistrationIsRefused)
    {
        ASSERT_TRUE(m_reader.RegisterSocket(m_socket));
        // The flip makes the first registration take effect, so the refusal below is against a
        // socket that is already being read. The later flip shows that the refused call left
        // nothing behind to be added.
        m_reader.FlipBuffers();
        m_logged.clear();
        EXPECT_FALSE(m_reader.RegisterSocket(m_socket));
        EXPECT_EQ(LoggedMessages(), std::vector<std::string>{ "Attempting to add a duplicate socket to the UdpReaderThread" });
        m_reader.FlipBuffers();
        EXPECT_EQ(m_reader.GetSocketCount(), 1u);
    }

    TEST_F(UdpReaderThreadTest, AnUnregisteredSocketDisappearsAtTheNextFlipEvenWhenItWasNeverAdded)
    {
        ASSERT_TRUE(m_reader.RegisterSocket(m_socket));
        m_reader.FlipBuffers();
        m_reader.UnregisterSocket(m_socket);
        m_reader.FlipBuffers();
        // Null again and not an empty list: after the flip the socket is treated as one that was
        // not registered.
        EXPECT_EQ(m_reader.PacketsForSocket(m_socket), nullptr);
        EXPECT_EQ(m_reader.GetSocketCount(), 0u);

        // Registered and unregistered within one tick: the flip must not add it.
        ASSERT_TRUE(m_reader.RegisterSocket(m_sender));
        m_reader.UnregisterSocket(m_sender);
        m_reader.FlipBuffers();
        EXPECT_EQ(m_reader.PacketsForSocket(m_sender), nullptr);
        EXPECT_EQ(m_reader.GetSocketCount(), 0u);
    }

    TEST_F(UdpReaderThreadTest, ASocketsListTakesTheDatagramsItHasRoomForAndDropsTheRest)
    {
        PrepareTarget();
        ASSERT_TRUE(m_reader.RegisterSocket(m_socket));
        m_reader.FlipBuffers(); // the worker reads the socket from now on
        // One datagram more than the list holds. All of them are sent before the flip, so they
        // compete for the same list.
        ASSERT_TRUE(SendDrained(m_sender.GetSocketFd(), m_target, m_socket.GetSocketFd(), UdpReaderThread::MaxPacketsPerSocket + 1,
            [](int) { return std::vector<VQ::u8>(3, 0x5A); }));
        m_reader.FlipBuffers();
        const UdpReaderThread::ReceivedPackets* packets = m_reader.PacketsForSocket(m_socket);
        ASSERT_NE(packets, nullptr);
        EXPECT_EQ(packets->size(), UdpReaderThread::MaxPacketsPerSocket) << "the datagram read while the list was full is dropped";
        // Shows that the surplus datagram was taken off the socket and discarded. Had it stayed
        // there, it would turn up in this list, as it does when the arena is full.
        m_reader.FlipBuffers();
        EXPECT_EQ(m_reader.PacketsForSocket(m_socket)->size(), 0u);
    }

    TEST_F(UdpReaderThreadTest, AFullArenaLeavesTheNextDatagramOnTheSocketForTheFlipAfter)
    {
        PrepareTarget();
        // Declared outside the block so that it outlives the reader, whose end is what allows the
        // log to be read afterwards.
        std::vector<VQ::u32> sizes;
        {
            UdpReaderThread reader; // its own, so that its messages are read once it has stopped
            ASSERT_TRUE(reader.RegisterSocket(m_socket));
            reader.FlipBuffers();
            // 1023 full-size datagrams: one more reservation would reach the end of the arena.
            const int fitting = static_cast<int>(UdpReaderThread::ArenaSize / UdpReaderThread::MaxPacketSize) - 1;
            ASSERT_TRUE(SendDrained(m_sender.GetSocketFd(), m_target, m_socket.GetSocketFd(), fitting,
                [](int) { return std::vector<VQ::u8>(UdpReaderThread::MaxPacketSize, 0x5A); }));
            const VQ::u8 last[] = { 1, 2, 3 };
            ASSERT_EQ(::sendto(m_sender.GetSocketFd(), last, 3, 0, reinterpret_cast<const sockaddr*>(&m_target), sizeof(m_target)), 3);
            // Three pending bytes mean the full-size datagrams are all off the socket and only the
            // small one is left. Flipping sooner could split them over two lists and spoil the
            // count.
            ASSERT_TRUE(WaitFor(
                [&]
                {
                    int pending = 0;
                    return ::ioctl(m_socket.GetSocketFd(), FIONREAD, &pending) == 0 && pending == 3;
                }));

            reader.FlipBuffers();
            ASSERT_NE(reader.PacketsForSocket(m_socket), nullptr);
            EXPECT_EQ(reader.PacketsForSocket(m_socket)->size(), static_cast<std::size_t>(fitting));
            // The datagram left on the socket goes into the emptied arena.
            ASSERT_TRUE(WaitFor(
                [&]
                {
                    // Each pass empties one side and lets the worker try again. Sizes are gathered
                    // over all passes, so a datagram handed over twice in one list, or an
                    // unexpected one beside it, would show in the comparison below.
                    reader.FlipBuffers();
                    const UdpReaderThread::ReceivedPackets* packets = reader.PacketsForSocket(m_socket);
                    for (std::size_t i = 0; packets && i < packets->size(); ++i)
                    {
                        sizes.push_back((*packets)[i].m_size);
                    }
                    return !sizes.empty();
                }));
        }
        EXPECT_EQ(sizes, std::vector<VQ::u32>{ 3 });
        // Searched and not compared as a whole, because the reader may log other lines as well.
        const std::vector<std::string> logged = LoggedMessages();
        EXPECT_NE(std::find(logged.begin(), logged.end(), "Receive buffer full, leaving data on the socket. Size exceeded by 0"), logged.end());
    }

    // The system cuts a datagram to the 1024 bytes a read takes: anything longer must be
    // dropped, not handed on as a whole packet, and what follows it still read.
    TEST_F(UdpReaderThreadTest, ADatagramLargerThanAReadIsDroppedNamingItsSizeAndTheNextOnesAreRead)
    {
        PrepareTarget();
        // A datagram of exactly a read's size, one byte more, the largest IPv4 datagram, a small one.
        const std::vector<VQ::u32> sent = { UdpReaderThread::MaxPacketSize, UdpReaderThread::MaxPacketSize + 1, 65507, 3 };
        // Every datagram is filled with its own byte, 0xA0 for the first up to 0xA3 for the
        // fourth, so the content tells which ones came through.
        const auto datagram = [&](int i) { return std::vector<VQ::u8>(sent[static_cast<std::size_t>(i)], static_cast<VQ::u8>(0xA0 + i)); };
        std::vector<std::vector<VQ::u8>> handed;
        {
            UdpReaderThread reader; // its own, so that its messages are read once it has stopped
            ASSERT_TRUE(reader.RegisterSocket(m_socket));
            reader.FlipBuffers();
            ASSERT_TRUE(SendDrained(m_sender.GetSocketFd(), m_target, m_socket.GetSocketFd(), static_cast<int>(sent.size()), datagram));
            reader.FlipBuffers();
            const UdpReaderThread::ReceivedPackets* packets = reader.PacketsForSocket(m_socket);
            ASSERT_NE(packets, nullptr);
            for (const UdpReaderThread::ReceivedPacket& packet : *packets)
            {
                // Copies the bytes out, because the packets point into memory of the reader, which
                // ends with this block.
                handed.emplace_back(packet.m_data, packet.m_data + packet.m_size);
            }
        }
        std::vector<std::size_t> sizes;
        std::transform(handed.begin(), handed.end(), std::back_inserter(sizes), [](const auto& bytes) { return bytes.size(); });
        // Asserted before the contents are compared, since handed[0] and handed[1] exist only if
        // exactly these two came through. The 3-byte one shows that reading went on after two
        // drops in a row.
        ASSERT_EQ(sizes, (std::vector<std::size_t>{ UdpReaderThread::MaxPacketSize, 3 }));
        EXPECT_TRUE(handed[0] == datagram(0) && handed[1] == datagram(3)) << "the bytes handed on are not those sent";

        const std::string from = Loopback(BoundPort(m_sender.GetSocketFd())).GetString().c_str();
        std::vector<std::string> warnings;
        // Only warnings are picked out, so lines of other levels do not disturb the exact
        // comparison, which also fixes their order and number.
        for (const VqTests::LoggedLine& line : m_logged)
        {
            if (line.m_level == VQ::LogLevel::Warn)
            {
                warnings.push_back(line.m_message);
            }
        }
        EXPECT_EQ(warnings,
            (std::vector<std::string>{ "Dropped a datagram of 1025 bytes from " + from + ": larger than the 1024 bytes a packet may have",
                "Dropped a datagram of 65507 bytes from " + from + ": larger than the 1024 bytes a packet may have" }));
        // Dropped or not, each datagram counts as received traffic with its whole size.
        EXPECT_EQ(m_socket.GetTrafficCounters().m_packetsReceived, 4u);
        // 67559 bytes in all. The size counted for a dropped datagram is the one it was sent with,
        // not the 1024 bytes a read could hold.
        EXPECT_EQ(m_socket.GetTrafficCounters().m_bytesReceived, 1024u + 1025u + 65507u + 3u);
    }

    //! Waits until some descriptor is readable; the last wait's readable and writable ones, in order.
    bool WaitUntilReadable(TcpSocketManager& manager, std::vector<SocketFd>& readable, std::vector<SocketFd>& writable)
    {
        return WaitFor(
            [&]
            {
                // Cleared on every pass, so the lists describe a single wait. A client that is
                // writable before the listener becomes readable would otherwise be listed once for
                // each pass.
                readable.clear();
                writable.clear();
                manager.ProcessEvents(
                    VQ::TimeMs{ 10 }, [&](SocketFd fd) { readable.push_back(fd); }, [&](SocketFd fd) { writable.push_back(fd); });
                return !readable.empty();
            });
    }

    class TcpSocketManagerTest : public VqTests::ConsoleFixture
    {
    };

    TEST_F(TcpSocketManagerTest, AnEmptyCallbackIsReportedWhereItWouldBeCalledAndNothingIsThrown)
    {
        TcpSocket listener;
        ASSERT_TRUE(listener.Listen(0));
        TcpSocket client;
        ASSERT_TRUE(client.Connect(Loopback(BoundPort(listener.GetSocketFd())), 0));
        TcpSocketManager manager;
        manager.AddSocket(client.GetSocketFd());
        // The connecting client becomes writable: the write callback is due, and it is empty.
        bool threw = false;
        // A pass may end before the client is writable, so events are processed until either
        // outcome shows: the exception or the assert.
        EXPECT_TRUE(WaitFor(
            [&]
            {
                try
                {
                    manager.ProcessEvents(VQ::TimeMs{ 10 }, [](SocketFd) {}, TcpSocketManager::SocketEventCallback());
                }
                catch (const std::bad_function_call&)
                {
                    // Calling an empty std::function throws this. Caught here, it ends the wait
                    // and becomes a plain failed expectation.
                    threw = true;
                }
                return threw || !m_trace.Asserts().empty();
            }));
        EXPECT_FALSE(threw);
        ASSERT_FALSE(m_trace.Asserts().empty());
        EXPECT_EQ(m_trace.Asserts().front(), "Bad function call!");
    }

    TEST(TcpSocketManager, OffersReadyDescriptorsToTheCallbacksAndSkipsOnesNotOpen)
    {
        TcpSocketManager empty;
        const auto start = std::chrono::steady_clock::now();
        // Asks for a full second and must be back within half of it, since with no descriptors
        // there is no event to wait for.
        empty.ProcessEvents(VQ::TimeMs{ 1000 }, [](SocketFd) {}, [](SocketFd) {});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "nothing managed: no wait";

        TcpSocket listener;
        ASSERT_TRUE(listener.Listen(0));
        TcpSocket client;
        ASSERT_TRUE(client.Connect(Loopback(BoundPort(listener.GetSocketFd())), 0));

        TcpSocketManager manager;
        // A number that belongs to no open descriptor here. It is still counted as managed, yet
        // neither callback may receive it, and it must not keep the other two from being reported.
        manager.AddSocket(FD_SETSIZE + 10);
        manager.AddSocket(listener.GetSocketFd());
        manager.AddSocket(client.GetSocketFd());
        manager.AddSocket(client.GetSocketFd());
        // Four calls but three entries, as the client's second AddSocket adds nothing. The exact
        // lists below confirm that the client is offered once, and a single RemoveSocket then
        // takes it out, leaving 2.
        EXPECT_EQ(manager.GetSocketCount(), 3u);
        std::vector<SocketFd> readable;
        std::vector<SocketFd> writable;
        ASSERT_TRUE(WaitUntilReadable(manager, readable, writable));
        EXPECT_EQ(readable, std::vector<SocketFd>{ listener.GetSocketFd() }) << "the pending connection makes the listener readable";
        EXPECT_EQ(writable, std::vector<SocketFd>{ client.GetSocketFd() });

        manager.RemoveSocket(client.GetSocketFd());
        EXPECT_EQ(manager.GetSocketCount(), 2u);
    }

    // A process with many files open gets socket descriptors of 1024 and above, past what
    // the system's fixed descriptor sets hold: they are waited on like the others.
    TEST(TcpSocketManager, WaitsOnDescriptorsOfTenTwentyFourAndAbove)
    {
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        // dup2 cannot create a descriptor at or above the soft limit, so 1500 and 1501 need it
        // raised first. The soft limit can go no higher than the hard one, hence the skip. The
        // raised limit stays in force for the rest of the process.
        if (limit.rlim_cur < 2048)
        {
            if (limit.rlim_max < 2048)
            {
                GTEST_SKIP() << "the descriptor limit stays below 2048";
            }
            limit.rlim_cur = 2048;
            ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        }
        TcpSocket listener;
        ASSERT_TRUE(listener.Listen(0));
        TcpSocket client;
        ASSERT_TRUE(client.Connect(Loopback(BoundPort(listener.GetSocketFd())), 0));
        // The copies refer to the same open sockets, so the pending connection shows on them too.
        // Only the copies are given to the manager, so each event has to be reported under the
        // high number.
        const SocketFd highListener = ::dup2(listener.GetSocketFd(), 1500);
        const SocketFd highClient = ::dup2(client.GetSocketFd(), 1501);
        ASSERT_EQ(highListener, 1500);
        ASSERT_EQ(highClient, 1501);

        TcpSocketManager manager;
        manager.AddSocket(highListener);
        manager.AddSocket(highClient);
        std::vector<SocketFd> readable;
        std::vector<SocketFd> writable;
        // The outcome is stored so that both copies are closed before an assertion can leave the
        // test; the TcpSocket objects only hold the original descriptors.
        const bool seen = WaitUntilReadable(manager, readable, writable);
        ::close(highListener);
        ::close(highClient);
        ASSERT_TRUE(seen) << "the pending connection never made descriptor 1500 readable";
        EXPECT_EQ(readable, std::vector<SocketFd>{ highListener });
        EXPECT_EQ(writable, std::vector<SocketFd>{ highClient });
    }
} // namespace
