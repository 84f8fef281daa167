/*
 * Checks requests, file ranges and request paths on their own, with no streamer context behind
 * them. FileRequest objects are created locally and driven through status changes, commands,
 * parents and resets, and the tests then read back the state. Misuse is expected to be reported
 * and survived, so a RecordingTrace is set up before the calls whose messages matter and is
 * searched afterwards. Several tests run a table of cases through one loop. Two tests at the end
 * cover ownership: a replaced read must return its buffer and lock, and a link to a null client
 * must change nothing.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/IO/Streamer/FileRequest.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VQ::IO::FileRange;
    using VQ::IO::FileRequest;
    using VQ::IO::RequestPath;
    using Status = VQ::IO::IStreamerTypes::RequestStatus;

    TEST(StreamerRequest, StatusTransitionsFollowTheTerminalRules)
    {
        struct Case
        {
            Status m_current;
            Status m_requested;
            Status m_expected;
        };
        // Completed and Canceled give way only to Failed, and Failed gives way to nothing. For
        // example, Completed then Canceled stays Completed, while Completed then Failed ends as
        // Failed. The earlier statuses simply take the new value.
        const Case cases[] = {
            { Status::Pending, Status::Queued, Status::Queued },
            { Status::Processing, Status::Completed, Status::Completed },
            { Status::Completed, Status::Processing, Status::Completed },
            { Status::Completed, Status::Canceled, Status::Completed },
            { Status::Completed, Status::Failed, Status::Failed },
            { Status::Canceled, Status::Completed, Status::Canceled },
            { Status::Canceled, Status::Failed, Status::Failed },
            { Status::Failed, Status::Canceled, Status::Failed },
            { Status::Failed, Status::Completed, Status::Failed },
            { Status::Failed, Status::Pending, Status::Failed },
            { Status::Queued, Status::Canceled, Status::Canceled },
        };
        for (const Case& c : cases)
        {
            FileRequest request;
            // A new request is already Pending, so there is nothing to set. The assertion below
            // confirms the starting status, so that a bad setup is not taken for a wrong
            // transition.
            if (c.m_current != Status::Pending)
            {
                request.SetStatus(c.m_current);
            }
            ASSERT_EQ(request.GetStatus(), c.m_current);
            request.SetStatus(c.m_requested);
            EXPECT_EQ(request.GetStatus(), c.m_expected) << static_cast<int>(c.m_current) << " -> " << static_cast<int>(c.m_requested);
        }
    }

    TEST(StreamerRequest, AFailureRacingACompletionIsNeverOverwritten)
    {
        // A worker completes a request while another thread fails it: whichever comes first, the failure must
        // stand, since a failed request never turns completed.
        constexpr int Rounds = 20000;
        // One request per round, since a request that has failed cannot be brought back to
        // Processing by SetStatus for another race.
        std::vector<FileRequest> requests(Rounds);
        for (FileRequest& request : requests)
        {
            request.SetStatus(Status::Processing);
        }
        std::atomic<int> arrived{ 0 };
        const auto run = [&](Status status)
        {
            for (int i = 0; i < Rounds; ++i)
            {
                // Both threads meet before each round so that their calls overlap.
                arrived.fetch_add(1);
                // The counter is never reset: round 0 waits for 2 arrivals, round 1 for 4. The
                // test is "less than" because the faster thread may already have arrived for the
                // next round, pushing the count past the value the slower one waits for. Both
                // threads must run the same number of rounds, or one would spin forever.
                while (arrived.load() < 2 * (i + 1))
                {
                }
                requests[static_cast<std::size_t>(i)].SetStatus(status);
            }
        };
        std::thread completing(run, Status::Completed);
        std::thread failing(run, Status::Failed);
        completing.join();
        failing.join();
        int overwritten = 0;
        // Statuses are read after both joins, when they can no longer change. Either order must
        // end in Failed: Completed is replaced by the failure, or the failure comes first and the
        // completion is ignored.
        for (const FileRequest& request : requests)
        {
            overwritten += request.GetStatus() != Status::Failed ? 1 : 0;
        }
        EXPECT_EQ(overwritten, 0);
    }

    TEST(StreamerRequest, FileRangeEqualityAndQueries)
    {
        struct Case
        {
            FileRange m_left;
            FileRange m_right;
            bool m_equal;
        };
        // The order of the operands matters: rows two and three compare the same two ranges and
        // differ. An explicit range from 0 to 10 equals an entire file of size 10, but an entire
        // file on the left does not equal an explicit range. Two entire-file ranges are equal even
        // when one size is unknown. In the last row both ranges end at 14, and the offsets alone
        // make them differ.
        const Case cases[] = {
            { FileRange::CreateRangeForEntireFile(), FileRange::CreateRangeForEntireFile(1000), true },
            { FileRange::CreateRange(0, 10), FileRange::CreateRangeForEntireFile(10), true },
            { FileRange::CreateRangeForEntireFile(10), FileRange::CreateRange(0, 10), false },
            { FileRange::CreateRange(5, 10), FileRange::CreateRange(5, 10), true },
            { FileRange::CreateRange(5, 10), FileRange::CreateRange(5, 11), false },
            { FileRange::CreateRange(4, 10), FileRange::CreateRange(5, 9), false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_left == c.m_right, c.m_equal);
            EXPECT_EQ(c.m_left != c.m_right, !c.m_equal);
        }

        const FileRange range = FileRange::CreateRange(100, 50);
        EXPECT_EQ(range.GetOffset(), 100u);
        EXPECT_EQ(range.GetSize(), 50u);
        // The end point is exclusive: 100 + 50 = 150, so 149 is the last offset inside and 150 is
        // already out.
        EXPECT_EQ(range.GetEndPoint(), 150u);
        EXPECT_TRUE(range.IsInRange(100));
        EXPECT_TRUE(range.IsInRange(149));
        EXPECT_FALSE(range.IsInRange(150));
        EXPECT_FALSE(range.IsInRange(99));
        // A default range is empty and does not contain even offset 0.
        EXPECT_FALSE(FileRange().IsInRange(0));

        // Offsets and end points hold 63 bits: a range running past them (sizes read from an
        // archive) stops at the limit instead of wrapping to an end before its start.
        const VQ::u64 limit = (VQ::u64(1) << 63) - 1;
        // The sum would pass the limit by 95, so the end is held at the limit and the size drops
        // from 100 to 5. The offset is kept, and limit - 1 is the last offset inside.
        const FileRange pastTheLimit = FileRange::CreateRange(limit - 5, 100);
        EXPECT_EQ(pastTheLimit.GetOffset(), limit - 5);
        EXPECT_EQ(pastTheLimit.GetEndPoint(), limit);
        EXPECT_EQ(pastTheLimit.GetSize(), 5u);
        EXPECT_TRUE(pastTheLimit.IsInRange(limit - 1));
        // In plain 64-bit arithmetic 16 plus all ones wraps to 15, an end before the start, and
        // offset 16 would fall outside its own range.
        const FileRange sizeOfAllOnes = FileRange::CreateRange(16, ~VQ::u64(0));
        EXPECT_EQ(sizeOfAllOnes.GetEndPoint(), limit);
        EXPECT_TRUE(sizeOfAllOnes.IsInRange(16));
        // Here the offset itself is cut to the limit. Start and end then coincide, so the range is
        // empty instead of starting over near 0.
        const FileRange offsetPastTheLimit = FileRange::CreateRange(~VQ::u64(0), 1);
        EXPECT_EQ(offsetPastTheLimit.GetOffset(), limit);
        EXPECT_EQ(offsetPastTheLimit.GetSize(), 0u);
        EXPECT_FALSE(offsetPastTheLimit.IsInRange(0));
        // The smallest size that no longer fits in 63 bits, and the largest a 64-bit value can
        // hold.
        for (const VQ::u64 fileSize : { VQ::u64(1) << 63, ~VQ::u64(0) })
        {
            const FileRange hugeFile = FileRange::CreateRangeForEntireFile(fileSize);
            EXPECT_EQ(hugeFile.GetEndPoint(), limit) << fileSize;
            EXPECT_TRUE(hugeFile.IsInRange(0)) << fileSize;
            EXPECT_TRUE(hugeFile.IsInRange(limit - 1)) << fileSize;
        }

        VqTest::RecordingTrace trace;
        const FileRange whole = FileRange::CreateRangeForEntireFile();
        EXPECT_TRUE(whole.IsEntireFile());
        EXPECT_FALSE(whole.IsSizeKnown());
        // An unknown size is returned as the 63-bit limit, together with a report. Code that must
        // not trigger the report can ask IsSizeKnown first.
        EXPECT_EQ(whole.GetSize(), (VQ::u64(1) << 63) - 1);
        EXPECT_TRUE(trace.Saw("Calling GetSize on a FileRange that doesn't have a size specified."));
    }

    TEST(StreamerRequest, RequestPathOfAbsoluteAndUnresolvablePaths)
    {
        const RequestPath absolute(VQ::IO::PathView("/data/file.bin"));
        EXPECT_TRUE(absolute.IsValid());
        EXPECT_EQ(absolute.GetHash(), VQ::IO::hash_value(VQ::IO::PathView("/data/file.bin")));
        EXPECT_STREQ(absolute.GetRelativePathCStr(), "/data/file.bin");
        // The doubled separator is normalized away, so two spellings of one path compare equal.
        EXPECT_EQ(absolute, RequestPath(VQ::IO::PathView("/data//file.bin")));
        EXPECT_NE(absolute, RequestPath(VQ::IO::PathView("/data/other.bin")));

        const RequestPath drive(VQ::IO::PathView("C:\\data\\file.bin", '\\'));
        EXPECT_TRUE(drive.IsValid());

        VqTest::RecordingTrace trace;
        const RequestPath alias(VQ::IO::PathView("@abcdefgh@/file.bin"));
        EXPECT_FALSE(alias.IsValid());
        // The alias cannot be resolved here, yet the relative part can still be read, because it
        // is found by skipping the alias in the text: "@abcdefgh@" takes 10 characters and the
        // rest is "/file.bin".
        EXPECT_STREQ(alias.GetRelativePathCStr(), "/file.bin");
        EXPECT_TRUE(trace.Saw("Trying to resolve a path in RequestPath before the low level file system has been initialized."));

        // The earlier report is dropped so that the next check can match only what the long path
        // causes.
        trace.Clear();
        // The slash and 1024 letters make 1025 characters, one more than the fixed string holds.
        const std::string longText = "/" + std::string(1024, 'a');
        const RequestPath tooLong(VQ::IO::PathView(longText.c_str()));
        EXPECT_FALSE(tooLong.IsValid());
        // The path is left empty rather than cut short, since a shortened path could name a
        // different file.
        EXPECT_STREQ(tooLong.GetAbsolutePathCStr(), "");
        EXPECT_TRUE(trace.HasAssert("cannot fit in a fixed_string of size 1024"));

        struct AliasCase
        {
            const char* m_text;
            VQ::u64 m_offset;
        };
        // The offset is the position just after the closing "@", and 0 when there is no alias.
        // "@open/file" never closes its alias, "plain@x@" does not begin with one, and "@@" is an
        // empty alias two characters long.
        const AliasCase aliases[] = { { "@abcdefgh@/file.bin", 10 }, { "@open/file", 0 }, { "plain@x@", 0 }, { "", 0 }, { "@@", 2 } };
        for (const AliasCase& c : aliases)
        {
            EXPECT_EQ(RequestPath::FindAliasOffset(c.m_text), c.m_offset) << c.m_text;
        }
    }

    TEST(StreamerRequest, CommandsReportReassignmentAndAnswerFailsWhenUnhandled)
    {
        VqTest::RecordingTrace trace;
        const RequestPath path(VQ::IO::PathView("/a"));
        VQStd::vector<VQ::IO::Statistic> output;
        struct Case
        {
            // The lambdas in the table capture nothing, so they convert to this plain function
            // pointer. The vector is passed along for the report command, which takes it as its
            // output.
            void (*m_create)(FileRequest&, const RequestPath&, VQStd::vector<VQ::IO::Statistic>&);
            bool m_fails;
        };
        // Reads and waits fail when no stage handles them; checks, flushes, reports and cache
        // commands do not. A custom command has no fixed answer: its second argument decides, as
        // the last two rows show.
        const Case cases[] = {
            { [](FileRequest& r, const RequestPath& p, auto&) { r.CreateRead(nullptr, nullptr, 0, p, 0, 1); }, true },
            { [](FileRequest& r, const RequestPath&, auto&) { r.CreateWait(nullptr); }, true },
            { [](FileRequest& r, const RequestPath& p, auto&) { r.CreateReadRequest(p, nullptr, 0, 0, 1, {}, 0); }, true },
            { [](FileRequest& r, const RequestPath& p, auto&) { r.CreateFileExistsCheck(p); }, false },
            { [](FileRequest& r, const RequestPath& p, auto&) { r.CreateFlush(p); }, false },
            { [](FileRequest& r, const RequestPath&, auto&) { r.CreateFlushAll(); }, false },
            { [](FileRequest& r, const RequestPath&, auto& out) { r.CreateReport(out, VQ::IO::IStreamerTypes::ReportType::Config); }, false },
            { [](FileRequest& r, const RequestPath& p, auto&) { r.CreateDedicatedCacheCreation(p); }, false },
            { [](FileRequest& r, const RequestPath&, auto&) { r.CreateCustom(std::any(3), false); }, false },
            { [](FileRequest& r, const RequestPath&, auto&) { r.CreateCustom(std::any(3), true); }, true },
        };
        for (const Case& c : cases)
        {
            // A new request per case is needed, because giving a command to one that already has a
            // command is reported and would break the check after the loop.
            FileRequest request;
            c.m_create(request, path, output);
            EXPECT_EQ(request.FailsWhenUnhandled(), c.m_fails);
        }
        EXPECT_TRUE(trace.Asserts().empty());

        FileRequest request;
        request.CreateFlushAll();
        // The request already holds a flush. The replacement is reported but still takes place, so
        // the request ends up with the newer command.
        request.CreateDedicatedCacheDestruction(path);
        EXPECT_TRUE(std::holds_alternative<VQ::IO::Requests::DestroyDedicatedCacheData>(request.GetCommand()));
        request.CreateRead(nullptr, nullptr, 0, path, 0, 1);
        EXPECT_TRUE(trace.Saw("Attempting to set FileRequest to 'DestroyDedicateCache', but another task was already assigned."));
        EXPECT_TRUE(trace.Saw("Attempting to set FileRequest to 'Read', but another task was already assigned."));
        EXPECT_TRUE(std::holds_alternative<VQ::IO::Requests::ReadData>(request.GetCommand()));

        FileRequest empty;
        trace.Clear();
        empty.FailsWhenUnhandled();
        EXPECT_TRUE(trace.Saw("Request does not contain a valid command. It may have been reset already or was never assigned a command."));
    }

    TEST(StreamerRequest, ParentChainsCarryEstimatesDependenciesAndLinks)
    {
        const RequestPath path(VQ::IO::PathView("/a"));
        FileRequest root;
        FileRequest child;
        FileRequest grandchild;
        // Builds the chain root, child, grandchild. A command created with a parent adds one
        // dependency to that direct parent only, so the root counts 1 and not 2.
        root.CreateWait(nullptr);
        child.CreateWait(&root);
        grandchild.CreateRead(&child, nullptr, 0, path, 0, 1);
        EXPECT_EQ(root.GetNumDependencies(), 1);
        EXPECT_EQ(child.GetNumDependencies(), 1);
        EXPECT_EQ(grandchild.GetParent(), &child);

        const auto when = VQ::IO::IStreamerTypes::TimePoint(std::chrono::seconds(42));
        // Set on the lowest request, the estimate climbs through the child to the root.
        grandchild.SetEstimatedCompletion(when);
        EXPECT_EQ(child.GetEstimatedCompletion(), when);
        EXPECT_EQ(root.GetEstimatedCompletion(), when);

        VQ::IO::FileRequestPtr noTarget;
        EXPECT_FALSE(grandchild.WorksOn(noTarget));

        child.SetPendingId(77);
        child.SetStatus(Status::Failed);
        // Reset returns the request to its empty state, including the step from Failed to Pending
        // that SetStatus refuses. The pending id is the exception and survives.
        child.Reset();
        EXPECT_EQ(child.GetPendingId(), 77u);
        EXPECT_EQ(child.GetStatus(), Status::Pending);
        EXPECT_EQ(child.GetNumDependencies(), 0);
        EXPECT_EQ(child.GetParent(), nullptr);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(child.GetCommand()));
        grandchild.Reset();
        root.Reset();

        VqTest::RecordingTrace trace;
        FileRequest parent;
        parent.CreateWait(nullptr);
        FileRequest kid;
        // One child is enough to fill the parent, since attaching it again counts as another
        // dependency. Exactly MaxDependencies fit without a report, and the next call is the first
        // to be reported.
        for (int i = 0; i < FileRequest::MaxDependencies; ++i)
        {
            kid.SetOptionalParent(&parent);
        }
        EXPECT_TRUE(trace.Asserts().empty());
        kid.SetOptionalParent(&parent);
        EXPECT_TRUE(trace.Saw("A file request dependency was added, but the parent can't have any more dependencies."));
        parent.Reset();
    }
} // namespace

namespace
{
    // A read whose buffer the streamer obtained holds that buffer and its allocator's lock until it is reset.
    // Replacing its command by mistake is reported, and must still give both back.
    TEST(StreamerRequest, AReadReplacedByAnotherCommandGivesBackItsBufferAndItsLock)
    {
        using Create = void (*)(FileRequest&, const RequestPath&);
        // The last entry replaces a read request with another read request, so a matching command
        // must not lead to the old buffer being kept.
        const Create replacements[] = {
            [](FileRequest& r, const RequestPath& p) { r.CreateRead(nullptr, nullptr, 0, p, 0, 1); },
            [](FileRequest& r, const RequestPath&) { r.CreateWait(nullptr); },
            [](FileRequest& r, const RequestPath& p) { r.CreateReadRequest(p, nullptr, 0, 0, 1, {}, 0); },
        };
        const RequestPath path(VQ::IO::PathView("/a"));
        for (const Create replace : replacements)
        {
            VqTest::RecordingTrace trace;
            // Declared outside the request's scope because the request gives its buffer and lock
            // back to this allocator, which must therefore outlive it.
            VQ::IO::IStreamerTypes::DefaultRequestMemoryAllocator allocator;
            {
                FileRequest request;
                request.CreateReadRequest(path, &allocator, 0, 16, {}, 0);
                // What the scheduler does when it takes the read and obtains its buffer.
                allocator.LockAllocator();
                request.SetStatus(Status::Queued);
                // This refers into the command stored in the request, so it must not be used after
                // the replacement below.
                auto& read = std::get<VQ::IO::Requests::ReadRequestData>(request.GetCommand());
                const auto buffer = allocator.Allocate(16, 16, 16);
                // The test made the allocation itself, so the request knows of the buffer only
                // through these two fields.
                read.m_output = buffer.m_address;
                read.m_outputSize = buffer.m_size;

                replace(request, path);
                EXPECT_TRUE(trace.HasAssert("but another task was already assigned.")) << "the replacement is still a misuse";
                // Checked while the request is still alive: the buffer and lock must come back at
                // the replacement, not wait for the destructor.
                EXPECT_EQ(allocator.GetNumAllocations(), 0);
                EXPECT_EQ(allocator.GetNumLocks(), 0);
            }
            // Checked again once the request is gone, since a second release during its
            // destruction would move the counts away from 0.
            EXPECT_EQ(allocator.GetNumAllocations(), 0);
            EXPECT_EQ(allocator.GetNumLocks(), 0);
        }
    }
} // namespace

namespace
{
    // A link made from a null client has nothing to own: the misuse is reported, and the link request must stay
    // as it was (empty, no parent, no dependency) rather than reach through the null pointer.
    TEST(StreamerRequest, ALinkToANullClientIsReportedAndLeavesTheRequestUnchanged)
    {
        VqTest::RecordingTrace trace;
        FileRequest parent;
        parent.CreateWait(nullptr);
        FileRequest link;
        // The link gets a parent first, so that a lost or replaced parent, or a changed dependency
        // count, would show in the checks below.
        link.SetOptionalParent(&parent);
        link.CreateRequestLink(VQ::IO::FileRequestPtr{});
        EXPECT_TRUE(trace.Saw("You can't dereference a null pointer"));
        EXPECT_TRUE(std::holds_alternative<std::monostate>(link.GetCommand()));
        EXPECT_EQ(link.GetParent(), &parent);
        EXPECT_EQ(link.GetNumDependencies(), 0);
        // This is the dependency added by SetOptionalParent; the refused link neither removed it
        // nor added another.
        EXPECT_EQ(parent.GetNumDependencies(), 1);
        link.Reset();
        parent.Reset();
    }
} // namespace
