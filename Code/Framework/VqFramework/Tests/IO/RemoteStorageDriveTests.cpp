/*
 * Runs RemoteStorageDrive as one stage of a streamer stack, with a peer that serves and logs files
 * on one side and a recording stage below it on the other. The helpers take a request from the
 * shared context, fill it in and run it to its end, so a test can check the outcome, the frames
 * sent and what was passed down. The fixture must create the context before a drive is made, since
 * the drive is bound to it. The last tests cover the drive inside a real streamer, its reports,
 * and the configuration that decides whether it joins a stack.
 */
#include <VqFramework/IO/RemoteStorageDrive.h>

#include <IO/Streamer/DriveRequestRun.h>
#include <IO/Streamer/StreamerTestHelpers.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/FileServingPeer.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/RemoteStreamer.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/Streamer/Scheduler.h>
#include <VqCore/IO/Streamer/StorageDrive.h>
#include <VqCore/IO/Streamer/Streamer.h>
#include <VqCore/IO/Streamer/StreamerContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqFramework::AssetSystem;
    using VQ::IO::FileRequest;
    using VQ::IO::RequestPath;
    using VQ::IO::Statistic;
    using VqFramework::RemoteStorageDrive;
    using VqFrameworkTest::FileServingPeer;
    using VqFrameworkTest::Pattern;
    using Status = VQ::IO::IStreamerTypes::RequestStatus;
    using TimePoint = VQ::IO::IStreamerTypes::TimePoint;

    //! The stage below the drive: records what reaches it and finishes it as the bottom of a stack does.
    class RecordingStage : public VQ::IO::StreamStackEntry
    {
    public:
        // This name is what the drive's configuration report shows as its next node.
        RecordingStage()
            : StreamStackEntry("Storage drive (generic)")
        {
        }
        void QueueRequest(FileRequest* request) override
        {
            // The command is noted before the base class gets the request, because the base may
            // finish it.
            m_queued.push_back(request->GetCommand().index());
            StreamStackEntry::QueueRequest(request);
        }
        std::vector<std::size_t> m_queued;
    };

    // These are the positions of the commands within the request's command variant, as index()
    // returns them. They have to be changed along with the order of the alternatives there.
    constexpr std::size_t ReadKind = 4;
    constexpr std::size_t ExistsKind = 7;
    constexpr std::size_t MetaDataKind = 8;
    constexpr std::size_t CancelKind = 9;
    constexpr std::size_t FlushKind = 11;

    // Drives are locals of the test bodies and so are gone before TearDown releases the context
    // they were bound to.
    class RemoteStorageDriveTest : public VqStreamerTest::StreamerFixture
    {
    protected:
        void SetUp() override
        {
            StreamerFixture::SetUp();
            ASSERT_TRUE(m_peer.Connected());
            m_context = VQStd::make_unique<VQ::IO::StreamerContext>();
            m_next = VQStd::make_shared<RecordingStage>();
        }
        void TearDown() override
        {
            // Released before the base fixture is torn down, the reverse of the order in SetUp.
            m_context.reset();
            StreamerFixture::TearDown();
        }

        // The next stage and the context are set before the drive is handed out, so it can pass on
        // or finish its first request. The recording stage is shared with the fixture, which
        // inspects it while the drive is in use.
        VQStd::unique_ptr<RemoteStorageDrive> MakeDrive(VQ::u32 slots)
        {
            auto drive = VQStd::make_unique<RemoteStorageDrive>(slots);
            drive->SetNext(m_next);
            drive->SetContext(*m_context);
            return drive;
        }

        // Puts the file on the peer alone. The stage below knows nothing of it, so a read that
        // completes must have been served remotely.
        RequestPath AddFile(const std::string& path, std::size_t size)
        {
            m_peer.AddFile(path, Pattern(size));
            return RequestPath(VQ::IO::PathView(path.c_str()));
        }

        using Outcome = VqStreamerTest::DriveOutcome;

        Outcome Run(RemoteStorageDrive& drive, FileRequest* request) { return VqStreamerTest::RunToEnd(drive, *m_context, request); }

        Outcome Read(RemoteStorageDrive& drive, const RequestPath& path, void* buffer, VQ::u64 offset, VQ::u64 size)
        {
            FileRequest* read = m_context->GetNewInternalRequest();
            // There is no parent request, so the outcome is that of the read itself. The buffer is
            // declared exactly as large as the read.
            read->CreateRead(nullptr, buffer, size, path, offset, size);
            return Run(drive, read);
        }

        Outcome Query(RemoteStorageDrive& drive, const RequestPath& path, bool exists)
        {
            FileRequest* request = m_context->GetNewInternalRequest();
            // Fills in one of two commands; both report through m_found, and the metadata query
            // also through m_size.
            exists ? request->CreateFileExistsCheck(path) : request->CreateFileMetaDataRetrieval(path);
            return Run(drive, request);
        }

        std::vector<Statistic> Report(RemoteStorageDrive& drive, VQ::IO::IStreamerTypes::ReportType type)
        {
            // The request writes into this local vector, which is sound because Run does not
            // return before the report has ended.
            VQStd::vector<Statistic> output;
            FileRequest* report = m_context->GetNewInternalRequest();
            report->CreateReport(output, type);
            EXPECT_EQ(Run(drive, report).m_status, Status::Completed);
            return std::vector<Statistic>(output.begin(), output.end());
        }

        std::vector<std::string> FileLocks(RemoteStorageDrive& drive)
        {
            std::vector<std::string> locks;
            for (const Statistic& statistic : Report(drive, VQ::IO::IStreamerTypes::ReportType::FileLocks))
            {
                locks.push_back(std::get<VQStd::string>(statistic.GetValue()).c_str());
            }
            // Sorted so that expectations do not depend on which slot holds which file.
            std::sort(locks.begin(), locks.end());
            return locks;
        }

        static std::vector<std::string> Names(const VQStd::vector<Statistic>& statistics)
        {
            std::vector<std::string> names;
            for (const Statistic& statistic : statistics)
            {
                names.emplace_back(statistic.GetName());
            }
            return names;
        }

        //! Every frame the drive sent since the log was cleared, including one-way ones.
        std::vector<VQ::u32> Sent(RemoteStorageDrive& drive)
        {
            // A query for an unknown file is an exchange answered after everything sent before it.
            Query(drive, RequestPath(VQ::IO::PathView("/settle")), true);
            // The query finds no such file, so it also travels on and adds an exists check to the
            // next stage's record. Tests that look at that record do so before calling this. The
            // query's own frame is the last one and is dropped.
            std::vector<VQ::u32> types = m_peer.Types();
            types.pop_back();
            return types;
        }

        VqFrameworkTest::MessageContext m_messages;
        VqTest::RecordingTrace m_trace;
        FileServingPeer m_peer;
        VQStd::unique_ptr<VQ::IO::StreamerContext> m_context;
        VQStd::shared_ptr<RecordingStage> m_next;
    };

    // The open file stays in a slot after the first read. The second read, from another offset,
    // uses the same handle, and later queries about the file need no frame at all.
    TEST_F(RemoteStorageDriveTest, RepeatedReadsOfOneFilePayForOneOpen)
    {
        auto drive = MakeDrive(1024);
        const RequestPath path = AddFile("/assets/a.pak", 1000);
        const std::vector<VQ::u8> content = Pattern(1000);
        std::vector<VQ::u8> buffer(100);
        EXPECT_EQ(Read(*drive, path, buffer.data(), 0, 100).m_status, Status::Completed);
        EXPECT_EQ(buffer, std::vector<VQ::u8>(content.begin(), content.begin() + 100));
        const Outcome second = Read(*drive, path, buffer.data(), 500, 100);
        EXPECT_EQ(second.m_status, Status::Completed);
        EXPECT_EQ(second.m_completions, 1);
        EXPECT_EQ(buffer, std::vector<VQ::u8>(content.begin() + 500, content.begin() + 600));
        // A read the peer serves ends in the drive and is not seen by the stage below.
        EXPECT_TRUE(m_next->m_queued.empty());

        const auto opens = m_peer.Requests<FileOpenRequest>();
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].m_filePath, "/assets/a.pak");
        EXPECT_EQ(opens[0].m_mode, 1u);
        EXPECT_EQ(FileLocks(*drive), std::vector<std::string>{ "/assets/a.pak" });

        // Held there, its size is answered from the remote file IO's recent answer.
        m_peer.ClearLog();
        const Outcome meta = Query(*drive, path, false);
        EXPECT_EQ(meta.m_status, Status::Completed);
        EXPECT_TRUE(meta.m_found);
        EXPECT_EQ(meta.m_size, 1000u);
        EXPECT_TRUE(m_peer.Log().empty());
        const Outcome exists = Query(*drive, path, true);
        EXPECT_TRUE(exists.m_found);
        EXPECT_EQ(exists.m_status, Status::Completed) << "a held file's check ends completed, not still in progress";
        EXPECT_TRUE(m_peer.Log().empty());
    }

    // With three slots, reading /a, /b and /c fills the drive and leaves /a the least recently
    // used. Reading /d must then take over the slot of /a.
    TEST_F(RemoteStorageDriveTest, TheLeastRecentlyUsedSlotIsReplacedAndItsFileClosed)
    {
        auto drive = MakeDrive(3);
        const RequestPath files[] = { AddFile("/a", 10), AddFile("/b", 10), AddFile("/c", 10), AddFile("/d", 10) };
        VQ::u8 buffer[4];
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(Read(*drive, files[i], buffer, 0, 4).m_status, Status::Completed);
        }
        // The slot is remembered rather than assumed, so the test does not depend on the order in
        // which free slots are handed out.
        const VQ::u32 firstSlot = drive->FindFileInCache(files[0]);
        m_peer.ClearLog();
        EXPECT_EQ(Read(*drive, files[3], buffer, 0, 4).m_status, Status::Completed);
        EXPECT_EQ(drive->FindFileInCache(files[3]), firstSlot);
        EXPECT_EQ(drive->FindFileInCache(files[0]), RemoteStorageDrive::NoSlot);
        // The close is one way, so Sent has to settle the log before the close requests are
        // examined.
        const std::vector<VQ::u32> sent = Sent(*drive);
        ASSERT_GE(sent.size(), 2u);
        // The new file is opened before the old one is closed, so the old handle is given up only
        // once its replacement exists.
        EXPECT_EQ(sent[0], FileOpenRequest::MessageType);
        EXPECT_EQ(sent[1], FileCloseRequest::MessageType);
        const auto closes = m_peer.Requests<FileCloseRequest>();
        ASSERT_EQ(closes.size(), 1u);
        // Handle 1 belongs to the first file opened on this peer, /a.
        EXPECT_EQ(closes[0].m_fileHandle, 1u);
        EXPECT_EQ(FileLocks(*drive), (std::vector<std::string>{ "/b", "/c", "/d" }));
    }

    // A file the peer does not have is left to the stage below for all three kinds of request.
    // Here that stage is the bottom of the stack, so the read fails and the queries find nothing.
    TEST_F(RemoteStorageDriveTest, WhatTheAssetProcessorCannotServeGoesToTheNextStage)
    {
        auto drive = MakeDrive(4);
        const RequestPath missing(VQ::IO::PathView("/missing.bin"));
        VQ::IO::StreamStackEntry::Status status;
        // Before anything was measured the drive leaves the status at its defaults and reports no
        // statistics.
        drive->UpdateStatus(status);
        EXPECT_EQ(status.m_numAvailableSlots, VQ::IO::StreamStackEntry::Status().m_numAvailableSlots);
        EXPECT_TRUE(Names([&]() {
            VQStd::vector<Statistic> statistics;
            drive->CollectStatistics(statistics);
            return statistics;
        }()).empty());

        VQ::u8 buffer[4];
        EXPECT_EQ(Read(*drive, missing, buffer, 0, 4).m_status, Status::Failed);
        EXPECT_EQ(Query(*drive, missing, true).m_found, false);
        EXPECT_EQ(Query(*drive, missing, false).m_found, false);
        // One entry per request, in the order they were made: nothing is passed on twice.
        EXPECT_EQ(m_next->m_queued, (std::vector<std::size_t>{ ReadKind, ExistsKind, MetaDataKind }));

        // The failed open was measured, so the drive now takes part in the status.
        status = VQ::IO::StreamStackEntry::Status();
        drive->UpdateStatus(status);
        // One slot although the drive can hold four files: this number is not the count of file
        // slots.
        EXPECT_EQ(status.m_numAvailableSlots, 1);
        EXPECT_TRUE(status.m_isIdle);
        VQStd::vector<Statistic> statistics;
        drive->CollectStatistics(statistics);
        // There is no "Read Speed" entry, because no bytes were read.
        EXPECT_EQ(Names(statistics), (std::vector<std::string>{ "File Open & Close", "Get file exists (avg. us)", "Get file meta data", "Available slots" }));
        // A file that is not on the peer is an ordinary case and leads to no warning.
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    // Free slots hold an empty path, so a plain comparison would match an empty request path to
    // one of them and use a slot that has no file handle.
    TEST_F(RemoteStorageDriveTest, APathThatNamesNoFileIsNotFoundInAFreeSlot)
    {
        auto drive = MakeDrive(4);
        const RequestPath held = AddFile("/held.bin", 8);
        VQ::u8 buffer[8];
        // Fills one slot of four, so the lookups below meet both a held file and free slots.
        ASSERT_EQ(Read(*drive, held, buffer, 0, 8).m_status, Status::Completed);
        // An empty path, and one too long to be held, both leave the path empty: so are the free slots'.
        const std::string tooLong = "/" + std::string(VQ::IO::MaxPathLength + 10, 'l');
        for (const char* text : { "", tooLong.c_str() })
        {
            SCOPED_TRACE(std::string(text).size());
            const RequestPath nothing{ VQ::IO::PathView(text) };
            m_next->m_queued.clear();
            m_trace.Clear();
            EXPECT_FALSE(Query(*drive, nothing, true).m_found);
            EXPECT_FALSE(Query(*drive, nothing, false).m_found);
            EXPECT_EQ(m_next->m_queued, (std::vector<std::size_t>{ ExistsKind, MetaDataKind })) << "the next stage decides";
            // Other asserts may occur, for instance about the overlong path; only the one about a
            // slot without a file handle is ruled out.
            for (const std::string& assertion : m_trace.Asserts())
            {
                EXPECT_EQ(assertion.find("doesn't have an associated file handle"), std::string::npos) << assertion;
            }
        }
        EXPECT_TRUE(Query(*drive, held, true).m_found) << "a held file is still found";
    }

    // The peer does have the file, yet no open is sent: without a slot to keep the handle in, the
    // read goes straight to the next stage, which fails it.
    TEST_F(RemoteStorageDriveTest, ADriveWithoutSlotsPassesEveryReadOn)
    {
        auto drive = MakeDrive(0);
        EXPECT_TRUE(m_trace.Saw("At least 2 entries are needed in order to have a separate front and back."));
        const RequestPath path = AddFile("/a", 10);
        VQ::u8 buffer[4];
        EXPECT_EQ(Read(*drive, path, buffer, 0, 4).m_status, Status::Failed);
        EXPECT_EQ(m_next->m_queued, std::vector<std::size_t>{ ReadKind });
        EXPECT_TRUE(m_peer.Requests<FileOpenRequest>().empty());
        EXPECT_TRUE(FileLocks(*drive).empty());
    }

    // The file holds 10 bytes and 20 are asked for. The open succeeded, so the failure is final
    // here and the request is not offered to the next stage.
    TEST_F(RemoteStorageDriveTest, AFailedReadCompletesOnceAsFailed)
    {
        auto drive = MakeDrive(4);
        const RequestPath path = AddFile("/short.bin", 10);
        std::vector<VQ::u8> buffer(20);
        const Outcome outcome = Read(*drive, path, buffer.data(), 0, 20);
        EXPECT_EQ(outcome.m_status, Status::Failed);
        // A failed request must be completed exactly once; a second completion would finish a
        // request that has already ended.
        EXPECT_EQ(outcome.m_completions, 1);
        EXPECT_TRUE(m_next->m_queued.empty());
        const auto warnings = m_trace.Warnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "IO: RemoteIO failed to read 20 bytes at offset 0 from '/short.bin'.");

        // Only the initial byte counts towards the read speed: the failure added 0 bytes.
        VQStd::vector<Statistic> statistics;
        drive->CollectStatistics(statistics);
        const std::vector<std::string> names = Names(statistics);
        EXPECT_EQ(std::count(names.begin(), names.end(), "Read Speed"), 0);
        // Bytes 2 to 9 end exactly at the end of the file, so this read is complete and gives the
        // speed its first measured bytes.
        EXPECT_EQ(Read(*drive, path, buffer.data(), 2, 8).m_status, Status::Completed);
        statistics.clear();
        drive->CollectStatistics(statistics);
        EXPECT_EQ(Names(statistics).front(), "Read Speed");
    }

    // Flushing one file frees its slot alone, while a flush of everything empties them all. Both
    // go on to the next stage as well, which may hold data of its own.
    TEST_F(RemoteStorageDriveTest, FlushesCloseHeldFilesAndPassTheFlushOn)
    {
        auto drive = MakeDrive(3);
        const RequestPath a = AddFile("/a", 10);
        const RequestPath b = AddFile("/b", 10);
        const RequestPath c = AddFile("/c", 10);
        VQ::u8 buffer[4];
        for (const RequestPath* path : { &a, &b, &c })
        {
            EXPECT_EQ(Read(*drive, *path, buffer, 0, 4).m_status, Status::Completed);
        }
        const VQ::u32 slotOfB = drive->FindFileInCache(b);

        m_peer.ClearLog();
        FileRequest* flush = m_context->GetNewInternalRequest();
        flush->CreateFlush(b);
        EXPECT_EQ(Run(*drive, flush).m_status, Status::Completed);
        // Checked before Sent is called, whose query would add a later entry to this record.
        EXPECT_EQ(m_next->m_queued.back(), FlushKind);
        EXPECT_EQ(drive->FindFileInCache(b), RemoteStorageDrive::NoSlot);
        EXPECT_EQ(Sent(*drive), std::vector<VQ::u32>{ FileCloseRequest::MessageType });
        // The flushed slot is the next one reused, so a and c stay open.
        const RequestPath d = AddFile("/d", 10);
        EXPECT_EQ(Read(*drive, d, buffer, 0, 4).m_status, Status::Completed);
        // Without the reuse of the freed slot, /d would have replaced /a, the least recently used
        // file.
        EXPECT_EQ(drive->FindFileInCache(d), slotOfB);
        EXPECT_EQ(FileLocks(*drive), (std::vector<std::string>{ "/a", "/c", "/d" }));

        m_peer.ClearLog();
        FileRequest* flushAll = m_context->GetNewInternalRequest();
        flushAll->CreateFlushAll();
        EXPECT_EQ(Run(*drive, flushAll).m_status, Status::Completed);
        EXPECT_TRUE(FileLocks(*drive).empty());
        // The round brackets make a vector of three equal entries, one close each for /a, /c and
        // /d; braces would list the two values instead.
        EXPECT_EQ(Sent(*drive), (std::vector<VQ::u32>(3, FileCloseRequest::MessageType)));
        // The initial order is back: the first file read goes into slot 0.
        EXPECT_EQ(Read(*drive, a, buffer, 0, 4).m_status, Status::Completed);
        EXPECT_EQ(drive->FindFileInCache(a), 0u);
    }

    // Work of two clients is queued in one drive and one client is cancelled. Its reads must end
    // as cancelled, while the other's read stays queued and is carried out.
    TEST_F(RemoteStorageDriveTest, CancelDropsTheQueuedWorkOfItsTarget)
    {
        auto drive = MakeDrive(2);
        const RequestPath path = AddFile("/cancel.bin", 64);
        VQ::u8 buffer[8];
        VQ::IO::FileRequestPtr target = m_context->GetNewExternalRequest();
        VQ::IO::FileRequestPtr other = m_context->GetNewExternalRequest();
        // The waits only give the client requests a command; their status is to come from the
        // reads placed under them.
        target->m_request.CreateWait(nullptr);
        other->m_request.CreateWait(nullptr);
        // As the scheduler builds them: the client's request hangs under a link and
        // the drive's work under the client's request, so that finishing the work
        // finishes the client's request and with it the link that holds it.
        FileRequest* targetLink = m_context->GetNewInternalRequest();
        FileRequest* otherLink = m_context->GetNewInternalRequest();
        targetLink->CreateRequestLink(VQ::IO::FileRequestPtr(target));
        otherLink->CreateRequestLink(VQ::IO::FileRequestPtr(other));
        FileRequest* firstRead = m_context->GetNewInternalRequest();
        FileRequest* secondRead = m_context->GetNewInternalRequest();
        FileRequest* otherRead = m_context->GetNewInternalRequest();
        firstRead->CreateRead(&target->m_request, buffer, 8, path, 0, 8);
        secondRead->CreateRead(&target->m_request, buffer, 8, path, 8, 8);
        otherRead->CreateRead(&other->m_request, buffer, 8, path, 16, 8);
        // The other client's read is queued between the two of the target, so the cancel has to
        // pick its reads out of the queue rather than drop a run at one end.
        drive->QueueRequest(firstRead);
        drive->QueueRequest(otherRead);
        drive->QueueRequest(secondRead);

        FileRequest* cancel = m_context->GetNewInternalRequest();
        cancel->CreateCancel(target);
        drive->QueueRequest(cancel);
        // The cancel takes effect while it is being queued; no ExecuteRequests call is needed for
        // it or for the reads it drops.
        EXPECT_EQ(cancel->GetStatus(), Status::Completed);
        EXPECT_EQ(firstRead->GetStatus(), Status::Canceled);
        EXPECT_EQ(secondRead->GetStatus(), Status::Canceled);
        // Having found work of its target here, the cancel ends in this drive.
        EXPECT_TRUE(m_next->m_queued.empty());
        // One read is left, so the first call has work to do and the second has none.
        EXPECT_TRUE(drive->ExecuteRequests());
        EXPECT_FALSE(drive->ExecuteRequests());
        EXPECT_EQ(otherRead->GetStatus(), Status::Completed);
        // The client requests take their status from the reads under them only when completed
        // requests are finalized, so their status is checked after this call.
        EXPECT_TRUE(m_context->FinalizeCompletedRequests());
        EXPECT_EQ(target->m_request.GetStatus(), Status::Canceled);
        EXPECT_EQ(other->m_request.GetStatus(), Status::Completed);
        m_context->FinalizeCompletedRequests();

        // Nothing of its target queued here: the cancel goes on, and is finished there.
        FileRequest* unrelated = m_context->GetNewInternalRequest();
        // The target's reads are already gone, so this second cancel finds nothing queued.
        unrelated->CreateCancel(target);
        EXPECT_EQ(Run(*drive, unrelated).m_completions, 1);
        EXPECT_EQ(m_next->m_queued, std::vector<std::size_t>{ CancelKind });
    }

    // Estimates accumulate along the queue: a request is expected to end after the one before it.
    // The test therefore checks the steps between them, which show the cost of single requests.
    TEST_F(RemoteStorageDriveTest, EstimatesBuildOnEachOtherFromTheMeasuredRates)
    {
        auto drive = MakeDrive(4);
        const RequestPath held = AddFile("/held.bin", 10);
        const RequestPath other(VQ::IO::PathView("/other.bin"));
        // A fixed time keeps the estimates independent of the clock.
        const TimePoint now(std::chrono::seconds(5));
        auto estimate = [&](std::vector<FileRequest*> requests)
        {
            VQ::IO::RequestQueue pending(requests.begin(), requests.end());
            VQStd::vector<FileRequest*> internal;
            drive->UpdateCompletionEstimates(now, internal, pending.begin(), pending.end());
            std::vector<std::chrono::microseconds> steps;
            TimePoint previous = now;
            for (FileRequest* request : requests)
            {
                // The first step is measured from the start time, later ones from the previous
                // request.
                steps.push_back(std::chrono::duration_cast<std::chrono::microseconds>(request->GetEstimatedCompletion() - previous));
                previous = request->GetEstimatedCompletion();
                // These requests are estimated but never run, so they are given back by hand,
                // after their estimate has been read.
                m_context->RecycleRequest(request);
            }
            return steps;
        };
        auto read = [&](const RequestPath& path, VQ::u64 size)
        {
            FileRequest* request = m_context->GetNewInternalRequest();
            // The buffer may be null because the read is not carried out.
            request->CreateRead(nullptr, nullptr, size, path, 0, size);
            return request;
        };
        auto exists = [&](const RequestPath& path)
        {
            FileRequest* request = m_context->GetNewInternalRequest();
            request->CreateFileExistsCheck(path);
            return request;
        };

        // Nothing measured yet: one microsecond per byte, no open cost, no query cost.
        using std::chrono::microseconds;
        // The completion times are 1000, 1000 and 1500 microseconds after the start, which gives
        // steps of 1000, 0 and 500. The exists check adds nothing while no query has been
        // measured.
        EXPECT_EQ(estimate({ read(held, 1000), exists(other), read(other, 500) }),
            (std::vector<microseconds>{ microseconds(1000), microseconds(0), microseconds(500) }));

        // Once a file is active, a read of a file that no slot holds also pays the average open.
        VQ::u8 buffer[4];
        // A real read opens the file, which makes it the active one and supplies the first open
        // time.
        EXPECT_EQ(Read(*drive, held, buffer, 0, 4).m_status, Status::Completed);
        VQStd::vector<Statistic> statistics;
        drive->CollectStatistics(statistics);
        const auto open = std::find_if(statistics.begin(), statistics.end(), [](const Statistic& s) { return s.GetName() == "File Open & Close"; });
        ASSERT_NE(open, statistics.end());
        const microseconds openAverage = std::get<Statistic::TimeRange>(open->GetValue()).m_value;
        // Both reads are 1000 bytes long, so their transfer times are equal at any measured speed
        // and the difference of the steps is the open cost alone.
        const std::vector<microseconds> steps = estimate({ read(held, 1000), read(other, 1000) });
        EXPECT_EQ(steps[1] - steps[0], openAverage);
    }

    // Once the starting sample has left the window, a window of failed reads holds no bytes: the
    // speed is unknown, and estimates keep the starting one byte per microsecond.
    TEST_F(RemoteStorageDriveTest, EstimatesAfterAWindowOfFailedReadsUseTheStartingSpeed)
    {
        auto drive = MakeDrive(2);
        const RequestPath path = AddFile("/short.bin", 10);
        VQ::u8 buffer[20];
        // The window keeps WindowSize samples, so this many failures push out the starting one.
        // Each asks for 20 bytes of a 10-byte file and adds 0 bytes, which leaves a total of 0
        // that no speed can be derived from.
        for (VQ::u32 i = 0; i < VQ::IO::MovingWindow<VQ::u64>::WindowSize; ++i)
        {
            ASSERT_EQ(Read(*drive, path, buffer, 0, 20).m_status, Status::Failed);
        }
        FileRequest* read = m_context->GetNewInternalRequest();
        read->CreateRead(nullptr, nullptr, 1000, path, 0, 1000);
        VQ::IO::RequestQueue pending{ read };
        VQStd::vector<FileRequest*> internal;
        const TimePoint now(std::chrono::seconds(5));
        drive->UpdateCompletionEstimates(now, internal, pending.begin(), pending.end());
        // The file is the active one: no open cost, only the transfer.
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(read->GetEstimatedCompletion() - now), std::chrono::microseconds(1000));
        m_context->RecycleRequest(read);
    }

    // One stack serves both files: the first from the peer, the second from the local disk after
    // the peer could not open it.
    TEST_F(RemoteStorageDriveTest, TheStreamerReadsThroughTheAssetProcessorAndFallsBackToTheLocalDrive)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // Set before the stack is built, because the setting is read when the drive is configured
        // and decides whether it joins.
        ASSERT_TRUE(registry->Set("/Vantor/VqCore/Bootstrap/remote_filesystem", VQ::s64(1)));
        VQStd::shared_ptr<VQ::IO::StreamStackEntry> stack = VqFrameworkTest::MakeRemoteOverLocalStack();
        // Makes sure the remote drive is on top; without it the local file alone could still be
        // read and the test would prove less.
        ASSERT_EQ(stack->GetName(), "Storage drive(VFS)");
        auto streamer = VqFrameworkTest::MakeStreamer(stack);

        m_peer.AddFile("/remote/served.bin", Pattern(3000));
        const std::string localPath = MakeFile("local.bin", 64, 9);
        struct Case
        {
            std::string m_path;
            VQ::u64 m_offset;
            VQ::u64 m_size;
            std::vector<VQ::u8> m_expected;
        };
        std::vector<VQ::u8> localBytes;
        // Offset 16 and size 32 cover bytes 16 to 47. The 9 is the same argument the file was made
        // with, so the expected bytes match its contents.
        for (std::size_t i = 16; i < 48; ++i)
        {
            localBytes.push_back(ExpectedByte(i, 9));
        }
        const std::vector<VQ::u8> served = Pattern(3000);
        const Case cases[] = {
            { "/remote/served.bin", 1000, 500, std::vector<VQ::u8>(served.begin() + 1000, served.begin() + 1500) },
            { localPath, 16, 32, localBytes },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_path);
            std::vector<VQ::u8> buffer(c.m_size, 0);
            VQ::IO::FileRequestPtr read =
                streamer->Read(c.m_path, buffer.data(), buffer.size(), c.m_size, VQ::IO::IStreamerTypes::s_noDeadline, 0, c.m_offset);
            const auto status = VqFrameworkTest::QueueAndWait(*streamer, read);
            // Fatal, because the value is dereferenced on the next line.
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(*status, Status::Completed);
            EXPECT_EQ(buffer, c.m_expected);
        }
        const auto opens = m_peer.Requests<FileOpenRequest>();
        // The local path was offered to the peer too: the fallback starts only after its open has
        // failed.
        ASSERT_EQ(opens.size(), 2u);
        EXPECT_EQ(opens[0].m_filePath, "/remote/served.bin");
        EXPECT_EQ(opens[1].m_filePath, localPath);
        streamer.reset();
    }

    // The report has the slot count first and the next stage second. A drive without a next stage
    // keeps the second entry, with "<None>" as its value, so there are two entries either way.
    TEST_F(RemoteStorageDriveTest, ConfigurationReportNamesTheSlotsAndTheNextStage)
    {
        auto drive = MakeDrive(1024);
        EXPECT_EQ(drive->GetName(), "Storage drive(VFS)");
        const std::vector<Statistic> config = Report(*drive, VQ::IO::IStreamerTypes::ReportType::Config);
        ASSERT_EQ(config.size(), 2u);
        EXPECT_EQ(std::string(config[0].GetName()), "Max file handles");
        EXPECT_EQ(std::get<VQ::s64>(config[0].GetValue()), 1024);
        EXPECT_EQ(std::string(config[1].GetName()), "Next node");
        EXPECT_EQ(std::string(std::get<VQStd::string_view>(config[1].GetValue())), "Storage drive (generic)");

        RemoteStorageDrive alone(2);
        alone.SetContext(*m_context);
        const std::vector<Statistic> aloneConfig = Report(alone, VQ::IO::IStreamerTypes::ReportType::Config);
        ASSERT_EQ(aloneConfig.size(), 2u);
        EXPECT_EQ(std::string(std::get<VQStd::string_view>(aloneConfig[1].GetValue())), "<None>");
    }
} // namespace

namespace
{
    using VqFramework::RemoteStorageDriveConfig;

    // The setting is off when absent. The platform form is decisive whenever it is present: 1 over
    // a plain 0 gives the drive and 0 over a plain 1 does not, so the two are neither or-ed nor
    // and-ed. The platform cases use the linux form of the key.
    TEST(RemoteStorageDriveConfigTest, TheBootstrapSettingDecidesWhetherTheDriveJoinsTheStack)
    {
        struct Case
        {
            const char* m_name;
            std::vector<std::pair<const char*, VQ::s64>> m_settings;
            bool m_drive;
        };
        const Case cases[] = {
            { "absent", {}, false },
            { "off", { { "/Vantor/VqCore/Bootstrap/remote_filesystem", 0 } }, false },
            { "on", { { "/Vantor/VqCore/Bootstrap/remote_filesystem", 1 } }, true },
            { "platform form on", { { "/Vantor/VqCore/Bootstrap/linux_remote_filesystem", 1 }, { "/Vantor/VqCore/Bootstrap/remote_filesystem", 0 } }, true },
            { "platform form off wins", { { "/Vantor/VqCore/Bootstrap/linux_remote_filesystem", 0 }, { "/Vantor/VqCore/Bootstrap/remote_filesystem", 1 } },
                false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // A new registry for each case, so that settings of an earlier one cannot decide a
            // later one.
            VqFrameworkTest::ScopedSettingsRegistry registry;
            for (const auto& [key, value] : c.m_settings)
            {
                ASSERT_TRUE(registry->Set(key, value));
            }
            auto parent = VQStd::make_shared<RecordingStage>();
            RemoteStorageDriveConfig config;
            const VQStd::shared_ptr<VQ::IO::StreamStackEntry> top = config.AddStreamStackEntry(VQ::IO::HardwareInformation(), parent);
            if (!c.m_drive)
            {
                // When switched off the configuration adds no stage and returns the very parent it
                // was given, so the stack stays usable.
                EXPECT_EQ(top, parent);
                continue;
            }
            ASSERT_NE(top, parent);
            EXPECT_EQ(top->GetName(), "Storage drive(VFS)");
            // The drive sits above the stage it was given, which is what lets it pass on what it
            // cannot serve.
            EXPECT_EQ(top->GetNext(), parent);
        }
    }

    // Saves a configuration as XML and loads it again. The class name, the version 1 and the field
    // name are checked literally, since stored data refers to them.
    TEST(RemoteStorageDriveConfigTest, ReflectsItsSlotCount)
    {
        VQ::SerializeContext context{ true, false };
        // The interface is reflected before the configuration class that builds on it.
        VQ::IO::IStreamerStackConfig::Reflect(&context);
        RemoteStorageDriveConfig::Reflect(&context);
        const VQ::Serialize::ClassData* classData = context.FindClassData(RemoteStorageDriveConfig::RTTI_Type());
        ASSERT_NE(classData, nullptr);
        EXPECT_STREQ(classData->m_name, "VqFramework::RemoteStorageDriveConfig");
        EXPECT_EQ(classData->m_version, 1u);

        RemoteStorageDriveConfig config;
        EXPECT_EQ(config.m_maxFileHandles, 1024u);
        // Differs from the default of 1024, so a field that was not stored or not loaded would
        // show.
        config.m_maxFileHandles = 7;
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &config, RemoteStorageDriveConfig::RTTI_Type(), &context));
        const std::string xml(bytes.begin(), bytes.end());
        EXPECT_NE(xml.find("field=\"MaxFileHandles\" value=\"7\""), std::string::npos) << xml;
        // Saving leaves the stream at its end; without going back to the start, the load would
        // find nothing to read.
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        // The loaded object is a new one that the caller owns, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<RemoteStorageDriveConfig> loaded(VQ::Utils::LoadObjectFromStream<RemoteStorageDriveConfig>(stream, &context));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_maxFileHandles, 7u);
    }
} // namespace
