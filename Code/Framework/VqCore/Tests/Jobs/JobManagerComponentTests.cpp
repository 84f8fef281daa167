#include "Common/RecordingTrace.h"
#include "Jobs/JobTestHelpers.h"

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Jobs/JobManagerComponent.h>
#include <VqCore/Task/TaskGraphSystemComponent.h>
#include <VqCore/std/parallel/thread.h>

#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <cmath>
#include <pthread.h>
#include <thread>
#include <vector>

VQ_CVAR_EXTERNED(float, cl_jobThreadsConcurrencyRatio);
VQ_CVAR_EXTERNED(VQ::u32, cl_jobThreadsNumReserved);
VQ_CVAR_EXTERNED(VQ::u32, cl_jobThreadsMinNumber);

namespace
{
    using VqJobsTest::Deadline;
    using VqJobsTest::ThreadCountSettlesAt;

    // Names of "Default JobManager worker thread %d" as the platform shortens them.
    constexpr const char* DefaultWorkerPrefix = "Default.hread ";

    TEST(CalcNumWorkerThreads, ScalesTheHardwareOrTheMaximumAndKeepsTheMinimum)
    {
        struct Case
        {
            VQ::u32 m_hardware;
            float m_ratio;
            VQ::u32 m_minimum;
            VQ::u32 m_maximum;
            VQ::u32 m_reserved;
            VQ::u32 m_expected;
        };
        const Case cases[] = {
            { 8, 0.6f, 3, 0, 2, 4 }, // 6 x 0.6 = 3.6 rounds up
            { 2, 0.6f, 3, 0, 2, 3 }, // nothing left after the reserve: the minimum
            { 2, 0.6f, 0, 0, 2, 0 },
            { 7, 0.5f, 2, 0, 2, 3 }, // 2.5 rounds away from zero
            { 16, 1.0f, 2, 1, 2, 2 }, // the maximum replaces the hardware count
            { 1, 1.0f, 0, 5, 2, 5 }, // ... and caps nothing
            { 1, 1.0f, 0, 0, 2, 0 }, // fewer hardware threads than reserved
            { 8, -1.0f, 0, 0, 2, 0 },
            { 8, 3.0f, 0, 0, 2, 6 },
            { 8, std::nanf(""), 1, 0, 0, 1 },
            { 8, 1.0f, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF }, // rounds to 2^32 as a float: saturates, no wrap to 0
            { 8, 0.5f, 0, 0xFFFFFFFF, 0, 0x80000000 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(VQ::Threading::Internal::CalcNumWorkerThreads(c.m_hardware, c.m_ratio, c.m_minimum, c.m_maximum, c.m_reserved), c.m_expected)
                << c.m_hardware << " hw, ratio " << c.m_ratio << ", min " << c.m_minimum << ", max " << c.m_maximum;
        }
        EXPECT_EQ(VQ::Threading::CalcNumWorkerThreads(0.6f, 3, 0, 2),
            VQ::Threading::Internal::CalcNumWorkerThreads(VQStd::thread::hardware_concurrency(), 0.6f, 3, 0, 2));
    }

    //! Restores the job console variables a test changes.
    struct JobVariablesGuard
    {
        ~JobVariablesGuard()
        {
            cl_jobThreadsConcurrencyRatio = m_ratio;
            cl_jobThreadsNumReserved = m_reserved;
            cl_jobThreadsMinNumber = m_minimum;
        }
        float m_ratio = cl_jobThreadsConcurrencyRatio;
        VQ::u32 m_reserved = cl_jobThreadsNumReserved;
        VQ::u32 m_minimum = cl_jobThreadsMinNumber;
    };

    VQ::JobManager* BusJobManager()
    {
        VQ::JobManager* manager = nullptr;
        VQ::JobManagerBus::BroadcastResult(manager, &VQ::JobManagerEvents::GetJobManager);
        return manager;
    }

    VQ::JobContext* BusGlobalContext()
    {
        VQ::JobContext* context = nullptr;
        VQ::JobManagerBus::BroadcastResult(context, &VQ::JobManagerEvents::GetGlobalJobContext);
        return context;
    }

    TEST(JobManagerComponent, ActivePublishesItsManagerAndContextAndDeactivationTakesThemBack)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        VQ::JobManagerComponent component;
        component.SetNumberOfWorkerThreads(5);
        component.Activate();

        EXPECT_TRUE(ThreadCountSettlesAt(DefaultWorkerPrefix, 5));
        VQ::JobContext* global = VQ::JobContext::GetGlobalContext();
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(BusGlobalContext(), global);
        EXPECT_EQ(BusJobManager(), &global->GetJobManager());

        // Started without assisting, a job without a context runs on one of the five workers.
        std::atomic<int> workerId{ -2 };
        VQ::JobFunction job([&]() { workerId.store(global->GetJobManager().GetWorkerThreadId()); }, false, nullptr);
        EXPECT_EQ(job.GetContext(), global);
        job.Start();
        // Not an ASSERT: the deactivation below lets go of the job before it leaves the stack.
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return workerId.load() != -2; }, std::chrono::seconds(15))) << "the job never ran";
        EXPECT_GE(workerId.load(), 0);
        EXPECT_LT(workerId.load(), 5);

        component.Deactivate();
        EXPECT_EQ(VQ::JobContext::GetGlobalContext(), nullptr);
        EXPECT_EQ(BusJobManager(), nullptr);
        EXPECT_EQ(BusGlobalContext(), nullptr);
        EXPECT_TRUE(ThreadCountSettlesAt(DefaultWorkerPrefix, 0));
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_TRUE(trace.Errors().empty());

        // Activating again after a deactivation is a fresh start.
        component.Activate();
        EXPECT_TRUE(ThreadCountSettlesAt(DefaultWorkerPrefix, 5));
        component.Deactivate();
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_TRUE(trace.Errors().empty());
    }

    // A job may still run on a worker when the component deactivates; the
    // global context it and its dependent were made in stays until the workers
    // are joined, since finishing the job reaches its dependent through it.
    TEST(JobManagerComponent, DeactivatingWhileAJobRunsKeepsTheGlobalContextUntilTheWorkersAreDone)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        VQ::JobManagerComponent component;
        component.SetNumberOfWorkerThreads(1);
        component.Activate();
        VQ::JobContext* global = VQ::JobContext::GetGlobalContext();
        ASSERT_NE(global, nullptr);

        std::atomic<bool> running{ false };
        std::atomic<bool> sawContextTaken{ false };
        std::atomic<bool> dependentRan{ false };
        VQ::JobFunction dependent([&]() { dependentRan = true; }, false, global);
        VQ::JobFunction job(
            [&]()
            {
                running = true;
                // Until the deactivation has taken the context back and gone on to whatever follows. Bounded: a
                // deactivation that joined the workers first would otherwise wait on this job for good.
                sawContextTaken = VqFrameworkTest::WaitFor(
                    [] { return !VQ::JobContext::IsGlobalContextSet(); }, std::chrono::seconds(15), [] { std::this_thread::yield(); });
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            },
            false, global);
        job.SetDependent(&dependent);
        dependent.Start();
        job.Start();
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return running.load(); }, std::chrono::seconds(15))) << "the job never ran";
        component.Deactivate();

        EXPECT_TRUE(sawContextTaken.load()) << "the deactivation waited on the job before taking the context back";
        EXPECT_FALSE(VQ::JobContext::IsGlobalContextSet());
        EXPECT_TRUE(dependentRan.load()) << "the finished job released its dependent on the same worker";
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(JobManagerComponent, WithoutAWorkerCountTheConsoleVariablesDecide)
    {
        Deadline deadline;
        JobVariablesGuard guard;
        VQ::JobManagerComponent component;

        component.Activate();
        const VQ::u32 expected = std::min<VQ::u32>(64, VQ::Threading::CalcNumWorkerThreads(0.6f, 3, 0, 2));
        EXPECT_TRUE(ThreadCountSettlesAt(DefaultWorkerPrefix, expected)) << expected;
        component.Deactivate();

        cl_jobThreadsMinNumber = 7;
        cl_jobThreadsConcurrencyRatio = 0.0f;
        component.Activate();
        EXPECT_TRUE(ThreadCountSettlesAt(DefaultWorkerPrefix, 7));
        component.Deactivate();

        // No worker at all: a synchronous manager runs each job on the thread that starts it.
        cl_jobThreadsMinNumber = 0;
        component.Activate();
        EXPECT_TRUE(ThreadCountSettlesAt(DefaultWorkerPrefix, 0));
        const pthread_t self = pthread_self();
        bool ranHere = false;
        VQ::JobFunction job([&]() { ranHere = pthread_equal(pthread_self(), self) != 0; }, false, nullptr);
        job.Start();
        EXPECT_TRUE(ranHere);
        component.Deactivate();
    }

    // Activate and Deactivate in every order: a second activation must not start a second
    // manager over the first (whose workers would then run for good), and a deactivation of a
    // component that is not active must not take back a context it never published.
    TEST(JobManagerComponent, ActivateAndDeactivateInEveryOrderLeaveOneManagerOrNone)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        std::atomic<int> launched{ 0 };
        std::atomic<int> ran{ 0 };
        VqTest::LifecycleCalls<VQ::JobManagerComponent> calls;
        calls.make = []
        {
            auto component = std::make_unique<VQ::JobManagerComponent>();
            component->SetNumberOfWorkerThreads(2);
            return component;
        };
        calls.start = [](VQ::JobManagerComponent& component)
        {
            component.Activate();
            return BusGlobalContext() != nullptr;
        };
        calls.stop = [](VQ::JobManagerComponent& component) { component.Deactivate(); };
        calls.state = [](VQ::JobManagerComponent&)
        {
            VQ::JobContext* context = BusGlobalContext();
            if (context == nullptr)
            {
                return std::string("inactive, global context ") + (VQ::JobContext::IsGlobalContextSet() ? "set" : "clear");
            }
            std::atomic<bool> done{ false };
            VQ::JobFunction job([&done]() { done = true; }, false, context);
            job.StartAndWaitForCompletion();
            const bool published = VQ::JobContext::IsGlobalContextSet() && VQ::JobContext::GetGlobalContext() == context;
            return std::string("active, ") + (published ? "published" : "not published") + ", runs " + (done ? "yes" : "no") + ", " +
                (ThreadCountSettlesAt(DefaultWorkerPrefix, 2) ? "2 workers" : "not 2 workers");
        };
        calls.launchWork = [&launched, &ran](VQ::JobManagerComponent&)
        {
            for (int index = 0; index < 4; ++index)
            {
                ++launched;
                auto* job = new VQ::JobFunction(
                    [&ran]()
                    {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        ++ran;
                    },
                    true, BusGlobalContext());
                job->Start();
            }
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_TRUE(ThreadCountSettlesAt(DefaultWorkerPrefix, 0)) << "a manager's workers outlived every component";
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Job manager should not exists at this time!" });
        EXPECT_TRUE(trace.Errors().empty()) << ::testing::PrintToString(trace.Errors());

        // Deactivating a component that never activated leaves the context another owner published.
        VQ::JobManager manager(VqJobsTest::MakeDesc(1));
        VQ::JobContext context(manager);
        VQ::JobContext::SetGlobalContext(&context);
        {
            VQ::JobManagerComponent idle;
            idle.Deactivate();
        }
        EXPECT_TRUE(VQ::JobContext::IsGlobalContextSet());
        VQ::JobContext::SetGlobalContext(nullptr);
    }
} // namespace
