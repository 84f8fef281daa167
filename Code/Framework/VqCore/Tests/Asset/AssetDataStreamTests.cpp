/*
 * Exercises AssetDataStream, a forward-only reader over a buffer that is either handed to Open or
 * filled by the streamer. With a file, Open starts a read, the completion callback reports its
 * status, BlockUntilLoadComplete waits for it, and Read and Seek then walk through the loaded
 * bytes until Close or the destructor gives them back. Tests that need a read in flight suspend
 * the streamer first and must resume it before waiting. Results of callbacks that may run on
 * another thread are kept in atomics. A counting allocator, declared before the stream that uses
 * it, shows whether buffers and locks were returned.
 */
#include "Asset/AssetTestFixture.h"
#include "IO/Streamer/CountingAllocator.h"

#include <VqCore/Asset/AssetDataStream.h>

#include <gtest/gtest.h>

#include <any>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using VQ::Data::AssetDataStream;
    using Status = VQ::IO::IStreamerTypes::RequestStatus;
    using SeekMode = VQ::IO::GenericStream::SeekMode;

    TEST(AssetDataStream, ReadsForwardOnlyOverMemory)
    {
        VqTest::RecordingTrace trace;
        AssetDataStream stream;
        // Each byte equals its own index, so a value that was read also tells where it was read
        // from.
        stream.Open(AssetDataStream::Buffer{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
        EXPECT_TRUE(stream.IsOpen());
        EXPECT_FALSE(stream.CanSeek());
        EXPECT_EQ(stream.GetLength(), 10u);
        VQ::u8 bytes[4] = {};
        EXPECT_EQ(stream.Read(3, bytes), 3u);
        EXPECT_EQ(bytes[2], 2u);
        // A seek by zero is not a step backwards: it is accepted and the position stays at 3.
        stream.Seek(0, SeekMode::Current);
        EXPECT_EQ(stream.GetCurPos(), 3u);
        // Position 2 lies before the current 3, so the seek is refused with an assertion and the
        // position is kept.
        stream.Seek(2, SeekMode::Begin);
        EXPECT_EQ(stream.GetCurPos(), 3u);
        EXPECT_TRUE(trace.HasAssert("Backwards seeking is not allowed"));
        // Counted from the end, this is 10 - 4 = 6. That is ahead of 3, so a negative offset is
        // fine here.
        stream.Seek(-4, SeekMode::End);
        EXPECT_EQ(stream.GetCurPos(), 6u);
        EXPECT_EQ(stream.Read(4, bytes), 4u);
        EXPECT_EQ(bytes[3], 9u);
        // The previous read took the last four bytes, so nothing remains and the result is 0.
        EXPECT_EQ(stream.Read(4, bytes), 0u);
        EXPECT_EQ(stream.Write(1, bytes), 0u);
        EXPECT_TRUE(trace.HasAssert("Writing is not supported in AssetDataStream."));
        stream.Close();
        EXPECT_FALSE(stream.IsOpen());
    }

    TEST(AssetDataStream, ASeekFarForwardLeavesThePositionPastTheData)
    {
        // A loader may seek by a length it read from the asset's own bytes, however large.
        constexpr VQ::IO::OffsetType Far = std::numeric_limits<VQ::IO::OffsetType>::max();
        // The position is 2 and the length 4 when these are applied. 2 + Far and 4 + Far exceed
        // the largest offset, 2 + (Far - 1) exceeds it by just one, and Far from the beginning
        // fits exactly. A plain addition would overflow in the first three.
        const std::pair<VQ::IO::OffsetType, SeekMode> seeks[] = { { Far, SeekMode::Current }, { Far, SeekMode::End }, { Far - 1, SeekMode::Current },
            { Far, SeekMode::Begin } };
        for (const auto& [offset, mode] : seeks)
        {
            VqTest::RecordingTrace trace;
            AssetDataStream stream;
            stream.Open(AssetDataStream::Buffer{ 0, 1, 2, 3 });
            VQ::u8 bytes[2] = {};
            // Moves off position 0, so that the seeks relative to the current position have
            // something to add to.
            ASSERT_EQ(stream.Read(2, bytes), 2u);
            stream.Seek(offset, mode);
            // The target is clamped to the largest offset in all four cases instead of wrapping
            // round to a negative one.
            EXPECT_EQ(stream.GetCurPos(), static_cast<VQ::u64>(Far)) << static_cast<int>(mode);
            // With the position far past the four bytes, the number of bytes left must come out as
            // none, not as the wrapped result of 4 minus the position.
            EXPECT_EQ(stream.Read(1, bytes), 0u);
            EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        }
    }

    using AssetDataStreamFile = VqAssetTest::AssetFixture;

    TEST_F(AssetDataStreamFile, ReadsAFileRangeThroughTheStreamer)
    {
        AddTextAsset("range.bin", "0123456789");
        const std::string path = (m_folder / "range.bin").string();

        AssetDataStream empty;
        bool calledAtOnce = false;
        // A range of zero bytes needs no read, so the callback runs before Open returns. That is
        // why a plain bool checked on the next line is enough.
        empty.Open(path.c_str(), 0, 0, VQ::IO::IStreamerTypes::s_noDeadline, 5, [&](Status status) { calledAtOnce = status == Status::Completed; });
        EXPECT_TRUE(calledAtOnce);
        EXPECT_TRUE(empty.IsOpen());

        AssetDataStream stream;
        // The value -1 means that the callback has not run yet; a status stored by it is expected
        // to be 0 or more, which is what the wait below looks for.
        std::atomic<int> seen{ -1 };
        // Starts at offset 2 and takes 5 bytes of "0123456789", which gives "23456".
        stream.Open(path.c_str(), 2, 5, VQ::IO::IStreamerTypes::s_noDeadline, 10, [&](Status status) { seen = static_cast<int>(status); });
        // The length is the size asked for and is known as soon as Open returns, before the read
        // has finished.
        EXPECT_EQ(stream.GetLength(), 5u);
        stream.BlockUntilLoadComplete();
        ASSERT_TRUE(DispatchUntil([&] { return seen.load() >= 0; }));
        EXPECT_EQ(seen.load(), static_cast<int>(Status::Completed));
        ASSERT_TRUE(stream.IsOpen());
        // The sixth byte stays zero and ends the string for the comparison below.
        char text[6] = {};
        EXPECT_EQ(stream.Read(5, text), 5u);
        EXPECT_STREQ(text, "23456");
    }

    TEST_F(AssetDataStreamFile, RescheduleOnlyMovesTowardsSoonerAndHigher)
    {
        AddTextAsset("big.bin", std::string(1 << 20, 'x'));
        const std::string path = (m_folder / "big.bin").string();
        // A suspended streamer keeps the read in flight while its deadline and priority change.
        m_streamer->SuspendProcessing();
        AssetDataStream stream;
        std::atomic<bool> done{ false };
        const auto later = std::chrono::microseconds(5'000'000);
        stream.Open(path.c_str(), 0, 1 << 20, later, 10, [&](Status) { done = true; });
        ASSERT_TRUE(stream.HasRequestInFlight());
        // Later than the 5 seconds set and lower than priority 10, so neither value is taken.
        stream.Reschedule(std::chrono::microseconds(9'000'000), 5);
        EXPECT_EQ(stream.GetCurrentDeadline(), later);
        EXPECT_EQ(stream.GetCurrentPriority(), 10u);
        // The two values are judged separately: 1 second is sooner and is taken, while priority 5
        // is lower than 10 and is dropped.
        stream.Reschedule(std::chrono::microseconds(1'000'000), 5);
        EXPECT_EQ(stream.GetCurrentDeadline(), std::chrono::microseconds(1'000'000));
        EXPECT_EQ(stream.GetCurrentPriority(), 10u);
        // The reverse case: priority 200 is higher and is taken, while 9 seconds is later than the
        // 1 second now in force and is dropped.
        stream.Reschedule(std::chrono::microseconds(9'000'000), 200);
        EXPECT_EQ(stream.GetCurrentDeadline(), std::chrono::microseconds(1'000'000));
        EXPECT_EQ(stream.GetCurrentPriority(), 200u);
        // Has to come before the wait, because a suspended streamer would leave the read queued
        // and the wait without an end.
        m_streamer->ResumeProcessing();
        stream.BlockUntilLoadComplete();
        ASSERT_TRUE(DispatchUntil([&] { return done.load(); }));
        EXPECT_TRUE(stream.IsOpen());
    }

    //! The fixture's streamer, seen through the interface a stream asks for: every read made through it is kept,
    //! so that what reached that read can be looked at once it is done.
    class ReadKeepingStreamer final : public VQ::IO::IStreamer
    {
    public:
        using FileRequestPtr = VQ::IO::FileRequestPtr;
        using RequestMemoryAllocator = VQ::IO::IStreamerTypes::RequestMemoryAllocator;
        using TimePoint = VQ::IO::IStreamerTypes::TimePoint;
        using Handle = VQ::IO::FileRequestHandle;

        // Holds a reference to the wrapped streamer, which therefore has to outlive this object.
        explicit ReadKeepingStreamer(VQ::IO::IStreamer& inner)
            : m_inner(inner)
        {
        }

        FileRequestPtr Read(VQStd::string_view path, void* output, VQ::u64 outputSize, VQ::u64 size, Deadline deadline, Priority priority,
            VQ::u64 offset) override
        {
            return Keep(m_inner.Read(path, output, outputSize, size, deadline, priority, offset));
        }
        // The overloads that fill a request the caller already holds pass straight through and do
        // not add to m_reads.
        FileRequestPtr& Read(FileRequestPtr& request, VQStd::string_view path, void* output, VQ::u64 outputSize, VQ::u64 size, Deadline deadline,
            Priority priority, VQ::u64 offset) override
        {
            return m_inner.Read(request, path, output, outputSize, size, deadline, priority, offset);
        }
        FileRequestPtr Read(VQStd::string_view path, RequestMemoryAllocator& allocator, VQ::u64 size, Deadline deadline, Priority priority,
            VQ::u64 offset) override
        {
            return Keep(m_inner.Read(path, allocator, size, deadline, priority, offset));
        }
        FileRequestPtr& Read(FileRequestPtr& request, VQStd::string_view path, RequestMemoryAllocator& allocator, VQ::u64 size, Deadline deadline,
            Priority priority, VQ::u64 offset) override
        {
            return m_inner.Read(request, path, allocator, size, deadline, priority, offset);
        }
        // From here on, calls are handed to the wrapped streamer unchanged, so requests, callbacks
        // and suspension behave just as without the wrapper.
        FileRequestPtr Cancel(FileRequestPtr target) override { return m_inner.Cancel(std::move(target)); }
        FileRequestPtr& Cancel(FileRequestPtr& request, FileRequestPtr target) override { return m_inner.Cancel(request, std::move(target)); }
        FileRequestPtr RescheduleRequest(FileRequestPtr target, Deadline deadline, Priority priority) override
        {
            return m_inner.RescheduleRequest(std::move(target), deadline, priority);
        }
        FileRequestPtr& RescheduleRequest(FileRequestPtr& request, FileRequestPtr target, Deadline deadline, Priority priority) override
        {
            return m_inner.RescheduleRequest(request, std::move(target), deadline, priority);
        }
        FileRequestPtr CreateDedicatedCache(VQStd::string_view path) override { return m_inner.CreateDedicatedCache(path); }
        FileRequestPtr& CreateDedicatedCache(FileRequestPtr& request, VQStd::string_view path) override { return m_inner.CreateDedicatedCache(request, path); }
        FileRequestPtr DestroyDedicatedCache(VQStd::string_view path) override { return m_inner.DestroyDedicatedCache(path); }
        FileRequestPtr& DestroyDedicatedCache(FileRequestPtr& request, VQStd::string_view path) override { return m_inner.DestroyDedicatedCache(request, path); }
        FileRequestPtr FlushCache(VQStd::string_view path) override { return m_inner.FlushCache(path); }
        FileRequestPtr& FlushCache(FileRequestPtr& request, VQStd::string_view path) override { return m_inner.FlushCache(request, path); }
        FileRequestPtr FlushCaches() override { return m_inner.FlushCaches(); }
        FileRequestPtr& FlushCaches(FileRequestPtr& request) override { return m_inner.FlushCaches(request); }
        FileRequestPtr Report(VQStd::vector<VQ::IO::Statistic>& output, VQ::IO::IStreamerTypes::ReportType type) override { return m_inner.Report(output, type); }
        FileRequestPtr& Report(FileRequestPtr& request, VQStd::vector<VQ::IO::Statistic>& output, VQ::IO::IStreamerTypes::ReportType type) override
        {
            return m_inner.Report(request, output, type);
        }
        FileRequestPtr Custom(std::any data) override { return m_inner.Custom(std::move(data)); }
        FileRequestPtr& Custom(FileRequestPtr& request, std::any data) override { return m_inner.Custom(request, std::move(data)); }
        FileRequestPtr& SetRequestCompleteCallback(FileRequestPtr& request, OnCompleteCallback callback) override
        {
            return m_inner.SetRequestCompleteCallback(request, std::move(callback));
        }
        FileRequestPtr CreateRequest() override { return m_inner.CreateRequest(); }
        void CreateRequestBatch(VQStd::vector<FileRequestPtr>& requests, std::size_t count) override { m_inner.CreateRequestBatch(requests, count); }
        void QueueRequest(const FileRequestPtr& request) override { m_inner.QueueRequest(request); }
        void QueueRequestBatch(const VQStd::vector<FileRequestPtr>& requests) override { m_inner.QueueRequestBatch(requests); }
        void QueueRequestBatch(VQStd::vector<FileRequestPtr>&& requests) override { m_inner.QueueRequestBatch(std::move(requests)); }
        // Handles belong to requests the wrapped streamer created, so it can answer for them
        // directly.
        bool HasRequestCompleted(Handle request) const override { return m_inner.HasRequestCompleted(request); }
        VQ::IO::IStreamerTypes::RequestStatus GetRequestStatus(Handle request) const override { return m_inner.GetRequestStatus(request); }
        TimePoint GetEstimatedRequestCompletionTime(Handle request) const override { return m_inner.GetEstimatedRequestCompletionTime(request); }
        bool GetReadRequestResult(Handle request, void*& buffer, VQ::u64& numBytesRead, VQ::IO::IStreamerTypes::ClaimMemory claim) const override
        {
            return m_inner.GetReadRequestResult(request, buffer, numBytesRead, claim);
        }
        void CollectStatistics(VQStd::vector<VQ::IO::Statistic>& statistics) override { m_inner.CollectStatistics(statistics); }
        const VQ::IO::IStreamerTypes::Recommendations& GetRecommendations() const override { return m_inner.GetRecommendations(); }
        void SuspendProcessing() override { m_inner.SuspendProcessing(); }
        void ResumeProcessing() override { m_inner.ResumeProcessing(); }
        bool IsSuspended() const override { return m_inner.IsSuspended(); }

        // Reads in the order they were made. Holding the pointers keeps the requests available
        // after the stream that made them is gone.
        std::vector<FileRequestPtr> m_reads;

    private:
        // Stores a copy of the pointer and returns the other, so the caller and m_reads share one
        // request.
        FileRequestPtr Keep(FileRequestPtr request)
        {
            m_reads.push_back(request);
            return request;
        }

        VQ::IO::IStreamer& m_inner;
    };

    // A reschedule is a request of its own that carries the change: only once queued does it reach the read.
    TEST_F(AssetDataStreamFile, ARescheduleReachesTheRead)
    {
        AddTextAsset("read.bin", std::string(4096, 'r'));
        ReadKeepingStreamer streamer(*m_streamer);
        // The registered streamer is swapped for the wrapper before the stream exists, so the
        // stream's read goes through the wrapper.
        VQ::Interface<VQ::IO::IStreamer>::Unregister(m_streamer);
        VQ::Interface<VQ::IO::IStreamer>::Register(&streamer);
        // Holds the read back until the reschedule has been queued as well. Otherwise the read
        // could be finished before the change arrives.
        m_streamer->SuspendProcessing();
        {
            // The stream lives in a block of its own, so it is destroyed while the wrapper it was
            // opened with is still the registered streamer.
            AssetDataStream stream;
            std::atomic<bool> done{ false };
            stream.Open((m_folder / "read.bin").string().c_str(), 0, 4096, std::chrono::microseconds(5'000'000), 10, [&](Status) { done = true; });
            stream.Reschedule(std::chrono::microseconds(1'000'000), 200);
            m_streamer->ResumeProcessing();
            stream.BlockUntilLoadComplete();
            EXPECT_TRUE(DispatchUntil([&] { return done.load(); }));
            EXPECT_TRUE(stream.IsOpen());
        }
        // Put back before the first ASSERT, which would leave the test on failure and keep a
        // destroyed local object registered.
        VQ::Interface<VQ::IO::IStreamer>::Unregister(&streamer);
        VQ::Interface<VQ::IO::IStreamer>::Register(m_streamer);
        // The reschedule is not counted as a read, so one Open leaves one entry.
        ASSERT_EQ(streamer.m_reads.size(), 1u);
        // get_if returns null when the command is of another kind, hence the check before the
        // pointer is used.
        const auto* read = std::get_if<VQ::IO::Requests::ReadRequestData>(&streamer.m_reads.front()->m_request.GetCommand());
        ASSERT_NE(read, nullptr);
        // GetCurrentPriority on the stream would show just what the stream has noted. This looks
        // at the read request itself, where 200 must have replaced 10.
        EXPECT_EQ(static_cast<int>(read->m_priority), 200);
    }

    // The size of a read comes from the asset's catalog entry. One that no buffer can hold gets
    // no buffer from the stream's own allocator (rounded up to the alignment it would wrap round
    // to a few bytes, handed out as the whole size), and the read fails.
    TEST_F(AssetDataStreamFile, ASizeNoBufferCanHoldFailsTheRead)
    {
        constexpr VQ::u64 Largest = std::numeric_limits<VQ::u64>::max();
        VQ::Data::DefaultRequestMemoryAllocator allocator;
        // Rounded up to a multiple of 16, the first two sizes would pass 2^64 and wrap to 0.
        // Largest - 15 is 2^64 - 16, already such a multiple: rounding leaves it as it is, and it
        // still has to be refused for its size.
        for (const VQ::u64 size : { Largest, Largest - 8, Largest - 15 })
        {
            const auto block = allocator.Allocate(size, size, 16);
            EXPECT_EQ(block.m_address, nullptr) << size << " bytes claimed in a block of " << block.m_size;
            // Passes on whatever Allocate returned, so Release has to accept the null address
            // expected here.
            allocator.Release(block.m_address);
        }

        AddTextAsset("range.bin", "0123456789");
        const std::string path = (m_folder / "range.bin").string();
        AssetDataStream stream;
        std::atomic<int> seen{ -1 };
        // The same kind of size, now through the whole path of the stream. The open must still be
        // answered through the callback, with some status other than Completed.
        stream.Open(path.c_str(), 0, Largest - 8, VQ::IO::IStreamerTypes::s_noDeadline, 10, [&](Status status) { seen = static_cast<int>(status); });
        stream.BlockUntilLoadComplete();
        ASSERT_TRUE(DispatchUntil([&] { return seen.load() >= 0; }));
        EXPECT_NE(seen.load(), static_cast<int>(Status::Completed));
        EXPECT_FALSE(stream.IsOpen());
    }

    // The streamer hands back the buffer of a failed read with the size asked for: none of those bytes
    // were read, so the stream holds nothing and does not claim to be open.
    TEST_F(AssetDataStreamFile, AFailedReadLoadsNothing)
    {
        AddTextAsset("range.bin", "0123456789");
        // Two ways to fail: a file that does not exist, and a range that starts at offset 40 of a
        // file with 10 bytes.
        const std::string ranges[] = { (m_folder / "missing.bin").string(), (m_folder / "range.bin").string() };
        for (const std::string& path : ranges)
        {
            // Lives outside the stream's block so that its counts can be read after the stream has
            // been destroyed.
            VqStreamerTest::CountingAllocator allocator;
            {
                AssetDataStream stream(&allocator);
                std::atomic<int> seen{ -1 };
                stream.Open(path.c_str(), 40, 4, VQ::IO::IStreamerTypes::s_noDeadline, 10, [&](Status status) { seen = static_cast<int>(status); });
                stream.BlockUntilLoadComplete();
                ASSERT_TRUE(DispatchUntil([&] { return seen.load() >= 0; }));
                ASSERT_NE(seen.load(), static_cast<int>(Status::Completed)) << path;
                EXPECT_FALSE(stream.IsOpen()) << path;
                char bytes[4] = {};
                EXPECT_EQ(stream.Read(4, bytes), 0u) << path;
                // The length still reports the 4 bytes asked for, so it must not be taken as proof
                // that anything was loaded; IsOpen tells that.
                EXPECT_EQ(stream.GetLength(), 4u);
                stream.Close();
            }
            // Neither the buffer of the failed read nor a lock on the allocator may remain once
            // the stream is gone.
            EXPECT_EQ(allocator.m_allocations.load(), 0) << path;
            EXPECT_EQ(allocator.m_locks.load(), 0) << path;
        }
    }

    // An open stream keeps what it holds: a second open is refused instead of dropping the
    // first buffer (and locking the allocator twice); a read in flight keeps the stream open.
    TEST_F(AssetDataStreamFile, OpenTwiceAndCloseDuringTheReadAreRefused)
    {
        AddTextAsset("range.bin", "0123456789");
        const std::string path = (m_folder / "range.bin").string();
        VqStreamerTest::CountingAllocator allocator;
        {
            VqTest::RecordingTrace trace;
            AssetDataStream stream(&allocator);
            stream.Open(AssetDataStream::Buffer{ 'a', 'b' });
            // Three bytes against the two of the first buffer, so the length alone tells which one
            // the stream kept.
            stream.Open(AssetDataStream::Buffer{ 'x', 'y', 'z' });
            EXPECT_TRUE(trace.HasAssert("Attempting to open the stream when it is already open."));
            std::atomic<int> refused{ -1 };
            // Opening from a file is refused in the same way. The status is checked on the next
            // line, so the callback has to run before Open returns.
            stream.Open(path.c_str(), 0, 4, VQ::IO::IStreamerTypes::s_noDeadline, 10, [&](Status status) { refused = static_cast<int>(status); });
            EXPECT_EQ(refused.load(), static_cast<int>(Status::Failed)) << "the refused open still answers its caller";
            EXPECT_EQ(stream.GetLength(), 2u);
            char bytes[3] = {};
            // Asks for three bytes and gets the two there are. The third byte of the array stays
            // zero and ends the string.
            EXPECT_EQ(stream.Read(3, bytes), 2u);
            EXPECT_STREQ(bytes, "ab");
            // One lock for three calls of Open: the two refused ones did not take another.
            EXPECT_EQ(allocator.m_locks.load(), 1);
        }
        // The stream was not closed by hand, so its destructor has to give the lock back.
        EXPECT_EQ(allocator.m_locks.load(), 0);
        EXPECT_EQ(allocator.m_allocations.load(), 0);

        VqTest::RecordingTrace trace;
        m_streamer->SuspendProcessing();
        AssetDataStream stream(&allocator);
        std::atomic<bool> done{ false };
        stream.Open(path.c_str(), 2, 5, VQ::IO::IStreamerTypes::s_noDeadline, 10, [&](Status) { done = true; });
        // The read is still queued because of the suspension, so the close is refused. The read
        // then completes as usual and the stream ends up open.
        stream.Close();
        EXPECT_TRUE(trace.HasAssert("Attempting to close a stream with a read request in flight."));
        m_streamer->ResumeProcessing();
        stream.BlockUntilLoadComplete();
        ASSERT_TRUE(DispatchUntil([&] { return done.load(); }));
        ASSERT_TRUE(stream.IsOpen());
        char text[6] = {};
        EXPECT_EQ(stream.Read(5, text), 5u);
        EXPECT_STREQ(text, "23456");
        stream.Close();
        EXPECT_EQ(allocator.m_allocations.load(), 0);
        EXPECT_EQ(allocator.m_locks.load(), 0);
    }

    // The completion of a read writes the buffer into the stream: a stream destroyed while the
    // read is queued cancels it and returns only once the completion is done with it.
    TEST_F(AssetDataStreamFile, DestroyedWhileItsReadIsInFlightWaitsForTheCompletion)
    {
        AddTextAsset("big.bin", std::string(1 << 20, 'x'));
        const std::string path = (m_folder / "big.bin").string();
        VqStreamerTest::CountingAllocator allocator;
        m_streamer->SuspendProcessing();
        // Held by pointer so that another thread can destroy it while this one watches.
        auto stream = std::make_unique<AssetDataStream>(&allocator);
        // A shared counter that hands out places in order: whichever of the callback and the end
        // of the destructor comes first takes 1, the other 2.
        std::atomic<int> events{ 0 };
        std::atomic<int> callbackAt{ 0 };
        stream->Open(path.c_str(), 0, 1 << 20, VQ::IO::IStreamerTypes::s_noDeadline, 10, [&](Status) { callbackAt = ++events; });
        ASSERT_TRUE(stream->HasRequestInFlight());
        std::atomic<int> destroyedAt{ 0 };
        // The destructor blocks until the read is done, and the read cannot go on until this
        // thread resumes the streamer. Destroying the stream here directly would therefore never
        // return.
        std::thread destroyer(
            [&]
            {
                stream.reset();
                destroyedAt = ++events;
            });
        // Gives the destructor time to return too early. A slow thread cannot cause a false
        // failure, since destroyedAt then simply stays 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(destroyedAt.load(), 0) << "the destructor returned with the read still queued";
        m_streamer->ResumeProcessing();
        destroyer.join();
        // The callback ran even though the stream was being destroyed, and it ran before the
        // destructor returned.
        EXPECT_EQ(callbackAt.load(), 1);
        EXPECT_EQ(destroyedAt.load(), 2);
        EXPECT_EQ(allocator.m_allocations.load(), 0) << "the buffer of the read was never given back";
        EXPECT_EQ(allocator.m_locks.load(), 0);
    }

    // From inside its completion callback the stream can be asked, waited on, closed, reopened
    // or destroyed: nothing hangs, and once the stream is gone every buffer and lock is back.
    TEST_F(AssetDataStreamFile, TheCompletionCallbackMayUseOrEndItsStream)
    {
        AddTextAsset("range.bin", "0123456789");
        const std::string path = (m_folder / "range.bin").string();
        struct Case
        {
            const char* name;
            // Receives the owning pointer by reference, so a case can destroy the stream as well
            // as use it.
            std::function<void(std::unique_ptr<AssetDataStream>&)> inside;
        };
        const Case cases[] = {
            { "ask", [](std::unique_ptr<AssetDataStream>& s) { EXPECT_FALSE(s->HasRequestInFlight()); EXPECT_TRUE(s->IsOpen()); } },
            { "wait", [](std::unique_ptr<AssetDataStream>& s) { s->BlockUntilLoadComplete(); } },
            { "cancel and reschedule", [](std::unique_ptr<AssetDataStream>& s) { s->RequestCancel(); s->Reschedule(std::chrono::microseconds(1), 200); } },
            { "read", [](std::unique_ptr<AssetDataStream>& s) { char b[4]; EXPECT_EQ(s->Read(4, b), 4u); } },
            { "close and reopen", [](std::unique_ptr<AssetDataStream>& s) { s->Close(); s->Open(AssetDataStream::Buffer{ 1, 2 }); } },
            { "destroy", [](std::unique_ptr<AssetDataStream>& s) { s.reset(); } },
        };
        for (const Case& c : cases)
        {
            // A new allocator for each case, so buffers or locks left over are charged to the case
            // that left them.
            VqStreamerTest::CountingAllocator allocator;
            auto stream = std::make_unique<AssetDataStream>(&allocator);
            std::atomic<bool> done{ false };
            stream->Open(path.c_str(), 2, 5, VQ::IO::IStreamerTypes::s_noDeadline, 10,
                [&](Status)
                {
                    // The read counts as finished here although its callback is still running. If
                    // it did not, the "wait" and "destroy" cases would wait for the very call they
                    // are made from.
                    c.inside(stream);
                    // Set after the action has returned, so an action that hangs shows as a failed
                    // wait under the name of its case.
                    done = true;
                });
            ASSERT_TRUE(DispatchUntil([&] { return done.load(); })) << c.name;
            // Does nothing in the "destroy" case, where the callback has already emptied the
            // pointer. In the others this is where the remaining buffer and lock have to come
            // back.
            stream.reset();
            EXPECT_EQ(allocator.m_allocations.load(), 0) << c.name;
            EXPECT_EQ(allocator.m_locks.load(), 0) << c.name;
        }
    }
} // namespace

namespace
{
    // An empty range, or a read with no streamer to run it, completes inside Open: a callback
    // that ends its stream there must find nothing of the stream used after it returns.
    TEST_F(AssetDataStreamFile, ACompletionInsideOpenMayEndItsStream)
    {
        AddTextAsset("range.bin", "0123456789");
        const std::string path = (m_folder / "range.bin").string();
        struct Case
        {
            const char* name;
            VQ::u64 size;
            // Set to false, the row takes the registered streamer away for the length of its Open,
            // so there is nothing that could run the read.
            bool withStreamer;
            Status expected;
        };
        const Case cases[] = {
            { "empty range", 0, true, Status::Completed },
            { "no streamer", 4, false, Status::Failed },
        };
        for (const Case& c : cases)
        {
            if (!c.withStreamer)
            {
                VQ::Interface<VQ::IO::IStreamer>::Unregister(m_streamer);
            }
            VqStreamerTest::CountingAllocator allocator;
            auto stream = std::make_unique<AssetDataStream>(&allocator);
            // Pending marks that the callback has not run; neither row expects it as a result. The
            // variables can be plain ones because the callback runs inside Open, on this thread.
            Status seen = Status::Pending;
            void* freed = nullptr;
            stream->Open(path.c_str(), 0, c.size, VQ::IO::IStreamerTypes::s_noDeadline, 10,
                [&](Status status)
                {
                    seen = status;
                    // The stream ends here; its storage is wiped and kept until Open returns, so
                    // that any later use of it fails in every build instead of reading stale bytes.
                    AssetDataStream* raw = stream.release();
                    raw->~AssetDataStream();
                    std::memset(static_cast<void*>(raw), 0, sizeof(AssetDataStream));
                    // Handed out for the plain operator delete after Open, which releases storage
                    // without running the destructor a second time. Had the callback not run, the
                    // pointer would still be null, which operator delete accepts.
                    freed = raw;
                });
            ::operator delete(freed);
            // Undone in the same pass, so the missing streamer stays confined to the row that
            // asked for it.
            if (!c.withStreamer)
            {
                VQ::Interface<VQ::IO::IStreamer>::Register(m_streamer);
            }
            EXPECT_EQ(seen, c.expected) << c.name;
            EXPECT_EQ(allocator.m_locks.load(), 0) << c.name;
        }
    }
} // namespace

namespace
{
    // A waiter is told the load is complete only once the load callback has run: whatever the
    // callback records about the load is there when BlockUntilLoadComplete returns.
    TEST_F(AssetDataStreamFile, AWaiterReturnsOnlyAfterTheLoadCallback)
    {
        AddTextAsset("range.bin", "0123456789");
        const std::string path = (m_folder / "range.bin").string();
        AssetDataStream stream;
        // Two promises steer the callback: entered tells the test that it has begun, and release
        // holds it there until the test lets it go on.
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> callbackDone{ false };
        // The test waits for the callback without dispatching any events, so this relies on the
        // load callback running on a thread other than this one.
        stream.Open(path.c_str(), 2, 5, VQ::IO::IStreamerTypes::s_noDeadline, 10,
            [&](Status)
            {
                entered.set_value();
                released.wait();
                callbackDone = true;
            });
        // Makes sure the callback is already running when the waiter starts. The limit turns a
        // callback that never comes into a failure instead of a hang.
        ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        std::atomic<bool> waiterBack{ false };
        std::atomic<bool> sawCallbackDone{ false };
        std::thread waiter(
            [&]
            {
                stream.BlockUntilLoadComplete();
                // Read straight after the wait returns, so it records whether the callback had
                // finished at that moment. A check made after the join would come too late to
                // tell.
                sawCallbackDone = callbackDone.load();
                waiterBack = true;
            });
        // Time for the waiter to return too early. If its thread starts late, waiterBack is still
        // false and the check passes all the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(waiterBack.load()) << "the waiter returned while the load callback was still running";
        // Must come before the join: the waiter waits for the callback, and the callback waits for
        // this promise.
        release.set_value();
        waiter.join();
        EXPECT_TRUE(sawCallbackDone.load());
        EXPECT_TRUE(stream.IsOpen());
    }
} // namespace
