#include "Common/RecordingTrace.h"
#include "Jobs/JobTestHelpers.h"

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphEvent.h>
#include <VqCore/Task/TaskGraphSystemComponent.h>

#include <gtest/gtest.h>

#include <atomic>

VQ_CVAR_EXTERNED(bool, cl_activateTaskGraph);
VQ_CVAR_EXTERNED(VQ::u32, cl_taskGraphThreadsMaxNumber);

namespace
{
    using VqJobsTest::Deadline;
    using VqJobsTest::ThreadCountSettlesAt;

    TEST(TaskGraphSystemComponent, ActiveComponentRunsTwoWorkersAndServesGlobalSubmissions)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        const VQ::u32 savedMaximum = cl_taskGraphThreadsMaxNumber;
        cl_taskGraphThreadsMaxNumber = 0;
        VQ::TaskGraphSystemComponent component;
        component.Activate();

        // Applications of this system force a base of one thread; the minimum of two wins.
        EXPECT_EQ(cl_taskGraphThreadsMaxNumber.Get(), 1u);
        EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", 2));
        EXPECT_EQ(VQ::Interface<VQ::TaskGraphActiveInterface>::Get(), &component);
        ASSERT_NE(VQ::TaskExecutor::Instance(), nullptr);

        std::atomic<int> runs{ 0 };
        VQ::TaskGraph graph("Global");
        auto a = graph.AddTask({ "A", "Tests" }, [&runs]() { runs++; });
        auto b = graph.AddTask({ "B", "Tests" }, [&runs]() { runs++; });
        a.Precedes(b);
        VQ::TaskGraphEvent done("Global done");
        graph.Submit(&done);
        done.Wait();
        EXPECT_EQ(runs.load(), 2);

        const bool savedActive = cl_activateTaskGraph;
        for (bool active : { true, false })
        {
            cl_activateTaskGraph = active;
            EXPECT_EQ(component.IsTaskGraphActive(), active);
        }
        cl_activateTaskGraph = savedActive;

        component.Deactivate();
        EXPECT_EQ(VQ::Interface<VQ::TaskGraphActiveInterface>::Get(), nullptr);
        EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", 0));
        EXPECT_TRUE(trace.Asserts().empty());
        cl_taskGraphThreadsMaxNumber = savedMaximum;
    }

    TEST(TaskGraphSystemComponent, StaysPassiveWhenAnotherInstanceAnswersFirst)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        class Other : public VQ::TaskGraphActiveInterface
        {
        public:
            bool IsTaskGraphActive() const override { return true; }
        } other;
        ASSERT_TRUE(VQ::Interface<VQ::TaskGraphActiveInterface>::Register(&other).IsSuccess());

        VQ::TaskGraphSystemComponent component;
        component.Activate();
        EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", 0));
        component.Deactivate();
        EXPECT_EQ(VQ::Interface<VQ::TaskGraphActiveInterface>::Get(), &other);
        EXPECT_TRUE(trace.Asserts().empty());

        EXPECT_TRUE(VQ::Interface<VQ::TaskGraphActiveInterface>::Unregister(&other).IsSuccess());
    }
} // namespace
