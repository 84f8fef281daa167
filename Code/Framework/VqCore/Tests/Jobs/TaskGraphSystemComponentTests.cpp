/*
 * Drives the task graph component through activation and deactivation and watches it from outside:
 * who answers the active interface, how many "TaskWorker " threads exist, which asserts were
 * recorded and whether submitted graphs run. The interface, the global executor and the cl_
 * variables are shared by the whole process, so a test has to leave them as it found them for the
 * next one. Worker threads come and go with some delay, which is why their number is awaited
 * rather than read once. The last test needs no activation and checks only the rules for sharing
 * an entity.
 */
#include "Common/RecordingTrace.h"
#include "Common/ReflectionApplicationStub.h"
#include "Jobs/JobTestHelpers.h"

#include <VqCore/Component/Entity.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphEvent.h>
#include <VqCore/Task/TaskGraphSystemComponent.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

VQ_CVAR_EXTERNED(bool, cl_activateTaskGraph);
VQ_CVAR_EXTERNED(VQ::u32, cl_taskGraphThreadsMaxNumber);
VQ_CVAR_EXTERNED(float, cl_taskGraphThreadsConcurrencyRatio);
VQ_CVAR_EXTERNED(VQ::u32, cl_taskGraphThreadsMinNumber);
VQ_CVAR_EXTERNED(VQ::u32, cl_taskGraphThreadsNumReserved);

namespace
{
    using VqJobsTest::Deadline;
    using VqJobsTest::ThreadCountSettlesAt;

    TEST(TaskGraphSystemComponent, ActiveComponentRunsTwoWorkersAndServesGlobalSubmissions)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        const VQ::u32 savedMaximum = cl_taskGraphThreadsMaxNumber;
        // Starting from 0 shows that the 1 read after Activate was written by the activation.
        cl_taskGraphThreadsMaxNumber = 0;
        VQ::TaskGraphSystemComponent component;
        component.Activate();

        // Applications of this system force a base of one thread; the minimum of two wins.
        EXPECT_EQ(cl_taskGraphThreadsMaxNumber.Get(), 1u);
        EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", 2));
        EXPECT_EQ(VQ::Interface<VQ::TaskGraphActiveInterface>::Get(), &component);
        // The graph below is submitted without naming an executor, and such a submission is
        // refused when no global one is published.
        ASSERT_NE(VQ::TaskExecutor::Instance(), nullptr);

        std::atomic<int> runs{ 0 };
        VQ::TaskGraph graph("Global");
        auto a = graph.AddTask({ "A", "Tests" }, [&runs]() { runs++; });
        auto b = graph.AddTask({ "B", "Tests" }, [&runs]() { runs++; });
        a.Precedes(b);
        VQ::TaskGraphEvent done("Global done");
        graph.Submit(&done);
        // The tasks hold a reference to the local counter, so the test must not go on to its end
        // before both have run. B follows A, so the event fires with the count at 2.
        done.Wait();
        EXPECT_EQ(runs.load(), 2);

        const bool savedActive = cl_activateTaskGraph;
        for (bool active : { true, false })
        {
            cl_activateTaskGraph = active;
            // The component stays activated while the variable changes, so the answer has to
            // follow the variable at each call and not a value kept from activation.
            EXPECT_EQ(component.IsTaskGraphActive(), active);
        }
        // The loop ends on false, so the earlier value has to be put back.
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
        // The component found the interface taken, so it must not have started any workers.
        EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", 0));
        component.Deactivate();
        // Deactivating the passive component must leave the other instance's registration in
        // place.
        EXPECT_EQ(VQ::Interface<VQ::TaskGraphActiveInterface>::Get(), &other);
        EXPECT_TRUE(trace.Asserts().empty());

        // The registered object lives on this stack frame, so it has to be withdrawn before the
        // frame ends.
        EXPECT_TRUE(VQ::Interface<VQ::TaskGraphActiveInterface>::Unregister(&other).IsSuccess());
    }

    //! Answers the application-type query with a chosen mask.
    struct ApplicationOfType : VqTest::ReflectionApplicationStub
    {
        explicit ApplicationOfType(VQ::u32 mask)
            : m_mask(mask)
        {
        }
        void QueryApplicationType(VQ::ApplicationTypeQuery& query) const override { query.m_maskValue = m_mask; }
        VQ::u32 m_mask;
    };

    TEST(TaskGraphSystemComponent, TheWorkerCountFollowsTheApplicationType)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        const VQ::u32 savedMaximum = cl_taskGraphThreadsMaxNumber;
        // Unknown applications (0) and those whose low bits are 2 run on a base of one thread.
        struct Case
        {
            VQ::u32 m_mask;
            VQ::u32 m_maximum;
        };
        // Worked through: 6 is binary 110, its low two bits are 2, so the maximum becomes 1. 3 has
        // low bits 3, and 4 has low bits 0 without being 0 itself, so both leave the maximum at 0.
        const Case cases[] = { { 0, 1 }, { 2, 1 }, { 6, 1 }, { 1, 0 }, { 3, 0 }, { 4, 0 } };
        for (const Case& c : cases)
        {
            ApplicationOfType application(c.m_mask);
            // Reset for each row: the 1 left by mask 6 would otherwise still be there when mask 1
            // expects 0.
            cl_taskGraphThreadsMaxNumber = 0;
            VQ::TaskGraphSystemComponent component;
            component.Activate();
            EXPECT_EQ(cl_taskGraphThreadsMaxNumber.Get(), c.m_maximum) << c.m_mask;
            // Computed from the settings in force rather than written as a number. It takes the
            // row's expected maximum, not the variable, so a wrong value written by the activation
            // cannot shift the expectation too.
            const VQ::u32 workers = VQ::Threading::CalcNumWorkerThreads(
                cl_taskGraphThreadsConcurrencyRatio, cl_taskGraphThreadsMinNumber, c.m_maximum, cl_taskGraphThreadsNumReserved);
            EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", static_cast<std::size_t>(workers))) << c.m_mask << ": " << workers << " workers";
            component.Deactivate();
            // Waiting for zero keeps workers of this row out of the next row's count.
            EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", 0));
        }
        cl_taskGraphThreadsMaxNumber = savedMaximum;
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Activate and Deactivate in every order; the component deactivated (or destroyed) while
    // a graph it runs is in flight finishes the graph before its workers stop.
    TEST(TaskGraphSystemComponent, ActivateAndDeactivateInEveryOrderLeaveOneExecutorOrNone)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        const VQ::u32 savedMaximum = cl_taskGraphThreadsMaxNumber;
        std::atomic<int> launched{ 0 };
        std::atomic<int> ran{ 0 };
        VqTest::LifecycleCalls<VQ::TaskGraphSystemComponent> calls;
        calls.make = [] { return std::make_unique<VQ::TaskGraphSystemComponent>(); };
        calls.start = [](VQ::TaskGraphSystemComponent& component)
        {
            component.Activate();
            // Start counts as successful when this very component answers the interface, which
            // also holds after a second Activate on it.
            return VQ::Interface<VQ::TaskGraphActiveInterface>::Get() == &component;
        };
        calls.stop = [](VQ::TaskGraphSystemComponent& component) { component.Deactivate(); };
        calls.state = [](VQ::TaskGraphSystemComponent& component)
        {
            // The state is a string the matrix can compare. An active component must prove itself
            // by running a probe task, so "active, runs 1" means that its workers really serve
            // submissions.
            if (VQ::Interface<VQ::TaskGraphActiveInterface>::Get() != &component)
            {
                return std::string("inactive");
            }
            std::atomic<int> runs{ 0 };
            VQ::TaskGraph graph("Probe");
            graph.AddTask({ "Probe", "Tests" }, [&runs]() { runs++; });
            VQ::TaskGraphEvent done("Probe done");
            graph.Submit(&done);
            done.Wait();
            return "active, runs " + std::to_string(runs.load());
        };
        // The graph is a local that goes away on return while its tasks may still run. They may
        // therefore capture only the counters of the test body, which outlive every component.
        calls.launchWork = [&launched, &ran](VQ::TaskGraphSystemComponent&)
        {
            VQ::TaskGraph graph("In flight");
            graph.SetRetained(false);
            VQ::TaskToken first = graph.AddTask({ "First", "Tests" }, [&ran]() {
                // The pause holds back the four successors, so a stop that comes right after the
                // launch finds them not yet ready to run.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ran++;
            });
            for (int index = 0; index < 4; ++index)
            {
                VQ::TaskToken next = graph.AddTask({ "Next", "Tests" }, [&ran]() { ran++; });
                first.Precedes(next);
            }
            // One first task and four successors make 5. They are counted before the submission,
            // and no event is awaited, so only the component's own shutdown can make the two
            // totals agree.
            launched += 5;
            graph.Submit();
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(ran.load(), launched.load()) << "tasks in flight at the destruction were dropped";
        EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", 0));
        cl_taskGraphThreadsMaxNumber = savedMaximum;
        // Only the second activation of "the start twice" is reported.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Error multiple activation of the TaskGraphSystemComponent" });
    }

    TEST(TaskGraphSystemComponent, TwoCannotShareAnEntity)
    {
        using Services = VQ::ComponentDescriptor::DependencyArrayType;
        Services incompatible;
        VQ::TaskGraphSystemComponent::GetIncompatibleServices(incompatible);
        EXPECT_EQ(incompatible, Services{ VQ::Crc32(0x9295EF0Eu) });

        VqTest::RecordingTrace trace;
        VQ::ComponentDescriptor* descriptor = VQ::TaskGraphSystemComponent::CreateDescriptor();
        {
            // The inner block destroys the entity and its components before the descriptor is
            // released.
            VQ::Entity entity("system");
            ASSERT_TRUE(entity.AddComponent(new VQ::TaskGraphSystemComponent()));
            EXPECT_FALSE(entity.IsComponentReadyToAdd(VQ::TaskGraphSystemComponent::RTTI_Type()));
            // Adding the second component still succeeds although the query above said no; the
            // conflict is reported when the dependencies are evaluated.
            ASSERT_TRUE(entity.AddComponent(new VQ::TaskGraphSystemComponent()));
            EXPECT_EQ(entity.EvaluateDependencies(), VQ::Entity::DependencySortResult::IncompatibleServices);
        }
        descriptor->ReleaseDescriptor();
    }
} // namespace
