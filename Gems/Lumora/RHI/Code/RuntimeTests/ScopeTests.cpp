/*
 * Checks how a scope reports misuse of its lifecycle, what an activation holds and when it lets
 * go, how marker labels are cut from the id, and how searches follow producer links. The tests
 * make the RHI environment before any scope or pool, so these are destroyed first when the locals
 * go in reverse order. The environment's log holds the back-end calls and a RecordingTrace holds
 * the asserts raised while it lives; the lifecycle test compares both with an expected sequence.
 * An assert does not end a test here, so the state after a report is checked as well.
 */
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/ResourcePoolDatabase.h>
#include <Lumora/RHI/Scope.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestScope.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::TestScope;
    using VqTest::Rhi::ValidationScope;
    using Q = HardwareQueueClass;

    // Gives a scope that is initialised but not active. Tests that need something before Init,
    // such as an early Shutdown, call the factory themselves.
    Ptr<Scope> NewScope(const char* id, Q queueClass = Q::Graphics)
    {
        Ptr<Scope> scope = Factory::Get().CreateScope();
        scope->Init(VQ::Name(id), queueClass);
        return scope;
    }

    // Each step relies on the state the one before left, and both expected lists are in call
    // order. Read together they show which misuse still reaches the back end: Compile and
    // Deactivate on an inactive scope report and then run their hook, while the second Init and
    // the second Activate stop after the report.
    TEST(Scope, LifecycleChecksReportAndCarryOn)
    {
        TestRhiEnvironment rhi(1);
        rhi.Log().Clear();
        VqTest::RecordingTrace trace;
        Ptr<Scope> scope = Factory::Get().CreateScope();
        scope->Shutdown();
        // A log entry is the hook's name, a space and the scope's id. The id is empty throughout
        // this test, so the entries end in the space.
        EXPECT_EQ(rhi.Log().Count("Scope.ShutdownInternal "), 0) << "never initialised: no hook";

        scope->Init(VQ::Name(""));
        EXPECT_TRUE(scope->IsInitialized()) << "an empty id is reported, not refused";
        // A second Init or Activate is refused after its report: the back end's object of the first call stays
        // the one the scope owns, and one activation is recorded, not two.
        scope->Init(VQ::Name("Main.Transparent"), Q::Compute);
        EXPECT_EQ(scope->GetName().GetStringView(), "");
        EXPECT_EQ(scope->GetHardwareQueueClass(), Q::Graphics);
        scope->Compile();
        scope->Deactivate();
        // The first activation wins: index 3 and group 2 remain, and the 4 and 5 of the second
        // call are dropped.
        scope->Activate(nullptr, 3, GraphGroupId(2u), Scope::ActivationFlags::Grouped);
        scope->Activate(nullptr, 4, GraphGroupId(5u), Scope::ActivationFlags::None);
        EXPECT_EQ(scope->GetIndex(), 3u);
        EXPECT_EQ(scope->GetFrameGraphGroupId(), GraphGroupId(2u));
        scope->Shutdown();
        EXPECT_TRUE(scope->IsActive()) << "shutting an active scope down leaves it active";
        EXPECT_FALSE(scope->IsInitialized());
        // Six reports: the empty id, the second Init, Compile, Deactivate, the second Activate and
        // the Shutdown while active. The Shutdown before Init adds none.
        EXPECT_EQ(trace.Asserts(),
            (std::vector<std::string>{ "Scope id is not valid.", "Scope was previously initialized.", "Scope being compiled but is not active",
                "Scope is not active.", "Scope was previously active.", "Scope is currently active." }));
        EXPECT_EQ(rhi.Log().Calls(),
            (std::vector<std::string>{ "Factory.CreateScope", "Scope.InitInternal ", "Scope.CompileInternal ", "Scope.DeactivateInternal ",
                "Scope.ActivateInternal ", "Scope.ShutdownInternal " }));
        // Ends the activation that Shutdown left open, after the lists were compared so that its
        // hook is not in them.
        scope->Deactivate();
    }

    // The back end's release of a scope may ask for the scope's shut-down again: it runs once, as a second shut-down
    // after the first does.
    TEST(Scope, AShutdownAskedForFromInsideItselfRunsOnce)
    {
        TestRhiEnvironment rhi(1);
        Ptr<Scope> scope = NewScope("Main");
        // Lets the callback act once. If a nested shut-down did reach the hook, the callback would
        // run again, and without this flag the test would recurse without end instead of failing
        // on the count.
        bool acted = false;
        rhi.Log().RunOn("Scope.ShutdownInternal Main",
            [&]
            {
                if (!std::exchange(acted, true))
                {
                    scope->Shutdown();
                }
            });
        scope->Shutdown();
        // Detaches the callback, which refers to locals of this test, before the scope is shut
        // down again below.
        rhi.Log().RunOn("Scope.ShutdownInternal Main", nullptr);
        EXPECT_EQ(rhi.Log().Count("Scope.ShutdownInternal Main"), 1);
        EXPECT_FALSE(scope->IsInitialized());
        scope->Init(VQ::Name("Main"));
        EXPECT_TRUE(scope->IsInitialized()) << "initialised again once shut down";
        scope->Shutdown();
        EXPECT_EQ(rhi.Log().Count("Scope.ShutdownInternal Main"), 2);
    }

    // What an activation holds belongs to the frame, not to the initialisation: a second Init or a Shutdown of an
    // active scope (a producer re-initialising its scope) keeps it until Deactivate or the destructor lets it go.
    TEST(Scope, AnInitOrAShutdownOfAnActiveScopeKeepsItsFrameUntilItEnds)
    {
        TestRhiEnvironment rhi(1);
        VqTest::RecordingTrace trace;
        enum class End { Deactivate, Destroy };
        for (const End end : { End::Deactivate, End::Destroy })
        {
            SCOPED_TRACE(end == End::Deactivate ? "deactivated" : "destroyed while active");
            Ptr<Fence> fence = new Fence();
            Ptr<QueryPool> queries(new QueryPool);
            Ptr<Scope> scope = Factory::Get().CreateScope();
            scope->Init(VQ::Name("Main.Opaque"));
            scope->Activate(nullptr, 0, GraphGroupId(), Scope::ActivationFlags::None);
            scope->AddFenceToSignal(fence);
            scope->AddQueryPoolUse(queries, Interval(0, 1), ScopeAttachmentAccess::Write);
            // In each pass the first Init meets an initialised scope and is refused, the Shutdown
            // ends that initialisation, and the second Init succeeds. The fence and the pool have
            // to outlast all three calls.
            for (const char* id : { "Main.Transparent", "Main.Opaque" })
            {
                scope->Init(VQ::Name(id));
                scope->Shutdown();
                scope->Init(VQ::Name(id));
                EXPECT_EQ(scope->GetFencesToSignal().size(), 1u) << id;
                // The two uses are the local Ptr and the scope's. One would mean the scope had
                // dropped the fence, three that it had taken it again.
                EXPECT_EQ(fence->GetUseCount(), 2) << id;
                EXPECT_EQ(queries->GetUseCount(), 2) << id;
                EXPECT_TRUE(scope->IsActive() && scope->IsInitialized());
            }
            if (end == End::Deactivate)
            {
                scope->Deactivate();
                EXPECT_TRUE(scope->GetFencesToSignal().empty());
            }
            else
            {
                // Drops the only Ptr to the scope, so the destructor runs with the activation
                // still open.
                scope = nullptr;
            }
            EXPECT_EQ(fence->GetUseCount(), 1);
            EXPECT_EQ(queries->GetUseCount(), 1);
            if (scope)
            {
                scope->Shutdown();
            }
        }
        const std::vector<std::string> asserts = trace.Asserts();
        // Two endings times two ids, with one refused Init each, make 4. Reports of other kinds,
        // such as those for shutting down an active scope, are not counted.
        EXPECT_EQ(std::count(asserts.begin(), asserts.end(), "Scope was previously initialized."), 4);
    }

    // With one active render pipeline the label loses up to two leading parts of the id, with two
    // pipelines only one, and a part goes only if a dot follows it. A.B.C.D gives C.D and B.C.D,
    // A.B gives B both times, and Pass stays whole.
    TEST(Scope, MarkerLabelsDropTheLeadingPartsOfTheId)
    {
        struct Case
        {
            const char* m_id;
            const char* m_long;
            const char* m_short;
        };
        const Case cases[] = {
            { "A.B.C", "B.C", "C" }, { "A.B.C.D", "B.C.D", "C.D" }, { "A.B", "B", "B" }, { "Pass", "Pass", "Pass" }, { "A.", "", "" },
        };
        TestRhiEnvironment rhi(1);
        for (const Case& c : cases)
        {
            Ptr<Scope> scope;
            {
                ValidationScope validation;
                scope = NewScope(c.m_id);
                // The count changes on a scope that already exists, so the label has to be chosen
                // when it is asked for, not at Init.
                rhi.System().m_numActiveRenderPipelines = 1;
                EXPECT_EQ(scope->GetMarkerLabel(), c.m_short) << c.m_id;
                rhi.System().m_numActiveRenderPipelines = 2;
                EXPECT_EQ(scope->GetMarkerLabel(), c.m_long) << c.m_id;
            }
            EXPECT_EQ(scope->GetMarkerLabel(), c.m_id) << "validation off: the whole id";
        }
    }

    // Both scopes get their current id while validation is off, and one had another id while it
    // was on. A label stored only by an Init under validation would be missing for the first and
    // stale for the second.
    TEST(Scope, LabelsFollowTheIdWhenValidationIsSwitchedOnLater)
    {
        // A host may switch validation on once scopes exist: their labels must be those of their current id,
        // not empty ones, nor those of an id they had before (whose text may be gone).
        TestRhiEnvironment rhi(1);
        rhi.System().m_numActiveRenderPipelines = 1;
        Ptr<Scope> fresh = NewScope("Main.Opaque.Depth");
        Ptr<Scope> renamed;
        {
            ValidationScope validation;
            renamed = NewScope("Old.Shadow.Cascade");
            renamed->Shutdown();
        }
        renamed->Init(VQ::Name("Main.Forward.Color"), Q::Graphics);
        ValidationScope validation;
        EXPECT_EQ(fresh->GetMarkerLabel(), "Depth");
        EXPECT_EQ(renamed->GetMarkerLabel(), "Color");
    }

    // Deactivate has to undo one activation with a fence, a query pool and a producer link. The
    // group survives, so a group that can be read is no sign that the scope is active.
    TEST(Scope, DeactivateClearsTheFramesStateButKeepsTheGroup)
    {
        TestRhiEnvironment rhi(1);
        Ptr<Scope> producer = NewScope("Shadow", Q::Copy);
        Ptr<Scope> scope = NewScope("Main");
        Ptr<Fence> fence = new Fence();
        ASSERT_EQ(fence->Init(1, FenceState::Reset), ResultCode::Success);
        Ptr<QueryPool> pool = new QueryPool();
        QueryPoolDescriptor descriptor;
        descriptor.m_count = 2;
        descriptor.m_type = QueryType::Timestamp;
        ASSERT_EQ(pool->Init(descriptor), ResultCode::Success);

        scope->Activate(nullptr, 5, GraphGroupId(7u), Scope::ActivationFlags::Grouped);
        scope->AddFenceToSignal(fence);
        scope->AddQueryPoolUse(pool, Interval(0, 1), ScopeAttachmentAccess::Write);
        Scope::LinkProducerConsumerByQueues(producer.get(), scope.get());
        EXPECT_EQ(fence->GetUseCount(), 2);
        EXPECT_EQ(pool->GetUseCount(), 2);
        // The cast is unchecked and relies on the test factory making TestScope objects.
        EXPECT_EQ(static_cast<TestScope&>(*scope).m_queryPoolUses.size(), 1u) << "the back end keeps the interval and access";

        scope->Deactivate();
        // The largest 32-bit unsigned value stands for no index, as 0 is an index a scope can be
        // activated with.
        EXPECT_EQ(scope->GetIndex(), 4294967295u);
        EXPECT_EQ(scope->GetGraphNodeIndex(), 4294967295u);
        EXPECT_EQ(scope->GetEstimatedItemCount(), 1u);
        EXPECT_EQ(scope->GetFrameGraph(), nullptr);
        EXPECT_EQ(scope->GetActivationFlags(), Scope::ActivationFlags::None);
        EXPECT_TRUE(scope->GetFencesToSignal().empty());
        EXPECT_EQ(scope->GetProducerByQueue(Q::Copy), nullptr);
        EXPECT_EQ(fence->GetUseCount(), 1) << "the fence and the pool are released";
        EXPECT_EQ(pool->GetUseCount(), 1);
        EXPECT_EQ(scope->GetFrameGraphGroupId(), GraphGroupId(7u));
        EXPECT_EQ(scope->GetId().GetStringView(), "Main");
        pool->Shutdown();
    }

    // The links run from Compute to CopyA to CopyB. A search from CopyB goes on to the producers
    // of its same-queue producer, so it finds the compute scope through CopyA although CopyB is
    // not linked to it directly.
    TEST(Scope, SearchesWalkTheSameQueueProducersForCapableQueues)
    {
        TestRhiEnvironment rhi(1);
        Ptr<Scope> compute = NewScope("Compute", Q::Compute);
        Ptr<Scope> earlierCopy = NewScope("CopyA", Q::Copy);
        Ptr<Scope> copy = NewScope("CopyB", Q::Copy);
        Ptr<Scope> graphics = NewScope("Graphics", Q::Graphics);
        Scope::LinkProducerConsumerByQueues(compute.get(), earlierCopy.get());
        Scope::LinkProducerConsumerByQueues(earlierCopy.get(), copy.get());
        EXPECT_EQ(copy->GetProducerOnSameQueue(), earlierCopy.get());
        EXPECT_EQ(earlierCopy->GetConsumerOnSameQueue(), copy.get());
        // Two copy scopes that name each other as same-queue producer: a walk must end all the same.
        Ptr<Scope> loopA = NewScope("LoopA", Q::Copy);
        Ptr<Scope> loopB = NewScope("LoopB", Q::Copy);
        Scope::LinkProducerConsumerByQueues(loopA.get(), loopB.get());
        Scope::LinkProducerConsumerByQueues(loopB.get(), loopA.get());

        struct Case
        {
            const char* m_what;
            // Filled while the table is built, so a search that never ended would hang there,
            // before the first comparison.
            Scope* m_found;
            Scope* m_expected;
        };
        const Case cases[] = {
            { "compute producer of an earlier copy", copy->FindCrossQueueProducer(Q::Compute), compute.get() },
            { "no graphics producer", copy->FindCrossQueueProducer(Q::Graphics), nullptr },
            { "capable of compute", copy->FindCapableCrossQueueProducer(Q::Compute), compute.get() },
            { "the own queue finds the same-queue producer first", copy->FindCapableCrossQueueProducer(Q::Copy), earlierCopy.get() },
            { "nothing graphics-capable", copy->FindCapableCrossQueueProducer(Q::Graphics), nullptr },
            { "more capable than copy", copy->FindMoreCapableCrossQueueProducer(), compute.get() },
            { "nothing beats graphics", graphics->FindMoreCapableCrossQueueProducer(), nullptr },
            { "a looped chain has no compute producer", loopA->FindCrossQueueProducer(Q::Compute), nullptr },
            { "a looped chain has nothing more capable", loopB->FindMoreCapableCrossQueueProducer(), nullptr },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_found, c.m_expected) << c.m_what;
        }

        VqTest::RecordingTrace trace;
        EXPECT_EQ(copy->GetProducerByQueue(Q::Count), nullptr);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "out of range" });
    }

    // The resolver reaches the scope through the device's pool database. Duplicates are kept: two
    // requests leave two entries for the one resolver.
    TEST(Scope, PoolResolvesAreQueuedEachTimeTheyAreAskedFor)
    {
        TestRhiEnvironment rhi(1);
        Ptr<DeviceQueryPool> pool = Factory::Get().CreateQueryPool();
        auto resolver = std::make_unique<ResourcePoolResolver>();
        // Taken before the move, which leaves the local pointer null. The pool owns the resolver
        // afterwards, and this address only identifies it.
        ResourcePoolResolver* address = resolver.get();
        pool->SetResolver(std::move(resolver));
        QueryPoolDescriptor descriptor;
        descriptor.m_count = 1;
        ASSERT_EQ(pool->Init(rhi.Device(0), descriptor), ResultCode::Success);

        Ptr<Scope> scope = NewScope("Root");
        scope->SetDeviceIndex(0);
        EXPECT_EQ(scope->GetDevice(), &rhi.Device(0));
        scope->QueueResourcePoolResolves(rhi.Device(0).GetResourcePoolDatabase());
        scope->QueueResourcePoolResolves(rhi.Device(0).GetResourcePoolDatabase());
        EXPECT_EQ(scope->GetResourcePoolResolves(), (VQStd::vector<ResourcePoolResolver*>{ address, address }));
        // The environment has one device, at index 0, so index 1 names none and the lookup gives
        // null.
        scope->SetDeviceIndex(1);
        EXPECT_EQ(scope->GetDevice(), nullptr);
        pool->Shutdown();
    }
} // namespace
