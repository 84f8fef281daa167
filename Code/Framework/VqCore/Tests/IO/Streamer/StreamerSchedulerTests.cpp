/*
 * Exercises the file streamer at three levels: a whole Streamer over a StorageDrive, a Scheduler
 * used directly, and the scheduler's comparison of two requests. A typical test makes a file of
 * predictable bytes, creates a request, sets its callback before queueing it, waits with a time
 * limit, then compares status and bytes. Answers come back through callbacks on the task executor,
 * or on the caller's thread when none is installed. Whatever a callback captures by reference,
 * buffers included, has to live until the answer is in. Later tests cover start, stop and
 * destruction at awkward moments.
 */
#include "Common/RecordingTrace.h"
#include "IO/Streamer/CountingAllocator.h"
#include "IO/Streamer/StreamerTestHelpers.h"
#include "Support/StressDuration.h"

#include <VqCore/IO/Streamer/Scheduler.h>
#include <VqCore/IO/Streamer/StorageDrive.h>
#include <VqCore/IO/Streamer/Streamer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    using VQ::IO::FileRequest;
    using VQ::IO::FileRequestHandle;
    using VQ::IO::FileRequestPtr;
    using VQ::IO::Scheduler;
    using Status = VQ::IO::IStreamerTypes::RequestStatus;
    using TimePoint = VQ::IO::IStreamerTypes::TimePoint;
    using VqStreamerTest::WaitFor;

    // Gives each test its own streamer over a storage drive, built in SetUp and destroyed in
    // TearDown. Tests that need another stack or no executor use the base fixture and build their
    // own streamer.
    class StreamerTest : public VqStreamerTest::StreamerFixture
    {
    protected:
        void SetUp() override
        {
            // The base goes first so the streamer is built on an environment that is already set
            // up; TearDown undoes the two in reverse.
            StreamerFixture::SetUp();
            auto drive = VQStd::make_shared<VQ::IO::StorageDrive>(4);
            m_streamer = VQStd::make_unique<VQ::IO::Streamer>(VQStd::thread_desc{}, VQStd::make_unique<Scheduler>(drive, 8, 16, 1024 * 1024));
        }
        void TearDown() override
        {
            // The streamer has to end while the base fixture's environment still stands, because
            // its destruction may still have requests and callbacks to finish. A test that reset
            // the pointer itself leaves nothing to do here.
            m_streamer.reset();
            StreamerFixture::TearDown();
        }

        //! Queues the request with a callback and waits for the callback; answers the status it saw.
        Status QueueAndWait(FileRequestPtr& request)
        {
            std::atomic<bool> done{ false };
            std::atomic<Status> seen{ Status::Pending };
            // Set before queueing, since a queued request may complete at any moment and its
            // answer would otherwise be missed. The lambda refers to locals of this method, so the
            // wait below is also what keeps them alive for it.
            m_streamer->SetRequestCompleteCallback(request,
                [&](FileRequestHandle handle)
                {
                    // The status is stored before the flag is raised: the waiting thread returns
                    // `seen` as soon as `done` is true, and in the other order it could still read
                    // Pending.
                    seen = m_streamer->GetRequestStatus(handle);
                    done = true;
                });
            m_streamer->QueueRequest(request);
            EXPECT_TRUE(WaitFor([&] { return done.load(); }));
            return seen;
        }

        // Held through the interface, so tests on this fixture reach the streamer by its public
        // calls alone.
        VQStd::unique_ptr<VQ::IO::IStreamer> m_streamer;
    };

    // Builds reads without queueing them and looks at the absolute deadline stored in each, so the
    // path needs no file behind it.
    TEST_F(StreamerTest, FarDeadlinesStayOnTheirSideOfNow)
    {
        using Deadline = VQ::IO::IStreamerTypes::Deadline;
        unsigned char buffer[8] = {};
        // Taken before the reads are made, so it is no later than the moment from which their
        // relative deadlines are counted.
        const TimePoint before = VQ::IO::IStreamerTypes::ClockType::now();
        struct Case
        {
            // Relative to the time of the call, in microseconds, and allowed to be negative.
            Deadline m_deadline;
            // Whether the stored time point must lie after `before`.
            bool m_inTheFuture;
        };
        // Microseconds this large overflow as nanoseconds: the time point must not wrap to the other side.
        const Case cases[] = {
            { Deadline::max() - Deadline(1), true },
            { Deadline::max() / 2, true },
            { Deadline(10'000'000), true },
            { Deadline::min(), false },
            { -Deadline::max() / 2, false },
        };
        // With a 64-bit count, half the maximum is about 4.6e18 microseconds. A thousand times
        // that, as nanoseconds, is far beyond the limit of about 9.2e18, so a plain conversion
        // would wrap. The ten-second case is the ordinary one that must keep working beside the
        // extremes.
        for (const Case& c : cases)
        {
            FileRequestPtr request = m_streamer->Read("/nowhere.bin", buffer, sizeof(buffer), sizeof(buffer), c.m_deadline);
            // The deadline is read from the command inside the request; std::get throws if the
            // request holds another kind of command.
            const auto& read = std::get<VQ::IO::Requests::ReadRequestData>(request->m_request.GetCommand());
            EXPECT_EQ(read.m_deadline > before, c.m_inTheFuture) << c.m_deadline.count();
        }
    }

    // Covers reads into memory the caller owns: a whole file, a piece from its middle, a read past
    // its end, a file that isn't there and a buffer that is too small.
    TEST_F(StreamerTest, ReadsRealFilesIntoCallerBuffers)
    {
        const std::string path = MakeFile("data.bin", 4096, 3);
        struct Case
        {
            VQ::u64 m_offset;
            VQ::u64 m_size;
            Status m_status;
        };
        // The last case asks for bytes 4000 to 4199 of a 4096-byte file, so it runs 104 bytes past
        // the end and must fail.
        const Case cases[] = { { 0, 4096, Status::Completed }, { 1000, 100, Status::Completed }, { 4000, 200, Status::Failed } };
        for (const Case& c : cases)
        {
            std::vector<unsigned char> buffer(c.m_size, 0);
            FileRequestPtr read = m_streamer->Read(path, buffer.data(), buffer.size(), c.m_size, VQ::IO::IStreamerTypes::s_noDeadline, 0, c.m_offset);
            EXPECT_EQ(QueueAndWait(read), c.m_status);
            // The callback having run isn't taken to mean that the request already counts as
            // completed, so that state is awaited separately.
            ASSERT_TRUE(WaitFor([&] { return m_streamer->HasRequestCompleted(read); }));
            EXPECT_EQ(m_streamer->GetRequestStatus(read), c.m_status);
            // Only bytes that exist in the file can be compared. For offset 4000 and size 200 this
            // is min(200, 96) = 96, so even the failed read must have delivered the part that was
            // there.
            const VQ::u64 valid = std::min<VQ::u64>(c.m_size, 4096 - c.m_offset);
            for (VQ::u64 i = 0; i < valid; ++i)
            {
                ASSERT_EQ(buffer[i], ExpectedByte(c.m_offset + i, 3)) << i;
            }
            void* result = nullptr;
            VQ::u64 size = 0;
            // The result is available for the failed read as well, and the size is the one asked
            // for, not the number of bytes that existed: 200 in the last case. The status is
            // therefore what tells a caller whether the data is whole.
            EXPECT_TRUE(m_streamer->GetReadRequestResult(read, result, size, VQ::IO::IStreamerTypes::ClaimMemory::No));
            EXPECT_EQ(result, buffer.data());
            EXPECT_EQ(size, c.m_size);
        }

        std::vector<unsigned char> buffer(16);
        FileRequestPtr missing = m_streamer->Read((m_folder / "missing.bin").string(), buffer.data(), 16, 16);
        EXPECT_EQ(QueueAndWait(missing), Status::Failed);

        // A read larger than the buffer it names fails instead of writing past that buffer.
        std::vector<unsigned char> guarded(64, 0xEE);
        // The streamer is told the buffer holds 8 bytes while the vector really has 64. An overrun
        // would land in memory the test owns, where the 0xEE pattern shows it, instead of damaging
        // the heap.
        FileRequestPtr tooLarge = m_streamer->Read(path, guarded.data(), 8, 64);
        EXPECT_EQ(QueueAndWait(tooLarge), Status::Failed);
        for (std::size_t i = 8; i < guarded.size(); ++i)
        {
            ASSERT_EQ(guarded[i], 0xEE) << i;
        }
    }

    // Follows memory the streamer gets from a caller's allocator through three endings: returned
    // when the request is recycled, claimed by the client, and never obtained because the
    // allocation fails.
    TEST_F(StreamerTest, AllocatorBackedReadsOwnOrHandBackTheirMemory)
    {
        const std::string path = MakeFile("alloc.bin", 1000, 1);
        VqStreamerTest::CountingAllocator allocator;
        {
            // The inner scope ends the test's hold on the request. While `read` is alive the
            // request can't be recycled, and the wait for zero allocations after the scope would
            // run out.
            FileRequestPtr read = m_streamer->Read(path, allocator, 100, VQ::IO::IStreamerTypes::s_noDeadline, 0, 10);
            EXPECT_EQ(QueueAndWait(read), Status::Completed);
            EXPECT_EQ(allocator.m_lastMinimal, 100u);
            EXPECT_EQ(allocator.m_lastRecommended, 112u); // 100 + 10 % 16, rounded up to 16
            void* buffer = nullptr;
            VQ::u64 size = 0;
            // Without a claim the pointer is just lent: it is good for as long as the request is
            // held, so the byte is checked inside the scope.
            ASSERT_TRUE(m_streamer->GetReadRequestResult(read, buffer, size, VQ::IO::IStreamerTypes::ClaimMemory::No));
            EXPECT_EQ(size, 100u);
            EXPECT_EQ(static_cast<unsigned char*>(buffer)[0], ExpectedByte(10, 1));
        }
        // Unclaimed memory goes back when the request is recycled.
        ASSERT_TRUE(WaitFor([&] { return allocator.m_allocations == 0 && allocator.m_locks == 0; }));

        // Declared outside the scope because claimed memory has to outlive the request it came
        // from.
        void* claimed = nullptr;
        {
            FileRequestPtr read = m_streamer->Read(path, allocator, 50, VQ::IO::IStreamerTypes::s_noDeadline, 0, 900);
            EXPECT_EQ(QueueAndWait(read), Status::Completed);
            ASSERT_TRUE(WaitFor([&] { return m_streamer->HasRequestCompleted(read); }));
            VQ::u64 size = 0;
            // Claiming moves the duty to free the memory from the request to the test, which
            // settles it with the Release further down.
            ASSERT_TRUE(m_streamer->GetReadRequestResult(read, claimed, size, VQ::IO::IStreamerTypes::ClaimMemory::Yes));
        }
        // Recycling still gives up the allocator lock of a claimed read. Once the locks are at
        // zero the recycling has happened, so the one allocation left is the claimed block and not
        // one merely waiting to be freed.
        ASSERT_TRUE(WaitFor([&] { return allocator.m_locks == 0; }));
        EXPECT_EQ(allocator.m_allocations, 1);
        // Byte 49 of a read that starts at 900 is byte 949 of the file.
        EXPECT_EQ(static_cast<unsigned char*>(claimed)[49], ExpectedByte(949, 1));
        allocator.Release(claimed);

        // The allocator is made with a limit of 40 and the read needs 100 bytes. The read must
        // fail, and the allocation count must stay at zero because there is nothing to give back.
        VqStreamerTest::CountingAllocator shortAllocator(40);
        FileRequestPtr read = m_streamer->Read(path, shortAllocator, 100);
        EXPECT_EQ(QueueAndWait(read), Status::Failed);
        EXPECT_EQ(shortAllocator.m_allocations, 0);
        // The scheduler recycles the last request, and unlocks its allocator,
        // after the test lets go of it: stop the streamer while the allocators live.
        read = nullptr;
        // TearDown would be too late for this: both allocators are locals of the test and are gone
        // by the time it runs.
        m_streamer.reset();
        EXPECT_EQ(shortAllocator.m_locks, 0);
    }

    // Holds a read back by suspending the streamer, tries to claim its memory, then resumes and
    // shows that the refused claim did the read no harm.
    TEST_F(StreamerTest, MemoryOfAReadInProgressCannotBeClaimed)
    {
        // Claimed before the scheduler has even allocated it, the memory would
        // leave the read without a buffer and its allocator unlocked once too often.
        const std::string path = MakeFile("early.bin", 256, 2);
        VqStreamerTest::CountingAllocator allocator;
        m_streamer->SuspendProcessing();
        // Suspending takes effect on the scheduler's side, so the test waits for it. Queueing
        // earlier could let the read finish before the early claim is tried.
        ASSERT_TRUE(WaitFor([&] { return m_streamer->IsSuspended(); }));
        FileRequestPtr read = m_streamer->Read(path, allocator, 64, VQ::IO::IStreamerTypes::s_noDeadline, 0, 8);
        std::atomic<bool> done{ false };
        m_streamer->SetRequestCompleteCallback(read, [&](FileRequestHandle) { done = true; });
        m_streamer->QueueRequest(read);
        {
            // Limited to the early claim, so the assert expected here is recorded and counted
            // apart from whatever the resumed read does later.
            VqTest::RecordingTrace trace;
            // Both outputs start with values other than null and zero, which proves that the
            // refused call resets them and doesn't merely leave them alone.
            void* early = &allocator;
            VQ::u64 size = 1;
            EXPECT_FALSE(m_streamer->GetReadRequestResult(read, early, size, VQ::IO::IStreamerTypes::ClaimMemory::Yes));
            EXPECT_EQ(early, nullptr);
            EXPECT_EQ(size, 0u);
            ASSERT_EQ(trace.Asserts().size(), 1u);
            EXPECT_NE(trace.Asserts()[0].find("still in progress"), std::string::npos);
            // A count below zero would mean the allocator was unlocked without having been locked.
            EXPECT_GE(allocator.m_locks.load(), 0);
        }
        m_streamer->ResumeProcessing();
        // Both conditions matter: the callback refers to `done` and must be over before the test
        // ends, and a claim is accepted only once the read is no longer in progress.
        ASSERT_TRUE(WaitFor([&] { return done.load() && m_streamer->HasRequestCompleted(read); }));
        EXPECT_EQ(m_streamer->GetRequestStatus(read), Status::Completed);
        void* claimed = nullptr;
        VQ::u64 size = 0;
        ASSERT_TRUE(m_streamer->GetReadRequestResult(read, claimed, size, VQ::IO::IStreamerTypes::ClaimMemory::Yes));
        ASSERT_NE(claimed, nullptr);
        EXPECT_EQ(size, 64u);
        EXPECT_EQ(static_cast<unsigned char*>(claimed)[0], ExpectedByte(8, 2));
        // Dropping the last reference held here lets the request be recycled, which is what
        // releases the allocator's lock.
        read = nullptr;
        ASSERT_TRUE(WaitFor([&] { return allocator.m_locks == 0; }));
        EXPECT_EQ(allocator.m_allocations, 1);
        allocator.Release(claimed);
    }

    // Changes a request's callback from inside that very callback, once to an empty one and once
    // to another function. The closure has to survive until it returns and must then really be
    // destroyed.
    TEST_F(StreamerTest, ACompletionCallbackThatClearsOrReplacesItselfKeepsItsCapturesWhileItRuns)
    {
        const std::string path = MakeFile("self.bin", 256, 5);
        //! Marks the moment the callback's closure, its only owner, is destroyed.
        struct Probe
        {
            // Must be set before the probe can die, as the destructor writes through it without a
            // check.
            std::atomic<bool>* m_gone = nullptr;
            ~Probe() { *m_gone = true; }
        };
        for (const bool replace : { false, true })
        {
            SCOPED_TRACE(replace ? "replaced by another callback" : "cleared");
            std::vector<unsigned char> buffer(64);
            FileRequestPtr read = m_streamer->Read(path, buffer.data(), buffer.size(), 64, VQ::IO::IStreamerTypes::s_noDeadline, 0, 0);
            std::atomic<bool> probeGone{ false };
            // Starts at the failing value, so the test can pass only if the callback itself stored
            // false here.
            std::atomic<bool> goneDuringCall{ true };
            std::atomic<bool> done{ false };
            // Shared ownership lets the closure be copied while the probe still dies just once,
            // with the last copy.
            auto probe = std::make_shared<Probe>();
            probe->m_gone = &probeGone;
            // A callback that holds its own request lets go of itself to end the cycle.
            m_streamer->SetRequestCompleteCallback(read,
                [this, &read, &probeGone, &goneDuringCall, &done, replace, probe](FileRequestHandle)
                {
                    // From here on the request no longer refers to the function that is running.
                    // The lines after it still use captures, which is valid only if the streamer
                    // keeps the running closure alive.
                    m_streamer->SetRequestCompleteCallback(
                        read, replace ? VQ::IO::IStreamer::OnCompleteCallback([](FileRequestHandle) {}) : VQ::IO::IStreamer::OnCompleteCallback{});
                    goneDuringCall = probeGone.load();
                    done = true;
                });
            // Gives up the test's own reference, so the probe's end now marks the end of the
            // closure.
            probe.reset();
            m_streamer->QueueRequest(read);
            ASSERT_TRUE(WaitFor([&] { return done.load(); }));
            EXPECT_FALSE(goneDuringCall) << "the running callback was destroyed under its own feet";
            // Destruction comes after the callback has raised `done`, possibly a little later on
            // another thread, so it is awaited and not checked at once.
            ASSERT_TRUE(WaitFor([&] { return probeGone.load(); })) << "the callback let go of is destroyed after it returned";
            EXPECT_EQ(buffer[0], ExpectedByte(0, 5));
        }
    }

    // Queues two reads and a cancel while the streamer is suspended, which makes the outcome
    // certain: nothing can start before the cancel is there to be seen.
    TEST_F(StreamerTest, SuspendedStreamerHoldsRequestsAndCancelRunsFirst)
    {
        const std::string path = MakeFile("cancel.bin", 256);
        EXPECT_FALSE(m_streamer->IsSuspended());
        m_streamer->SuspendProcessing();
        ASSERT_TRUE(WaitFor([&] { return m_streamer->IsSuspended(); }));

        std::vector<unsigned char> first(64), second(64);
        FileRequestPtr doomed = m_streamer->Read(path, first.data(), 64, 64);
        FileRequestPtr kept = m_streamer->Read(path, second.data(), 64, 64, VQ::IO::IStreamerTypes::s_noDeadline, 0, 64);
        // The cancel is a request of its own, with its own callback and status. It names its
        // target but does nothing until it is queued.
        FileRequestPtr cancel = m_streamer->Cancel(doomed);
        std::atomic<int> callbacks{ 0 };
        std::atomic<Status> doomedStatus{ Status::Pending };
        m_streamer->SetRequestCompleteCallback(doomed,
            [&](FileRequestHandle handle)
            {
                // Stored before the count goes up, so the status is final once the test sees three
                // callbacks.
                doomedStatus = m_streamer->GetRequestStatus(handle);
                ++callbacks;
            });
        m_streamer->SetRequestCompleteCallback(kept, [&](FileRequestHandle) { ++callbacks; });
        m_streamer->SetRequestCompleteCallback(cancel, [&](FileRequestHandle) { ++callbacks; });
        // The cancel is last in the batch, behind the read it aims at. That read can end as
        // Canceled only if the scheduler takes the cancel first.
        m_streamer->QueueRequestBatch(VQStd::vector<FileRequestPtr>{ doomed, kept, cancel });

        // Gives a streamer that ignored the suspension time to show it. The checks that follow
        // would otherwise pass simply because nothing had had a chance to run.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(m_streamer->GetRequestStatus(doomed), Status::Pending);
        EXPECT_EQ(callbacks, 0);

        m_streamer->ResumeProcessing();
        ASSERT_TRUE(WaitFor([&] { return callbacks == 3; }));
        EXPECT_EQ(doomedStatus, Status::Canceled);
        EXPECT_EQ(m_streamer->GetRequestStatus(kept), Status::Completed);
        EXPECT_EQ(m_streamer->GetRequestStatus(cancel), Status::Completed);
        // The kept read starts at offset 64, so its first byte is byte 64 of the file.
        EXPECT_EQ(second[0], ExpectedByte(64));

        VqTest::RecordingTrace trace;
        void* buffer = &second;
        VQ::u64 size = 99;
        // A cancel carries no read data, so asking it for a read result must return false, log the
        // reason and overwrite the values that were put into both outputs.
        EXPECT_FALSE(m_streamer->GetReadRequestResult(cancel, buffer, size, VQ::IO::IStreamerTypes::ClaimMemory::No));
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(trace.Saw("Provided file request did not contain read information"));

        // A reschedule never reaches the stack; it completes when the scheduler takes it.
        FileRequestPtr reschedule = m_streamer->RescheduleRequest(kept, VQ::IO::IStreamerTypes::Deadline(1000), 5);
        // The read being rescheduled has already completed, so this also shows that a reschedule
        // which comes too late still succeeds.
        EXPECT_EQ(QueueAndWait(reschedule), Status::Completed);
    }

    // Uses the list of open files that the drive reports to see what reads and flushes do to it.
    // Each request is awaited before the next, which makes the contents and order of the list
    // predictable.
    TEST_F(StreamerTest, FlushesReportsAndStatisticsReachTheDrive)
    {
        const std::string a = MakeFile("a.bin", 32);
        const std::string b = MakeFile("b.bin", 32);
        std::vector<unsigned char> buffer(32);
        // The second read of the first file must reuse its open handle: three reads leave two
        // locks, listed as a, b.
        for (const std::string& path : { a, b, a })
        {
            FileRequestPtr read = m_streamer->Read(path, buffer.data(), 32, 32);
            ASSERT_EQ(QueueAndWait(read), Status::Completed);
        }

        VQStd::vector<VQ::IO::Statistic> locks;
        // The report writes into `locks` while it is processed, so the vector has to stay alive
        // and untouched until the request has completed.
        FileRequestPtr report = m_streamer->Report(locks, VQ::IO::IStreamerTypes::ReportType::FileLocks);
        ASSERT_EQ(QueueAndWait(report), Status::Completed);
        std::vector<std::string> lockedFiles;
        for (const VQ::IO::Statistic& statistic : locks)
        {
            EXPECT_EQ(statistic.GetName(), "File lock");
            lockedFiles.push_back(std::get<VQStd::string>(statistic.GetValue()).c_str());
        }
        EXPECT_EQ(lockedFiles, (std::vector<std::string>{ a, b }));

        FileRequestPtr flush = m_streamer->FlushCache(a);
        ASSERT_EQ(QueueAndWait(flush), Status::Completed);
        // Emptied before each new report, so entries of the previous one can't be counted again.
        locks.clear();
        report = m_streamer->Report(locks, VQ::IO::IStreamerTypes::ReportType::FileLocks);
        ASSERT_EQ(QueueAndWait(report), Status::Completed);
        ASSERT_EQ(locks.size(), 1u);
        EXPECT_EQ(std::get<VQStd::string>(locks[0].GetValue()), b.c_str());

        FileRequestPtr flushAll = m_streamer->FlushCaches();
        ASSERT_EQ(QueueAndWait(flushAll), Status::Completed);
        locks.clear();
        report = m_streamer->Report(locks, VQ::IO::IStreamerTypes::ReportType::FileLocks);
        ASSERT_EQ(QueueAndWait(report), Status::Completed);
        EXPECT_TRUE(locks.empty());

        // No entry in this stack understands a custom command holding an int, so the request has
        // to come back as failed and not stay unanswered.
        FileRequestPtr custom = m_streamer->Custom(std::any(5));
        EXPECT_EQ(QueueAndWait(custom), Status::Failed);

        VQStd::vector<VQ::IO::Statistic> statistics;
        // Unlike a report this isn't a request: the statistics are in the vector when the call
        // returns, with no wait.
        m_streamer->CollectStatistics(statistics);
        std::vector<std::string> names;
        for (const VQ::IO::Statistic& statistic : statistics)
        {
            names.push_back(std::string(statistic.GetOwner()) + "/" + std::string(statistic.GetName()));
        }
        // The order is part of the check, because the two value checks after it pick entries by
        // index: 0 is the suspended flag and 2 the total of requests.
        const std::vector<std::string> expected = { "Scheduler/Is suspended", "Context/Pending requests", "Context/Total requests",
            "Context/Outstanding tasks", "Context/Internal bucket size", "Context/External bucket size", "Storage drive (generic)/Read Speed",
            "Storage drive (generic)/File Open & Close", "Storage drive (generic)/Get file exists", "Storage drive (generic)/Get file meta data",
            "Storage drive (generic)/Available slots" };
        EXPECT_EQ(names, expected);
        EXPECT_FALSE(std::get<bool>(statistics[0].GetValue()));
        // The test queued nine requests itself: three reads, three reports, two flushes and one
        // custom request. The total may be higher, as the streamer can count requests of its own.
        EXPECT_GE(std::get<VQ::s64>(statistics[2].GetValue()), 9);
    }

    // Four threads share one streamer and queue 40 reads each; all 160 must complete with the
    // right bytes.
    TEST_F(StreamerTest, ManyClientsFromManyThreadsAllComplete)
    {
        const std::string path = MakeFile("many.bin", 8192, 5);
        constexpr int Threads = 4;
        constexpr int ReadsPerThread = 40;
        std::atomic<int> completed{ 0 };
        std::atomic<int> wrong{ 0 };
        std::vector<std::thread> clients;
        for (int t = 0; t < Threads; ++t)
        {
            clients.emplace_back(
                [&, t]
                {
                    std::vector<std::vector<unsigned char>> buffers(ReadsPerThread, std::vector<unsigned char>(64));
                    std::vector<FileRequestPtr> requests;
                    for (int i = 0; i < ReadsPerThread; ++i)
                    {
                        // Gives each read a different offset. The highest index is 3 * 40 + 39 =
                        // 159, which gives 5883, and even the modulo's limit of 7999 leaves room
                        // for 64 bytes in a file of 8192.
                        const VQ::u64 offset = static_cast<VQ::u64>((t * ReadsPerThread + i) * 37 % 8000);
                        FileRequestPtr read = m_streamer->Read(path, buffers[i].data(), 64, 64, VQ::IO::IStreamerTypes::s_noDeadline, 0, offset);
                        // Captured by value together with the offset, since both are locals of the
                        // loop body and are gone when the callback runs.
                        unsigned char* data = buffers[i].data();
                        m_streamer->SetRequestCompleteCallback(read,
                            [&, data, offset](FileRequestHandle handle)
                            {
                                if (m_streamer->GetRequestStatus(handle) != Status::Completed || data[0] != ExpectedByte(offset, 5) ||
                                    data[63] != ExpectedByte(offset + 63, 5))
                                {
                                    ++wrong;
                                }
                                // Counted last, after the comparison. When the total reaches 160
                                // each callback has finished with its buffer and any mistake is
                                // already in `wrong`.
                                ++completed;
                            });
                        m_streamer->QueueRequest(read);
                        requests.push_back(read);
                    }
                    // The buffers must outlive the reads.
                    WaitFor([&] { return completed.load() == Threads * ReadsPerThread; });
                });
        }
        for (std::thread& client : clients)
        {
            client.join();
        }
        EXPECT_EQ(completed, Threads * ReadsPerThread);
        EXPECT_EQ(wrong, 0);
    }

    // Clients on several threads keep reading for the stress duration, each
    // round cancelling one of its reads and rescheduling another while they are
    // in flight: every request is answered exactly once, a read that was not
    // cancelled completes with the file's bytes, and a cancelled one either
    // completes whole or ends cancelled.
    TEST_F(StreamerTest, ReadsCancelsAndReschedulesFromManyThreadsAreEachAnsweredOnce)
    {
        constexpr int Files = 3;
        constexpr VQ::u64 FileSize = 16384;
        constexpr VQ::u64 ReadSize = 96;
        std::vector<std::string> paths;
        for (int f = 0; f < Files; ++f)
        {
            // Each file gets its own seed, so bytes read from the wrong file don't pass for the
            // right ones.
            paths.push_back(MakeFile("stress" + std::to_string(f) + ".bin", FileSize, f));
        }
        constexpr int Threads = 4;
        constexpr int ReadsPerRound = 12;
        // One clock for all threads, so they stop starting new rounds at about the same time.
        const VqTest::StressClock clock;
        std::atomic<int> rounds{ 0 };
        std::atomic<int> failures{ 0 };
        std::vector<std::thread> clients;
        for (int t = 0; t < Threads; ++t)
        {
            clients.emplace_back(
                [&, t]
                {
                    // The first round doesn't depend on the clock, so even a very short duration
                    // tests something. A failure in one thread ends the others after their current
                    // round.
                    for (unsigned round = 0; failures.load() == 0 && (round == 0 || clock.Running()); ++round)
                    {
                        struct Answer
                        {
                            // Counts the calls instead of just noting one, so a request answered
                            // twice is caught as well as one never answered.
                            std::atomic<int> m_calls{ 0 };
                            std::atomic<Status> m_status{ Status::Pending };
                        };
                        std::vector<std::vector<unsigned char>> buffers(ReadsPerRound, std::vector<unsigned char>(ReadSize));
                        // Sized once and never grown: the callbacks keep references to the
                        // elements, and the atomics inside can't be moved.
                        std::vector<Answer> reads(ReadsPerRound);
                        Answer cancelAnswer;
                        Answer rescheduleAnswer;
                        std::atomic<int> answered{ 0 };
                        // Makes a callback tied to one slot, so reads, cancel and reschedule
                        // record their answers the same way while sharing one counter.
                        const auto answer = [&](Answer& slot)
                        {
                            return [&](FileRequestHandle handle)
                            {
                                slot.m_status = m_streamer->GetRequestStatus(handle);
                                slot.m_calls.fetch_add(1);
                                // Comes last because the client thread starts reading the slots,
                                // and later frees them, once this counter is full.
                                answered.fetch_add(1);
                            };
                        };
                        VQStd::vector<FileRequestPtr> requests;
                        std::vector<VQ::u64> offsets;
                        for (int i = 0; i < ReadsPerRound; ++i)
                        {
                            // Spreads the reads while keeping them inside the file. For t = 1,
                            // round = 2 and i = 3 the sum is 7919 + 209458 + 1839 = 219216, and
                            // modulo 16288 that is 7472. The largest offset, 16287, ends at byte
                            // 16382, still below 16384.
                            const VQ::u64 offset = (static_cast<VQ::u64>(t) * 7919 + round * 104729 + static_cast<VQ::u64>(i) * 613) % (FileSize - ReadSize);
                            offsets.push_back(offset);
                            // Cycles through the priorities 0, 100 and 200, so that each batch
                            // mixes all three.
                            const auto priority = static_cast<VQ::IO::IStreamerTypes::Priority>((round + i) % 3 * 100);
                            FileRequestPtr read = m_streamer->Read(paths[(t + i) % Files], buffers[i].data(), ReadSize, ReadSize,
                                VQ::IO::IStreamerTypes::s_noDeadline, priority, offset);
                            m_streamer->SetRequestCompleteCallback(read, answer(reads[i]));
                            requests.push_back(read);
                        }
                        m_streamer->QueueRequestBatch(requests);
                        // Another read is cancelled each round, and its neighbour is the one
                        // rescheduled. Round 11 picks 11 and 0, round 12 picks 0 and 1, so the two
                        // are never the same read.
                        const int cancelled = static_cast<int>(round % ReadsPerRound);
                        const int rescheduled = (cancelled + 1) % ReadsPerRound;
                        // Made after the batch was queued, so it races with the reads: its target
                        // may be waiting, in progress or already done.
                        FileRequestPtr cancel = m_streamer->Cancel(requests[cancelled]);
                        m_streamer->SetRequestCompleteCallback(cancel, answer(cancelAnswer));
                        m_streamer->QueueRequest(cancel);
                        FileRequestPtr reschedule =
                            m_streamer->RescheduleRequest(requests[rescheduled], VQ::IO::IStreamerTypes::Deadline(500), 250);
                        m_streamer->SetRequestCompleteCallback(reschedule, answer(rescheduleAnswer));
                        m_streamer->QueueRequest(reschedule);

                        // The buffers and answers must outlive the requests.
                        if (!WaitFor([&] { return answered.load() == ReadsPerRound + 2; }))
                        {
                            ADD_FAILURE() << "client " << t << " round " << round << ": " << answered.load() << " of "
                                          << ReadsPerRound + 2 << " requests answered";
                            failures.fetch_add(1);
                            // Nothing may be freed under a request still in flight.
                            WaitFor([&] { return answered.load() == ReadsPerRound + 2; });
                            // Leads back to the loop condition, which now sees the failure and
                            // ends this thread.
                            continue;
                        }
                        for (int i = 0; i < ReadsPerRound; ++i)
                        {
                            const Status status = reads[i].m_status;
                            // The first and last bytes are compared with the file that this read
                            // was sent to, which catches a read from the wrong place or one that
                            // was cut short.
                            const bool whole = status == Status::Completed && buffers[i][0] == ExpectedByte(offsets[i], (t + i) % Files) &&
                                buffers[i][ReadSize - 1] == ExpectedByte(offsets[i] + ReadSize - 1, (t + i) % Files);
                            // Canceled is accepted for the one read the round cancelled, and that
                            // read may also have completed if the cancel came too late. The
                            // rescheduled read gets no such allowance.
                            if (reads[i].m_calls.load() != 1 || !(whole || (i == cancelled && status == Status::Canceled)))
                            {
                                ADD_FAILURE() << "client " << t << " round " << round << " read " << i << ": " << reads[i].m_calls.load()
                                              << " answers, status " << static_cast<int>(status);
                                failures.fetch_add(1);
                            }
                        }
                        // Both must report success even if their target had finished before they
                        // were taken.
                        if (cancelAnswer.m_status != Status::Completed || rescheduleAnswer.m_status != Status::Completed)
                        {
                            ADD_FAILURE() << "client " << t << " round " << round << ": the cancel or the reschedule did not complete";
                            failures.fetch_add(1);
                        }
                        rounds.fetch_add(1);
                    }
                });
        }
        for (std::thread& client : clients)
        {
            client.join();
        }
        EXPECT_EQ(failures.load(), 0);
        // With no failures each of the four threads has finished at least its first round.
        EXPECT_GE(rounds.load(), Threads);
    }

    // A client may destroy its streamer as soon as its last callback has run:
    // the work that ran the callback and woke the scheduler thread is over by
    // then, so nothing signals the destroyed scheduler's wake-up event.
    TEST_F(StreamerTest, AStreamerDestroyedRightAfterItsLastCallbackIsNoLongerTouched)
    {
        const std::string path = MakeFile("last.bin", 256, 2);
        const VqTest::StressClock clock;
        int rounds = 0;
        int wrong = 0;
        do
        {
            ++rounds;
            auto drive = VQStd::make_shared<VQ::IO::StorageDrive>(4);
            auto streamer = VQStd::make_unique<VQ::IO::Streamer>(VQStd::thread_desc{}, VQStd::make_unique<Scheduler>(drive, 8, 16, 1024 * 1024));
            std::vector<unsigned char> buffer(64);
            std::atomic<bool> done{ false };
            std::atomic<Status> seen{ Status::Pending };
            {
                FileRequestPtr read = streamer->Read(path, buffer.data(), buffer.size(), buffer.size(), VQ::IO::IStreamerTypes::s_noDeadline, 0, 100);
                // The callback uses this copy and so never touches the unique_ptr, which the
                // test's thread resets as soon as it sees `done`.
                VQ::IO::IStreamer* const raw = streamer.get();
                streamer->SetRequestCompleteCallback(read,
                    [&, raw](FileRequestHandle handle)
                    {
                        seen = raw->GetRequestStatus(handle);
                        done = true;
                    });
                streamer->QueueRequest(read);
            }
            // No pause between the callback and the destruction: that is the moment under test.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Yields instead of sleeping, to keep the gap between the callback and the destruction
            // as small as possible. The time limit turns a lost callback into a failed test, not
            // an endless one.
            while (!done.load() && std::chrono::steady_clock::now() < giveUp)
            {
                std::this_thread::yield();
            }
            ASSERT_TRUE(done.load()) << "round " << rounds;
            streamer.reset();
            // Adds one for a bad round and nothing for a good one. The status and buffer belong to
            // the test, so they can still be read after the streamer is gone; byte 63 is byte 163
            // of the file.
            wrong += seen.load() == Status::Completed && buffer[0] == ExpectedByte(100, 2) && buffer[63] == ExpectedByte(163, 2) ? 0 : 1;
        } while (clock.Running());
        EXPECT_EQ(wrong, 0) << "of " << rounds << " rounds";
    }

    // Calls the comparison directly on a scheduler that is never started, with made-up times, so
    // the results depend on neither threads nor the clock.
    TEST(StreamerScheduler, PrioritizeRequestsByRankLatenessPriorityAndDeadline)
    {
        VQ::TaskExecutor executor(1);
        VQ::TaskExecutor::SetInstance(&executor);
        {
            Scheduler scheduler(VQStd::make_shared<VQ::IO::StreamStackEntry>("Stack"), 4096, 4096, 1024);
            VQ::IO::StreamerContext context;
            const VQ::IO::RequestPath path(VQ::IO::PathView("/file"));
            // Any fixed point would do; the deadlines and estimates only have to be placed around
            // it.
            const TimePoint now(std::chrono::seconds(100));
            const TimePoint early = now - std::chrono::seconds(10);
            const TimePoint late = now + std::chrono::seconds(10);

            // A client read with its estimate, then an internal read under it.
            auto makeRead = [&](TimePoint deadline, VQ::u8 priority, TimePoint estimate)
            {
                FileRequest* client = context.GetNewInternalRequest();
                client->CreateReadRequest(path, nullptr, 0, 0, 1, deadline, priority);
                FileRequest* read = context.GetNewInternalRequest();
                read->CreateRead(client, nullptr, 0, std::get<VQ::IO::Requests::ReadRequestData>(client->GetCommand()).m_path, 0, 1);
                read->SetEstimatedCompletion(estimate);
                return read;
            };
            FileRequest* cancel = context.GetNewInternalRequest();
            cancel->CreateCancel(FileRequestPtr());
            VQStd::vector<VQ::IO::Statistic> output;
            FileRequest* report = context.GetNewInternalRequest();
            report->CreateReport(output, VQ::IO::IStreamerTypes::ReportType::Config);
            // Same rank as a read, but no client read anywhere in its chain.
            FileRequest* wait = context.GetNewInternalRequest();
            wait->CreateWait(nullptr);

            // On time, because the estimate of 100 s lies before the deadline of 110 s. The next
            // three are late, with deadlines of 90 s or 89 s against the same estimate.
            FileRequest* onTime = makeRead(late, 0, now);
            FileRequest* lateLowValue = makeRead(early, 10, now);
            FileRequest* lateHighValue = makeRead(early, 200, now);
            FileRequest* lateEarlierDeadline = makeRead(early - std::chrono::seconds(1), 200, now);
            // Even an estimate near the end of time must not make a read without a deadline late.
            FileRequest* noDeadline = makeRead(VQ::IO::Requests::NoDeadline, 0, TimePoint::max() - std::chrono::seconds(1));

            struct Case
            {
                FileRequest* m_first;
                FileRequest* m_second;
                Scheduler::Order m_order;
            };
            // Where the order matters, pairs are tested both ways round, since a sort needs
            // mirrored answers. A cancel goes before a read and a report after it, and a late read
            // goes before one on time. Among late reads the lower priority number wins, 10 before
            // 200; at equal priority the earlier deadline does, 89 s before 90 s.
            const Case cases[] = {
                { cancel, onTime, Scheduler::Order::FirstRequest },
                { onTime, cancel, Scheduler::Order::SecondRequest },
                { report, onTime, Scheduler::Order::SecondRequest },
                { onTime, onTime, Scheduler::Order::Equal },
                { lateHighValue, onTime, Scheduler::Order::FirstRequest },
                { onTime, lateHighValue, Scheduler::Order::SecondRequest },
                { lateLowValue, lateHighValue, Scheduler::Order::FirstRequest },
                { lateHighValue, lateLowValue, Scheduler::Order::SecondRequest },
                { lateEarlierDeadline, lateHighValue, Scheduler::Order::FirstRequest },
                { lateHighValue, lateEarlierDeadline, Scheduler::Order::SecondRequest },
                { noDeadline, onTime, Scheduler::Order::Equal },
                // A request without a read counts as an on-time read on another file: were it Equal
                // to a late read as well, pending ids would close a cycle (onTime before wait before
                // late before onTime) and the sort would be handed an order that is none.
                { lateHighValue, wait, Scheduler::Order::FirstRequest },
                { wait, lateHighValue, Scheduler::Order::SecondRequest },
                { wait, onTime, Scheduler::Order::Equal },
                { onTime, wait, Scheduler::Order::Equal },
            };
            for (const Case& c : cases)
            {
                EXPECT_EQ(scheduler.Thread_PrioritizeRequests(c.m_first, c.m_second), c.m_order);
            }

            // The requests go back to the context, each read before its client.
            for (FileRequest* read : { onTime, lateLowValue, lateHighValue, lateEarlierDeadline, noDeadline })
            {
                // Rejecting the internal read gives back its client, which is then recycled in
                // turn, so one line returns both.
                context.RecycleRequest(context.RejectRequest(read));
            }
            context.RecycleRequest(cancel);
            context.RecycleRequest(report);
            context.RecycleRequest(wait);
        }
        // Uninstalled only after the inner scope has ended the scheduler and the context, and
        // before the executor itself goes.
        VQ::TaskExecutor::SetInstance(nullptr);
    }
} // namespace

namespace
{
    // Gives a scheduler bad alignments and then queues to it before it was started: each mistake
    // must be logged, and neither may stop the call from doing its work.
    TEST(StreamerScheduler, MisuseBeforeStartIsReportedAndQueueingStillTakesTheRequests)
    {
        VQ::TaskExecutor executor(1);
        VQ::TaskExecutor::SetInstance(&executor);
        {
            // Created before the scheduler, because the first two messages come from its
            // constructor.
            VqTest::RecordingTrace trace;
            VQ::IO::Scheduler scheduler(VQStd::make_shared<VQ::IO::StreamStackEntry>("Stack"), 3, 6, 1024);
            EXPECT_TRUE(trace.Saw("Memory alignment provided to VQ::IO::Scheduler isn't a power of two."));
            EXPECT_TRUE(trace.Saw("Size alignment provided to VQ::IO::Scheduler isn't a power of two."));
            VQ::IO::IStreamerTypes::Recommendations recommendations;
            scheduler.GetRecommendations(recommendations);
            // The alignment comes back as it was given, 3, so the message is a report and not a
            // correction.
            EXPECT_EQ(recommendations.m_memoryAlignment, 3u);
            EXPECT_EQ(recommendations.m_granularity, 1024u);
            EXPECT_EQ(recommendations.m_maxConcurrentRequests, 65535);

            VQStd::vector<VQ::IO::FileRequestPtr> batch;
            scheduler.CreateRequestBatch(batch, 2);
            ASSERT_EQ(batch.size(), 2u);
            batch[0]->m_request.CreateFlushAll();
            batch[1]->m_request.CreateFlushAll();
            scheduler.QueueRequestBatch(std::move(batch));
            EXPECT_TRUE(trace.Saw("Trying to queue a batch of requests when Streamer's scheduler isn't running."));
            // The call takes the pointers out of the vector's elements but leaves the vector its
            // two entries, which is why they can be looked at after the move.
            EXPECT_FALSE(batch[0]);
            EXPECT_FALSE(batch[1]);
        }
        VQ::TaskExecutor::SetInstance(nullptr);
    }

    // Client callbacks run on the task executor: a streamer made while none is installed refuses
    // every request with a callback at once (the callback hears Failed on the caller's thread),
    // in single queues and in batches, and still serves requests without one.
    using StreamerWithoutExecutor = VqStreamerTest::StreamerFixture;
    TEST_F(StreamerWithoutExecutor, RefusesRequestsWithACallbackAndServesTheRest)
    {
        const std::string path = MakeFile("plain.bin", 64);
        // The fixture is already set up at this point; what counts is that no executor is
        // installed when the streamer below is constructed.
        VQ::TaskExecutor::SetInstance(nullptr);
        VqTest::RecordingTrace trace;
        auto drive = VQStd::make_shared<VQ::IO::StorageDrive>(4);
        VQ::IO::Streamer streamer(VQStd::thread_desc{}, VQStd::make_unique<Scheduler>(drive, 8, 16, 1024 * 1024));
        unsigned char buffers[4][16] = {};
        std::atomic<int> refusals{ 0 };
        const std::thread::id caller = std::this_thread::get_id();
        // Makes a read whose callback checks for itself that it was refused, and on which thread,
        // before it is counted.
        auto withCallback = [&](unsigned char* buffer)
        {
            FileRequestPtr request = streamer.Read(path, buffer, 16, 16, VQ::IO::IStreamerTypes::s_noDeadline, 10, 0);
            streamer.SetRequestCompleteCallback(request,
                [&](FileRequestHandle handle)
                {
                    EXPECT_EQ(streamer.GetRequestStatus(handle), Status::Failed);
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    ++refusals;
                });
            return request;
        };
        streamer.QueueRequest(withCallback(buffers[0]));
        // Checked without waiting: the refusal must have been delivered by the time QueueRequest
        // returns.
        EXPECT_EQ(refusals.load(), 1);
        const std::vector<std::string> errors = trace.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find("Streamer has no task executor"), std::string::npos) << errors.back();

        FileRequestPtr served = streamer.Read(path, buffers[1], 16, 16, VQ::IO::IStreamerTypes::s_noDeadline, 10, 0);
        // Mixes a refused request with one that can be served, to show that the refusal takes out
        // one request and not the batch. The batch queued after it holds nothing but a refused
        // one.
        const VQStd::vector<FileRequestPtr> batch = { withCallback(buffers[2]), served };
        streamer.QueueRequestBatch(batch);
        streamer.QueueRequestBatch(VQStd::vector<FileRequestPtr>{ withCallback(buffers[3]) });
        EXPECT_EQ(refusals.load(), 3);
        // This read has no callback that could raise a flag, so its completion has to be polled.
        ASSERT_TRUE(WaitFor([&] { return streamer.HasRequestCompleted(served); }));
        EXPECT_EQ(streamer.GetRequestStatus(served), Status::Completed);
        EXPECT_EQ(buffers[1][5], ExpectedByte(5));
        EXPECT_EQ(buffers[0][5], 0u) << "a refused read reads nothing";
    }
    // A refused request's callback runs on the caller's thread with no lock held: from inside it the
    // streamer can be asked about the request and another request with a callback queued, which is
    // refused in turn, without a wait or a second answer for the first.
    TEST_F(StreamerWithoutExecutor, ARefusalsCallbackMayAskAndQueueAgain)
    {
        const std::string path = MakeFile("again.bin", 64);
        VQ::TaskExecutor::SetInstance(nullptr);
        VqTest::RecordingTrace trace;
        auto drive = VQStd::make_shared<VQ::IO::StorageDrive>(4);
        VQ::IO::Streamer streamer(VQStd::thread_desc{}, VQStd::make_unique<Scheduler>(drive, 8, 16, 1024 * 1024));
        unsigned char buffers[2][16] = {};
        // A plain vector is enough because both callbacks are expected on this thread, inside the
        // QueueRequest call below.
        std::vector<int> answers;
        // Prepared ahead of `first`, whose callback queues it.
        FileRequestPtr second = streamer.Read(path, buffers[1], 16, 16, VQ::IO::IStreamerTypes::s_noDeadline, 10, 0);
        streamer.SetRequestCompleteCallback(second, [&](FileRequestHandle) { answers.push_back(2); });
        FileRequestPtr first = streamer.Read(path, buffers[0], 16, 16, VQ::IO::IStreamerTypes::s_noDeadline, 10, 0);
        streamer.SetRequestCompleteCallback(first,
            [&](FileRequestHandle handle)
            {
                answers.push_back(1);
                EXPECT_EQ(streamer.GetRequestStatus(handle), Status::Failed);
                // Re-enters the streamer from within its own QueueRequest. A lock held around the
                // callback would hang here.
                streamer.QueueRequest(second);
            });
        streamer.QueueRequest(first);
        // Both answers are in when the outer call returns, each exactly once and in the order of
        // nesting.
        EXPECT_EQ(answers, (std::vector<int>{ 1, 2 }));
        EXPECT_EQ(streamer.GetRequestStatus(second), Status::Failed);
    }

    // The scheduler's thread starts once however often Start is called, Stop without a Start or twice
    // does nothing, and a Start after a Stop serves requests again.
    TEST(StreamerScheduler, StartAndStopTwiceOrOutOfOrderLeaveOneWorkingThread)
    {
        VQ::TaskExecutor executor(1);
        VQ::TaskExecutor::SetInstance(&executor);
        {
            VqTest::RecordingTrace trace;
            VQ::IO::Scheduler scheduler(VQStd::make_shared<VQ::IO::StorageDrive>(4), 8, 16, 1024 * 1024);
            // Nothing was started yet, so this has to return at once and leave the scheduler fit
            // to start.
            scheduler.Stop();
            // The second round starts the same scheduler after it was stopped twice, which shows
            // that a stop isn't final.
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round);
                scheduler.Start(VQStd::thread_desc{});
                scheduler.Start(VQStd::thread_desc{});
                std::atomic<bool> done{ false };
                // A flush needs neither file nor buffer, so it is a simple proof that the thread
                // is serving requests.
                FileRequestPtr flush = scheduler.CreateRequest();
                flush->m_request.CreateFlushAll();
                flush->m_request.SetCompletionCallback([&](VQ::IO::FileRequest&) { done = true; });
                scheduler.QueueRequest(flush);
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!done && std::chrono::steady_clock::now() < end)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                EXPECT_TRUE(done.load()) << "a started scheduler serves its requests";
                scheduler.Stop();
                // The second stop finds no thread left to end and must return without waiting for
                // one.
                scheduler.Stop();
            }
            // The first round's flush and the second's were both queued to a running scheduler, so
            // the message about one that isn't running must not appear.
            EXPECT_FALSE(trace.Saw("Trying to queue a batch of requests when Streamer's scheduler isn't running."));
        }
        VQ::TaskExecutor::SetInstance(nullptr);
    }
} // namespace

namespace
{
    // Stopping a streamer waits for every callback task, so one destroyed from inside its
    // own callback must finish its end once that callback has returned, not wait for it.
    TEST_F(StreamerTest, AStreamerDestroyedFromItsOwnCompletionCallbackEndsOnceTheCallbackReturns)
    {
        const std::string path = MakeFile("self.bin", 256, 2);
        // Shared with the callback's thread, which a hang would leave waiting.
        struct Run
        {
            VQStd::unique_ptr<VQ::IO::Streamer> m_streamer;
            std::vector<unsigned char> m_buffer = std::vector<unsigned char>(64);
            std::atomic<bool> m_destroyed{ false };
            std::atomic<Status> m_seen{ Status::Pending };
        };
        auto run = std::make_shared<Run>();
        // Watches the drive without keeping it alive. It expires once the scheduler's stack has
        // let go, which makes the end of the scheduler visible from outside.
        std::weak_ptr<VQ::IO::StorageDrive> drive;
        {
            // Local to this scope, so that afterwards the streamer's stack is all that still holds
            // the drive.
            auto ownDrive = VQStd::make_shared<VQ::IO::StorageDrive>(4);
            drive = ownDrive;
            run->m_streamer = VQStd::make_unique<VQ::IO::Streamer>(VQStd::thread_desc{}, VQStd::make_unique<Scheduler>(ownDrive, 8, 16, 1024 * 1024));
        }
        {
            FileRequestPtr read = run->m_streamer->Read(path, run->m_buffer.data(), 64, 64, VQ::IO::IStreamerTypes::s_noDeadline, 0, 0);
            // Needed because the callback resets the unique_ptr; it is valid only up to that
            // reset, so the status has to be asked for first.
            VQ::IO::Streamer* const raw = run->m_streamer.get();
            run->m_streamer->SetRequestCompleteCallback(read,
                [run, raw](FileRequestHandle handle)
                {
                    run->m_seen = raw->GetRequestStatus(handle);
                    run->m_streamer.reset();
                    // Reached only if the reset came back. A destruction that waited for this
                    // callback to end would never get here.
                    run->m_destroyed = true;
                });
            run->m_streamer->QueueRequest(read);
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits for two separate events: the reset returning inside the callback, and the rest of
        // the streamer going away, which may happen after the callback has returned.
        while (!(run->m_destroyed && drive.expired()) && std::chrono::steady_clock::now() < giveUp)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(run->m_destroyed) << "the destruction waits for the callback it runs in";
        EXPECT_TRUE(drive.expired()) << "the scheduler and its stack are never destroyed";
        EXPECT_EQ(run->m_seen.load(), Status::Completed);
        EXPECT_EQ(run->m_buffer[0], ExpectedByte(0, 2));
    }

    //! A stack that never has room: what the scheduler prepares stays in its queue.
    class StageWithoutSlots : public VQ::IO::StreamStackEntry
    {
    public:
        StageWithoutSlots()
            : StreamStackEntry("Without slots")
        {
        }
        // Reporting zero free slots is enough to hold requests back: the scheduler goes on
        // preparing them but finds no room to pass them on.
        void UpdateStatus(VQ::IO::StreamStackEntry::Status& status) const override { status.m_numAvailableSlots = 0; }
    };

    // A request prepared but never handed to the stack is answered as canceled when the scheduler stops,
    // as one still pending is: its callback runs once and nothing of it is left behind.
    using StreamerStopping = VqStreamerTest::StreamerFixture;
    TEST_F(StreamerStopping, PreparedRequestsAreAnsweredAsCanceled)
    {
        const std::string path = MakeFile("stuck.bin", 64);
        auto streamer = VQStd::make_unique<VQ::IO::Streamer>(
            VQStd::thread_desc{}, VQStd::make_unique<Scheduler>(VQStd::make_shared<StageWithoutSlots>(), 8, 16, 1024 * 1024));
        std::vector<unsigned char> buffer(16);
        FileRequestPtr read = streamer->Read(path, buffer.data(), 16, 16, VQ::IO::IStreamerTypes::s_noDeadline, 0, 0);
        std::atomic<int> calls{ 0 };
        std::atomic<Status> seen{ Status::Pending };
        streamer->SetRequestCompleteCallback(read,
            [&](FileRequestHandle handle)
            {
                // Asks the request itself and not the streamer, because this callback runs when
                // the streamer is being destroyed or is already gone.
                seen = handle.GetRequest()->GetStatus();
                ++calls;
            });
        streamer->QueueRequest(read);
        // Queued shows that the scheduler has prepared the read. Stopping while it was still
        // Pending would test the other case.
        ASSERT_TRUE(WaitFor([&] { return streamer->GetRequestStatus(read) == Status::Queued; }));

        streamer.reset();
        // Awaited even after the reset, so the test doesn't rely on the callback having run by the
        // time the destructor returns.
        EXPECT_TRUE(WaitFor([&] { return calls.load() > 0; })) << "the prepared read is never answered";
        EXPECT_EQ(calls.load(), 1);
        EXPECT_EQ(seen.load(), Status::Canceled);
    }
} // namespace
