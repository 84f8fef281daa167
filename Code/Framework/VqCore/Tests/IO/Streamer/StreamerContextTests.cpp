/*
 * Drives a StreamerContext directly, with the test thread standing in for the scheduler. Requests
 * are taken from the context's internal or external bin, given a command and a status, and marked
 * completed; a finalize pass then runs their callbacks, releases their parents and returns them to
 * a bin. Many checks therefore read the bin sizes, where a lost request or one returned twice
 * shows up as a wrong count. The numbers rest on the batch of 64 that a fresh context makes for a
 * bin on first use. Other tests cover requests that outlive the context, the sleep and wake-up of
 * the scheduling thread, and what a StreamStackEntry with no stage after it does with its
 * requests.
 */
#include "Common/RecordingTrace.h"
#include "IO/Streamer/StreamerTestHelpers.h"

#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/IO/Streamer/StreamerContext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    using VQ::IO::FileRequest;
    using VQ::IO::StreamerContext;
    using Status = VQ::IO::IStreamerTypes::RequestStatus;
    using VqStreamerTest::StreamerFixture;
    using VqStreamerTest::WaitFor;

    using StreamerContextTest = StreamerFixture;

    TEST_F(StreamerContextTest, BinsStartWithABatchAndThenGrowOneAtATime)
    {
        StreamerContext context;
        VQStd::vector<FileRequest*> taken;
        taken.push_back(context.GetNewInternalRequest());
        // The first request creates a batch of 64 and takes one of them, which leaves 63.
        EXPECT_EQ(context.GetInternalRecycleBinSize(), 63u);
        // These 64 calls bring the total to 65. The first 63 empty the bin; the last finds it
        // empty and adds a single request, so the bin stays at 0 where a second batch would leave
        // 63.
        for (int i = 1; i < 65; ++i)
        {
            taken.push_back(context.GetNewInternalRequest());
        }
        EXPECT_EQ(context.GetInternalRecycleBinSize(), 0u);
        for (FileRequest* request : taken)
        {
            EXPECT_FALSE(request->IsInRecycleBin());
            context.RecycleRequest(request);
        }
        // The batch of 64 and the one made singly are both kept; the bin does not shrink back to
        // the batch size.
        EXPECT_EQ(context.GetInternalRecycleBinSize(), 65u);

        // Misuse is reported and the operation goes on.
        VqTest::RecordingTrace trace;
        FileRequest* parent = context.GetNewInternalRequest();
        // The child lives on the stack and never came from the context, so it has no part in the
        // bin counts.
        FileRequest child;
        child.SetOptionalParent(parent);
        context.RecycleRequest(parent);
        EXPECT_TRUE(trace.Saw("Requests with children can not be safely recycled."));
        // Taking the parent left 64, so 65 shows that it went back to the bin despite its child.
        // The zero below shows that its dependency count was cleared on the way.
        EXPECT_EQ(context.GetInternalRecycleBinSize(), 65u);
        EXPECT_EQ(parent->GetNumDependencies(), 0);

        // Recycled twice: reported, and still in the bin once; twice over, the context would free it twice.
        FileRequest* twice = context.GetNewInternalRequest();
        context.RecycleRequest(twice);
        context.RecycleRequest(twice);
        EXPECT_TRUE(trace.Saw("Internal request that's already been recycled is being recycled again."));
        // Taking the request left 64 and the first recycle made it 65; the second one adds
        // nothing.
        EXPECT_EQ(context.GetInternalRecycleBinSize(), 65u);

        {
            VQ::IO::FileRequestPtr client = context.GetNewExternalRequest();
            EXPECT_EQ(context.GetExternalRecycleBinSize(), 63u);
            EXPECT_EQ(client->m_request.GetUsage(), FileRequest::Usage::External);
            // Given back by hand while a pointer still holds it: the pointer's release gives it back again.
            context.RecycleRequest(client.get());
        }
        // This is checked after the scope has closed because the report comes from the pointer's
        // release, not from the call made by hand.
        EXPECT_TRUE(trace.Saw("External request that's already been recycled is being recycled again."));
        EXPECT_EQ(context.GetExternalRecycleBinSize(), 64u);
    }

    // A caller may keep its requests past the streamer: a request let go of after its context is gone is freed,
    // not handed back to the destroyed context. The other references of the same request are dropped in both
    // orders, and a request given back while the context lived goes with the context.
    TEST_F(StreamerContextTest, RequestsKeptPastTheirContextAreFreedWhenLetGo)
    {
        VqTest::RecordingTrace trace;
        for (const bool contextOnAnotherThread : { false, true })
        {
            SCOPED_TRACE(contextOnAnotherThread ? "the context destroyed on another thread" : "on this thread");
            std::vector<VQ::IO::FileRequestPtr> kept;
            auto context = std::make_unique<StreamerContext>();
            for (int i = 0; i < 3; ++i)
            {
                kept.push_back(context->GetNewExternalRequest());
            }
            // A second reference to the first request: that request may be freed only when both
            // entries of the vector have gone.
            kept.push_back(kept.front());
            context->GetNewExternalRequest(); // let go of at once: recycled while the context lives
            if (contextOnAnotherThread)
            {
                // The reset and the clear may overlap, so a release can fall before, during or
                // after the context's destruction. The thread holds a reference to the local
                // pointer, so it must be joined before this round's scope ends.
                std::thread destroyer([&context] { context.reset(); });
                kept.clear();
                destroyer.join();
            }
            else
            {
                // Here the order is fixed: the context is gone before the first kept pointer lets
                // go.
                context.reset();
                kept.clear();
            }
        }
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // The parent waits for two children. It must stay pending after the first, then be completed,
    // called back and recycled in the pass that finalizes the second, without being marked
    // completed itself.
    TEST_F(StreamerContextTest, ChildrenCompleteTheirParentInTheSameFinalizePass)
    {
        struct Case
        {
            Status m_first;
            Status m_second;
            Status m_parent;
        };
        // A failure reaches the parent whichever child it comes from, so a later Completed does
        // not hide an earlier Failed. A canceled child likewise makes the parent Canceled.
        const Case cases[] = {
            { Status::Completed, Status::Completed, Status::Completed },
            { Status::Failed, Status::Completed, Status::Failed },
            { Status::Completed, Status::Failed, Status::Failed },
            { Status::Canceled, Status::Completed, Status::Canceled },
        };
        for (const Case& c : cases)
        {
            StreamerContext context;
            FileRequest* parent = context.GetNewInternalRequest();
            FileRequest* first = context.GetNewInternalRequest();
            FileRequest* second = context.GetNewInternalRequest();
            parent->CreateWait(nullptr);
            first->CreateWait(parent);
            second->CreateWait(parent);
            // The status has to be caught inside the callback, since after the pass the parent is
            // already back in the bin.
            Status seenByParentCallback = Status::Pending;
            parent->SetCompletionCallback([&](FileRequest& request) { seenByParentCallback = request.GetStatus(); });

            first->SetStatus(c.m_first);
            context.MarkRequestAsCompleted(first);
            EXPECT_TRUE(context.FinalizeCompletedRequests());
            EXPECT_EQ(parent->GetNumDependencies(), 1);
            EXPECT_EQ(seenByParentCallback, Status::Pending);

            second->SetStatus(c.m_second);
            context.MarkRequestAsCompleted(second);
            EXPECT_TRUE(context.FinalizeCompletedRequests());
            EXPECT_EQ(seenByParentCallback, c.m_parent);
            // Three requests were taken, leaving 61, and all three are back. The parent returned
            // in the same pass as its second child.
            EXPECT_EQ(context.GetInternalRecycleBinSize(), 64u);
            EXPECT_FALSE(context.FinalizeCompletedRequests());
        }
    }

    TEST_F(StreamerContextTest, ClientCallbackRunsOnATaskBeforeItsLinkCompletes)
    {
        StreamerContext context;
        // Both flags are atomic because the client's callback runs on a worker thread while this
        // thread reads the results.
        std::atomic<bool> callbackRan{ false };
        std::atomic<bool> linkSawCallback{ false };
        {
            VQ::IO::FileRequestPtr client = context.GetNewExternalRequest();
            FileRequest* clientRequest = &client->m_request;
            clientRequest->CreateWait(nullptr);
            clientRequest->SetCompletionCallback(
                [&](FileRequest&)
                {
                    // The delay gives a link that did not wait for the callback time to complete
                    // first, which would leave linkSawCallback false.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    callbackRan = true;
                });
            FileRequest* link = context.GetNewInternalRequest();
            // The link gets its own reference, so the client's request outlives the scope below,
            // and it becomes that request's parent, so it cannot complete before it.
            link->CreateRequestLink(VQ::IO::FileRequestPtr(client));
            link->SetCompletionCallback([&](FileRequest&) { linkSawCallback = callbackRan.load(); });
            EXPECT_EQ(clientRequest->GetParent(), link);

            clientRequest->SetStatus(Status::Completed);
            context.MarkRequestAsCompleted(clientRequest);
            EXPECT_TRUE(context.FinalizeCompletedRequests());
        }
        // The worker that ends the last task wakes the scheduler thread, which is us here.
        std::thread sleeper([&] { context.SuspendSchedulingThread(); });
        ASSERT_TRUE(WaitFor([&] { return context.GetOutstandingTaskCount() == 0; }));
        // A wake-up sent before the sleeper suspends is kept for it, so the join returns whichever
        // came first. With no wake-up at all it would hang.
        sleeper.join();
        EXPECT_TRUE(callbackRan);
        // The first pass only started the callback's task, so further passes are needed to finish
        // the client and then the link. Once the last reference is dropped, the external bin goes
        // from 63 back to 64.
        ASSERT_TRUE(WaitFor(
            [&]
            {
                context.FinalizeCompletedRequests();
                return context.GetExternalRecycleBinSize() == 64u;
            }));
        EXPECT_TRUE(linkSawCallback);
        EXPECT_EQ(context.GetInternalRecycleBinSize(), 64u);
    }

    TEST_F(StreamerContextTest, SeveralWakeUpsCollapseIntoOne)
    {
        VQ::Platform::StreamerContextThreadSync sync;
        sync.WakeUpSchedulingThread();
        sync.WakeUpSchedulingThread();
        sync.SuspendSchedulingThread(); // returns at once: the wake-up was kept
        std::atomic<bool> woke{ false };
        std::thread sleeper(
            [&]
            {
                sync.SuspendSchedulingThread();
                woke = true;
            });
        // A second stored wake-up would let the sleeper through during this pause. If the thread
        // is slow to start, the wake-up sent below is kept for it and the join still ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(woke);
        sync.WakeUpSchedulingThread();
        sleeper.join();
        EXPECT_TRUE(woke);
    }

    TEST_F(StreamerContextTest, RejectAndEndOfStackHandling)
    {
        StreamerContext context;
        FileRequest* orphan = context.GetNewInternalRequest();
        orphan->CreateWait(nullptr);
        // Rejecting also recycles the request, so the orphan must not be used or recycled again
        // afterwards. The result is the parent, null here as there is none.
        EXPECT_EQ(context.RejectRequest(orphan), nullptr);
        EXPECT_EQ(context.GetInternalRecycleBinSize(), 64u);

        FileRequest* parent = context.GetNewInternalRequest();
        FileRequest* child = context.GetNewInternalRequest();
        parent->CreateWait(nullptr);
        child->CreateWait(parent);
        EXPECT_EQ(context.RejectRequest(child), parent);
        EXPECT_EQ(parent->GetNumDependencies(), 0);
        // Losing its child takes the parent's dependency count from 1 to 0 but does not finish it;
        // what becomes of the parent is left to the caller.
        EXPECT_EQ(parent->GetStatus(), Status::Pending);

        // The last stage finishes what nobody handled, failing what must not go unhandled.
        VQ::IO::StreamStackEntry stage("Last");
        // The stage needs the context before it is given requests: it reports finished ones there,
        // which is why the finalize pass below finds work although the test marked nothing.
        stage.SetContext(context);
        FileRequest* flush = context.GetNewInternalRequest();
        flush->CreateFlushAll();
        stage.QueueRequest(flush);
        stage.QueueRequest(parent);
        EXPECT_EQ(flush->GetStatus(), Status::Completed);
        EXPECT_EQ(parent->GetStatus(), Status::Failed);
        // With no stage after this one, the request goes to the context's prepared queue and gets
        // the first pending id, 1.
        stage.PrepareRequest(flush);
        EXPECT_EQ(context.GetNumPreparedRequests(), 1u);
        EXPECT_EQ(flush->GetPendingId(), 1u);
        // The flush leaves the prepared queue before the finalize pass recycles it, so the queue
        // does not keep a pointer to a request in the bin.
        context.PopPreparedRequest();
        EXPECT_TRUE(context.FinalizeCompletedRequests());
        // The orphan and the child went back when they were rejected, so flush and parent were the
        // two still out: 62 + 2 = 64.
        EXPECT_EQ(context.GetInternalRecycleBinSize(), 64u);
    }
} // namespace
