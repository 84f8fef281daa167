// The job manager and the task executor under load: thousands of small jobs
// queued from several threads and from inside jobs, trees of nested children,
// cancellation while jobs are in flight, and destruction with work still
// queued. Every unit of work counts in its own slot, so a lost run and a
// doubled one are both seen, not hidden in a total. The jobs from several
// threads and the concurrent graphs run rounds for the stress duration (a
// second, or VQ_STRESS_SECONDS).
#include "Common/RecordingTrace.h"
#include "Jobs/JobTestHelpers.h"

#include <VqCore/Jobs/Job.h>
#include <VqCore/Jobs/JobCancellation.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphEvent.h>

#include <Tests/Support/StressDuration.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    using VqJobsTest::CountReaches;
    using VqJobsTest::Deadline;
    using VqJobsTest::MakeDesc;
    using VqJobsTest::ManagerWithContext;

    //! A minute beyond the stress duration, for the watchdog of a test that runs rounds for that long.
    std::chrono::seconds StressDeadline()
    {
        return std::chrono::duration_cast<std::chrono::seconds>(VqTest::StressDuration()) + std::chrono::seconds(60);
    }

    //! One run counter per unit of work.
    class Slots
    {
    public:
        explicit Slots(std::size_t count)
            : m_runs(count)
        {
        }
        void Run(std::size_t index) { m_runs[index].fetch_add(1, std::memory_order_relaxed); }
        //! Indices that did not run exactly once; at most a few, for the message.
        std::vector<std::size_t> Wrong() const
        {
            std::vector<std::size_t> wrong;
            for (std::size_t i = 0; i < m_runs.size() && wrong.size() < 8; ++i)
            {
                if (m_runs[i].load() != 1)
                {
                    wrong.push_back(i);
                }
            }
            return wrong;
        }
        std::size_t Size() const { return m_runs.size(); }
        int Runs(std::size_t index) const { return m_runs[index].load(); }

    private:
        std::vector<std::atomic<int>> m_runs;
    };

    class JobStress : public ::testing::TestWithParam<unsigned>
    {
    };

    // Half the jobs queue a follow-up from inside their run: those land in the
    // worker's own queue and are found there or stolen.
    TEST_P(JobStress, ThousandsOfJobsFromSeveralThreadsAndFromJobsEachRunOnce)
    {
        const VqTest::StressClock clock;
        Deadline deadline(StressDeadline());
        VqTest::RecordingTrace trace;
        auto jobs = std::make_unique<ManagerWithContext>(GetParam());
        // Rounds of the same load on one manager until the stress duration has passed.
        do
        {
            constexpr int Producers = 4;
            constexpr int PerProducer = 2500;
            constexpr int Jobs = Producers * PerProducer;
            Slots first(Jobs);
            Slots followUps(Jobs);
            std::atomic<int> finished{ 0 };

            std::vector<std::thread> producers;
            for (int p = 0; p < Producers; ++p)
            {
                producers.emplace_back([&, p]() {
                    for (int i = 0; i < PerProducer; ++i)
                    {
                        const int index = p * PerProducer + i;
                        VQ::JobContext* context = &jobs->m_context;
                        (new VQ::JobFunction(
                             [&, index, context]() {
                                 first.Run(index);
                                 if (index % 2 == 0)
                                 {
                                     (new VQ::JobFunction(
                                          [&, index]() {
                                              followUps.Run(index);
                                              finished.fetch_add(1);
                                          },
                                          true, context))
                                         ->Start();
                                 }
                                 else
                                 {
                                     followUps.Run(index);
                                     finished.fetch_add(1);
                                 }
                             },
                             true, context))
                            ->Start();
                    }
                });
            }
            for (std::thread& producer : producers)
            {
                producer.join();
            }
            const ::testing::AssertionResult allFinished = CountReaches(finished, Jobs);
            if (!allFinished)
            {
                // The jobs still queued count into this round's slots: the manager goes before them.
                jobs.reset();
            }
            ASSERT_TRUE(allFinished) << "jobs finished";
            EXPECT_EQ(first.Wrong(), std::vector<std::size_t>{});
            EXPECT_EQ(followUps.Wrong(), std::vector<std::size_t>{});
        } while (clock.Running() && !HasFailure());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    //! A node of a tree of jobs: starts its children, waits for them, and checks they all ran first.
    class TreeJob : public VQ::Job
    {
    public:
        VQ_CLASS_ALLOCATOR(TreeJob, VQ::SystemAllocator)
        static constexpr int Fanout = 5;
        static constexpr int Depth = 3; // levels below the root

        struct Shared
        {
            explicit Shared(std::size_t leaves)
                : m_leaves(leaves)
            {
            }
            Slots m_leaves;
            std::atomic<int> m_earlyReturns{ 0 };
            std::atomic<int> m_rootsDone{ 0 };
        };

        TreeJob(VQ::JobContext* context, Shared& shared, int level, std::size_t firstLeaf, std::atomic<int>* parentDone)
            : Job(true, context)
            , m_shared(shared)
            , m_level(level)
            , m_firstLeaf(firstLeaf)
            , m_parentDone(parentDone)
        {
        }

        static std::size_t LeavesBelow(int level)
        {
            std::size_t leaves = 1;
            for (int i = level; i < Depth; ++i)
            {
                leaves *= Fanout;
            }
            return leaves;
        }

    protected:
        void Process() override
        {
            if (m_level == Depth)
            {
                m_shared.m_leaves.Run(m_firstLeaf);
            }
            else
            {
                std::atomic<int> childrenDone{ 0 };
                const std::size_t step = LeavesBelow(m_level + 1);
                for (int c = 0; c < Fanout; ++c)
                {
                    StartAsChild(new TreeJob(GetContext(), m_shared, m_level + 1, m_firstLeaf + c * step, &childrenDone));
                }
                WaitForChildren();
                if (childrenDone.load() != Fanout)
                {
                    m_shared.m_earlyReturns.fetch_add(1);
                }
            }
            if (m_parentDone)
            {
                m_parentDone->fetch_add(1);
            }
            else
            {
                m_shared.m_rootsDone.fetch_add(1);
            }
        }

    private:
        Shared& m_shared;
        int m_level;
        std::size_t m_firstLeaf;
        std::atomic<int>* m_parentDone;
    };

    TEST_P(JobStress, TreesOfNestedChildrenWaitAtEveryLevelAndRunEveryLeafOnce)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        auto jobs = std::make_unique<ManagerWithContext>(GetParam());
        constexpr int Roots = 40;
        const std::size_t perRoot = TreeJob::LeavesBelow(0);
        TreeJob::Shared shared(Roots * perRoot);
        for (int r = 0; r < Roots; ++r)
        {
            (new TreeJob(&jobs->m_context, shared, 0, r * perRoot, nullptr))->Start();
        }
        const ::testing::AssertionResult allDone = CountReaches(shared.m_rootsDone, Roots);
        if (!allDone)
        {
            // The trees still queued count into 'shared': the manager goes before it.
            jobs.reset();
        }
        ASSERT_TRUE(allDone) << "trees finished";
        EXPECT_EQ(shared.m_leaves.Wrong(), std::vector<std::size_t>{});
        EXPECT_EQ(shared.m_earlyReturns.load(), 0);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    //! Counts its runs and its deletions, and whether it ran after the cancellation.
    class CancellableJob : public VQ::Job
    {
    public:
        VQ_CLASS_ALLOCATOR(CancellableJob, VQ::SystemAllocator)
        struct Counts
        {
            std::atomic<int> m_runs{ 0 };
            std::atomic<int> m_runsOfLateJobs{ 0 };
            std::atomic<int> m_deletions{ 0 };
        };
        CancellableJob(VQ::JobContext* context, Counts& counts, bool late)
            : Job(true, context)
            , m_counts(counts)
            , m_late(late)
        {
        }
        ~CancellableJob() override { m_counts.m_deletions.fetch_add(1); }

    protected:
        void Process() override
        {
            m_counts.m_runs.fetch_add(1);
            if (m_late)
            {
                m_counts.m_runsOfLateJobs.fetch_add(1);
            }
            std::this_thread::yield();
        }

    private:
        Counts& m_counts;
        bool m_late;
    };

    // Jobs started before the cancellation may run or be skipped; jobs started
    // after it never run. Either way every job is deleted and releases the job
    // that waits for all of them.
    TEST_P(JobStress, CancellingWhileJobsAreInFlightSkipsTheRestAndReleasesEveryDependent)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        VQ::JobCancellation cancellation;
        ManagerWithContext jobs(GetParam(), &cancellation);
        VQ::JobContext uncancelled(jobs.m_manager);
        constexpr int Early = 2500;
        constexpr int Late = 2500;
        CancellableJob::Counts counts;
        std::atomic<bool> finishRan{ false };
        VQ::JobFunction finish([&finishRan]() { finishRan.store(true); }, false, &uncancelled);

        std::vector<CancellableJob*> created;
        for (int i = 0; i < Early + Late; ++i)
        {
            created.push_back(new CancellableJob(&jobs.m_context, counts, i >= Early));
            created.back()->SetDependent(&finish);
        }
        for (int i = 0; i < Early; ++i)
        {
            created[i]->Start();
        }
        cancellation.Cancel();
        for (int i = Early; i < Early + Late; ++i)
        {
            created[i]->Start();
        }
        finish.StartAndAssistUntilComplete();

        EXPECT_TRUE(finishRan.load());
        EXPECT_EQ(counts.m_runsOfLateJobs.load(), 0);
        EXPECT_LE(counts.m_runs.load(), Early);
        EXPECT_EQ(counts.m_deletions.load(), Early + Late);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    INSTANTIATE_TEST_SUITE_P(Workers, JobStress, ::testing::Values(1u, 4u));

    // Destroying the manager with thousands of jobs still queued returns once
    // the jobs being run have finished: no job runs afterwards, none twice.
    TEST(JobStressShutdown, DestroyingTheManagerWithQueuedWorkStopsBetweenJobs)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        constexpr int Jobs = 2000;
        Slots runs(Jobs);
        std::atomic<int> started{ 0 };
        std::atomic<int> running{ 0 };
        auto manager = std::make_unique<VQ::JobManager>(MakeDesc(2));
        VQ::JobContext context(*manager);
        // Not auto-delete: queued jobs are dropped, not deleted, so the test owns them.
        std::vector<std::unique_ptr<VQ::Job>> owned;
        for (int i = 0; i < Jobs; ++i)
        {
            owned.emplace_back(new VQ::JobFunction(
                [&, i]() {
                    running.fetch_add(1);
                    started.fetch_add(1);
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    runs.Run(i);
                    running.fetch_sub(1);
                },
                false, &context));
        }
        for (auto& job : owned)
        {
            job->Start();
        }
        const ::testing::AssertionResult begun = CountReaches(started, 4);
        manager.reset();
        ASSERT_TRUE(begun) << "jobs started before the manager was destroyed";

        EXPECT_EQ(running.load(), 0);
        const int startedAtShutdown = started.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(started.load(), startedAtShutdown);
        EXPECT_LT(startedAtShutdown, Jobs);
        int finished = 0;
        int doubled = 0;
        for (std::size_t i = 0; i < runs.Size(); ++i)
        {
            finished += runs.Runs(i);
            doubled += runs.Runs(i) > 1 ? 1 : 0;
        }
        EXPECT_EQ(finished, startedAtShutdown);
        EXPECT_EQ(doubled, 0);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // The manager stops between jobs when it is destroyed; the queued jobs that
    // would have deleted themselves after their run are its own to free, with
    // everything they hold.
    TEST(JobStressShutdown, DestroyingTheManagerWithQueuedWorkDeletesTheSelfDeletingJobsThatNeverRan)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        constexpr int Jobs = 2000;
        std::atomic<int> started{ 0 };
        const auto held = std::make_shared<int>(0);
        auto manager = std::make_unique<VQ::JobManager>(MakeDesc(2));
        VQ::JobContext context(*manager);
        for (int i = 0; i < Jobs; ++i)
        {
            (new VQ::JobFunction(
                 [&started, held]() {
                     started.fetch_add(1);
                     std::this_thread::sleep_for(std::chrono::microseconds(200));
                 },
                 true, &context))
                ->Start();
        }
        const ::testing::AssertionResult begun = CountReaches(started, 4);
        manager.reset();
        ASSERT_TRUE(begun) << "jobs started before the manager was destroyed";

        EXPECT_LT(started.load(), Jobs) << "the manager stopped between jobs";
        EXPECT_EQ(held.use_count(), 1) << "every job, run or not, is gone with what it held";
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Several threads submit their own graphs on one executor at once; each graph
    // fans thousands of tasks into one join task that must see all of them.
    TEST(TaskGraphStress, ConcurrentGraphsOfThousandsOfTasksRunEveryTaskOnceBeforeTheirJoin)
    {
        const VqTest::StressClock clock;
        Deadline deadline(StressDeadline());
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor executor(4);
        // Rounds of concurrent graphs on one executor until the stress duration has passed.
        do
        {
            constexpr int Submitters = 4;
            static constexpr int PerGraph = 3000;
            Slots tasks(Submitters * PerGraph);
            std::atomic<int> joinsThatSawAll{ 0 };
            const VQ::TaskDescriptor descriptor{ "Stress task", "Tests" };

            std::vector<std::thread> submitters;
            for (int s = 0; s < Submitters; ++s)
            {
                submitters.emplace_back([&, s]() {
                    VQ::TaskGraph graph("Stress");
                    std::atomic<int> ran{ 0 };
                    std::vector<VQ::TaskToken> tokens;
                    for (int i = 0; i < PerGraph; ++i)
                    {
                        const int index = s * PerGraph + i;
                        tokens.push_back(graph.AddTask(descriptor, [&tasks, &ran, index]() {
                            tasks.Run(index);
                            ran.fetch_add(1);
                        }));
                    }
                    VQ::TaskToken join = graph.AddTask(descriptor, [&ran, &joinsThatSawAll]() {
                        if (ran.load() == PerGraph)
                        {
                            joinsThatSawAll.fetch_add(1);
                        }
                    });
                    for (VQ::TaskToken& token : tokens)
                    {
                        token.Precedes(join);
                    }
                    VQ::TaskGraphEvent done("Stress done");
                    graph.SubmitOnExecutor(executor, &done);
                    done.Wait();
                });
            }
            for (std::thread& submitter : submitters)
            {
                submitter.join();
            }
            EXPECT_EQ(tasks.Wrong(), std::vector<std::size_t>{});
            EXPECT_EQ(joinsThatSawAll.load(), Submitters);
        } while (clock.Running() && !HasFailure());
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
