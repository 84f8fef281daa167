/*
 * Exercises GPU query pools at three levels: the slot allocator, the pool and query of one device,
 * and the pool and query that span several devices. A test environment stands in for the back end.
 * It logs each hook call as text and can make a named call fail or run code in the middle of it,
 * which is how refusals and re-entrant changes are staged. Queries get a slot through InitQuery,
 * and reads are checked by the values returned and by the calls logged. Many tests run with
 * validation on and off, because some refusals must hold in both modes. Pools have to be shut down
 * before their environment goes.
 */
#include <Lumora/RHI/QueryPool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestQuery.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestCommandList;
    using VqTest::Rhi::TestDeviceQueryPool;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;
    using Allocation = QueryPoolSubAllocator::Allocation;
    using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

    // Turns allocations into pairs that can be compared and printed by the test library. The order
    // is kept, so the expectations also fix the order in which runs are returned.
    Runs AsRuns(const VQStd::vector<Allocation>& allocations)
    {
        Runs runs;
        for (const Allocation& allocation : allocations)
        {
            runs.emplace_back(allocation.m_offset, allocation.m_count);
        }
        return runs;
    }

    // Matches by substring and keeps the log's order. The text \"Query0.\" finds calls on the
    // query in slot 0 but not those of \"QueryPool0.\", so the two kinds can be filtered apart.
    std::vector<std::string> CallsWith(TestRhiEnvironment& rhi, const std::string& text)
    {
        std::vector<std::string> calls;
        for (const std::string& call : rhi.Log().Calls())
        {
            if (call.find(text) != std::string::npos)
            {
                calls.push_back(call);
            }
        }
        return calls;
    }

    // The default mask of 1 names device 0 only, which suits the tests with one device. Bit n of
    // the mask stands for device n.
    QueryPoolDescriptor Descriptor(uint32_t count, QueryType type, MultiDevice::DeviceMask mask = 1, uint64_t statistics = 0)
    {
        QueryPoolDescriptor descriptor;
        descriptor.m_count = count;
        descriptor.m_type = type;
        descriptor.m_deviceMask = mask;
        descriptor.m_pipelineStatisticsMask = PipelineStatisticsFlags(statistics);
        return descriptor;
    }

    //! A device pool of the test back end with its queries, shut down before the environment goes.
    struct DevicePoolFixture
    {
        // The queries are only created here and have no slot yet: each test decides which of them
        // to pass to InitQuery, and in what order.
        DevicePoolFixture(TestRhiEnvironment& rhi, const QueryPoolDescriptor& descriptor, uint32_t queryCount)
        {
            pool = Factory::Get().CreateQueryPool();
            // An EXPECT, since the fatal ASSERT macros return from the function and cannot be used
            // in a constructor.
            EXPECT_EQ(pool->Init(rhi.Device(0), descriptor), ResultCode::Success);
            for (uint32_t index = 0; index < queryCount; ++index)
            {
                queries.push_back(Factory::Get().CreateQuery());
            }
        }
        // Declared after the environment in a test, a fixture is destroyed before it, so this
        // Shutdown still finds the device and the log.
        ~DevicePoolFixture() { pool->Shutdown(); }

        // The indices are positions in the fixture's list, not slots; the two agree only when the
        // queries were initialised in that order. The returned pointers hold no reference, so the
        // fixture must outlive them.
        std::vector<DeviceQuery*> Raw(const std::vector<int>& order) const
        {
            std::vector<DeviceQuery*> raw;
            for (int index : order)
            {
                raw.push_back(queries[index].get());
            }
            return raw;
        }

        Ptr<DeviceQueryPool> pool;
        std::vector<Ptr<DeviceQuery>> queries;
    };

    TEST(QueryPoolSubAllocator, AllocatesTheSmallestFittingRunOrTheLargestRunsFirst)
    {
        QueryPoolSubAllocator allocator;
        allocator.Init(16);
        // Leave the free runs (0, 2) and (10, 4): take everything, give back 0-1 and 10-13.
        allocator.Allocate(16);
        for (uint32_t slot : { 0u, 1u, 10u, 11u, 12u, 13u })
        {
            allocator.DeAllocate(slot);
        }
        EXPECT_EQ(AsRuns(allocator.GetFreeSpaces()), (Runs{ { 0, 2 }, { 10, 4 } }));
        // Refused as a whole: the next request still finds both free runs untouched.
        EXPECT_TRUE(allocator.Allocate(7).empty()) << "only 6 are free";
        // Neither run holds five slots, so the larger one is used up first and the rest comes from
        // the other: 4 slots at 10, then 1 at 0. That leaves the single slot 1.
        EXPECT_EQ(AsRuns(allocator.Allocate(5)), (Runs{ { 10, 4 }, { 0, 1 } }));
        EXPECT_EQ(AsRuns(allocator.GetFreeSpaces()), (Runs{ { 1, 1 } }));
        EXPECT_EQ(allocator.GetTotalFreeSpace(), 1u);
        EXPECT_EQ(AsRuns(allocator.Allocate(1)), (Runs{ { 1, 1 } }));
        EXPECT_EQ(allocator.GetTotalFreeSpace(), 0u);
    }

    TEST(QueryPoolSubAllocator, FreedSlotsSplitAllocationsAndMergeWithTheirNeighbours)
    {
        QueryPoolSubAllocator allocator;
        allocator.Init(3);
        allocator.Allocate(3);
        // Freeing the middle slot cuts the allocation (0, 3) into (0, 1) and (2, 1), so a batch
        // does not have to be released as a whole.
        allocator.DeAllocate(1);
        EXPECT_EQ(AsRuns(allocator.GetAllocations()), (Runs{ { 0, 1 }, { 2, 1 } }));
        EXPECT_EQ(AsRuns(allocator.GetFreeSpaces()), (Runs{ { 1, 1 } }));
        // Slot 0 touches the free slot 1 and joins it as (0, 2). Without merging, a later request
        // for two consecutive slots would find only single ones.
        allocator.DeAllocate(0);
        EXPECT_EQ(AsRuns(allocator.GetFreeSpaces()), (Runs{ { 0, 2 } }));
        allocator.DeAllocate(2);
        EXPECT_EQ(AsRuns(allocator.GetFreeSpaces()), (Runs{ { 0, 3 } }));
        EXPECT_TRUE(allocator.GetAllocations().empty());

        VqTest::RecordingTrace trace;
        // Slot 1 is already free. The release is reported by its number, and the total stays at 3
        // instead of rising to 4.
        allocator.DeAllocate(1);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Invalid deallocation 1" });
        EXPECT_EQ(allocator.GetTotalFreeSpace(), 3u) << "a slot that was free is not freed twice";
    }

    TEST(QueryPoolSubAllocator, InitAgainStartsOverWithExactlyItsOwnSlots)
    {
        struct Case
        {
            const char* m_what;
            // Brings the allocator into some earlier state before the Init under test, which
            // always asks for four slots.
            std::function<void(QueryPoolSubAllocator&)> m_before;
        };
        const Case cases[] = {
            { "a fresh allocator", [](QueryPoolSubAllocator&) {} },
            { "an allocator with every slot free", [](QueryPoolSubAllocator& a) { a.Init(6); } },
            { "an allocator with slots handed out", [](QueryPoolSubAllocator& a) { a.Init(6); a.Allocate(3); } },
            { "an allocator with a freed slot between two in use", [](QueryPoolSubAllocator& a) { a.Init(3); a.Allocate(3); a.DeAllocate(1); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            QueryPoolSubAllocator allocator;
            c.m_before(allocator);
            allocator.Init(4);
            EXPECT_EQ(AsRuns(allocator.GetFreeSpaces()), (Runs{ { 0, 4 } }));
            EXPECT_TRUE(allocator.GetAllocations().empty());
            EXPECT_EQ(allocator.GetTotalFreeSpace(), 4u);
            // One more than the pool holds. It has to fail before the request for four, which then
            // takes the whole range as one run.
            EXPECT_TRUE(allocator.Allocate(5).empty()) << "no slot is handed out twice";
            EXPECT_EQ(AsRuns(allocator.Allocate(4)), (Runs{ { 0, 4 } }));
            EXPECT_EQ(allocator.GetTotalFreeSpace(), 0u);
        }
    }

    TEST(DeviceQueryPool, QueriesOfOneCallGetConsecutiveHandles)
    {
        TestRhiEnvironment rhi(1);
        DevicePoolFixture fixture(rhi, Descriptor(8, QueryType::Occlusion), 4);
        std::vector<DeviceQuery*> three = fixture.Raw({ 0, 1, 2 });
        // One call with three queries on an empty pool takes the run (0, 3), so position in the
        // array and handle agree.
        ASSERT_EQ(fixture.pool->InitQuery(three.data(), 3), ResultCode::Success);
        for (uint32_t index = 0; index < 3; ++index)
        {
            EXPECT_EQ(fixture.queries[index]->GetHandle().GetIndex(), index);
            // The lookup works in both directions: the query knows its slot, and the pool finds
            // the query from it.
            EXPECT_EQ(fixture.pool->GetQuery(Handle<uint32_t>(index)), fixture.queries[index].get());
        }
        EXPECT_EQ(fixture.pool->GetQueries().size(), 3u);

        // A pool that is full refuses without touching the query.
        DevicePoolFixture small(rhi, Descriptor(1, QueryType::Occlusion), 2);
        ASSERT_EQ(small.pool->InitQuery(small.queries[0].get()), ResultCode::Success);
        // The refused query has no pool afterwards, so it can still be passed to another one.
        EXPECT_EQ(small.pool->InitQuery(small.queries[1].get()), ResultCode::OutOfMemory);
        EXPECT_EQ(small.queries[1]->GetPool(), nullptr);

        // A slot given back is handed out again.
        fixture.queries[1]->Shutdown();
        EXPECT_EQ(fixture.pool->GetQuery(Handle<uint32_t>(1u)), nullptr);
        ASSERT_EQ(fixture.pool->InitQuery(fixture.queries[3].get()), ResultCode::Success);
        // The free runs are slot 1 and slots 3 to 7. The smallest one that fits a single query is
        // slot 1, so the gap is filled before new slots are used.
        EXPECT_EQ(fixture.queries[3]->GetHandle().GetIndex(), 1u);
    }

    TEST(DeviceQueryPool, ResultsComeBackInTheCallersOrderWithOneReadPerRun)
    {
        struct Case
        {
            // The slots to ask for, in the caller's order; m_reads lists the back end calls this
            // must cause.
            std::vector<uint32_t> m_handles;
            std::vector<std::string> m_reads;
        };
        const Case cases[] = {
            { { 5, 3, 4 }, { "QueryPool0.GetResultsInternal first=3 count=3" } },
            { { 7, 1, 2 }, { "QueryPool0.GetResultsInternal first=1 count=2", "QueryPool0.GetResultsInternal first=7 count=1" } },
            // A query listed twice gets its results at both of its positions.
            { { 5, 3, 5 },
                { "QueryPool0.GetResultsInternal first=3 count=1", "QueryPool0.GetResultsInternal first=5 count=1",
                    "QueryPool0.GetResultsInternal first=5 count=1" } },
        };
        for (const Case& c : cases)
        {
            TestRhiEnvironment rhi(1);
            DevicePoolFixture fixture(rhi, Descriptor(8, QueryType::Occlusion), 8);
            std::vector<DeviceQuery*> all = fixture.Raw({ 0, 1, 2, 3, 4, 5, 6, 7 });
            // All eight are initialised in one call, so query n sits in slot n and the handles of
            // a case can index the list directly.
            ASSERT_EQ(fixture.pool->InitQuery(all.data(), 8), ResultCode::Success);
            std::vector<DeviceQuery*> asked;
            for (uint32_t handle : c.m_handles)
            {
                asked.push_back(fixture.queries[handle].get());
            }
            rhi.Log().Clear();
            std::vector<uint64_t> results(asked.size());
            ASSERT_EQ(fixture.pool->GetResults(asked.data(), uint32_t(asked.size()), results.data(), uint32_t(results.size()),
                          QueryResultFlagBits::Wait),
                ResultCode::Success);
            EXPECT_EQ(CallsWith(rhi, "GetResultsInternal"), c.m_reads);
            for (size_t index = 0; index < asked.size(); ++index)
            {
                // Each result must match the slot asked for at that position, not the ascending
                // order in which the slots were read.
                EXPECT_EQ(results[index], TestDeviceQueryPool::ResultOf(0, c.m_handles[index], 0));
            }
        }
    }

    TEST(DeviceQueryPool, StatisticsQueriesGiveOneBlockPerQuery)
    {
        TestRhiEnvironment rhi(1);
        // The mask 0b10101 has three bits set, so each query yields three values and two queries
        // need 6.
        DevicePoolFixture fixture(rhi, Descriptor(4, QueryType::PipelineStatistics, 1, 0b10101), 2);
        std::vector<DeviceQuery*> queries = fixture.Raw({ 0, 1 });
        ASSERT_EQ(fixture.pool->InitQuery(queries.data(), 2), ResultCode::Success);
        // The caller's order is now slot 1, slot 0. The expected values follow it: 1010 to 1012
        // for slot 1 come before 1000 to 1002 for slot 0.
        std::swap(queries[0], queries[1]);

        ValidationScope validation;
        std::vector<uint64_t> results(6);
        {
            VqTest::RecordingTrace trace;
            // One value short of two full blocks. The count passed is compared with the values
            // needed, not with the number of queries, which 5 would satisfy.
            EXPECT_EQ(fixture.pool->GetResults(queries.data(), 2, results.data(), 5, QueryResultFlagBits::None),
                ResultCode::InvalidArgument);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RHI: Results count is too small. Needed at least 6" });
        }
        ASSERT_EQ(fixture.pool->GetResults(queries.data(), 2, results.data(), 6, QueryResultFlagBits::None), ResultCode::Success);
        EXPECT_EQ(results, (std::vector<uint64_t>{ 1010, 1011, 1012, 1000, 1001, 1002 }));
    }

    TEST(DeviceQueryPool, ValidationRefusesQueriesThatAreNotLiveOnThePool)
    {
        TestRhiEnvironment rhi(1);
        ValidationScope validation;
        DevicePoolFixture fixture(rhi, Descriptor(4, QueryType::Occlusion), 4);
        DevicePoolFixture other(rhi, Descriptor(4, QueryType::Occlusion), 1);
        std::vector<DeviceQuery*> all = fixture.Raw({ 0, 1, 2, 3 });
        ASSERT_EQ(fixture.pool->InitQuery(all.data(), 4), ResultCode::Success);
        ASSERT_EQ(other.pool->InitQuery(other.queries[0].get()), ResultCode::Success);
        for (int index : { 0, 1, 2 })
        {
            // Slots 0 to 2 become empty while slot 3 stays in use. A check of the handle against
            // the number of live queries would wrongly refuse handle 3, since only one query is
            // left.
            fixture.queries[index]->Shutdown();
        }

        uint64_t result = 0;
        VqTest::RecordingTrace trace;
        // Handle 3 is live though only one query is left on the pool.
        EXPECT_EQ(fixture.pool->GetResults(fixture.queries[3].get(), &result, 1, QueryResultFlagBits::None), ResultCode::Success);
        EXPECT_EQ(result, TestDeviceQueryPool::ResultOf(0, 3, 0));
        EXPECT_TRUE(trace.Errors().empty());

        // It is live, but on the other pool, so a valid handle alone is not enough for a read.
        DeviceQuery* foreign = other.queries[0].get();
        EXPECT_EQ(fixture.pool->GetResults(foreign, &result, 1, QueryResultFlagBits::None), ResultCode::InvalidArgument);
        // The null is the second entry, and the report names that position.
        DeviceQuery* withNull[] = { fixture.queries[3].get(), nullptr };
        EXPECT_EQ(fixture.pool->GetResults(withNull, 2, &result, 2, QueryResultFlagBits::None), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "RHI: DeviceQuery does not belong to this pool", "RHI: Null query 1" }));
    }

    TEST(DeviceQueryPool, ASecondInitOnALivePoolIsRefusedAndItsQueriesKeepTheirSlots)
    {
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            TestRhiEnvironment rhi(1);
            ValidationScope scope(validation);
            DevicePoolFixture fixture(rhi, Descriptor(4, QueryType::Occlusion), 3);
            fixture.pool->SetName(VQ::Name("occlusion"));
            std::vector<DeviceQuery*> live = fixture.Raw({ 0, 1 });
            ASSERT_EQ(fixture.pool->InitQuery(live.data(), 2), ResultCode::Success);

            rhi.Log().Clear();
            VqTest::RecordingTrace trace;
            // The descriptor differs in both count and type, so a partial takeover would show in
            // the descriptor checks below.
            EXPECT_EQ(fixture.pool->Init(rhi.Device(0), Descriptor(8, QueryType::Timestamp)), ResultCode::InvalidOperation);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RHI: DeviceQueryPool 'occlusion' is already initialized." });
            // The refusal comes before the back end's hook, so the native pool behind the live
            // queries is not replaced.
            EXPECT_TRUE(CallsWith(rhi, "InitInternal").empty()) << "the back end is not asked for a second pool";
            EXPECT_EQ(fixture.pool->GetDescriptor().m_count, 4u);
            EXPECT_EQ(fixture.pool->GetDescriptor().m_type, QueryType::Occlusion);

            // The live queries keep their slots and results, and a new query gets a slot of its own.
            EXPECT_EQ(fixture.pool->GetQuery(Handle<uint32_t>(0u)), fixture.queries[0].get());
            EXPECT_EQ(fixture.pool->GetQuery(Handle<uint32_t>(1u)), fixture.queries[1].get());
            ASSERT_EQ(fixture.pool->InitQuery(fixture.queries[2].get()), ResultCode::Success);
            // Slots 0 and 1 are still counted as used. Had the slot allocator been started over,
            // this query would have received slot 0 as well.
            EXPECT_EQ(fixture.queries[2]->GetHandle().GetIndex(), 2u);
            uint64_t results[2] = {};
            ASSERT_EQ(fixture.pool->GetResults(live.data(), 2, results, 2, QueryResultFlagBits::None), ResultCode::Success);
            EXPECT_EQ(results[0], TestDeviceQueryPool::ResultOf(0, 0, 0));
            EXPECT_EQ(results[1], TestDeviceQueryPool::ResultOf(0, 1, 0));
        }
    }

    TEST(DeviceQueryPool, ARefusedInitQueryGivesBackEverySlotOfItsBatchAndLeavesLiveQueriesAlone)
    {
        struct Case
        {
            const char* m_name;
            const char* m_failingHook; // null: the back end accepts every query
            std::vector<int> m_batch;  // query 5 is live in slot 0 beforehand
            ResultCode m_result;
        };
        const Case cases[] = {
            { "the back end refuses the second query", "QueryPool0.InitQueryInternal 2", { 0, 1, 2 }, ResultCode::Fail },
            { "the second query is already live on the pool", nullptr, { 0, 5, 1 }, ResultCode::InvalidArgument },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            TestRhiEnvironment rhi(1);
            ValidationScope scope(true);
            DevicePoolFixture fixture(rhi, Descriptor(4, QueryType::Occlusion), 8);
            ASSERT_EQ(fixture.pool->InitQuery(fixture.queries[5].get()), ResultCode::Success);
            if (test.m_failingHook)
            {
                rhi.Log().FailOn(test.m_failingHook, ResultCode::Fail);
            }
            std::vector<DeviceQuery*> batch = fixture.Raw(test.m_batch);
            {
                VqTest::RecordingTrace trace;
                EXPECT_EQ(fixture.pool->InitQuery(batch.data(), 3), test.m_result);
            }
            // The failure has to be lifted before the retry below, which needs slot 2 again.
            if (test.m_failingHook)
            {
                rhi.Log().StopFailing(test.m_failingHook);
            }

            EXPECT_EQ(fixture.queries[5]->GetHandle().GetIndex(), 0u) << "a live query keeps its handle";
            EXPECT_EQ(fixture.pool->GetQuery(Handle<uint32_t>(0u)), fixture.queries[5].get());
            // The query filled before the refusal goes again with the others: nothing of the batch stays live.
            EXPECT_EQ(fixture.pool->GetQueries().size(), 1u);
            // The first query had been accepted before the second one failed, and must lose its
            // pool again.
            EXPECT_EQ(batch[0]->GetPool(), nullptr);
            EXPECT_EQ(fixture.pool->GetResourceCount(), 1u);
            std::vector<DeviceQuery*> again = fixture.Raw({ 0, 1, 2 });
            // Four slots with one in use leave exactly three, so a single slot kept by the refused
            // batch would make this call fail.
            EXPECT_EQ(fixture.pool->InitQuery(again.data(), 3), ResultCode::Success) << "the batch is taken whole the next time";
            EXPECT_EQ(fixture.pool->GetQueries().size(), 4u);
        }
    }

    TEST(DeviceQueryPool, AnEmptyPoolHasNoResultsToRead)
    {
        TestRhiEnvironment rhi(1);
        DevicePoolFixture fixture(rhi, Descriptor(2, QueryType::Occlusion), 0);
        // The 7s are sentinels: a refused or empty read must not write to the caller's array.
        uint64_t results[2] = { 7, 7 };
        for (bool validation : { true, false })
        {
            ValidationScope scope(validation);
            VqTest::RecordingTrace trace;
            // No query is live, so there is nothing to read. With validation this is an error,
            // without it an empty success; the assert about null queries is raised in both modes.
            EXPECT_EQ(fixture.pool->GetResults(results, 2, QueryResultFlagBits::None),
                validation ? ResultCode::InvalidArgument : ResultCode::Success);
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Null queries" });
            EXPECT_EQ(trace.Errors(), validation ? std::vector<std::string>{ "RHI: DeviceQuery count is 0" } : std::vector<std::string>{});
        }
        EXPECT_EQ(results[0], 7u);
    }

    TEST(DeviceQuery, ValidationChecksTheQueryTypeAndTheBeginEndPairing)
    {
        TestRhiEnvironment rhi(1);
        ValidationScope validation;
        DevicePoolFixture occlusion(rhi, Descriptor(2, QueryType::Occlusion), 1);
        DevicePoolFixture timestamps(rhi, Descriptor(2, QueryType::Timestamp), 1);
        // Statistics pools need at least one flag, so the mask is set to a single bit here.
        DevicePoolFixture statistics(rhi, Descriptor(2, QueryType::PipelineStatistics, 1, 1), 1);
        for (DevicePoolFixture* fixture : { &occlusion, &timestamps, &statistics })
        {
            ASSERT_EQ(fixture->pool->InitQuery(fixture->queries[0].get()), ResultCode::Success);
        }
        DeviceQuery& query = *occlusion.queries[0];
        DeviceQuery& timestamp = *timestamps.queries[0];
        DeviceQuery& statistic = *statistics.queries[0];
        TestCommandList list;
        TestCommandList otherList;

        // The steps share the three queries and run in order: whether an End succeeds depends on
        // the Begin steps before it. Moving or removing a step changes what the later ones should
        // return.
        struct Step
        {
            const char* m_what;
            std::function<ResultCode()> m_call;
            ResultCode m_result;
            std::string m_error;
        };
        const Step steps[] = {
            { "begin", [&] { return query.Begin(list, QueryControlFlags::PreciseOcclusion); }, ResultCode::Success, "" },
            { "begin twice", [&] { return query.Begin(list); }, ResultCode::Fail, "RHI: DeviceQuery was never ended" },
            { "end in another list", [&] { return query.End(otherList); }, ResultCode::InvalidArgument,
                "RHI: A different command list was passed when ending the query" },
            { "end", [&] { return query.End(list); }, ResultCode::Success, "" },
            { "end again", [&] { return query.End(list); }, ResultCode::Fail, "RHI: DeviceQuery must begin before it can end" },
            { "occlusion timestamp", [&] { return query.WriteTimestamp(list); }, ResultCode::Fail,
                "RHI: Only timestamp queries support WriteTimestamp" },
            { "precise statistics", [&] { return statistic.Begin(list, QueryControlFlags::PreciseOcclusion); },
                ResultCode::InvalidArgument, "RHI: Precise Occlusion is only available for occlusion type queries" },
            { "begin timestamp", [&] { return timestamp.Begin(list); }, ResultCode::Fail, "RHI: Begin is not valid for timestamp queries" },
            { "end timestamp", [&] { return timestamp.End(list); }, ResultCode::Fail,
                "RHI: End operation is not valid for timestamp queries" },
            { "timestamp", [&] { return timestamp.WriteTimestamp(list); }, ResultCode::Success, "" },
        };
        for (const Step& step : steps)
        {
            // A trace for each step, so a report is tied to the step that caused it and a
            // successful step must have none.
            VqTest::RecordingTrace trace;
            EXPECT_EQ(step.m_call(), step.m_result) << step.m_what;
            EXPECT_EQ(trace.Errors(), step.m_error.empty() ? std::vector<std::string>{} : std::vector<std::string>{ step.m_error })
                << step.m_what;
        }
        // The three queries each sit in slot 0 of their own pool, so one filter finds the calls of
        // all of them. Out of ten steps only the three successful ones reached the back end.
        EXPECT_EQ(CallsWith(rhi, "Query0."),
            (std::vector<std::string>{ "Query0.BeginInternal flags=1 0", "Query0.EndInternal 0", "Query0.WriteTimestampInternal 0" }));
    }

    TEST(DeviceQuery, ABeginTheBackEndRefusesLeavesTheQueryIdle)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            TestRhiEnvironment rhi(1);
            ValidationScope scope(validation);
            DevicePoolFixture occlusion(rhi, Descriptor(2, QueryType::Occlusion), 1);
            ASSERT_EQ(occlusion.pool->InitQuery(occlusion.queries[0].get()), ResultCode::Success);
            DeviceQuery& query = *occlusion.queries[0];
            TestCommandList list;
            VqTest::RecordingTrace trace;

            // The failing call is named by its full logged text, including the flags. Begin
            // without flags logs flags=0, so this is exactly the call made next.
            rhi.Log().FailOn("Query0.BeginInternal flags=0 0", ResultCode::Fail);
            EXPECT_EQ(query.Begin(list), ResultCode::Fail);
            rhi.Log().StopFailing("Query0.BeginInternal flags=0 0");
            // Pairing of Begin and End is a validation check, so the refused End is only tried
            // with validation on.
            if (validation)
            {
                EXPECT_EQ(query.End(list), ResultCode::Fail) << "a query that did not begin cannot end";
            }
            EXPECT_EQ(query.Begin(list), ResultCode::Success) << "the query begins once the back end takes it";
            EXPECT_EQ(query.End(list), ResultCode::Success);
            // Both attempts to begin are logged, the refused one and the accepted one. EndInternal
            // appears once, since the End before a valid Begin was stopped above the back end.
            EXPECT_EQ(CallsWith(rhi, "Query0."), (std::vector<std::string>{ "Query0.BeginInternal flags=0 0", "Query0.BeginInternal flags=0 0",
                                                     "Query0.EndInternal 0" }));
            EXPECT_EQ(trace.Errors(), validation ? std::vector<std::string>{ "RHI: DeviceQuery must begin before it can end" }
                                                 : std::vector<std::string>{});
        }
    }

    // The back end's hooks may let go of the query's last holder (the multi-device query shut down from there, or its
    // owner dropping it): a begin it refuses leaves the query idle, an end closes it, and the query is gone once the
    // call returns.
    TEST(DeviceQuery, AQueryLetGoFromTheBackEndsBeginOrEndFinishesSoundly)
    {
        for (const bool inBegin : { true, false })
        {
            SCOPED_TRACE(inBegin ? "a refused begin" : "an end");
            TestRhiEnvironment rhi(1);
            DevicePoolFixture occlusion(rhi, Descriptor(2, QueryType::Occlusion), 1);
            ASSERT_EQ(occlusion.pool->InitQuery(occlusion.queries[0].get()), ResultCode::Success);
            // A plain reference that does not keep the query alive. The hook below drops the
            // fixture's pointer, so the reference must not be used after the call that runs the
            // hook.
            DeviceQuery& query = *occlusion.queries[0];
            TestCommandList list;
            const std::string hook = inBegin ? "Query0.BeginInternal flags=0 0" : "Query0.EndInternal 0";
            rhi.Log().RunOn(hook, [&occlusion] { occlusion.queries[0] = nullptr; });
            if (inBegin)
            {
                // The hook both drops the query and fails, so Begin has to reset the query's state
                // while its last outside holder is already gone.
                rhi.Log().FailOn(hook, ResultCode::Fail);
                EXPECT_EQ(query.Begin(list), ResultCode::Fail);
            }
            else
            {
                // Here Begin must succeed, so that the query is let go from within End.
                ASSERT_EQ(query.Begin(list), ResultCode::Success);
                EXPECT_EQ(query.End(list), ResultCode::Success);
            }
            // Removes the hook, whose lambda refers to the local fixture.
            rhi.Log().RunOn(hook, {});
            // Checked from the pool's side, because the query itself may no longer be touched: its
            // slot and its registration are both gone.
            EXPECT_EQ(occlusion.pool->GetResourceCount(), 0u);
            EXPECT_TRUE(occlusion.pool->GetQueries().empty());
        }
    }

    TEST(DeviceQuery, AQueryOffItsPoolIsRefusedAndStartsIdleOnItsNextPool)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            TestRhiEnvironment rhi(1);
            ValidationScope scope(validation);
            DevicePoolFixture occlusion(rhi, Descriptor(2, QueryType::Occlusion), 2);
            DeviceQuery& query = *occlusion.queries[0];
            TestCommandList list;

            // Shut down while begun, in a list that is gone by the time the query is initialised again: it begins
            // afresh there, and is not held open by the list of its last life.
            ASSERT_EQ(occlusion.pool->InitQuery(&query), ResultCode::Success);
            {
                // A list of its own scope, destroyed before the query is used again. If the query
                // remembered it after Shutdown, the next Begin or End would compare against a list
                // that no longer exists.
                TestCommandList earlierList;
                ASSERT_EQ(query.Begin(earlierList), ResultCode::Success);
                query.Shutdown();
            }
            // Shutdown takes the query off the pool but does not end its life; the same object can
            // be initialised a second time.
            ASSERT_EQ(occlusion.pool->InitQuery(&query), ResultCode::Success);
            {
                VqTest::RecordingTrace trace;
                EXPECT_EQ(query.Begin(list), ResultCode::Success);
                EXPECT_EQ(query.End(list), ResultCode::Success);
                EXPECT_TRUE(trace.Errors().empty());
            }

            // A query on no pool has no type and no native query to record into.
            DeviceQuery& idle = *occlusion.queries[1];
            rhi.Log().Clear();
            const std::function<ResultCode()> calls[] = {
                [&] { return idle.Begin(list); },
                [&] { return idle.End(list); },
                [&] { return idle.WriteTimestamp(list); },
            };
            for (const auto& call : calls)
            {
                VqTest::RecordingTrace trace;
                // The same result for all three calls and in both validation modes: without a pool
                // there is nothing the back end could record into.
                EXPECT_EQ(call(), ResultCode::InvalidOperation);
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RHI: DeviceQuery is not initialized on a query pool" });
            }
            EXPECT_TRUE(CallsWith(rhi, "Query0.").empty());
        }
    }

    TEST(QueryPool, ReadsOfQueriesThePoolHasNoSlotForAreRefusedWithOrWithoutValidation)
    {
        // Without validation the pool does not ask whose a query is, but it never hands the back end a null query or
        // a slot past its own.
        struct Case
        {
            const char* m_name;
            // One signature for all cases; each lambda uses only the arguments it needs. The
            // result array has room for two values.
            std::function<ResultCode(QueryPool& pool, Query& live, Query& gone, DeviceQuery& foreign, uint64_t* results)> m_read;
        };
        const Case cases[] = {
            { "a query shut down, which has no device queries",
                [](QueryPool& pool, Query&, Query& gone, DeviceQuery&, uint64_t* results)
                { return pool.GetResults(&gone, results, 1, QueryResultFlagBits::None); } },
            { "a null query",
                [](QueryPool& pool, Query&, Query&, DeviceQuery&, uint64_t* results)
                { return pool.GetResults(static_cast<Query*>(nullptr), results, 1, QueryResultFlagBits::None); } },
            { "a null entry among the queries",
                [](QueryPool& pool, Query& live, Query&, DeviceQuery&, uint64_t* results)
                {
                    // A valid query comes first, so the test also shows that nothing is read for
                    // it before the null entry is found.
                    Query* withNull[] = { &live, nullptr };
                    return pool.GetResults(withNull, 2, results, 2, QueryResultFlagBits::None);
                } },
            { "a null entry among the device queries",
                [](QueryPool& pool, Query& live, Query&, DeviceQuery&, uint64_t* results)
                {
                    // Asks the device pool directly, so the check has to exist at that level too
                    // and not only in the pool above it.
                    DeviceQuery* withNull[] = { live.GetDeviceQuery(0).get(), nullptr };
                    return pool.GetDeviceQueryPool(0)->GetResults(withNull, 2, results, 2, QueryResultFlagBits::None);
                } },
            { "a query of a larger pool, in a slot past this pool's",
                [](QueryPool& pool, Query&, Query&, DeviceQuery& foreign, uint64_t* results)
                { return pool.GetDeviceQueryPool(0)->GetResults(&foreign, results, 1, QueryResultFlagBits::None); } },
        };
        for (const bool validation : { true, false })
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.m_name) + (validation ? ", validation on" : ", validation off"));
                TestRhiEnvironment rhi(1);
                ValidationScope scope(validation);
                Ptr<QueryPool> pool = new QueryPool();
                ASSERT_EQ(pool->Init(Descriptor(2, QueryType::Timestamp)), ResultCode::Success);
                // The two queries take slots 0 and 1 of a pool of two; the second is then shut
                // down, which leaves it without device queries.
                Ptr<Query> live = new Query();
                Ptr<Query> gone = new Query();
                Query* queries[] = { live.get(), gone.get() };
                ASSERT_EQ(pool->InitQuery(queries, 2), ResultCode::Success);
                gone->Shutdown();
                // Eight slots against two: the query passed on as foreign sits in slot 5, which
                // the small pool does not have.
                DevicePoolFixture larger(rhi, Descriptor(8, QueryType::Timestamp), 8);
                std::vector<DeviceQuery*> all = larger.Raw({ 0, 1, 2, 3, 4, 5, 6, 7 });
                ASSERT_EQ(larger.pool->InitQuery(all.data(), 8), ResultCode::Success);
                // Counted before the call instead of clearing the log, so that only reads caused
                // by the case make a difference.
                const size_t readsBefore = CallsWith(rhi, "GetResultsInternal").size();

                VqTest::RecordingTrace trace;
                uint64_t results[2] = { 7, 7 };
                EXPECT_EQ(c.m_read(*pool, *live, *gone, *larger.queries[5], results), ResultCode::InvalidArgument);
                // A refusal must come before the back end is asked. A read followed by an error
                // would already have used the bad slot.
                EXPECT_EQ(CallsWith(rhi, "GetResultsInternal").size(), readsBefore) << "nothing was read";
                EXPECT_EQ(results[0], 7u);
                EXPECT_FALSE(trace.Errors().empty()) << "a refused read is reported";
                pool->Shutdown();
            }
        }
    }

    TEST(QueryPool, ResultsOfEveryDeviceStartAtTheDevicesBlock)
    {
        TestRhiEnvironment rhi(3);
        Ptr<QueryPool> pool = new QueryPool();
        // The mask 0b110 names devices 1 and 2 and leaves out device 0, although the environment
        // has three devices.
        ASSERT_EQ(pool->Init(Descriptor(4, QueryType::Timestamp, 0b110)), ResultCode::Success);
        // A count of 0 stands for the whole pool. Blocks are counted from device 0 up to the last
        // device in the mask: 3 devices * 4 queries = 12, including the unused block.
        EXPECT_EQ(pool->CalculateResultsCount(0), 12u);
        Ptr<Query> first = new Query();
        Ptr<Query> second = new Query();
        first->SetName(VQ::Name("frameStart"));
        Query* queries[] = { first.get(), second.get() };
        ASSERT_EQ(pool->InitQuery(queries, 2), ResultCode::Success);
        EXPECT_EQ(first->GetDeviceMask(), 0b110u);
        // The device's index is appended to the query's name, which tells the device objects of
        // one query apart.
        EXPECT_EQ(first->GetDeviceQuery(2)->GetName().GetStringView(), "frameStart2");
        EXPECT_EQ(pool->GetResourceCount(), 2u);

        std::vector<uint64_t> results(pool->CalculateResultsCount(0), 0);
        ASSERT_EQ(pool->GetResults(results.data(), uint32_t(results.size()), QueryResultFlagBits::None), ResultCode::Success);
        // Device n starts at n * 4: 2000 and 2010 at position 4 for device 1, 3000 and 3010 at
        // position 8 for device 2. The two queries fill the first half of each block; the slots
        // without a query keep their 0.
        EXPECT_EQ(results, (std::vector<uint64_t>{ 0, 0, 0, 0, 2000, 2010, 0, 0, 3000, 3010, 0, 0 }))
            << "device 0 is not in the mask: its block stays untouched";

        Query* reversed[] = { second.get(), first.get() };
        // With two listed queries a block is two values long, so the array needs 3 * 2 = 6 and
        // device 1 starts at position 2.
        std::vector<uint64_t> pair(pool->CalculateResultsCount(2), 0);
        ASSERT_EQ(pool->GetResults(reversed, 2, pair.data(), uint32_t(pair.size()), QueryResultFlagBits::None), ResultCode::Success);
        // Within each block the values follow the caller's reversed order, slot 1 before slot 0.
        EXPECT_EQ(pair, (std::vector<uint64_t>{ 0, 0, 2010, 2000, 3010, 3000 }));

        ValidationScope validation;
        VqTest::RecordingTrace trace;
        uint64_t one[2] = {};
        // Two values would match the two devices in the mask, but 3 are needed: the block of
        // device 0 counts even though it stays unwritten.
        EXPECT_EQ(pool->GetResults(first.get(), one, 2, QueryResultFlagBits::None), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RHI: Results count is too small. Needed at least 3" });
        pool->Shutdown();
        // Shutting down the pool also clears the queries that were set up on it, while the caller
        // still holds them.
        EXPECT_EQ(first->GetDeviceMask(), 0u);
    }

    TEST(QueryPool, ResultsNeverGoPastTheCallersArray)
    {
        // Two devices, two timestamp queries: one value per query and device. Every read below is given a count one
        // short of what it needs; the values past that count are the caller's and must keep their sentinel.
        struct Case
        {
            const char* m_name;
            // One less than the read needs: 2 values for two queries on one device or one query on
            // two devices, and 4 for two queries on two devices.
            uint32_t m_resultsCount;
            std::function<ResultCode(QueryPool&, Query**, uint64_t*, uint32_t)> m_read;
        };
        const Case cases[] = {
            { "a device pool's listed queries", 1,
                [](QueryPool& pool, Query** queries, uint64_t* results, uint32_t count)
                {
                    DeviceQuery* deviceQueries[] = { queries[0]->GetDeviceQuery(0).get(), queries[1]->GetDeviceQuery(0).get() };
                    return pool.GetDeviceQueryPool(0)->GetResults(deviceQueries, 2, results, count, QueryResultFlagBits::None);
                } },
            { "a device pool's live queries", 1,
                [](QueryPool& pool, Query**, uint64_t* results, uint32_t count)
                { return pool.GetDeviceQueryPool(0)->GetResults(results, count, QueryResultFlagBits::None); } },
            { "one query on every device", 1,
                [](QueryPool& pool, Query** queries, uint64_t* results, uint32_t count)
                { return pool.GetResults(queries[0], results, count, QueryResultFlagBits::None); } },
            { "listed queries on every device", 3,
                [](QueryPool& pool, Query** queries, uint64_t* results, uint32_t count)
                { return pool.GetResults(queries, 2, results, count, QueryResultFlagBits::None); } },
            { "every query on every device", 3,
                [](QueryPool& pool, Query**, uint64_t* results, uint32_t count)
                { return pool.GetResults(results, count, QueryResultFlagBits::None); } },
        };
        for (bool validation : { true, false })
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.m_name) + (validation ? ", validation on" : ", validation off"));
                TestRhiEnvironment rhi(2);
                ValidationScope scope(validation);
                Ptr<QueryPool> pool = new QueryPool();
                ASSERT_EQ(pool->Init(Descriptor(2, QueryType::Timestamp, 0b11)), ResultCode::Success);
                Ptr<Query> first = new Query();
                Ptr<Query> second = new Query();
                Query* queries[] = { first.get(), second.get() };
                ASSERT_EQ(pool->InitQuery(queries, 2), ResultCode::Success);

                // Eight values are more than any case needs, so a write past the given count lands
                // on a sentinel inside the vector, where the comparison can see it.
                std::vector<uint64_t> results(8, 7);
                {
                    VqTest::RecordingTrace trace;
                    EXPECT_EQ(c.m_read(*pool, queries, results.data(), c.m_resultsCount), ResultCode::InvalidArgument);
                    EXPECT_FALSE(trace.Errors().empty()) << "a refused read is reported";
                }
                // Only the values from the given count onward are compared. What happens to those
                // before it is left open by this test.
                EXPECT_EQ(std::vector<uint64_t>(results.begin() + c.m_resultsCount, results.end()),
                    std::vector<uint64_t>(results.size() - c.m_resultsCount, 7));
                pool->Shutdown();
            }
        }
    }

    TEST(QueryPool, ASecondInitOnALivePoolIsRefusedAndKeepsItsDevicePools)
    {
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            TestRhiEnvironment rhi(2);
            ValidationScope scope(validation);
            Ptr<QueryPool> pool = new QueryPool();
            pool->SetName(VQ::Name("timestamps"));
            ASSERT_EQ(pool->Init(Descriptor(4, QueryType::Timestamp, 0b11)), ResultCode::Success);
            Ptr<Query> query = new Query();
            ASSERT_EQ(pool->InitQuery(query.get()), ResultCode::Success);
            // Kept as a bare pointer for comparison only: the same address after the refused Init
            // means that the device pool was not recreated.
            const DeviceQueryPool* devicePool = pool->GetDeviceQueryPool(1).get();

            rhi.Log().Clear();
            VqTest::RecordingTrace trace;
            // The new descriptor names device 0 alone. If it were taken over even in part, device
            // 1 would lose its pool or the mask would change.
            EXPECT_EQ(pool->Init(Descriptor(2, QueryType::Occlusion, 0b01)), ResultCode::InvalidOperation);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RHI: QueryPool 'timestamps' is already initialized." });
            EXPECT_TRUE(CallsWith(rhi, "InitInternal").empty());
            EXPECT_EQ(pool->GetDeviceMask(), 0b11u);
            EXPECT_EQ(pool->GetDeviceQueryPool(1).get(), devicePool);
            EXPECT_EQ(pool->GetDescriptor().m_type, QueryType::Timestamp);

            // One query on two devices gives two values, one per device, and both must still be
            // readable after the refusal.
            std::vector<uint64_t> results(pool->CalculateResultsCount(1), 0);
            ASSERT_EQ(pool->GetResults(query.get(), results.data(), uint32_t(results.size()), QueryResultFlagBits::None), ResultCode::Success);
            EXPECT_EQ(results, (std::vector<uint64_t>{ TestDeviceQueryPool::ResultOf(0, 0, 0), TestDeviceQueryPool::ResultOf(1, 0, 0) }));
            pool->Shutdown();
        }
    }

    TEST(QueryPool, InitQueryRefusesAQueryLiveOnAPoolAndLeavesItsDeviceQueries)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            TestRhiEnvironment rhi(2);
            ValidationScope scope(validation);
            Ptr<QueryPool> owner = new QueryPool();
            Ptr<QueryPool> other = new QueryPool();
            ASSERT_EQ(owner->Init(Descriptor(4, QueryType::Timestamp, 0b11)), ResultCode::Success);
            ASSERT_EQ(other->Init(Descriptor(4, QueryType::Timestamp, 0b11)), ResultCode::Success);
            Ptr<Query> query = new Query();
            ASSERT_EQ(owner->InitQuery(query.get()), ResultCode::Success);
            const DeviceQuery* deviceQuery = query->GetDeviceQuery(1).get();

            // The other pool is tried first, then the owner itself: a query that is live anywhere
            // is refused, even by its own pool.
            for (QueryPool* pool : { other.get(), owner.get() })
            {
                SCOPED_TRACE(pool == owner.get() ? "its own pool" : "another pool");
                VqTest::RecordingTrace trace;
                EXPECT_EQ(pool->InitQuery(query.get()), ResultCode::InvalidArgument);
                EXPECT_EQ(trace.Errors().size(), 1u);
                // Setting up a query creates device queries for it. On a live query this would
                // drop the ones in use, so the refusal must come before any is replaced.
                EXPECT_EQ(query->GetDeviceQuery(1).get(), deviceQuery) << "the live device query was replaced";
                EXPECT_EQ(query->GetQueryPool(), owner.get());
            }
            EXPECT_TRUE(other->GetDeviceQueryPool(1)->GetQueries().empty()) << "the refused pool keeps slots for the query";
            std::vector<uint64_t> results(owner->CalculateResultsCount(1), 0);
            // The query still holds slot 0 on both devices of its owner, and its results are read
            // as if nothing had been tried.
            EXPECT_EQ(owner->GetResults(query.get(), results.data(), uint32_t(results.size()), QueryResultFlagBits::None), ResultCode::Success);
            EXPECT_EQ(results, (std::vector<uint64_t>{ TestDeviceQueryPool::ResultOf(0, 0, 0), TestDeviceQueryPool::ResultOf(1, 0, 0) }));
            owner->Shutdown();
            other->Shutdown();
        }
    }

    // The factory giving no query for the second device comes after the first device's queries took their slots:
    // they go again, as for any other refusal, and the queries can be set up later.
    TEST(QueryPool, InitQueryWithoutAQueryFromTheFactoryForOneDeviceUndoesTheOthers)
    {
        TestRhiEnvironment rhi(2);
        ValidationScope validation;
        Ptr<QueryPool> pool = new QueryPool();
        ASSERT_EQ(pool->Init(Descriptor(4, QueryType::Timestamp, 0b11)), ResultCode::Success);
        Ptr<Query> query = new Query();
        // The failure is switched on from within device 0's set-up. Set beforehand, it would
        // already stop the query for device 0, and there would be nothing to undo.
        rhi.Log().RunOn("QueryPool0.InitQueryInternal 0", [&rhi] { rhi.Log().FailOn("Factory.CreateQuery", ResultCode::Fail); });
        EXPECT_EQ(pool->InitQuery(query.get()), ResultCode::Fail);
        // Both the hook and the failure have to go before the retry, or device 0's set-up would
        // switch the failure on again.
        rhi.Log().RunOn("QueryPool0.InitQueryInternal 0", {});
        rhi.Log().StopFailing("Factory.CreateQuery");
        EXPECT_EQ(rhi.Log().Count("QueryPool0.InitQueryInternal 0"), 1) << "device 0's query was set up first";
        EXPECT_TRUE(pool->GetDeviceQueryPool(0)->GetQueries().empty()) << "device 0 keeps a slot for a query of no pool";
        // Undoing covers the query as well as the slots: it has no device objects and no pool, the
        // state a new query starts from.
        EXPECT_EQ(query->GetDeviceObjectCount(), 0u);
        EXPECT_EQ(query->GetQueryPool(), nullptr);

        EXPECT_EQ(pool->InitQuery(query.get()), ResultCode::Success);
        EXPECT_EQ(query->GetDeviceObjectCount(), 2u);
        pool->Shutdown();
    }

    TEST(QueryPool, InitRefusesBadDescriptorsAndUndoesFailedDevices)
    {
        struct Case
        {
            QueryPoolDescriptor m_descriptor;
            const char* m_failingCall;
            ResultCode m_result;
            std::string m_report;
        };
        const Case cases[] = {
            { Descriptor(0, QueryType::Occlusion, 0b11), "", ResultCode::InvalidArgument, "RHI: QueryPool size can't be zero" },
            { Descriptor(4, QueryType::PipelineStatistics, 0b11), "", ResultCode::InvalidArgument, "RHI: Missing pipeline statistics flags" },
            { Descriptor(4, QueryType::Occlusion, 0b11), "QueryPool1.InitInternal", ResultCode::OutOfMemory, "" },
            { Descriptor(4, static_cast<QueryType>(99), 0b11), "", ResultCode::InvalidArgument, "RHI: The query type 99 names no type." },
            { Descriptor(4, static_cast<QueryType>(QueryTypeCount), 0b11), "", ResultCode::InvalidArgument, "RHI: The query type 3 names no type." },
        };
        for (const Case& c : cases)
        {
            TestRhiEnvironment rhi(2);
            ValidationScope validation;
            rhi.Log().FailOn(c.m_failingCall, c.m_result);
            VqTest::RecordingTrace trace;
            Ptr<QueryPool> pool = new QueryPool();
            EXPECT_EQ(pool->Init(c.m_descriptor), c.m_result);
            // Only the first error is compared, with an empty text standing for no error at all.
            EXPECT_EQ(trace.Errors().empty() ? std::string() : trace.Errors().front(), c.m_report);
            // A failed Init leaves the pool as if it had not been tried: no device in the mask and
            // no device pool.
            EXPECT_EQ(pool->GetDeviceMask(), 0u);
            EXPECT_FALSE(pool->GetDeviceQueryPool(0)) << "no device pool is kept";
        }

        TestRhiEnvironment rhi(1);
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        Ptr<QueryPool> pool = new QueryPool();
        // Statistics flags on a timestamp pool are only worth a warning; Init goes on and
        // succeeds.
        EXPECT_EQ(pool->Init(Descriptor(2, QueryType::Timestamp, 1, 0b1)), ResultCode::Success);
        // Once for the pool, once for its device pool.
        const std::string warning =
            "RHI: Pipeline statistics flags are only valid for PipelineStatistics pools. Ignoring m_pipelineStatisticsMask";
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ warning, warning }));
        pool->Shutdown();

        // A stored descriptor may hold any number for its type: the back end is not asked, with validation on or off.
        const ValidationScope off(false);
        Ptr<DeviceQueryPool> devicePool = Factory::Get().CreateQueryPool();
        EXPECT_EQ(devicePool->Init(rhi.Device(0), Descriptor(4, static_cast<QueryType>(99))), ResultCode::InvalidArgument);
        EXPECT_FALSE(devicePool->IsInitialized());
        // The one call logged belongs to the timestamp pool above; the unknown type stopped the
        // second device pool before its hook.
        EXPECT_EQ(rhi.Log().Count("QueryPool0.InitInternal"), 1) << "only the first pool's device pool was set up";
    }
    // The back end's set-up of a query may shut its device pool down or let the pool's last holder go. A pool shut
    // down refuses the query, which it has no device for; a pool let go lives to the end of the call and takes the
    // query with it when it goes.
    TEST(DeviceQueryPool, APoolShutDownOrLetGoFromTheSetUpOfAQueryEndsSoundly)
    {
        for (const bool release : { false, true })
        {
            SCOPED_TRACE(release ? "let go" : "shut down");
            TestRhiEnvironment rhi(1);
            // Held directly and not through the fixture, because the hook may clear this pointer
            // and the fixture's destructor would then use a null pool.
            Ptr<DeviceQueryPool> pool = Factory::Get().CreateQueryPool();
            ASSERT_EQ(pool->Init(rhi.Device(0), Descriptor(4, QueryType::Timestamp)), ResultCode::Success);
            Ptr<DeviceQuery> query = Factory::Get().CreateQuery();
            rhi.Log().RunOn("QueryPool0.InitQueryInternal 0",
                [&]
                {
                    if (release)
                    {
                        pool = nullptr;
                    }
                    else
                    {
                        pool->Shutdown();
                    }
                });
            // Taken before the call, since the hook may clear the owning pointer while InitQuery
            // is still running on the object.
            DeviceQueryPool* walked = pool.get();
            DeviceQuery* raw = query.get();
            VqTest::RecordingTrace trace;
            const ResultCode result = walked->InitQuery(&raw, 1);
            // Removed at once, as the lambda captures locals by reference.
            rhi.Log().RunOn("QueryPool0.InitQueryInternal 0", {});
            // The result and the report are only fixed for a pool that was shut down. For a
            // released pool just the state of the query is checked, below.
            if (!release)
            {
                EXPECT_EQ(result, ResultCode::InvalidOperation);
                EXPECT_EQ(trace.Errors(),
                    std::vector<std::string>{ "DeviceResourcePool: DeviceResource pool was shut down while the resource was set up." });
            }
            // In both cases the query ends on no pool and uninitialised, although the back end's
            // hook itself reported no failure.
            EXPECT_EQ(query->GetPool(), nullptr);
            EXPECT_FALSE(query->IsInitialized());
        }
    }

    // A device pool's set-up of a query is the back end's code: from there the pool may be shut down, started again
    // over one device, or let go by its last holder. The walk ends without reading a cleared map or a freed pool, and
    // a query set up on a pool that changed under it is refused, left with no device query, and can be set up again.
    TEST(QueryPool, APoolChangedFromADeviceSetUpOfAQueryRefusesItSoundly)
    {
        enum class Change { ShutDown, StartAgainOverOneDevice, Release };
        for (const Change change : { Change::ShutDown, Change::StartAgainOverOneDevice, Change::Release })
        {
            SCOPED_TRACE("change " + std::to_string(static_cast<int>(change)));
            TestRhiEnvironment rhi(3);
            Ptr<QueryPool> pool = new QueryPool();
            ASSERT_EQ(pool->Init(Descriptor(4, QueryType::Timestamp, 0b111)), ResultCode::Success);
            Ptr<Query> query = new Query();
            // Shared by the three hooks, so that the change happens once, at whichever device is
            // set up first.
            bool changed = false;
            // A hook on each device keeps the test independent of the order in which the pool
            // visits its devices.
            for (const char* call : { "QueryPool0.InitQueryInternal 0", "QueryPool1.InitQueryInternal 0", "QueryPool2.InitQueryInternal 0" })
            {
                rhi.Log().RunOn(call,
                    [&]
                    {
                        // The flag is set before the change is made, so a hook reached again
                        // during or after the change returns at once.
                        if (std::exchange(changed, true))
                        {
                            return;
                        }
                        if (change == Change::Release)
                        {
                            // Drops the last outside holder while InitQuery is still walking the
                            // pool's devices.
                            pool = nullptr;
                            return;
                        }
                        pool->Shutdown();
                        if (change == Change::StartAgainOverOneDevice)
                        {
                            // The pool is valid again, but over device 0 only. Checking that it is
                            // initialised would not reveal the change; the walk must notice that
                            // the device pools are no longer the ones it started with.
                            EXPECT_EQ(pool->Init(Descriptor(4, QueryType::Timestamp, 0b001)), ResultCode::Success);
                        }
                    });
            }
            // The call goes through a bare pointer because the hook may clear the owning one
            // during the call.
            QueryPool* walked = pool.get();
            VqTest::RecordingTrace trace;
            const ResultCode result = walked->InitQuery(query.get());
            EXPECT_TRUE(changed);
            for (const char* call : { "QueryPool0.InitQueryInternal 0", "QueryPool1.InitQueryInternal 0", "QueryPool2.InitQueryInternal 0" })
            {
                rhi.Log().RunOn(call, {});
            }
            // A released pool gives no fixed result here; the test then only asks that the query
            // is left clean.
            if (change != Change::Release)
            {
                EXPECT_EQ(result, ResultCode::InvalidOperation) << "the query was set up on device pools the pool no longer has";
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RHI: The query pool changed while its queries were set up." });
            }
            EXPECT_EQ(query->GetQueryPool(), nullptr);
            EXPECT_EQ(query->GetDeviceObjectCount(), 0u);
            if (change == Change::StartAgainOverOneDevice)
            {
                // The refused query is usable again, and now gets a single device object for the
                // one device the restarted pool covers.
                ASSERT_EQ(pool->InitQuery(query.get()), ResultCode::Success);
                EXPECT_EQ(query->GetDeviceMask(), 0b001u);
                EXPECT_EQ(query->GetDeviceObjectCount(), 1u);
            }
            // Null after a release, so only the other two cases have a pool left to shut down.
            // Shutdown is also called on the pool that the hook had already stopped.
            if (pool)
            {
                pool->Shutdown();
            }
        }
    }

    //! A pool as its owner holds it, with the queries its use made.
    struct HeldQueryPool
    {
        Ptr<QueryPool> m_pool = new QueryPool();
        std::vector<Ptr<Query>> m_queries;
    };

    // Two device pools through every order of start and stop, failing on the second device, with queries made, read
    // and one shut down as their real use, with validation on or off.
    TEST(QueryPool, LifecycleMatrixWithValidationOnOrOff)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            TestRhiEnvironment rhi(2);
            ValidationScope scope(validation);
            VqTest::LifecycleCalls<HeldQueryPool> calls;
            calls.make = [] { return std::make_unique<HeldQueryPool>(); };
            calls.start = [](HeldQueryPool& held) { return held.m_pool->Init(Descriptor(4, QueryType::Timestamp, 0b11)) == ResultCode::Success; };
            calls.stop = [](HeldQueryPool& held) { held.m_pool->Shutdown(); };
            // Device 0 starts and device 1 fails, so the pool has a half-finished start to undo.
            // The failure is lifted right after, so that later starts on the same environment can
            // succeed.
            calls.failingStart = [&rhi](HeldQueryPool& held)
            {
                rhi.Log().FailOn("QueryPool1.InitInternal", ResultCode::OutOfMemory);
                const bool started = held.m_pool->Init(Descriptor(4, QueryType::Timestamp, 0b11)) == ResultCode::Success;
                rhi.Log().StopFailing("QueryPool1.InitInternal");
                return started;
            };
            // Describes the pool as text: started or not, the mask, the queries, and both device
            // pools. A device pool left running after a stop or a failed start would show here as
            // \"started with\" instead of \"no device pool\".
            calls.state = [](HeldQueryPool& held)
            {
                QueryPool& pool = *held.m_pool;
                std::string text = pool.IsInitialized() ? "started" : "not started";
                text += ", mask " + std::to_string(pool.GetDeviceMask()) + ", queries " + std::to_string(pool.GetResourceCount());
                for (int device = 0; device < 2; ++device)
                {
                    const Ptr<DeviceQueryPool> devicePool = pool.GetDeviceQueryPool(device);
                    text += devicePool ? ", device pool " + std::string(devicePool->IsInitialized() ? "started with " : "stopped with ") +
                            std::to_string(devicePool->GetResourceCount())
                                       : ", no device pool";
                }
                // Counts the held queries that still have a device query on device 0, so a query
                // that kept its device object after the pool stopped is noticed.
                const size_t live = std::count_if(held.m_queries.begin(), held.m_queries.end(),
                    [](const Ptr<Query>& query) { return query->GetDeviceQuery(0) != nullptr; });
                return text + ", live " + std::to_string(live);
            };
            calls.use = [](HeldQueryPool& held)
            {
                // Replacing the list lets go of queries from an earlier use before new ones are
                // set up. Two left live plus three new ones would not fit the four slots.
                held.m_queries = { new Query(), new Query(), new Query() };
                Query* queries[] = { held.m_queries[0].get(), held.m_queries[1].get(), held.m_queries[2].get() };
                EXPECT_EQ(held.m_pool->InitQuery(queries, 3), ResultCode::Success);
                // Three queries on two devices need 6 values, and the count is taken from the pool
                // so that it follows the pool's own layout.
                std::vector<uint64_t> results(held.m_pool->CalculateResultsCount(3), 0);
                EXPECT_EQ(held.m_pool->GetResults(queries, 3, results.data(), uint32_t(results.size()), QueryResultFlagBits::None),
                    ResultCode::Success);
                // One of the three is shut down on its own, so a later stop meets a pool with a
                // gap in slot order and not only a full batch.
                held.m_queries[1]->Shutdown();
            };
            VqTest::RunLifecycleMatrix(calls);
        }
    }
} // namespace
