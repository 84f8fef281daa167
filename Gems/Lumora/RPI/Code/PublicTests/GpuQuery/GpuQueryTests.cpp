// GPU queries over the test back end: index blocks of the pools, the rotation
// of a query's four groups with the pool frame, reads of finished groups,
// recording out of step, results, and the query system's pools.

#include <Lumora/RPI.Public/GpuQuery/GpuQuerySystem.h>
#include <Lumora/RPI.Public/GpuQuery/QueryPool.h>

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/Scope.h>

#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>
#include <RHI/TestDevice.h>
#include <RHI/TestQuery.h>
#include <RHI/TestRhiEnvironment.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::RHI::QueryPoolScopeAttachmentType;
    using VQ::RHI::QueryType;
    using VQ::RHI::ScopeAttachmentAccess;

    //! The seven counters of the default statistics mask.
    constexpr uint64_t DefaultStatistics = 0x4E7;

    // Fixture for these tests. A frame runs through Add, which declares the query in a frame
    // graph, then BeginQuery and EndQuery with a Context, then QueryPool::Update. RecordFrame
    // bundles those steps. The tests then read the device log, directly or through LastBegunHandle
    // and LastReadFirst, and the trace, which holds the reported errors, warnings and asserts.
    class GpuQueryTest : public ::testing::Test
    {
    protected:
        // The members are already constructed when this body runs, so the factory and the names
        // can be used here. Both scopes are on the graphics queue; Context refers to a scope by
        // its name alone.
        GpuQueryTest()
        {
            m_scope = VQ::RHI::Factory::Get().CreateScope();
            m_scope->Init(VQ::Name("Forward"), VQ::RHI::HardwareQueueClass::Graphics);
            m_otherScope = VQ::RHI::Factory::Get().CreateScope();
            m_otherScope->Init(VQ::Name("Bloom"), VQ::RHI::HardwareQueueClass::Graphics);
        }

        //! Device 0 answers timestamps only; the descriptor asks for three of them.
        GpuQuerySystemDescriptor TimestampsOnly()
        {
            // The mask is kept per hardware queue class, and just the graphics entry is filled.
            // This has to run before GpuQuerySystem::Init, which decides from the device's
            // features which pools to make.
            VQ::RHI::DeviceFeatures features;
            features.m_queryTypesMask[static_cast<uint32_t>(VQ::RHI::HardwareQueueClass::Graphics)] = VQ::RHI::QueryTypeFlags::Timestamp;
            static_cast<VqTest::Rhi::TestDevice&>(m_rhi.Device(0)).SetFeatures(features);
            GpuQuerySystemDescriptor descriptor;
            descriptor.m_timestampQueryCount = 3;
            return descriptor;
        }

        // One hardware query per result, so a block is four indices long, one for each buffered
        // frame. The mask 0x4E7 has bits 0, 1, 2, 5, 6, 7 and 10 set: seven counters of 8 bytes
        // make a 56 byte result.
        std::unique_ptr<QueryPool> StatisticsPool(uint32_t capacity)
        {
            return QueryPool::CreateQueryPool(
                capacity, 1, QueryType::PipelineStatistics, static_cast<VQ::RHI::PipelineStatisticsFlags>(DefaultStatistics));
        }

        //! Declares the query in the scope of this frame's graph.
        QueryResultCode Add(Query& query)
        {
            // AddToFrameGraph is called while the scope is open. Its result is kept in a local and
            // not checked here, so the scope and the graph are closed even when the declaration
            // fails, and tests can expect a failure.
            m_graph.Begin();
            m_graph.BeginScope(*m_scope);
            const QueryResultCode result = query.AddToFrameGraph(VQ::RHI::FrameGraphInterface(m_graph));
            m_graph.EndScope();
            EXPECT_EQ(m_graph.End(), VQ::RHI::ResultCode::Success);
            return result;
        }

        // Stands in for what a running scope gets from the frame graph: a scope id, device 0 and
        // the command list. The id is what a statistics query compares between begin and end, so
        // passing "Forward" and then "Bloom" is enough to simulate ending in another scope.
        VQ::RHI::FrameGraphExecuteContext Context(const char* scopeId)
        {
            VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
            descriptor.m_scopeId = VQ::Name(scopeId);
            descriptor.m_deviceIndex = 0;
            descriptor.m_commandList = &m_commandList;
            return VQ::RHI::FrameGraphExecuteContext(descriptor);
        }

        //! The hardware query handle that the last begin of the log recorded, or -1.
        int LastBegunHandle()
        {
            // The loop goes over the whole log and keeps overwriting the handle, so the latest
            // match wins. rfind with position 0 tests for a prefix: "Query0.BeginInternal flags=0
            // 4" matches the first one and leaves "4" for stoi.
            int handle = -1;
            for (const std::string& call : m_rhi.Log().Calls())
            {
                const std::string begin = "Query0.BeginInternal flags=0 ";
                const std::string timestamp = "Query0.WriteTimestampInternal ";
                if (call.rfind(begin, 0) == 0)
                {
                    handle = std::stoi(call.substr(begin.size()));
                }
                else if (call.rfind(timestamp, 0) == 0)
                {
                    handle = std::stoi(call.substr(timestamp.size()));
                }
            }
            return handle;
        }

        //! The first query index the last result read asked the device for, or -1.
        int LastReadFirst()
        {
            int first = -1;
            for (const std::string& call : m_rhi.Log().Calls())
            {
                // The number is followed by more text, as in "first=0 count=2"; stoi stops at the
                // first character that is not a digit and yields 0.
                const std::string read = "QueryPool0.GetResultsInternal first=";
                if (call.rfind(read, 0) == 0)
                {
                    first = std::stoi(call.substr(read.size()));
                }
            }
            return first;
        }

        //! Records one frame of the query: declare, begin and end in the scope "Forward", then advance the pool.
        void RecordFrame(QueryPool& pool, Query& query)
        {
            // A failed ASSERT returns from this helper alone, not from the test that called it,
            // and the pool then stays on its frame. The macro also needs the function to return
            // void.
            ASSERT_EQ(Add(query), QueryResultCode::Success);
            ASSERT_EQ(query.BeginQuery(Context("Forward")), QueryResultCode::Success);
            ASSERT_EQ(query.EndQuery(Context("Forward")), QueryResultCode::Success);
            // Moves the pool to its next frame. The group just recorded is now one frame old,
            // which is the youngest age the waiting read accepts.
            pool.Update();
        }

        // Members are constructed in the order of declaration and destroyed in reverse. The names
        // and the trace therefore exist before the RHI environment, and that in turn outlives the
        // scopes, the graph and the command list made on top of it.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::Rhi::TestRhiEnvironment m_rhi;
        // The scopes outlive the graph, which deactivates them when it goes.
        VQ::RHI::Ptr<VQ::RHI::Scope> m_scope;
        VQ::RHI::Ptr<VQ::RHI::Scope> m_otherScope;
        VQ::RHI::FrameGraph m_graph;
        VqTest::Rhi::TestCommandList m_commandList;
    };

    TEST_F(GpuQueryTest, PoolsSizeTheirQueriesAndResultsByTypeAndMask)
    {
        // A timestamp result takes two hardware queries, one for each end: 256 results * 2 queries
        // * 4 frames = 2048, and two 8 byte ticks make 16 bytes.
        auto timestamps = TimestampQueryPool::CreateTimestampQueryPool(256);
        EXPECT_EQ(timestamps->GetRhiQueryArray().size(), 2048u);
        EXPECT_EQ(timestamps->GetQueryResultSize(), 16u);
        EXPECT_EQ(timestamps->GetQueriesPerResult(), 2u);

        // With one hardware query per result the count is 256 * 1 * 4 = 1024. The result size
        // follows from the counters in the mask, not from the number of hardware queries.
        auto statistics = StatisticsPool(256);
        EXPECT_EQ(statistics->GetRhiQueryArray().size(), 1024u);
        EXPECT_EQ(statistics->GetQueryResultSize(), 56u);
        // Occlusion has no statistics mask; its result is a single 64-bit value.
        EXPECT_EQ(QueryPool::CreateQueryPool(4, 1, QueryType::Occlusion, {})->GetQueryResultSize(), 8u);

        // Checked before the bad interval below, so that the message it provokes cannot hide one
        // from the pool creation.
        EXPECT_TRUE(m_trace.Asserts().empty());
        // The upper bound of an interval is inclusive here. The pool's indices run from 0 to 2047,
        // so 2048 is one too many and the call gives back an empty list instead of a shortened
        // one.
        EXPECT_TRUE(timestamps->GetRhiQueriesFromInterval(VQ::RHI::Interval(2040, 2048)).empty());
        EXPECT_TRUE(m_trace.Saw("Query array index is going over the limit"));
    }

    // The hardware queries of a pool are its capacity times the queries per result times the buffered frames; a
    // product past 32 bits wrapped round to a few queries whose blocks no longer matched a result.
    TEST_F(GpuQueryTest, APoolWhoseQueriesDoNotFitTheHardwareCountMakesNone)
    {
        struct Case
        {
            uint32_t m_capacity, m_perResult;
        };
        // Products that wrap in 32 bits. 2 * 0x40000001 * 4 is 0x200000008, which would leave 8; 1
        // * 0x40000000 * 4 is 0x100000000, which would leave 0; 3 * 0x55555556 is already
        // 0x100000002 before the frames are counted, and would also end at 8.
        const Case cases[] = {
            { 2, 0x40000001 },
            { 1, 0x40000000 },
            { 3, 0x55555556 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_perResult);
            m_trace.Clear();
            auto pool = QueryPool::CreateQueryPool(
                c.m_capacity, c.m_perResult, QueryType::PipelineStatistics, static_cast<VQ::RHI::PipelineStatisticsFlags>(DefaultStatistics));
            EXPECT_TRUE(pool->GetRhiQueryArray().empty());
            EXPECT_EQ(pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read), nullptr);
            // The whole list is compared, so the creation reports exactly one error and the
            // CreateQuery on the empty pool adds none. An oversized request counts as an error,
            // not as an assert.
            EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Gpu QueryPool: " + std::to_string(c.m_capacity) + " queries of " +
                std::to_string(c.m_perResult) + " hardware queries for each of 4 frames do not fit a query pool" }));
            EXPECT_TRUE(m_trace.Asserts().empty());
        }
    }

    // A pool the device refused, or whose hardware queries it did not all make, hands out no query (they only failed
    // once recorded) and says so.
    TEST_F(GpuQueryTest, APoolWhoseDeviceRefusedItOrItsQueriesHandsOutNone)
    {
        // The logged call that is made to fail, and the exact asserts and errors the creation must
        // then report.
        struct Case
        {
            const char* refused;
            std::vector<std::string> asserts;
            std::vector<std::string> errors;
        };
        // The 4 is one result * one hardware query * four buffered frames, for the pool of
        // capacity 1 made below.
        const std::string queriesRefused =
            "Gpu QueryPool: The device refused the 4 hardware queries of the PipelineStatisticsQueryPool: it hands out no query";
        // The first case refuses the pool itself, which also makes the set-up of its queries fail.
        // The other two refuse the first and the last of its four queries: losing a single one is
        // enough to make the pool unusable, wherever it sits.
        const Case cases[] = {
            { "QueryPool0.InitInternal", { "Failed to create the query pool" },
                { "RHI: The query pool changed while its queries were set up.", queriesRefused } },
            { "QueryPool0.InitQueryInternal 0", {}, { queriesRefused } },
            { "QueryPool0.InitQueryInternal 3", {}, { queriesRefused } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.refused);
            // The failure is armed just around the creation, so what follows shows the state the
            // pool was left in and not a second refusal.
            m_rhi.Log().FailOn(c.refused, VQ::RHI::ResultCode::Fail);
            auto pool = StatisticsPool(1);
            m_rhi.Log().StopFailing(c.refused);
            // Proves that the refused call was really reached, and not retried. Without this check
            // a changed log text would make the failure miss its target.
            EXPECT_EQ(m_rhi.Log().Count(c.refused), 1);
            EXPECT_EQ(pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read), nullptr);
            EXPECT_EQ(m_trace.Asserts(), c.asserts);
            EXPECT_EQ(m_trace.Errors(), c.errors);
            // Trace and log accumulate within a test; clearing them lets the next case compare
            // complete lists.
            m_trace.Clear();
            m_rhi.Log().Clear();
        }
    }

    TEST_F(GpuQueryTest, BlocksAreHandedOutFromTheTopAndAReturnedBlockIsTheNextOne)
    {
        // Two results of four hardware queries give the blocks 0 to 3 and 4 to 7.
        auto pool = StatisticsPool(2);
        QueryPtr<Query> first = pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read);
        QueryPtr<Query> second = pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->GetQueryType(), QueryType::PipelineStatistics);

        // The first query got the upper block, so its first recording uses index 4.
        RecordFrame(*pool, *first);
        EXPECT_EQ(LastBegunHandle(), 4);
        // The pool is already in its second frame, yet this query begins at 0, the start of its
        // own block: a query goes through its groups by its own recordings, not by the pool's
        // frame number.
        RecordFrame(*pool, *second);
        EXPECT_EQ(LastBegunHandle(), 0);

        // Both blocks are out, so the pool gives a null query. A pool of capacity 0 is in that
        // state from the beginning.
        EXPECT_EQ(pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read), nullptr);
        EXPECT_EQ(StatisticsPool(0)->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read), nullptr);
        int warnings = 0;
        for (const std::string& warning : m_trace.Warnings())
        {
            warnings += warning.find("There are no more available query indices left.") != std::string::npos ? 1 : 0;
            if (warning.find("Gpu QueryPool: ") == 0)
            {
                // The run of spaces is part of the message and is matched as it stands.
                EXPECT_NE(warning.find("certain passes.                     Initialize the RPI::QueryPool"), std::string::npos);
            }
        }
        // Once per process: an earlier test of this program may already have had it.
        EXPECT_LE(warnings, 1);

        // Dropping the reference destroys the query and gives its block back. The second query
        // still holds 0 to 3, so the third can get nothing but 4 to 7 and starts at 4 again.
        first = nullptr;
        QueryPtr<Query> third = pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read);
        ASSERT_TRUE(third);
        RecordFrame(*pool, *third);
        EXPECT_EQ(LastBegunHandle(), 4);
    }

    // Capacity 1 gives a single block with the indices 0 to 3, so the recorded handle is the same
    // as the number of the group.
    TEST_F(GpuQueryTest, EachFrameTakesTheNextGroupAndTheFifthReusesTheOldest)
    {
        auto pool = StatisticsPool(1);
        QueryPtr<Query> query = pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read);
        ASSERT_TRUE(query);
        std::vector<int> handles;
        for (int frame = 0; frame < 5; ++frame)
        {
            ASSERT_EQ(Add(*query), QueryResultCode::Success);
            // A second declaration in the same frame keeps the group.
            ASSERT_EQ(Add(*query), QueryResultCode::Success);
            ASSERT_EQ(query->BeginQuery(Context("Forward")), QueryResultCode::Success);
            ASSERT_EQ(query->EndQuery(Context("Forward")), QueryResultCode::Success);
            handles.push_back(LastBegunHandle());
            pool->Update();
        }
        // Four frames use up the four groups, and frame 4 returns to index 0, whose result is four
        // frames old by then. A repeated declaration that advanced the group would show up here as
        // skipped indices.
        EXPECT_EQ(handles, (std::vector<int>{ 0, 1, 2, 3, 0 }));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>());
    }

    // GetLatestResult takes the youngest group that is at least three frames old and fails if
    // there is none. GetLatestResultAndWait is content with a group from the frame before.
    TEST_F(GpuQueryTest, LatestResultIsThreeFramesOldAndTheWaitingReadOneFrame)
    {
        auto pool = StatisticsPool(1);
        QueryPtr<Query> query = pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read);
        ASSERT_TRUE(query);
        uint64_t results[7] = {};

        RecordFrame(*pool, *query);
        // Frame 1: the group of frame 0 is one frame old.
        EXPECT_EQ(query->GetLatestResult(results, sizeof(results), 0), QueryResultCode::Fail);
        EXPECT_EQ(query->GetLatestResultAndWait(results, sizeof(results), 0), QueryResultCode::Success);
        EXPECT_EQ(LastReadFirst(), 0);
        EXPECT_EQ(results[0], VqTest::Rhi::TestDeviceQueryPool::ResultOf(0, 0, 0));
        // The last of the seven counters, to show that the full 56 bytes were copied.
        EXPECT_EQ(results[6], VqTest::Rhi::TestDeviceQueryPool::ResultOf(0, 0, 6));

        // The pool is in frame 2 now and its two recorded groups are two and one frames old, still
        // too young for the read that does not wait.
        RecordFrame(*pool, *query);
        EXPECT_EQ(query->GetLatestResult(results, sizeof(results), 0), QueryResultCode::Fail);
        RecordFrame(*pool, *query);
        // Frame 3: frame 0's group is three frames old, the youngest that is.
        EXPECT_EQ(query->GetLatestResult(results, sizeof(results), 0), QueryResultCode::Success);
        EXPECT_EQ(LastReadFirst(), 0);
        // In frame 4 group 0 is four frames old and group 1 is three. The younger of the two is
        // read, hence index 1.
        RecordFrame(*pool, *query);
        EXPECT_EQ(query->GetLatestResult(results, sizeof(results), 0), QueryResultCode::Success);
        EXPECT_EQ(LastReadFirst(), 1);
    }

    TEST_F(GpuQueryTest, ResultReadsCheckTheBufferAndReportDeviceFailures)
    {
        auto pool = StatisticsPool(1);
        QueryPtr<Query> query = pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read);
        ASSERT_TRUE(query);
        RecordFrame(*pool, *query);
        uint64_t results[7] = {};
        // 16 bytes are fewer than the 56 of a result: the read fails with a warning and does not
        // hand over a part of the counters.
        EXPECT_EQ(query->GetLatestResultAndWait(results, 16, 0), QueryResultCode::Fail);
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "RPI::Query: Not enough space to copy the query result into the provided data container." }));
        // A buffer of exactly the result size is accepted. The last argument selects the device,
        // and an index without a device makes the read fail.
        EXPECT_EQ(query->GetLatestResultAndWait(results, 56, 0), QueryResultCode::Success);
        EXPECT_EQ(query->GetLatestResultAndWait(results, 56, 3), QueryResultCode::Fail) << "no device 3";
    }

    TEST_F(GpuQueryTest, RecordingOutOfStepFailsAndWarnsOnlyAboutAStaleFrame)
    {
        auto pool = StatisticsPool(1);
        QueryPtr<Query> query = pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read);
        ASSERT_TRUE(query);
        // The query has not been declared in a graph yet. Both calls fail, but quietly: the
        // warning is kept for a query declared in an earlier frame.
        EXPECT_EQ(query->BeginQuery(Context("Forward")), QueryResultCode::Fail);
        EXPECT_EQ(query->EndQuery(Context("Forward")), QueryResultCode::Fail);
        EXPECT_TRUE(m_trace.Warnings().empty());

        // Leaves the query declared for frame 0 while the pool has moved on to frame 1, so the
        // next begin is stale and warns.
        RecordFrame(*pool, *query);
        EXPECT_EQ(query->BeginQuery(Context("Forward")), QueryResultCode::Fail);
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_EQ(m_trace.Warnings()[0],
            "RPI::Query: FrameIndex doesn't match the one from the query. The recording of a query needs to happen within one frame");

        // A statistics query measures one scope.
        m_trace.Clear();
        // A new declaration brings the query back in step with the pool's frame, so the begin
        // succeeds and the failure of the end can come from the scope alone.
        ASSERT_EQ(Add(*query), QueryResultCode::Success);
        ASSERT_EQ(query->BeginQuery(Context("Forward")), QueryResultCode::Success);
        EXPECT_EQ(query->EndQuery(Context("Bloom")), QueryResultCode::Fail);
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "RPI::Query: The FrameGraphExecuteContext's Scope that is used for "
                                                                 "RPI::Query::BeginQuery is not the same for RPI::Query::EndQuery." }));
    }

    TEST_F(GpuQueryTest, TimestampsWriteAtBothEndsAndMayEndInAnotherScope)
    {
        auto pool = TimestampQueryPool::CreateTimestampQueryPool(1);
        QueryPtr<Query> query = pool->CreateQuery(QueryPoolScopeAttachmentType::Global, ScopeAttachmentAccess::Write);
        ASSERT_TRUE(query);
        ASSERT_EQ(Add(*query), QueryResultCode::Success);
        // Drops the calls made while creating and declaring, because the complete log is compared
        // below.
        m_rhi.Log().Clear();
        ASSERT_EQ(query->BeginQuery(Context("Forward")), QueryResultCode::Success);
        EXPECT_EQ(query->EndQuery(Context("Bloom")), QueryResultCode::Success);
        // Begin writes the first hardware query of the group and end the second, as two separate
        // timestamps with no begin and end pair on the device. That is why the end does not depend
        // on the scope of the begin.
        EXPECT_EQ(m_rhi.Log().Calls(), (std::vector<std::string>{ "Query0.WriteTimestampInternal 0", "Query0.WriteTimestampInternal 1" }));
        pool->Update();
        uint64_t ticks[2] = {};
        EXPECT_EQ(query->GetLatestResultAndWait(ticks, sizeof(ticks), 0), QueryResultCode::Success);
        // Both ticks of the result are fetched by one device read that covers two consecutive
        // queries.
        EXPECT_EQ(m_rhi.Log().Count("QueryPool0.GetResultsInternal first=0 count=2"), 1);
    }

    TEST_F(GpuQueryTest, ABeginOrEndTheDeviceRefusesIsAFailure)
    {
        // Which kind of query to use, the device call to refuse, and the results expected from
        // BeginQuery and EndQuery.
        struct Case
        {
            bool timestamp;
            const char* refused;
            QueryResultCode begun;
            QueryResultCode ended;
        };
        const QueryResultCode ok = QueryResultCode::Success;
        const QueryResultCode fail = QueryResultCode::Fail;
        // A statistics query that never began has no scope to end in; a timestamp ends on its own.
        const Case cases[] = {
            { false, "Query0.BeginInternal flags=0 0", fail, fail },
            { false, "Query0.EndInternal 0", ok, fail },
            { true, "Query0.WriteTimestampInternal 0", fail, ok },
            { true, "Query0.WriteTimestampInternal 1", ok, fail },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.refused);
            // The pool is declared before the query, so the query is destroyed first at the end of
            // the iteration and can still return its block.
            auto pool = c.timestamp ? TimestampQueryPool::CreateTimestampQueryPool(1) : StatisticsPool(1);
            QueryPtr<Query> query = pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read);
            ASSERT_TRUE(query);
            ASSERT_EQ(Add(*query), QueryResultCode::Success);
            // Armed after the declaration, so the refusal hits the recording alone.
            m_rhi.Log().FailOn(c.refused, VQ::RHI::ResultCode::Fail);
            // Both results are collected before they are checked, so the end is also tried after a
            // begin that failed.
            const QueryResultCode begun = query->BeginQuery(Context("Forward"));
            const QueryResultCode ended = query->EndQuery(Context("Forward"));
            m_rhi.Log().StopFailing(c.refused);
            EXPECT_EQ(m_rhi.Log().Count(c.refused), 1);
            EXPECT_EQ(begun, c.begun);
            EXPECT_EQ(ended, c.ended);
            // One refusal gives one assert. In the first case EndQuery fails as well, but without
            // adding an assert of its own.
            EXPECT_EQ(m_trace.Asserts().size(), 1u);
            m_trace.Clear();
            m_rhi.Log().Clear();
        }
    }

    TEST_F(GpuQueryTest, ADestroyedPoolDetachesItsQueries)
    {
        auto pool = StatisticsPool(1);
        QueryPtr<Query> query = pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read);
        ASSERT_TRUE(query);
        RecordFrame(*pool, *query);
        // The query is still held here. The pool cuts the link to it on destruction; a query that
        // kept its old pointer would reach into freed memory in the calls below.
        pool.reset();
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>());
        EXPECT_EQ(Add(*query), QueryResultCode::Fail);
        uint64_t results[7] = {};
        EXPECT_EQ(query->GetLatestResultAndWait(results, sizeof(results), 0), QueryResultCode::Fail);
        // With the pool gone, neither unregistering by hand nor the release that follows may
        // assert or try to return a block.
        query->UnregisterFromPool();
        query = nullptr;
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(GpuQueryTest, TimestampResultsSpanTheirTicksAndCombine)
    {
        const TimestampResult span(100, 150, VQ::RHI::HardwareQueueClass::Compute);
        EXPECT_EQ(span.GetTimestampBeginInTicks(), 100u);
        EXPECT_EQ(span.GetDurationInTicks(), 50u);
        TimestampResult combined = span;
        // Combining covers both spans from the earliest begin to the latest end: 100 to 150 with
        // 120 to 220 gives 100 to 220, so 120 ticks and not the sum of 50 and 100. The queue class
        // of the left side stays.
        combined.Add(TimestampResult(120, 220, VQ::RHI::HardwareQueueClass::Graphics));
        EXPECT_EQ(combined.GetTimestampBeginInTicks(), 100u);
        EXPECT_EQ(combined.GetDurationInTicks(), 120u);
        EXPECT_EQ(combined.GetHardwareQueueClass(), VQ::RHI::HardwareQueueClass::Compute);
        // The test device counts nanoseconds; the conversion goes through whole microseconds.
        EXPECT_EQ(TimestampResult(0, 2500, VQ::RHI::HardwareQueueClass::Graphics).GetDurationInNanoseconds(), 2000u);
        EXPECT_EQ(TimestampResult().GetDurationInTicks(), 0u);

        EXPECT_TRUE(m_trace.Asserts().empty());
        // An end before the begin (a read that got only the first tick) has no length; it must not wrap to one
        // of almost 2^64 ticks on the profiler's screen.
        const TimestampResult backwards(10, 4, VQ::RHI::HardwareQueueClass::Graphics);
        EXPECT_TRUE(m_trace.Saw("TimestampResult: bad inputs"));
        // The begin is kept as given; it is the end that gives way, so the span is empty and
        // starts at 10.
        EXPECT_EQ(backwards.GetTimestampBeginInTicks(), 10u);
        EXPECT_EQ(backwards.GetDurationInTicks(), 0u);
        EXPECT_EQ(backwards.GetDurationInNanoseconds(), 0u);

        PipelineStatisticsResult a;
        a.m_vertexCount = 3;
        a.m_computeShaderInvocationCount = 1;
        PipelineStatisticsResult b;
        b.m_vertexCount = 4;
        b.m_pixelShaderInvocationCount = 9;
        const PipelineStatisticsResult parts[] = { a, b };
        // Adds the parts field by field: 3 + 4 vertices make 7. A counter set in just one part
        // comes through unchanged, since the others start at zero.
        const PipelineStatisticsResult sum(parts);
        EXPECT_EQ(sum.m_vertexCount, 7u);
        EXPECT_EQ(sum.m_pixelShaderInvocationCount, 9u);
        EXPECT_EQ(sum.m_computeShaderInvocationCount, 1u);

        EXPECT_STREQ(GetQueryTypeString(QueryType::Timestamp), "Timestamp");
        // A value outside the enumeration still yields a printable string, and the mistake is
        // reported.
        EXPECT_STREQ(GetQueryTypeString(static_cast<QueryType>(3)), "UnknownQueryType");
        EXPECT_TRUE(m_trace.Saw("Unknown QueryType supplied"));
    }

    TEST_F(GpuQueryTest, SystemMakesPoolsForTheSupportedTypesAndIsTheRegisteredInterface)
    {
        // The types are spread over two queue classes on purpose: a type counts as supported if
        // one of the classes has it, so the system must combine the masks instead of looking at
        // graphics alone.
        VQ::RHI::DeviceFeatures features;
        features.m_queryTypesMask[static_cast<uint32_t>(VQ::RHI::HardwareQueueClass::Graphics)] = VQ::RHI::QueryTypeFlags::Timestamp;
        features.m_queryTypesMask[static_cast<uint32_t>(VQ::RHI::HardwareQueueClass::Compute)] =
            VQ::RHI::QueryTypeFlags::PipelineStatistics | VQ::RHI::QueryTypeFlags::Occlusion;
        static_cast<VqTest::Rhi::TestDevice&>(m_rhi.Device(0)).SetFeatures(features);

        GpuQuerySystemDescriptor descriptor;
        descriptor.m_timestampQueryCount = 3;
        descriptor.m_statisticsQueryCount = 5;
        {
            GpuQuerySystem system;
            // Construction does not register the system; Init does.
            EXPECT_EQ(GpuQuerySystemInterface::Get(), nullptr);
            system.Init(descriptor);
            EXPECT_EQ(GpuQuerySystemInterface::Get(), &system);
            EXPECT_STREQ(system.RTTI_GetTypeName(), "GpuQuerySystemInterface");
            EXPECT_TRUE(system.IsQueryTypeSupported(QueryType::Occlusion));
            EXPECT_TRUE(system.IsQueryTypeSupported(QueryType::Timestamp));

            QueryPool* timestamps = system.GetQueryPoolByType(QueryType::Timestamp);
            QueryPool* statistics = system.GetQueryPoolByType(QueryType::PipelineStatistics);
            ASSERT_TRUE(timestamps && statistics);
            // Three timestamps need 3 * 2 * 4 = 24 hardware queries, and five statistics queries
            // need 5 * 1 * 4 = 20. The descriptor's default mask gives the 56 byte result checked
            // below.
            EXPECT_EQ(timestamps->GetRhiQueryArray().size(), 3u * 2u * 4u);
            EXPECT_EQ(statistics->GetRhiQueryArray().size(), 5u * 4u);
            EXPECT_EQ(statistics->GetQueryResultSize(), 56u);
            // Supported, but no occlusion pool is ever made.
            EXPECT_EQ(system.GetQueryPoolByType(QueryType::Occlusion), nullptr);
            EXPECT_EQ(system.CreateQuery(QueryType::Occlusion, QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read), nullptr);
            EXPECT_EQ(system.GetQueryPoolByType(static_cast<QueryType>(3)), nullptr);
            EXPECT_EQ(system.CreateQuery(static_cast<QueryType>(3), QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read),
                nullptr);
            // Looking up a pool or creating a query with an invalid type returns null without an
            // assert. This has to be checked before IsQueryTypeSupported, which does report such a
            // type.
            EXPECT_TRUE(m_trace.Asserts().empty());
            EXPECT_FALSE(system.IsQueryTypeSupported(static_cast<QueryType>(3)));
            EXPECT_TRUE(m_trace.Saw("Provided QueryType is invalid"));

            QueryPtr<Query> query =
                GpuQuerySystemInterface::Get()->CreateQuery(QueryType::Timestamp, QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Write);
            ASSERT_TRUE(query);
            // One Update of the system advances both pools by one frame, so two calls leave each
            // at index 2.
            system.Update();
            system.Update();
            EXPECT_EQ(timestamps->GetPoolFrameIndex(), 2u);
            EXPECT_EQ(statistics->GetPoolFrameIndex(), 2u);

            // The timestamp query is still held while its pool goes away. It is released at the
            // end of the block, before the system itself is destroyed.
            system.Shutdown();
            EXPECT_EQ(GpuQuerySystemInterface::Get(), nullptr);
            EXPECT_EQ(system.GetQueryPoolByType(QueryType::Timestamp), nullptr);
        }

        // A device without query support gets no pools.
        static_cast<VqTest::Rhi::TestDevice&>(m_rhi.Device(0)).SetFeatures(VQ::RHI::DeviceFeatures());
        GpuQuerySystem bare;
        // The descriptor still asks for three and five queries; what the device supports takes
        // precedence over the requested counts.
        bare.Init(descriptor);
        EXPECT_FALSE(bare.IsQueryTypeSupported(QueryType::Timestamp));
        EXPECT_EQ(bare.CreateQuery(QueryType::Timestamp, QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Write), nullptr);
    }

    TEST_F(GpuQueryTest, LifecycleMatrixOfTheSystemKeepsItsPoolsAndTheirQueries)
    {
        const GpuQuerySystemDescriptor descriptor = TimestampsOnly();

        // The object as its callers see it: the pool a query came from stays the pool, so the query keeps working.
        struct SystemWithQuery
        {
            // Declared first and so destroyed last, after the query that came from one of its
            // pools.
            GpuQuerySystem m_system;
            QueryPool* m_pool = nullptr;
            QueryPtr<Query> m_query;
        };
        VqTest::LifecycleCalls<SystemWithQuery> calls;
        calls.make = [] { return std::make_unique<SystemWithQuery>(); };
        calls.start = [&descriptor](SystemWithQuery& owned)
        {
            owned.m_system.Init(descriptor);
            // On a repeated start the query and the remembered pool are kept, so that state can
            // tell whether Init replaced the pool behind them.
            if (!owned.m_query)
            {
                owned.m_pool = owned.m_system.GetQueryPoolByType(QueryType::Timestamp);
                owned.m_query = owned.m_system.CreateQuery(QueryType::Timestamp, QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Write);
            }
            return GpuQuerySystemInterface::Get() == &owned.m_system && owned.m_query;
        };
        calls.stop = [](SystemWithQuery& owned)
        {
            // The query is let go before the system shuts down, so the pool is still there to take
            // its block back.
            owned.m_query = nullptr;
            owned.m_pool = nullptr;
            owned.m_system.Shutdown();
        };
        calls.state = [](SystemWithQuery& owned)
        {
            // The pool is looked up anew and compared with the one remembered at the first start.
            // Null is tested first; otherwise a stopped system, where both pointers are null,
            // would read as "the query's".
            QueryPool* const pool = owned.m_system.GetQueryPoolByType(QueryType::Timestamp);
            return std::string(GpuQuerySystemInterface::Get() == &owned.m_system ? "registered" : "not registered") + ", pool " +
                (pool == nullptr ? "none" : pool == owned.m_pool ? "the query's" : "another") + ", query " + (owned.m_query ? "held" : "none");
        };
        VqTest::RunLifecycleMatrix(calls);
        // Whatever order of starts and stops was run, no system may be left registered.
        EXPECT_EQ(GpuQuerySystemInterface::Get(), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A second system is refused as the interface while the first runs; started again once the first is gone, it is
    // the interface, with the pools it made the first time.
    TEST_F(GpuQueryTest, ASystemRefusedAsTheInterfaceRegistersOnTheStartAfterTheOtherIsGone)
    {
        const GpuQuerySystemDescriptor descriptor = TimestampsOnly();
        GpuQuerySystem first;
        GpuQuerySystem second;
        first.Init(descriptor);
        second.Init(descriptor);
        EXPECT_EQ(GpuQuerySystemInterface::Get(), &first);
        EXPECT_EQ(m_trace.Asserts().size(), 1u) << "the refused registration is reported";
        // Being refused as the interface does not keep the second system from making its pools.
        QueryPool* const pool = second.GetQueryPoolByType(QueryType::Timestamp);
        ASSERT_NE(pool, nullptr);

        first.Shutdown();
        // Started again without a shutdown in between: the registration is tried once more while
        // the existing pools are kept, which the pointer comparison below confirms.
        second.Init(descriptor);
        EXPECT_EQ(GpuQuerySystemInterface::Get(), &second) << "the start after the refusal was refused again";
        EXPECT_EQ(second.GetQueryPoolByType(QueryType::Timestamp), pool);
        second.Shutdown();
        EXPECT_EQ(GpuQuerySystemInterface::Get(), nullptr);
        // Still the one assert from the refusal: neither the second start nor the two shutdowns
        // added another.
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
    }

    // A pass begins its query when its scope executes and ends it after; a pass whose execution was cut short, or
    // that runs twice in a frame, gets these calls out of order. The device must see one begin and one end of the
    // hardware query whatever the order, and the query must read as new in the next frame.
    TEST_F(GpuQueryTest, BeginAndEndOfARecordedQueryInEveryOrderReachTheDeviceOnce)
    {
        // The pool comes first so that it outlives the query on destruction.
        struct Held
        {
            std::unique_ptr<QueryPool> m_pool;
            QueryPtr<Query> m_query;
        };
        // Counts the logged calls that start with the prefix, whatever handle or flags follow it.
        const auto count = [this](const std::string& prefix)
        {
            int found = 0;
            for (const std::string& call : m_rhi.Log().Calls())
            {
                found += call.rfind(prefix, 0) == 0 ? 1 : 0;
            }
            return found;
        };
        VqTest::LifecycleCalls<Held> calls;
        calls.make = [this]
        {
            auto held = std::make_unique<Held>();
            held->m_pool = StatisticsPool(1);
            held->m_query = held->m_pool->CreateQuery(QueryPoolScopeAttachmentType::Local, ScopeAttachmentAccess::Read);
            // The query is handed over declared but not begun. Log and trace are cleared
            // afterwards, so state counts from zero.
            EXPECT_EQ(Add(*held->m_query), QueryResultCode::Success);
            m_rhi.Log().Clear();
            m_trace.Clear();
            return held;
        };
        calls.start = [this](Held& held) { return held.m_query->BeginQuery(Context("Forward")) == QueryResultCode::Success; };
        // The result is ignored on purpose, since an end out of order is allowed to fail; what
        // matters is which calls reached the device.
        calls.stop = [this](Held& held) { held.m_query->EndQuery(Context("Forward")); };
        calls.state = [this, count](Held&)
        {
            // Begun and not yet ended on the device.
            return "recording=" + std::to_string(count("Query0.BeginInternal") - count("Query0.EndInternal")) +
                " asserts=" + std::to_string(m_trace.Asserts().size());
        };
        // Begun in a scope the query was not declared in this frame's graph for.
        calls.failingStart = [this](Held& held)
        {
            // Moving the pool on makes the declaration from make stale, so the begin must fail.
            // The new declaration and the two clears then put the query back to where a normal
            // start can follow.
            held.m_pool->Update();
            const bool begun = held.m_query->BeginQuery(Context("Forward")) == QueryResultCode::Success;
            m_trace.Clear();
            EXPECT_EQ(Add(*held.m_query), QueryResultCode::Success);
            m_rhi.Log().Clear();
            return begun;
        };
        VqTest::RunLifecycleMatrix(calls);

        // The next frame records as new, and its result reads twice alike.
        Held held = std::move(*calls.make());
        // Begun and left without an end while the pool advances, like a pass that was cut short.
        // The complete frame recorded next must not be disturbed by it.
        ASSERT_EQ(held.m_query->BeginQuery(Context("Forward")), QueryResultCode::Success);
        held.m_pool->Update();
        RecordFrame(*held.m_pool, *held.m_query);
        uint64_t first[7] = {};
        uint64_t second[7] = {};
        // The waiting read is used because the frame just recorded is one frame old, too young for
        // GetLatestResult. Reading must not consume the result, so the second read has to return
        // the same seven counters.
        ASSERT_EQ(held.m_query->GetLatestResultAndWait(first, sizeof(first), 0), QueryResultCode::Success);
        ASSERT_EQ(held.m_query->GetLatestResultAndWait(second, sizeof(second), 0), QueryResultCode::Success);
        EXPECT_EQ(std::vector<uint64_t>(first, first + 7), std::vector<uint64_t>(second, second + 7));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace
