// The GPU pass profiler over small pass trees whose passes report chosen
// timestamps: the entry database and its links, sorting, spans and the
// measurement of a whole tree with its switching of timestamp queries.
// The test device turns 1000 ticks into one microsecond.

#include <Tests/RPI/PassTestFixture.h>

#include <Lumora/RPI.Public/GpuQuery/GpuPassProfiler.h>

namespace RpiTest
{
    namespace
    {
        //! A leaf pass that reports the timestamp a test gives it.
        class TimedPass : public Pass
        {
        public:
            VQ_CLASS_ALLOCATOR(TimedPass, VQ::SystemAllocator)

            static Ptr<TimedPass> Create(const char* name, uint64_t begin = 0, uint64_t duration = 0)
            {
                Ptr<TimedPass> pass = new TimedPass(PassDescriptor(VQ::Name(name)));
                pass->m_timestamp = TimestampResult(begin, begin + duration, VQ::RHI::HardwareQueueClass::Graphics);
                return pass;
            }

            TimestampResult m_timestamp;

        protected:
            using Pass::Pass;
            TimestampResult GetTimestampResultInternal() const override { return m_timestamp; }
        };

        class GpuPassProfilerTest : public ::testing::Test
        {
        protected:
            //! Root with children A and B; A with child C.
            void SetUp() override
            {
                m_root = TestRootPass::Create("Root");
                m_a = TestParentPass::Create("A");
                m_b = TimedPass::Create("B", 30000, 5000);
                m_c = TimedPass::Create("C", 10000, 8000);
                m_root->AddChild(Ptr<Pass>(m_a.get()), true);
                m_root->AddChild(Ptr<Pass>(m_b.get()), true);
                m_a->AddChild(Ptr<Pass>(m_c.get()), true);
            }

            Ptr<ParentPass> Root() const { return Ptr<ParentPass>(m_root.get()); }

            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            GpuPassProfiler m_profiler;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_a;
            Ptr<TimedPass> m_b;
            Ptr<TimedPass> m_c;
        };
    } // namespace

    TEST_F(GpuPassProfilerTest, TheDatabaseHoldsOneEntryPerPathLinkedToItsParentsStoredEntry)
    {
        m_c->SetTimestampQueryEnabled(true);
        GpuPassProfiler::PassEntryDatabase database = m_profiler.CreatePassEntriesDatabase(Root());
        ASSERT_EQ(database.size(), 4u);
        const GpuPassProfiler::PassEntry& root = database.at(m_root->GetPathName());
        const GpuPassProfiler::PassEntry& a = database.at(m_a->GetPathName());
        const GpuPassProfiler::PassEntry& b = database.at(m_b->GetPathName());
        const GpuPassProfiler::PassEntry& c = database.at(m_c->GetPathName());
        EXPECT_EQ(root.m_parent, nullptr);
        EXPECT_EQ(a.m_parent, &root);
        EXPECT_EQ(b.m_parent, &root);
        EXPECT_EQ(c.m_parent, &a);
        EXPECT_EQ(c.m_name, VQ::Name("C"));
        EXPECT_TRUE(root.m_isParent);
        EXPECT_TRUE(a.m_isParent);
        EXPECT_FALSE(c.m_isParent);
        EXPECT_TRUE(c.IsTimestampEnabled());
        EXPECT_FALSE(b.IsTimestampEnabled());
        for (const auto& [path, entry] : database)
        {
            EXPECT_EQ(path, entry.m_path);
            EXPECT_TRUE(entry.m_children.empty()) << path.GetCStr();
            EXPECT_FALSE(entry.m_linked) << path.GetCStr();
        }
        // Passes new to the profiler show their whole durations, 8 and 5 microseconds; parents measure nothing.
        EXPECT_EQ(c.m_interpolatedTimeInNanoseconds, 8000u);
        EXPECT_EQ(b.m_interpolatedTimeInNanoseconds, 5000u);
        EXPECT_EQ(a.m_interpolatedTimeInNanoseconds, 0u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(GpuPassProfilerTest, ADisabledPassDisablesItsWholeSubtreesEntries)
    {
        m_root->SetTimestampQueryEnabled(true);
        m_a->SetEnabled(false);
        GpuPassProfiler::PassEntryDatabase database = m_profiler.CreatePassEntriesDatabase(Root());
        EXPECT_FALSE(database.at(m_a->GetPathName()).m_enabled);
        EXPECT_FALSE(database.at(m_c->GetPathName()).m_enabled);
        EXPECT_TRUE(database.at(m_c->GetPathName()).m_timestampEnabled);
        EXPECT_FALSE(database.at(m_c->GetPathName()).IsTimestampEnabled());
        EXPECT_TRUE(database.at(m_b->GetPathName()).IsTimestampEnabled());
    }

    TEST_F(GpuPassProfilerTest, TwoSiblingsWithOnePathLeaveTheLaterEntryAndAnAssertion)
    {
        Ptr<TimedPass> twin = TimedPass::Create("B", 50000, 1000);
        m_root->AddChild(Ptr<Pass>(twin.get()), true);
        GpuPassProfiler::PassEntryDatabase database = m_profiler.CreatePassEntriesDatabase(Root());
        EXPECT_EQ(database.size(), 4u);
        EXPECT_EQ(database.at(twin->GetPathName()).m_timestampResult.GetTimestampBeginInTicks(), 50000u);
        EXPECT_TRUE(m_trace.Saw(std::string("There already is an entry with the name \"") + twin->GetPathName().GetCStr() + "\"."));
    }

    TEST_F(GpuPassProfilerTest, LinkingALeafLinksEachAncestorOnce)
    {
        Ptr<TimedPass> d = TimedPass::Create("D");
        m_a->AddChild(Ptr<Pass>(d.get()), true);
        GpuPassProfiler::PassEntryDatabase database = m_profiler.CreatePassEntriesDatabase(Root());
        GpuPassProfiler::PassEntry& root = database.at(m_root->GetPathName());
        GpuPassProfiler::PassEntry& a = database.at(m_a->GetPathName());
        GpuPassProfiler::PassEntry& c = database.at(m_c->GetPathName());
        GpuPassProfiler::PassEntry& dEntry = database.at(d->GetPathName());

        a.LinkChild(&c);
        EXPECT_EQ(a.m_children, (VQStd::vector<GpuPassProfiler::PassEntry*>{ &c }));
        EXPECT_EQ(root.m_children, (VQStd::vector<GpuPassProfiler::PassEntry*>{ &a }));
        EXPECT_TRUE(a.m_linked);
        EXPECT_TRUE(c.m_linked);
        EXPECT_FALSE(root.m_linked);

        a.LinkChild(&dEntry);
        EXPECT_EQ(a.m_children, (VQStd::vector<GpuPassProfiler::PassEntry*>{ &c, &dEntry }));
        EXPECT_EQ(root.m_children.size(), 1u);
    }

    TEST_F(GpuPassProfilerTest, SortsMeasuredEntriesByBeginThenDurationAndSpansFirstToLast)
    {
        // C (10000, 8000) and B (30000, 5000) are already there; add (10000, 2000) and an unmeasured pass.
        m_a->AddChild(Ptr<Pass>(TimedPass::Create("Short", 10000, 2000).get()), true);
        m_a->AddChild(Ptr<Pass>(TimedPass::Create("Unmeasured").get()), true);
        GpuPassProfiler::PassEntryDatabase database = m_profiler.CreatePassEntriesDatabase(Root());
        const VQStd::vector<GpuPassProfiler::PassEntry*> sorted = m_profiler.SortPassEntriesByTimestamps(database);
        std::vector<std::pair<uint64_t, uint64_t>> order;
        for (const GpuPassProfiler::PassEntry* entry : sorted)
        {
            order.emplace_back(entry->m_timestampResult.GetTimestampBeginInTicks(), entry->m_timestampResult.GetDurationInTicks());
        }
        EXPECT_EQ(order, (std::vector<std::pair<uint64_t, uint64_t>>{ { 10000, 2000 }, { 10000, 8000 }, { 30000, 5000 } }));
        // Ticks 10000 to 35000: 25 microseconds.
        EXPECT_EQ(m_profiler.CalculateTotalGpuPassTime(sorted), 25000u);
        EXPECT_EQ(m_profiler.CalculateTotalGpuPassTime({}), 0u);
    }

    TEST_F(GpuPassProfilerTest, APassBegunInBetweenThatEndsLastStretchesBothSpans)
    {
        // Queues overlap: a pass that begins after the first one may end after every later one has.
        struct Case
        {
            uint64_t m_begin;
            uint64_t m_duration;
            uint64_t m_sortedSpan;
            uint64_t m_measuredSpan;
        };
        // C (10000, 8000) and B (30000, 5000) stay; the case adds one more pass.
        const Case cases[] = {
            { 20000, 40000, 50000, 50000 }, // ends at 60000, after B
            { 20000, 10000, 25000, 25000 }, // ends at 30000, inside the span of C and B
        };
        for (const Case& test : cases)
        {
            Ptr<TimedPass> middle = TimedPass::Create("Middle", test.m_begin, test.m_duration);
            m_root->AddChild(Ptr<Pass>(middle.get()), true);
            GpuPassProfiler::PassEntryDatabase database = m_profiler.CreatePassEntriesDatabase(Root());
            EXPECT_EQ(m_profiler.CalculateTotalGpuPassTime(m_profiler.SortPassEntriesByTimestamps(database)), test.m_sortedSpan)
                << test.m_duration;
            m_profiler.m_gpuTimeMeasurementEnabled = true;
            EXPECT_EQ(m_profiler.MeasureGpuTimeInNanoseconds(Root()), test.m_measuredSpan) << test.m_duration;
            m_root->RemoveChild(Ptr<Pass>(middle.get()));
        }
    }

    TEST_F(GpuPassProfilerTest, InterpolationMovesTowardsTheMeasuredDurationByTheWeight)
    {
        GpuPassProfiler::PassEntryDatabase database = m_profiler.CreatePassEntriesDatabase(Root());
        GpuPassProfiler::PassEntry& c = database.at(m_c->GetPathName());
        c.m_interpolatedTimeInNanoseconds = 1600;
        // 1600 + (8000 - 1600) * 0.5
        m_profiler.InterpolatePassEntries(database, 0.5f);
        EXPECT_EQ(c.m_interpolatedTimeInNanoseconds, 4800u);
        m_profiler.InterpolatePassEntries(database, 1.0f);
        EXPECT_EQ(c.m_interpolatedTimeInNanoseconds, 8000u);
    }

    TEST_F(GpuPassProfilerTest, EachDatabaseMovesOnFromTheTimesTheLastOneShowed)
    {
        // Frame by frame C measures 8, 4, 4 microseconds; B is gone in the second frame and back in the third.
        struct Frame
        {
            uint64_t m_cDuration;
            bool m_withB;
            uint64_t m_cShown;
            uint64_t m_bShown;
        };
        const Frame frames[] = {
            { 8000, true, 8000, 5000 },
            { 4000, false, 7200, 0 }, // 8000 + (4000 - 8000) * 0.2
            { 4000, true, 6560, 5000 }, // 7200 + (4000 - 7200) * 0.2; B starts again at its duration
        };
        for (const Frame& frame : frames)
        {
            m_c->m_timestamp = TimestampResult(10000, 10000 + frame.m_cDuration, VQ::RHI::HardwareQueueClass::Graphics);
            if (!frame.m_withB)
            {
                m_root->RemoveChild(Ptr<Pass>(m_b.get()));
            }
            else if (!m_b->GetParent())
            {
                m_root->AddChild(Ptr<Pass>(m_b.get()), true);
            }
            GpuPassProfiler::PassEntryDatabase database = m_profiler.CreatePassEntriesDatabase(Root());
            EXPECT_EQ(database.at(m_c->GetPathName()).m_interpolatedTimeInNanoseconds, frame.m_cShown);
            const auto b = database.find(m_b->GetPathName());
            EXPECT_EQ(b != database.end() ? b->second.m_interpolatedTimeInNanoseconds : 0u, frame.m_bShown);
        }
    }

    TEST_F(GpuPassProfilerTest, MeasuresTheSpanOfTheTreeAndSwitchesItsTimestampQueries)
    {
        m_b->m_timestamp = TimestampResult(150000, 170000, VQ::RHI::HardwareQueueClass::Graphics);
        m_c->m_timestamp = TimestampResult(100000, 110000, VQ::RHI::HardwareQueueClass::Graphics);

        // Disabled with the flags clear: nothing changes.
        EXPECT_EQ(m_profiler.MeasureGpuTimeInNanoseconds(Root()), 0u);
        EXPECT_FALSE(m_c->IsTimestampQueryEnabled());

        m_profiler.m_gpuTimeMeasurementEnabled = true;
        // 100000 to 170000 ticks: 70 microseconds.
        EXPECT_EQ(m_profiler.MeasureGpuTimeInNanoseconds(Root()), 70000u);
        EXPECT_TRUE(m_root->IsTimestampQueryEnabled());
        EXPECT_TRUE(m_c->IsTimestampQueryEnabled());

        // A pass nested earlier but ending later than the last begin stretches the span.
        m_c->m_timestamp = TimestampResult(100000, 200000, VQ::RHI::HardwareQueueClass::Graphics);
        EXPECT_EQ(m_profiler.MeasureGpuTimeInNanoseconds(Root()), 100000u);

        // Only one measured pass: no span.
        m_b->m_timestamp = TimestampResult();
        EXPECT_EQ(m_profiler.MeasureGpuTimeInNanoseconds(Root()), 0u);

        m_profiler.m_gpuTimeMeasurementEnabled = false;
        EXPECT_EQ(m_profiler.MeasureGpuTimeInNanoseconds(Root()), 0u);
        EXPECT_FALSE(m_root->IsTimestampQueryEnabled());
        EXPECT_FALSE(m_c->IsTimestampQueryEnabled());
    }

    TEST_F(GpuPassProfilerTest, APassAddedAfterTheQueriesWereSwitchedOnIsMeasuredToo)
    {
        // A parent rebuilt with new children, or a pass inserted later, joins with its queries off while the root's
        // stay on: the measurement must not leave it unmeasured for as long as it runs.
        m_profiler.m_gpuTimeMeasurementEnabled = true;
        m_profiler.MeasureGpuTimeInNanoseconds(Root());
        ASSERT_TRUE(m_c->IsTimestampQueryEnabled());

        Ptr<TimedPass> later = TimedPass::Create("D", 120000, 10000);
        m_a->AddChild(Ptr<Pass>(later.get()), true);
        ASSERT_FALSE(later->IsTimestampQueryEnabled());
        m_profiler.MeasureGpuTimeInNanoseconds(Root());
        EXPECT_TRUE(later->IsTimestampQueryEnabled());
        EXPECT_TRUE(m_c->IsTimestampQueryEnabled());

        m_profiler.m_gpuTimeMeasurementEnabled = false;
        m_profiler.MeasureGpuTimeInNanoseconds(Root());
        EXPECT_FALSE(later->IsTimestampQueryEnabled());
    }
} // namespace RpiTest

namespace RpiTest
{
    // The pass system's root is null before its Init, after its Shutdown and for a system whose Init was refused:
    // a profiler handed that root has nothing to measure.
    TEST_F(GpuPassProfilerTest, ATreeWithoutARootHasNoEntriesAndMeasuresNothing)
    {
        const Ptr<ParentPass> none;
        m_profiler.CreatePassEntriesDatabase(Root());
        EXPECT_TRUE(m_profiler.CreatePassEntriesDatabase(none).empty());
        // The times the last tree showed stay: C moves on from its 8 microseconds towards its new 18.
        m_c->m_timestamp = TimestampResult(10000, 28000, VQ::RHI::HardwareQueueClass::Graphics);
        EXPECT_EQ(m_profiler.CreatePassEntriesDatabase(Root()).at(m_c->GetPathName()).m_interpolatedTimeInNanoseconds, 10000u);
        for (const bool enabled : { false, true })
        {
            m_profiler.m_gpuTimeMeasurementEnabled = enabled;
            EXPECT_EQ(m_profiler.MeasureGpuTimeInNanoseconds(none), 0u) << enabled;
        }
        // The profiler goes on with a tree once there is one.
        m_b->m_timestamp = TimestampResult(150000, 170000, VQ::RHI::HardwareQueueClass::Graphics);
        m_c->m_timestamp = TimestampResult(100000, 110000, VQ::RHI::HardwareQueueClass::Graphics);
        EXPECT_EQ(m_profiler.MeasureGpuTimeInNanoseconds(Root()), 70000u);
        EXPECT_EQ(m_profiler.CreatePassEntriesDatabase(Root()).size(), 4u);
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace RpiTest
