/*
 * Drives a storage drive directly, with no streamer or scheduler above it, and checks the slot
 * list and the averaging window as separate units. The fixture owns the context that every request
 * comes from. A test gives its drive that context first, then creates a request and hands it to
 * Run, which pushes it through the drive and returns the outcome. The estimate tests call
 * UpdateCompletionEstimates instead, and the cancel test queues and executes by hand to control
 * the order. Files come from MakeFile, whose bytes depend on position and seed, so a wrong offset
 * or a wrong file shows up in the data.
 */
#include "Common/RecordingTrace.h"
#include "IO/Streamer/DriveRequestRun.h"
#include "IO/Streamer/StreamerTestHelpers.h"
#include <Tests/Support/ReadBesideFifo.h>

#include <VqCore/IO/Streamer/MovingWindow.h>
#include <VqCore/IO/Streamer/RecentlyUsedIndex.h>
#include <VqCore/IO/Streamer/StorageDrive.h>
#include <VqCore/IO/Streamer/StreamerContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VQ::IO::FileRequest;
    using VQ::IO::RecentlyUsedIndex;
    using VQ::IO::RequestPath;
    using VQ::IO::StorageDrive;
    using Status = VQ::IO::IStreamerTypes::RequestStatus;
    using TimePoint = VQ::IO::IStreamerTypes::TimePoint;

    // Walks the links from the front, the next slot to be reused, to the back, the one used last.
    // The bound lets through one entry more than the index holds, so a list that loops back on
    // itself yields five entries for four slots and fails the comparison instead of hanging the
    // test.
    std::vector<VQ::u32> Order(const RecentlyUsedIndex& index)
    {
        std::vector<VQ::u32> order;
        for (VQ::u32 i = index.GetFront(); i != RecentlyUsedIndex::None && order.size() <= index.GetSize(); i = index.GetNext(i))
        {
            order.push_back(i);
        }
        return order;
    }

    TEST(StorageDriveHelpers, RecentlyUsedIndexKeepsOneList)
    {
        struct Step
        {
            char m_operation; // 't' touch, 'l' touch least recently used, 'f' flush, 'r' reset
            // For 'l' this is the index the call must return, not an argument; for 'r' it is
            // ignored.
            VQ::u32 m_index;
            std::vector<VQ::u32> m_order;
        };
        // Each row starts from the order the row before it left, so rows can't be moved or dropped
        // on their own. A touch moves an entry to the back and a flush moves it to the front:
        // flushing 0 in 3, 1, 0, 2 gives 0, 3, 1, 2. The repeated flush of 2 shows that flushing
        // the entry already in front changes nothing.
        const Step steps[] = {
            { 't', 3, { 0, 1, 2, 3 } },
            { 't', 1, { 0, 2, 3, 1 } },
            { 't', 0, { 2, 3, 1, 0 } },
            { 'l', 2, { 3, 1, 0, 2 } },
            { 'f', 0, { 0, 3, 1, 2 } },
            { 'f', 2, { 2, 0, 3, 1 } },
            { 'f', 2, { 2, 0, 3, 1 } },
            { 't', 0, { 2, 3, 1, 0 } },
            { 'r', 0, { 0, 1, 2, 3 } },
        };
        // A new index lists its entries in ascending order. The first row relies on that: touching
        // 3, already at the back, leaves 0, 1, 2, 3.
        RecentlyUsedIndex index(4);
        for (const Step& step : steps)
        {
            switch (step.m_operation)
            {
            case 't':
                index.Touch(step.m_index);
                break;
            case 'l':
                EXPECT_EQ(index.TouchLeastRecentlyUsed(), step.m_index);
                break;
            case 'f':
                index.FlushEntry(step.m_index);
                break;
            default:
                index.Reset();
                break;
            }
            EXPECT_EQ(Order(index), step.m_order) << step.m_operation << step.m_index;
            // Order only follows the forward links from the front, so the back has to be compared
            // separately.
            EXPECT_EQ(index.GetBack(), step.m_order.back());
        }

        VqTest::RecordingTrace trace;
        // With four entries the last valid index is 3, so 4 is the first one out of bounds.
        index.Touch(4);
        EXPECT_TRUE(trace.Saw("Index out of bounds while calling Touch in Recently Used Index."));
        // One entry is too few for a separate front and back and is reported, yet the index must
        // still work: entry 0 is both ends and is returned each time.
        RecentlyUsedIndex single(1);
        EXPECT_TRUE(trace.Saw("At least 2 entries are needed in order to have a separate front and back."));
        EXPECT_EQ(single.TouchLeastRecentlyUsed(), 0u);
        EXPECT_EQ(single.TouchLeastRecentlyUsed(), 0u);
    }

    TEST(StorageDriveHelpers, MovingWindowAveragesTheLast128Samples)
    {
        VQ::IO::MovingWindow<VQ::s64> window;
        // An empty window averages to 0 rather than dividing by a count of zero.
        EXPECT_EQ(window.CalculateAverage(), 0);
        // 200 samples go into a window of 128, so the oldest 72, the values 1 to 72, drop out
        // again.
        for (VQ::s64 i = 1; i <= 200; ++i)
        {
            window.PushEntry(i);
        }
        // The window holds 73..200.
        EXPECT_EQ(window.GetTotal(), (73 + 200) * 128 / 2);
        // The total is 17472, and 17472 / 128 is 136.5, which integer division cuts to 136.
        EXPECT_EQ(window.CalculateAverage(), (73 + 200) * 128 / 2 / 128);
        // The minimum, maximum and count cover everything ever pushed, not just the window: 1 left
        // the window long ago and is still the minimum.
        EXPECT_EQ(window.GetMinimum(), 1);
        EXPECT_EQ(window.GetMaximum(), 200);
        EXPECT_EQ(window.GetNumRecorded(), 200u);
    }

    // Gives each test a fresh context and short ways to run one request to its end. Drives are
    // locals of the test body, so they are gone before TearDown releases the context they were
    // given.
    class StorageDriveTest : public VqStreamerTest::StreamerFixture
    {
    protected:
        void SetUp() override
        {
            StreamerFixture::SetUp();
            m_context = VQStd::make_unique<VQ::IO::StreamerContext>();
        }
        void TearDown() override
        {
            // The context goes before the base fixture is torn down, the reverse of the order in
            // SetUp.
            m_context.reset();
            StreamerFixture::TearDown();
        }

        using Outcome = VqStreamerTest::DriveOutcome;

        Outcome Run(StorageDrive& drive, FileRequest* request) { return VqStreamerTest::RunToEnd(drive, *m_context, request); }

        // Runs one read with no parent request and returns only its status. The bytes land in
        // buffer, which the caller checks itself, also after a failed read.
        Status Read(StorageDrive& drive, const RequestPath& path, void* buffer, VQ::u64 offset, VQ::u64 size)
        {
            FileRequest* read = m_context->GetNewInternalRequest();
            read->CreateRead(nullptr, buffer, size, path, offset, size);
            return Run(drive, read).m_status;
        }

        // Asks the drive for its file lock report and returns the paths in the order reported, one
        // for each file it holds open. The values must be strings: std::get throws on any other
        // kind.
        std::vector<std::string> FileLocks(StorageDrive& drive)
        {
            VQStd::vector<VQ::IO::Statistic> output;
            FileRequest* report = m_context->GetNewInternalRequest();
            report->CreateReport(output, VQ::IO::IStreamerTypes::ReportType::FileLocks);
            EXPECT_EQ(Run(drive, report).m_status, Status::Completed);
            std::vector<std::string> locks;
            for (const VQ::IO::Statistic& statistic : output)
            {
                locks.push_back(std::get<VQStd::string>(statistic.GetValue()).c_str());
            }
            return locks;
        }

        VQStd::unique_ptr<VQ::IO::StreamerContext> m_context;
    };

    TEST_F(StorageDriveTest, FreshDriveEstimatesFromOneBytePerMicrosecond)
    {
        StorageDrive drive(4);
        drive.SetContext(*m_context);
        // No file is created under this name, and the reads below have no buffer: an estimate is
        // worked out without touching the file.
        const RequestPath path(VQ::IO::PathView("/not/cached.bin"));
        struct Case
        {
            VQ::u64 m_offset;
            std::chrono::nanoseconds m_expected;
        };
        // 1000 bytes at one byte per microsecond take 1000 microseconds. The read at offset 0
        // costs just that; the one at offset 10 is charged 12 milliseconds more, 13 in all.
        const Case cases[] = { { 0, std::chrono::microseconds(1000) }, { 10, std::chrono::milliseconds(12) + std::chrono::microseconds(1000) } };
        for (const Case& c : cases)
        {
            FileRequest* read = m_context->GetNewInternalRequest();
            read->CreateRead(nullptr, nullptr, 1000, path, c.m_offset, 1000);
            FileRequest* client = m_context->GetNewInternalRequest();
            // A client's read request that still waits behind the internal read. It asks for the
            // same bytes and must end up with the same estimate.
            client->CreateReadRequest(path, nullptr, 0, 0, 1000, VQ::IO::Requests::NoDeadline, 0);
            VQ::IO::RequestQueue pending{ read, client };
            VQStd::vector<FileRequest*> scratch;
            // A fixed point in time makes the differences below exact, whatever the clock says.
            const TimePoint now(std::chrono::seconds(5));
            drive.UpdateCompletionEstimates(now, scratch, pending.begin(), pending.end());
            EXPECT_EQ(read->GetEstimatedCompletion() - now, c.m_expected) << c.m_offset;
            EXPECT_EQ(client->GetEstimatedCompletion(), read->GetEstimatedCompletion());
            // Neither request is ever queued on the drive, so the test hands both back to the
            // context itself.
            m_context->RecycleRequest(read);
            m_context->RecycleRequest(client);
        }
    }

    TEST_F(StorageDriveTest, HandleCacheReusesTheLeastRecentlyUsedSlot)
    {
        // Two slots for three files: a and b fill them, and c then has to push out a, the one used
        // longest ago.
        StorageDrive drive(2);
        drive.SetContext(*m_context);
        const RequestPath a(VQ::IO::PathView(MakeFile("a.bin", 100, 1).c_str()));
        const RequestPath b(VQ::IO::PathView(MakeFile("b.bin", 100, 2).c_str()));
        const RequestPath c(VQ::IO::PathView(MakeFile("c.bin", 100, 3).c_str()));
        unsigned char buffer[60] = {};

        EXPECT_EQ(Read(drive, a, buffer, 0, 50), Status::Completed);
        EXPECT_EQ(Read(drive, a, buffer, 50, 50), Status::Completed);
        // The second read started at byte 50, so buffer[49] is the file's last byte, 99.
        EXPECT_EQ(buffer[49], ExpectedByte(99, 1));
        // Two reads of the same file share one handle, so it is listed once.
        EXPECT_EQ(FileLocks(drive), (std::vector<std::string>{ a.GetAbsolutePathCStr() }));
        EXPECT_EQ(Read(drive, b, buffer, 0, 10), Status::Completed);
        EXPECT_EQ(Read(drive, c, buffer, 0, 10), Status::Completed);
        EXPECT_EQ(buffer[9], ExpectedByte(9, 3));
        EXPECT_EQ(drive.FindFileInCache(a), RecentlyUsedIndex::None);
        EXPECT_NE(drive.FindFileInCache(b), RecentlyUsedIndex::None);
        EXPECT_NE(drive.FindFileInCache(c), RecentlyUsedIndex::None);

        // A flushed slot is the next one reused, so b survives the read of a.
        FileRequest* flush = m_context->GetNewInternalRequest();
        // At this point b is the least recently used of the two, so without the flush the next
        // read of a would take b's slot.
        flush->CreateFlush(c);
        EXPECT_EQ(Run(drive, flush).m_status, Status::Completed);
        EXPECT_EQ(Read(drive, a, buffer, 0, 10), Status::Completed);
        EXPECT_NE(drive.FindFileInCache(b), RecentlyUsedIndex::None);
        EXPECT_EQ(drive.FindFileInCache(c), RecentlyUsedIndex::None);

        // A short read fails but keeps the handle.
        EXPECT_EQ(Read(drive, b, buffer, 90, 20), Status::Failed);
        // The file ends after ten of the twenty bytes. Those ten, 90 to 99, are still delivered,
        // so buffer[9] holds byte 99 although the read is reported as failed.
        EXPECT_EQ(buffer[9], ExpectedByte(99, 2));
        EXPECT_NE(drive.FindFileInCache(b), RecentlyUsedIndex::None);

        const RequestPath missing(VQ::IO::PathView((m_folder / "missing.bin").string().c_str()));
        // Opening fails here, and that must not cost b, the file used last, its slot.
        EXPECT_EQ(Read(drive, missing, buffer, 0, 10), Status::Failed);
        EXPECT_NE(drive.FindFileInCache(b), RecentlyUsedIndex::None);

        FileRequest* flushAll = m_context->GetNewInternalRequest();
        flushAll->CreateFlushAll();
        EXPECT_EQ(Run(drive, flushAll).m_status, Status::Completed);
        // After a full flush no slot may still hold a file open.
        EXPECT_TRUE(FileLocks(drive).empty());
    }

    TEST_F(StorageDriveTest, ExistenceChecksAndSizeQueries)
    {
        StorageDrive drive(2);
        drive.SetContext(*m_context);
        const RequestPath full(VQ::IO::PathView(MakeFile("full.bin", 321).c_str()));
        const RequestPath empty(VQ::IO::PathView(MakeFile("empty.bin", 0).c_str()));
        const RequestPath missing(VQ::IO::PathView((m_folder / "missing.bin").string().c_str()));
        struct Case
        {
            const RequestPath* m_path;
            bool m_exists;
            Status m_sizeStatus;
            VQ::u64 m_size;
        };
        // The empty file tells the two queries apart: it exists, but asking for its size fails, so
        // a size of 0 is not handed out as a success.
        const Case cases[] = { { &full, true, Status::Completed, 321 }, { &empty, true, Status::Failed, 0 }, { &missing, false, Status::Failed, 0 } };
        for (const Case& c : cases)
        {
            FileRequest* exists = m_context->GetNewInternalRequest();
            exists->CreateFileExistsCheck(*c.m_path);
            const Outcome existsOutcome = Run(drive, exists);
            EXPECT_EQ(existsOutcome.m_found, c.m_exists);
            // The drive answers the check through m_found and leaves the status at Processing,
            // whether or not the file is there. The status alone says nothing about the file.
            EXPECT_EQ(existsOutcome.m_status, Status::Processing);

            FileRequest* size = m_context->GetNewInternalRequest();
            size->CreateFileMetaDataRetrieval(*c.m_path);
            const Outcome sizeOutcome = Run(drive, size);
            EXPECT_EQ(sizeOutcome.m_status, c.m_sizeStatus);
            EXPECT_EQ(sizeOutcome.m_size, c.m_size);
        }

        // Through an open handle as well.
        unsigned char buffer[4];
        EXPECT_EQ(Read(drive, full, buffer, 0, 4), Status::Completed);
        FileRequest* size = m_context->GetNewInternalRequest();
        size->CreateFileMetaDataRetrieval(full);
        EXPECT_EQ(Run(drive, size).m_size, 321u);
    }

    // A slot that holds no file keeps an empty, invalid path; a path that could not be made (too
    // long for the fixed path) is the same empty, invalid path, and must not find that slot: the
    // file is not there, whether the drive is fresh or its slot was flushed.
    TEST_F(StorageDriveTest, AnUnmadePathFindsNoEmptySlot)
    {
        StorageDrive drive(2);
        drive.SetContext(*m_context);
        const RequestPath kept(VQ::IO::PathView(MakeFile("kept.bin", 16).c_str()));
        // One trace spans both passes, so the assert looked for at the end of the loop is caught
        // from either state of the drive.
        VqTest::RecordingTrace trace;
        // 1100 letters in the name alone are more than the fixed path can hold. The assert on
        // IsValid makes sure of that, as the test would prove nothing with a path that fits.
        const std::string longText = m_folder.string() + "/" + std::string(1100, 'a');
        const RequestPath tooLong(VQ::IO::PathView(longText.c_str()));
        ASSERT_FALSE(tooLong.IsValid());
        unsigned char buffer[4];
        // The fresh drive has to come first: once the read in the second pass has filled a slot,
        // that state can't be had again.
        for (const bool flushed : { false, true })
        {
            if (flushed)
            {
                // Fills a slot and empties it again. Both steps are asserted, because otherwise
                // the second pass would only repeat the first.
                ASSERT_EQ(Read(drive, kept, buffer, 0, 4), Status::Completed);
                FileRequest* flush = m_context->GetNewInternalRequest();
                flush->CreateFlush(kept);
                ASSERT_EQ(Run(drive, flush).m_status, Status::Completed);
            }
            EXPECT_EQ(drive.FindFileInCache(tooLong), RecentlyUsedIndex::None) << flushed;
            FileRequest* exists = m_context->GetNewInternalRequest();
            exists->CreateFileExistsCheck(tooLong);
            EXPECT_FALSE(Run(drive, exists).m_found) << flushed;
            FileRequest* size = m_context->GetNewInternalRequest();
            size->CreateFileMetaDataRetrieval(tooLong);
            EXPECT_EQ(Run(drive, size).m_status, Status::Failed) << flushed;
            // This assert would mean that the lookup matched an empty slot and the drive then went
            // looking for its handle.
            EXPECT_FALSE(trace.HasAssert("doesn't have an associated file handle")) << flushed;
        }
    }

    TEST_F(StorageDriveTest, CancelRemovesPendingWorkOfItsTarget)
    {
        StorageDrive drive(2);
        drive.SetContext(*m_context);
        const RequestPath path(VQ::IO::PathView(MakeFile("cancel.bin", 64).c_str()));
        unsigned char buffer[8];

        VQ::IO::FileRequestPtr target = m_context->GetNewExternalRequest();
        VQ::IO::FileRequestPtr other = m_context->GetNewExternalRequest();
        FileRequest* targetLink = m_context->GetNewInternalRequest();
        FileRequest* otherLink = m_context->GetNewInternalRequest();
        // The two external requests stand in for clients' requests. Each becomes the parent of one
        // read below, which is how the cancel finds the work that belongs to its target.
        target->m_request.CreateWait(nullptr);
        other->m_request.CreateWait(nullptr);
        // The link gets its own copy of the pointer, so target and other can still be used for the
        // checks at the end.
        targetLink->CreateRequestLink(VQ::IO::FileRequestPtr(target));
        otherLink->CreateRequestLink(VQ::IO::FileRequestPtr(other));
        FileRequest* targetRead = m_context->GetNewInternalRequest();
        FileRequest* otherRead = m_context->GetNewInternalRequest();
        targetRead->CreateRead(&target->m_request, buffer, 8, path, 0, 8);
        otherRead->CreateRead(&other->m_request, buffer, 8, path, 0, 8);
        // Both reads must be waiting before the cancel arrives, and nothing has been executed yet,
        // so the target's read is still there to be removed.
        drive.QueueRequest(targetRead);
        drive.QueueRequest(otherRead);

        FileRequest* cancel = m_context->GetNewInternalRequest();
        cancel->CreateCancel(target);
        drive.QueueRequest(cancel);
        // Queueing the cancel is enough: it is completed, and the target's read canceled, before
        // the drive executes anything.
        EXPECT_EQ(cancel->GetStatus(), Status::Completed);
        EXPECT_EQ(targetRead->GetStatus(), Status::Canceled);
        // The first call carries out the other read. The second finds nothing to do, which shows
        // that the canceled read did not stay in the queue.
        EXPECT_TRUE(drive.ExecuteRequests());
        EXPECT_FALSE(drive.ExecuteRequests());
        EXPECT_EQ(otherRead->GetStatus(), Status::Completed);
        // Finalizing passes each read's result on to its parent, so only after this do the two
        // external requests show Canceled and Completed.
        EXPECT_TRUE(m_context->FinalizeCompletedRequests());
        EXPECT_EQ(target->m_request.GetStatus(), Status::Canceled);
        EXPECT_EQ(other->m_request.GetStatus(), Status::Completed);
        m_context->FinalizeCompletedRequests();
    }

    // A pipe standing at the name has no bytes to read as a file, and opening it waits for a writer: the read
    // fails instead of holding the streamer's thread, and a file put there afterwards is read.
    TEST_F(StorageDriveTest, AReadOfAPipeFailsAndTheFilePutThereIsReadAfterwards)
    {
        StorageDrive drive(2);
        drive.SetContext(*m_context);
        const std::filesystem::path pipe = m_folder / "pipe.bin";
        const RequestPath path(VQ::IO::PathView(pipe.string().c_str()));
        unsigned char buffer[10] = {};
        // The helper runs the read while a pipe stands at that name, and returns the read's
        // status.
        EXPECT_EQ(VqTest::ReadBesideFifo(pipe, [&] { return Read(drive, path, buffer, 0, 10); }), Status::Failed);
        // A failed open leaves no slot behind, so the next read of this path has to open the name
        // afresh.
        EXPECT_EQ(drive.FindFileInCache(path), RecentlyUsedIndex::None);

        // The pipe must be gone before the file is made: writing to the same name would otherwise
        // open the pipe instead of creating a file.
        std::filesystem::remove(pipe);
        MakeFile("pipe.bin", 10, 4);
        EXPECT_EQ(Read(drive, path, buffer, 0, 10), Status::Completed);
        EXPECT_EQ(buffer[9], ExpectedByte(9, 4));
    }

    // An offset the handle cannot be moved to fails the read: the bytes at wherever the handle
    // stood are never handed out as the ones asked for. The handle still serves later reads.
    TEST_F(StorageDriveTest, AReadAtAnOffsetTheFileCannotSeekToFails)
    {
        StorageDrive drive(2);
        drive.SetContext(*m_context);
        const RequestPath path(VQ::IO::PathView(MakeFile("far.bin", 100, 1).c_str()));
        // The first offset is 2^63, one more than a signed 64-bit position can hold. The second is
        // 2^64 - 10, where adding the ten bytes to read wraps round to 0.
        for (const VQ::u64 offset : { VQ::u64(1) << 63, ~VQ::u64(0) - 9 })
        {
            unsigned char buffer[10] = {};
            EXPECT_EQ(Read(drive, path, buffer, offset, 10), Status::Failed) << offset;
        }
        unsigned char buffer[10] = {};
        EXPECT_EQ(Read(drive, path, buffer, 20, 10), Status::Completed);
        // Byte 20 in front shows that the drive moved the handle to the new offset after the two
        // failed attempts.
        EXPECT_EQ(buffer[0], ExpectedByte(20, 1));
    }

    // Once the starting sample has left the window, a window of reads that returned nothing holds
    // no bytes: the drive's speed is then unknown and estimates fall back to one byte per
    // microsecond instead of dividing by zero.
    TEST_F(StorageDriveTest, EstimatesAfterAWindowOfEmptyReadsUseTheStartingSpeed)
    {
        StorageDrive drive(2);
        drive.SetContext(*m_context);
        const RequestPath path(VQ::IO::PathView(MakeFile("short.bin", 100, 1).c_str()));
        unsigned char buffer[10] = {};
        // As many reads as the window has entries, which is just enough to push out the starting
        // sample.
        for (int i = 0; i < 128; ++i)
        {
            // Offset 200 lies beyond the end of the 100-byte file, so each read fails without
            // delivering a byte.
            ASSERT_EQ(Read(drive, path, buffer, 200, 10), Status::Failed);
        }
        FileRequest* read = m_context->GetNewInternalRequest();
        read->CreateRead(nullptr, nullptr, 1000, path, 0, 1000);
        VQ::IO::RequestQueue pending{ read };
        VQStd::vector<FileRequest*> scratch;
        const TimePoint now(std::chrono::seconds(5));
        drive.UpdateCompletionEstimates(now, scratch, pending.begin(), pending.end());
        // The active file is the drive's own copy of the path: a file switch, then the transfer.
        EXPECT_EQ(read->GetEstimatedCompletion() - now, std::chrono::milliseconds(12) + std::chrono::microseconds(1000));
        m_context->RecycleRequest(read);
    }
} // namespace
