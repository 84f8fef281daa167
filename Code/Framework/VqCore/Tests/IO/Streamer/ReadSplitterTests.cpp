/*
 * Checks how ReadSplitter cuts reads into bounded sub-reads, hands them on whole or routes them
 * through the slots of its own buffer. Most tests put a recording stage below the splitter: a read
 * goes in through QueueRead, its sub-reads collect in m_queued, and the test completes them by
 * hand so that the states in between can be inspected. Completing a sub-read also runs the
 * context's finalization, which can make the splitter queue more or finish the parent into
 * m_finished. The last tests run the splitter over a StorageDrive in a started streamer and
 * compare the results with the files' bytes.
 */
#include "Common/RecordingTrace.h"
#include "IO/Streamer/StreamStackTestHelpers.h"

#include <VqCore/IO/Streamer/ReadSplitter.h>
#include <VqCore/IO/Streamer/StorageDrive.h>
#include <VqCore/IO/Streamer/StreamerContext.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    using VQ::u64;
    using VQ::IO::FileRequest;
    using VQ::IO::ReadSplitter;
    using VqStreamerTest::RecordingStage;
    using VqStreamerTest::Status;
    namespace Requests = VQ::IO::Requests;

    //! A splitter over a recording stage; the test plays the stages below and completes the sub-reads.
    class ReadSplitterTest : public VqStreamerTest::StreamerFixture
    {
    protected:
        void SetUp() override
        {
            // The base fixture is set up first and torn down last, so the context lives entirely
            // within it.
            StreamerFixture::SetUp();
            m_contextStorage = std::make_unique<VQ::IO::StreamerContext>();
        }
        void TearDown() override
        {
            // The splitter goes before the context that SetContext gave it.
            m_splitter.reset();
            m_contextStorage.reset();
            StreamerFixture::TearDown();
        }

        // Starts over with a new splitter and recorder, so a second call within one test finds
        // m_queued empty, while m_finished keeps the earlier results. The number of slots follows
        // from the last sizes: a bufferSize of 8192 with a maxReadSize of 4096 gives two, and 1024
        // with 4096 gives none.
        void Build(u64 maxReadSize, VQ::u32 memoryAlignment, VQ::u32 sizeAlignment, u64 bufferSize, bool adjustOffset, bool splitAligned)
        {
            m_splitter = VQStd::make_shared<ReadSplitter>(maxReadSize, memoryAlignment, sizeAlignment, bufferSize, adjustOffset, splitAligned);
            m_recorder = VQStd::make_shared<RecordingStage>();
            m_splitter->SetNext(m_recorder);
            m_splitter->SetContext(Context());
            // Complete copies from here, so the reads it serves must end within these 200000
            // bytes; a larger read has to be completed with Finish.
            m_file.resize(200000);
            for (std::size_t i = 0; i < m_file.size(); ++i)
            {
                m_file[i] = ExpectedByte(i);
            }
        }

        //! A read as the stage above would hand it over; its status is recorded when it completes.
        FileRequest* QueueRead(void* output, u64 offset, u64 size)
        {
            FileRequest* read = Context().GetNewInternalRequest();
            read->CreateRead(nullptr, output, size, m_path, offset, size);
            // The callback sits on the read itself and not on its sub-reads, so m_finished gets
            // one entry for each completed QueueRead, in order of completion.
            read->SetCompletionCallback([this](FileRequest& done) { m_finished.push_back(done.GetStatus()); });
            m_splitter->QueueRequest(read);
            return read;
        }

        //! Serves one recorded sub-read from the file and lets the context finalize it.
        void Complete(FileRequest* subRead)
        {
            // The destination is taken from the sub-read, so this works both for a slot and for
            // the caller's own buffer. With a slot, the bytes reach the caller only during the
            // finalization in Finish, so outputs can be compared only after that.
            auto& read = std::get<Requests::ReadData>(subRead->GetCommand());
            memcpy(read.m_output, m_file.data() + read.m_offset, read.m_size);
            Finish(subRead);
        }

        //! Completes a request that reached the recording stage, as the stage below would.
        void Finish(FileRequest* request)
        {
            request->SetStatus(Status::Completed);
            Context().MarkRequestAsCompleted(request);
            // Finalizing runs the completion callbacks. When this returns, the parent may be
            // finished too and the splitter may have appended further sub-reads, so code that
            // walks m_queued must expect it to grow.
            Context().FinalizeCompletedRequests();
        }

        VQ::IO::StreamerContext& Context() { return *m_contextStorage; }
        static const Requests::ReadData& ReadOf(const FileRequest* request) { return std::get<Requests::ReadData>(request->GetCommand()); }

        std::unique_ptr<VQ::IO::StreamerContext> m_contextStorage;
        VQ::IO::RequestPath m_path{ VQ::IO::PathView("/virtual/file.bin") };
        VQStd::shared_ptr<ReadSplitter> m_splitter;
        VQStd::shared_ptr<RecordingStage> m_recorder;
        std::vector<unsigned char> m_file;
        std::vector<Status> m_finished;
    };

    TEST_F(ReadSplitterTest, AnUnalignedReadGoesThroughASlotFromTheAlignedDownOffset)
    {
        Build(524288, 16, 512, 1024 * 1024, true, true);
        VqStreamerTest::UnalignedBuffer output(100);
        QueueRead(output.data(), 1000, 100);
        ASSERT_EQ(m_recorder->m_queued.size(), 1u);
        // Offset 1000 rounds down to 512, a multiple of the size alignment. The 488 bytes in front
        // are read along with the 100 wanted ones, which makes 588; the end is not rounded up.
        const Requests::ReadData& sub = ReadOf(m_recorder->m_queued[0]);
        EXPECT_EQ(sub.m_offset, 512u);
        EXPECT_EQ(sub.m_size, 588u);
        EXPECT_NE(sub.m_output, output.data()) << "the bytes land in a slot first";
        Complete(m_recorder->m_queued[0]);
        EXPECT_EQ(m_finished, (std::vector<Status>{ Status::Completed }));
        // The copy out of the slot has to skip the 488 leading bytes, or the caller would get the
        // data from offset 512.
        EXPECT_EQ(memcmp(output.data(), m_file.data() + 1000, 100), 0);
    }

    TEST_F(ReadSplitterTest, AlignedReadsAreCutIntoBoundedSubReadsOrPassWhole)
    {
        Build(4096, 16, 512, 8192, true, true);
        // The strict alignment lets the buffer meet the splitter's 16 bytes, so no slot is needed
        // and the sub-reads can point straight into it.
        alignas(4096) static unsigned char output[10000];
        QueueRead(output, 0, 10000);
        ASSERT_EQ(m_recorder->m_queued.size(), 3u);
        // 10000 bytes with at most 4096 in each sub-read leave 10000 - 2 * 4096 = 1808 for the
        // last one.
        const u64 offsets[] = { 0, 4096, 8192 };
        const u64 sizes[] = { 4096, 4096, 1808 };
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(ReadOf(m_recorder->m_queued[i]).m_offset, offsets[i]);
            EXPECT_EQ(ReadOf(m_recorder->m_queued[i]).m_size, sizes[i]);
            EXPECT_EQ(ReadOf(m_recorder->m_queued[i]).m_output, output + offsets[i]) << "straight into the caller's buffer";
        }
        // The loop runs over a copy of the list, so a sub-read queued during a completion could
        // not invalidate the iteration.
        for (FileRequest* sub : std::vector<FileRequest*>(m_recorder->m_queued))
        {
            Complete(sub);
        }
        EXPECT_EQ(m_finished, (std::vector<Status>{ Status::Completed }));
        EXPECT_EQ(memcmp(output, m_file.data(), 10000), 0);

        // The recorder keeps completed requests in its list, so it is emptied to let index 0 name
        // the next read.
        m_recorder->m_queued.clear();
        FileRequest* exact = QueueRead(output, 4096, 4096);
        ASSERT_EQ(m_recorder->m_queued.size(), 1u);
        EXPECT_EQ(m_recorder->m_queued[0], exact) << "a read of exactly the maximum size is not split";
        Complete(exact);

        // Without offset adjustment an aligned output is enough, whatever the offset.
        Build(4096, 16, 512, 8192, false, false);
        // With both flags off, neither the odd offset nor a size of more than twice the maximum
        // leads to a split: the original request itself goes down, not a sub-read made from it.
        FileRequest* odd = QueueRead(output, 3, 9000);
        ASSERT_EQ(m_recorder->m_queued.size(), 1u);
        EXPECT_EQ(m_recorder->m_queued[0], odd);
        Complete(odd);
    }

    TEST_F(ReadSplitterTest, ReadsWaitInOrderForFreeSlots)
    {
        Build(4096, 16, 512, 2 * 4096, true, true);
        VqStreamerTest::UnalignedBuffer first(10000);
        VqStreamerTest::UnalignedBuffer second(50);
        // Starting at 1, this read is widened to cover 0 to 10001 and is cut at 4096 and 8192. Its
        // first chunk therefore carries only 4095 wanted bytes, and the three chunks compete for
        // two slots.
        FileRequest* firstRead = QueueRead(first.data(), 1, 10000);
        QueueRead(second.data(), 20000, 50);
        ASSERT_EQ(m_recorder->m_queued.size(), 2u) << "two slots, so the third chunk and the second read wait";
        EXPECT_EQ(ReadOf(m_recorder->m_queued[0]).m_offset, 0u);
        EXPECT_EQ(ReadOf(m_recorder->m_queued[0]).m_size, 4096u);
        EXPECT_EQ(ReadOf(m_recorder->m_queued[1]).m_offset, 4096u) << "the first chunk carried the bytes up to the boundary";
        // The wait request stands for the part that has not been split yet. It keeps the parent
        // open even if both running sub-reads finish before the last chunk is queued.
        EXPECT_EQ(firstRead->GetNumDependencies(), 3u) << "two sub-reads and the wait request";

        // Each completion frees one slot. The first goes to the last chunk of the first read, and
        // the next to the second read, whose offset 20000 rounds down by 32 to 19968, which is 39
        // * 512.
        Complete(m_recorder->m_queued[0]);
        ASSERT_EQ(m_recorder->m_queued.size(), 3u);
        EXPECT_EQ(ReadOf(m_recorder->m_queued[2]).m_offset, 8192u) << "the oldest pending read goes on first";
        Complete(m_recorder->m_queued[1]);
        ASSERT_EQ(m_recorder->m_queued.size(), 4u);
        EXPECT_EQ(ReadOf(m_recorder->m_queued[3]).m_offset, 19968u);
        // This is the last open chunk of the first read, so that read finishes here while the
        // second is still running.
        Complete(m_recorder->m_queued[2]);
        EXPECT_EQ(m_finished, (std::vector<Status>{ Status::Completed }));
        Complete(m_recorder->m_queued[3]);
        EXPECT_EQ(m_finished, (std::vector<Status>{ Status::Completed, Status::Completed }));
        EXPECT_EQ(memcmp(first.data(), m_file.data() + 1, 10000), 0);
        EXPECT_EQ(memcmp(second.data(), m_file.data() + 20000, 50), 0);
    }

    TEST_F(ReadSplitterTest, ASplitSmallerThanTheSizeAlignmentNeverCopiesFromBeforeItsSlot)
    {
        // The trace has to exist before Build, because the message checked below comes from
        // setting up the splitter.
        VqTest::RecordingTrace trace;
        Build(20, 16, 512, 1024, true, true);
        EXPECT_TRUE(trace.Saw("Maximum read size isn't aligned to a multiple of the size alignment."));
        VqStreamerTest::UnalignedBuffer output(50);
        // Rounding 1000 down to 512 would put 488 bytes in front of the data, but one sub-read
        // holds at most 20. The offset correction must cope with a lead longer than a whole
        // sub-read.
        QueueRead(output.data(), 1000, 50);
        // A completion may queue the next sub-read, so the entry is taken off the list before
        // Complete runs, and the loop goes on until nothing new arrives.
        while (!m_recorder->m_queued.empty())
        {
            FileRequest* sub = m_recorder->m_queued.front();
            m_recorder->m_queued.erase(m_recorder->m_queued.begin());
            EXPECT_LE(ReadOf(sub).m_size, 20u);
            Complete(sub);
        }
        EXPECT_EQ(m_finished, (std::vector<Status>{ Status::Completed }));
        EXPECT_EQ(memcmp(output.data(), m_file.data() + 1000, 50), 0);
    }

    // A buffer too small for one slot cannot buffer anything: unaligned reads are then split or passed on as aligned
    // ones are, and the stage does not tell the scheduler it is full, instead of holding every such read for good.
    TEST_F(ReadSplitterTest, ABufferSmallerThanOneSlotPassesUnalignedReadsOn)
    {
        // A slot needs 4096 bytes and the buffer has 1024, so the division leaves zero slots.
        Build(4096, 16, 512, 1024, true, true);
        VQ::IO::StreamStackEntry::Status status;
        m_splitter->UpdateStatus(status);
        EXPECT_GT(status.m_numAvailableSlots, 0) << "the stage reports itself full for good";
        VqStreamerTest::UnalignedBuffer output(100);
        QueueRead(output.data(), 1000, 100);
        ASSERT_EQ(m_recorder->m_queued.size(), 1u) << "the read waits for a slot that does not exist";
        Complete(m_recorder->m_queued[0]);
        EXPECT_EQ(m_finished, (std::vector<Status>{ Status::Completed }));
        EXPECT_EQ(memcmp(output.data(), m_file.data() + 1000, 100), 0);
    }

    // The slot buffer's size comes from the settings: one the system cannot give must leave the splitter without
    // slots, passing unaligned reads on as aligned ones, instead of handing out slots at a null buffer for the
    // stages below to read into and the completion to copy from.
    TEST_F(ReadSplitterTest, ASlotBufferThatCannotBeAllocatedPassesUnalignedReadsOn)
    {
        VqTest::RecordingTrace trace;
        // The size is 2 to the power of 56 bytes, far more than an allocation can be expected to
        // deliver, yet an exact multiple of the 4096-byte slot, so its size alone would promise
        // plenty of slots.
        Build(4096, 16, 512, u64(1) << 56, true, true);
        VqStreamerTest::UnalignedBuffer output(100);
        QueueRead(output.data(), 1000, 100);
        EXPECT_FALSE(trace.Asserts().empty()) << "the failed allocation is reported";
        ASSERT_EQ(m_recorder->m_queued.size(), 1u);
        // This must stop the test on failure, because Complete writes through this pointer.
        ASSERT_EQ(ReadOf(m_recorder->m_queued[0]).m_output, output.data()) << "a slot of the buffer that was never allocated";
        Complete(m_recorder->m_queued[0]);
        EXPECT_EQ(m_finished, (std::vector<Status>{ Status::Completed }));
        EXPECT_EQ(memcmp(output.data(), m_file.data() + 1000, 100), 0);
        VQ::IO::StreamStackEntry::Status status;
        m_splitter->UpdateStatus(status);
        EXPECT_GT(status.m_numAvailableSlots, 0) << "the stage reports itself full for good";
    }

    // With as many slots as a request may have dependencies (65280, the most a splitter makes), one unaligned
    // read larger than all of them together would take every dependency of its parent with sub-reads and then
    // add the wait request past the limit. It must stall one sub-read earlier, as the aligned path does.
    TEST_F(ReadSplitterTest, ABufferedReadLeavesItsParentRoomForTheWaitRequest)
    {
        constexpr u64 split = 512;
        constexpr u64 slots = FileRequest::MaxDependencies;
        // The read is one chunk longer than all slots together: 65281 chunks of 512 bytes. Its
        // offset is aligned, so it is the unaligned output that sends it through the slots.
        Build(split, 16, 512, slots * split, false, true);
        VqTest::RecordingTrace trace;
        VqStreamerTest::UnalignedBuffer output((slots + 1) * split);
        FileRequest* read = QueueRead(output.data(), 0, (slots + 1) * split);
        // 65279 sub-reads and one wait request make 65280. One slot stays free although data is
        // still waiting, because the wait request needs the last dependency.
        EXPECT_EQ(read->GetNumDependencies(), FileRequest::MaxDependencies) << "the sub-reads and the wait request";
        EXPECT_TRUE(trace.Asserts().empty());
        // The size is read again on every pass and entries are reached by index, since Finish can
        // append to the list. Finish is used instead of Complete because the read spans over 33
        // million bytes, far more than m_file holds; only offsets and completion are checked here,
        // not contents.
        for (std::size_t i = 0; i < m_recorder->m_queued.size(); ++i)
        {
            EXPECT_EQ(ReadOf(m_recorder->m_queued[i]).m_offset, i * split);
            Finish(m_recorder->m_queued[i]);
        }
        EXPECT_EQ(m_recorder->m_queued.size(), slots + 1);
        EXPECT_EQ(m_finished, (std::vector<Status>{ Status::Completed }));
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST_F(ReadSplitterTest, WithoutANextStageEverythingFailsAndReportsListTheSettings)
    {
        VqTest::RecordingTrace trace;
        ReadSplitter alone(4096, 16, 512, 8192, true, false);
        alone.SetContext(Context());
        FileRequest* flush = Context().GetNewInternalRequest();
        flush->CreateFlushAll();
        alone.QueueRequest(flush);
        // The failure is already set when QueueRequest returns, so it can be read before the
        // context finalizes the request.
        EXPECT_EQ(flush->GetStatus(), Status::Failed);
        Context().FinalizeCompletedRequests();

        Build(4096, 16, 512, 8192, true, false);
        VQStd::vector<VQ::IO::Statistic> report;
        FileRequest* config = Context().GetNewInternalRequest();
        config->CreateReport(report, VQ::IO::IStreamerTypes::ReportType::Config);
        // The splitter adds its own entries while the request is being queued, so the report can
        // be examined before the request is finished. Entries are looked up by position, so adding
        // or reordering settings in the splitter means changing the indices below.
        m_splitter->QueueRequest(config);
        ASSERT_EQ(report.size(), 6u);
        EXPECT_EQ(report[0].GetName(), "Max read size");
        EXPECT_EQ(std::get<VQ::IO::Statistic::ByteSize>(report[0].GetValue()).m_value, 4096u);
        EXPECT_FALSE(std::get<bool>(report[4].GetValue())) << "Split aligned requests";
        EXPECT_EQ(std::get<VQStd::string_view>(report[5].GetValue()), "Recorder");
        ASSERT_EQ(m_recorder->m_queued.size(), 1u) << "the report goes on to the next stage";
        Finish(config);
    }

    //! The splitter in a real stack, reading real files.
    class ReadSplitterStackTest : public VqStreamerTest::StreamStackFixture
    {
    };

    TEST_F(ReadSplitterStackTest, ReadsAtOddOffsetsIntoOddBuffersComeBackWhole)
    {
        const std::string path = MakeFile("split.bin", 100000, 5);
        // Three slots serve a read of 100000 bytes that needs 25 chunks, so the large cases have
        // to wait for slots again and again. The alignments match those passed to StartStreamer.
        auto splitter = VQStd::make_shared<ReadSplitter>(4096, 4096, 512, 3 * 4096, true, true);
        splitter->SetNext(VQStd::make_shared<VQ::IO::StorageDrive>(4));
        StartStreamer(splitter, 4096, 512);
        struct Case
        {
            u64 m_offset;
            u64 m_size;
        };
        // The cases sit on the edges: { 1, 99999 } ends exactly at the end of the file, { 4095, 3
        // } straddles the 4096 boundary, { 99999, 1 } is the last byte, and { 511, 8194 } starts
        // one byte before a multiple of 512 and ends at 8705, one byte after another. { 3, 0 }
        // reads nothing and must still complete.
        const Case cases[] = { { 0, 100000 }, { 1, 99999 }, { 4095, 3 }, { 12345, 54321 }, { 99999, 1 }, { 511, 8194 }, { 3, 0 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_offset);
            VqStreamerTest::UnalignedBuffer unaligned(c.m_size);
            EXPECT_EQ(Read(path, unaligned.data(), c.m_size, c.m_offset), Status::Completed);
            EXPECT_TRUE(HoldsFileBytes(unaligned.data(), c.m_offset, c.m_size, 5));
            // One spare byte so that an empty read still has somewhere to go.
            std::vector<unsigned char> plain(c.m_size + 1);
            EXPECT_EQ(Read(path, plain.data(), c.m_size, c.m_offset), Status::Completed);
            EXPECT_TRUE(HoldsFileBytes(plain.data(), c.m_offset, c.m_size, 5));
        }
        // The file ends at 100000, so only 50 of these 100 bytes exist.
        std::vector<unsigned char> pastEnd(100);
        EXPECT_EQ(Read(path, pastEnd.data(), 100, 99950), Status::Failed) << "a short read below fails the whole read";
    }

    TEST_F(ReadSplitterStackTest, ACanceledSplitReadEndsCanceledAndTheStackGoesOn)
    {
        const std::string path = MakeFile("cancel.bin", 300000);
        auto splitter = VQStd::make_shared<ReadSplitter>(4096, 4096, 512, 2 * 4096, true, true);
        splitter->SetNext(VQStd::make_shared<VQ::IO::StorageDrive>(4));
        StartStreamer(splitter, 4096, 512);

        // While the streamer is suspended, the read and its cancel can be queued together, so the
        // read cannot finish before the cancel is there.
        m_streamer->SuspendProcessing();
        ASSERT_TRUE(VqStreamerTest::WaitFor([&] { return m_streamer->IsSuspended(); }));
        VqStreamerTest::UnalignedBuffer doomedBuffer(300000);
        VQ::IO::FileRequestPtr doomed = m_streamer->Read(path, doomedBuffer.data(), 300000, 300000, VQ::IO::IStreamerTypes::s_noDeadline, 0, 7);
        VQ::IO::FileRequestPtr cancel = m_streamer->Cancel(doomed);
        std::atomic<int> callbacks{ 0 };
        m_streamer->SetRequestCompleteCallback(doomed, [&](VQ::IO::FileRequestHandle) { ++callbacks; });
        m_streamer->SetRequestCompleteCallback(cancel, [&](VQ::IO::FileRequestHandle) { ++callbacks; });
        m_streamer->QueueRequestBatch(VQStd::vector<VQ::IO::FileRequestPtr>{ doomed, cancel });
        m_streamer->ResumeProcessing();
        // Waiting for both callbacks also keeps doomedBuffer and the counter alive until the two
        // requests are done with them.
        ASSERT_TRUE(VqStreamerTest::WaitFor([&] { return callbacks == 2; }));
        EXPECT_EQ(m_streamer->GetRequestStatus(doomed), Status::Canceled);
        // The cancel request counts as completed in its own right; only its target ends as
        // canceled.
        EXPECT_EQ(m_streamer->GetRequestStatus(cancel), Status::Completed);

        VqStreamerTest::UnalignedBuffer after(5000);
        // Offset 3 sends this read through the slots again, as chunks of 4096 and 907 bytes, so it
        // would stall if the canceled read still held them.
        EXPECT_EQ(Read(path, after.data(), 5000, 3), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(after.data(), 3, 5000));
    }
} // namespace
