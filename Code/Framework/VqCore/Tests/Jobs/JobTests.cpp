/*
 * Checks the rules of jobs and job contexts by running small jobs on managers with zero, one, two
 * or four workers. Jobs leave their results in a RunLog or in counters and flags owned by the
 * test, which reads them once the last job of the chain has run, so those locals have to outlive
 * the jobs. Without workers a job runs on the thread that starts or assists it, which lets such
 * tests check results right after Start. Misuse is provoked on purpose and read back through a
 * RecordingTrace. Tests that set the global context put it back to null, because that pointer
 * outlasts a single test.
 */
#include "Common/RecordingTrace.h"
#include "Jobs/JobTestHelpers.h"

#include <VqCore/Jobs/Job.h>
#include <VqCore/Jobs/JobFunction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
    using VqJobsTest::Deadline;
    using VqJobsTest::IsSet;
    using VqJobsTest::ManagerWithContext;
    using VqJobsTest::OrStop;

    //! Records in a shared log, in the order jobs run.
    struct RunLog
    {
        void Add(int id)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ids.push_back(id);
        }
        // Returns a copy made while the lock is held, so a caller can compare it at leisure even
        // if a worker is still adding.
        std::vector<int> Ids()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_ids;
        }
        // Guards m_ids, since jobs on different workers may log at the same time.
        std::mutex m_mutex;
        std::vector<int> m_ids;
    };

    // Logs its id when it runs. It passes false for auto-delete, so tests can keep it on the stack
    // and look at its count and dependent after it ran; the log has to outlive it.
    class LoggingJob : public VQ::Job
    {
    public:
        LoggingJob(RunLog& log, int id, VQ::JobContext* context, bool isCompletion = false, VQ::s8 priority = 0)
            : Job(false, context, isCompletion, priority)
            , m_log(log)
            , m_id(id)
        {
        }

    protected:
        void Process() override { m_log.Add(m_id); }

    private:
        RunLog& m_log;
        int m_id;
    };

    //! Counts its destructions, to see that auto-delete jobs are deleted.
    class CountedJob : public VQ::Job
    {
    public:
        // Instances are created with new and never deleted by the test: the constructor passes
        // true for auto-delete, so the job system frees them, and a test must not touch the
        // pointer once the job has been started.
        VQ_CLASS_ALLOCATOR(CountedJob, VQ::SystemAllocator)

        CountedJob(std::atomic<int>& runs, std::atomic<int>& deletions, VQ::JobContext* context, bool isCompletion = false)
            : Job(true, context, isCompletion)
            , m_runs(runs)
            , m_deletions(deletions)
        {
        }
        // Both counters belong to the test and must live until the job is gone, as this writes to
        // one of them at the very end of the job.
        ~CountedJob() override { m_deletions.fetch_add(1); }

    protected:
        void Process() override { m_runs.fetch_add(1); }

    private:
        std::atomic<int>& m_runs;
        std::atomic<int>& m_deletions;
    };

    // Does no work and inherits the base constructors, so a test can pass any mix of auto-delete,
    // completion and priority directly.
    class PlainJob : public VQ::Job
    {
    public:
        using Job::Job;

    protected:
        void Process() override {}
    };

    // The word holds auto-delete in bit 31, completion in bit 29, the priority as a two's
    // complement byte in bits 20 to 27 and the dependent count in the low bits. A new job has a
    // count of 1, which its own start takes away. Priority -1 is 0xFF shifted by 20, 0x0FF00000;
    // priority -128 is 0x08000000, and with both flags and the count of 1 that makes 0xA8000001.
    TEST(Job, ConstructorPacksFlagsPriorityAndCountIntoOneWord)
    {
        ManagerWithContext jobs(0);
        struct Case
        {
            bool m_autoDelete;
            bool m_completion;
            VQ::s8 m_priority;
            VQ::u32 m_word;
        };
        const Case cases[] = {
            { false, false, 0, 0x00000001 },
            { true, false, 0, 0x80000001 },
            { false, true, 0, 0x20000001 },
            { false, false, -1, 0x0FF00001 },
            { false, false, 127, 0x07F00001 },
            { true, true, -128, 0xA8000001 },
        };
        for (const Case& c : cases)
        {
            PlainJob job(c.m_autoDelete, &jobs.m_context, c.m_completion, c.m_priority);
            // The cast makes the message show a number, as an 8-bit integer would be streamed as a
            // character.
            EXPECT_EQ(job.GetDependentCountAndFlags(), c.m_word) << int(c.m_priority);
            EXPECT_EQ(job.GetPriority(), c.m_priority);
            EXPECT_EQ(job.IsAutoDelete(), c.m_autoDelete);
            EXPECT_EQ(job.IsCompletion(), c.m_completion);
            EXPECT_EQ(job.GetDependentCount(), 1u);
            EXPECT_EQ(job.GetDependent(), nullptr);
            EXPECT_EQ(job.GetContext(), &jobs.m_context);
        }
    }

    // The first start takes the count from 1 to 0 and runs the job; the second finds 0 and must
    // stop there. Taking one more from a count of 0 would borrow from the bits above it, where the
    // priority is kept, so the check that the priority is still -3 would catch that.
    TEST(Job, StartingTwiceRunsOnceAndReportsWithoutCorruptingTheWord)
    {
        VqTest::RecordingTrace trace;
        ManagerWithContext jobs(0);
        RunLog log;
        LoggingJob job(log, 1, &jobs.m_context, false, -3);
        job.Start();
        job.Start();
        EXPECT_EQ(log.Ids(), std::vector<int>{ 1 });
        EXPECT_TRUE(trace.HasAssert("Job dependent count is already zero"));
        EXPECT_EQ(job.GetDependentCount(), 0u);
        EXPECT_EQ(job.GetPriority(), -3);
    }

    // One increment beyond the maximum would carry into the priority bits. Both kinds of increment
    // have to report and leave the whole word as it was, which also means that the refused child
    // increment does not set the child flag.
    TEST(Job, CountAtItsLimitRefusesAnotherIncrement)
    {
        VqTest::RecordingTrace trace;
        ManagerWithContext jobs(0);
        RunLog log;
        LoggingJob job(log, 1, &jobs.m_context, false, 5);
        // Replaces just the count bits, so the priority of 5 stays in the word and a stray carry
        // into it would show.
        job.SetDependentCountAndFlags((job.GetDependentCountAndFlags() & ~VQ::Job::DependentCountMask) | VQ::Job::MaxDependentCount);
        const VQ::u32 before = job.GetDependentCountAndFlags();
        job.IncrementDependentCount();
        job.IncrementDependentCountAndSetChildFlag();
        EXPECT_EQ(job.GetDependentCountAndFlags(), before);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Dependent count overflow", "Dependent count overflow" }));
    }

    // Tries the three ways a job can come to hold a count on its dependent: SetDependent,
    // SetDependentChild and a Reset that keeps the link. When the count cannot be taken, the link
    // has to be dropped as well, and one report is expected for each attempt.
    TEST(Job, ALinkToADependentWhoseCountIsFullIsNotMade)
    {
        VqTest::RecordingTrace trace;
        ManagerWithContext jobs(0);
        RunLog log;
        LoggingJob dependent(log, 1, &jobs.m_context, false);
        LoggingJob prerequisite(log, 2, &jobs.m_context, false);
        LoggingJob child(log, 3, &jobs.m_context, false);
        LoggingJob rearmed(log, 4, &jobs.m_context, false);
        dependent.SetDependentCountAndFlags((dependent.GetDependentCountAndFlags() & ~VQ::Job::DependentCountMask) | VQ::Job::MaxDependentCount);
        const VQ::u32 before = dependent.GetDependentCountAndFlags();
        prerequisite.SetDependent(&dependent);
        child.SetDependentChild(&dependent);
        // A finished job re-armed to wait on a full dependent again.
        rearmed.SetDependentCountAndFlags(rearmed.GetDependentCountAndFlags() & ~VQ::Job::DependentCountMask);
        // StoreDependent puts the link in place without taking a count, which leaves the taking,
        // and here the refusal, to Reset(false).
        rearmed.StoreDependent(&dependent);
        rearmed.Reset(false);
        // Linked, each would take one from the dependent's count when it finishes.
        EXPECT_EQ(prerequisite.GetDependent(), nullptr);
        EXPECT_EQ(child.GetDependent(), nullptr);
        EXPECT_EQ(rearmed.GetDependent(), nullptr);
        EXPECT_EQ(dependent.GetDependentCountAndFlags(), before);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>(3, "Dependent count overflow")));
    }

    // A job releases one dependent. Given a second, it is refused before the second's count is
    // taken: linked over the first, the first would wait for good and the second would be
    // released by a job it never counted.
    TEST(Job, ASecondDependentIsRefusedAndTheFirstStaysLinked)
    {
        for (bool child : { false, true })
        {
            SCOPED_TRACE(child ? "child" : "dependent");
            VqTest::RecordingTrace trace;
            ManagerWithContext jobs(0);
            RunLog log;
            LoggingJob first(log, 1, &jobs.m_context, false);
            LoggingJob second(log, 2, &jobs.m_context, false);
            LoggingJob prerequisite(log, 3, &jobs.m_context, false);
            // Links the same prerequisite through either call, so both are held to the same rule.
            const auto link = [child, &prerequisite](LoggingJob& dependent)
            {
                child ? prerequisite.SetDependentChild(&dependent) : prerequisite.SetDependent(&dependent);
            };
            link(first);
            const VQ::u32 secondBefore = second.GetDependentCountAndFlags();
            link(second);
            EXPECT_EQ(prerequisite.GetDependent(), &first);
            // One for its own start and one for the prerequisite, so the refused second link has
            // not disturbed the first.
            EXPECT_EQ(first.GetDependentCount(), 2u);
            EXPECT_EQ(second.GetDependentCountAndFlags(), secondBefore);
            EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Job already has a dependent, should be cleared after the job is done" }));
        }
    }

    // Priority -2 is the byte 0xFE, which sits in the word as 0x0FE00000. Adding the child flag
    // 0x40000000 and a count raised from 1 to 2 gives 0x4FE00002. The plain increment that follows
    // brings the count to 3 and must leave the priority alone.
    TEST(Job, ChildFlagIncrementKeepsPriorityAndFlags)
    {
        ManagerWithContext jobs(0);
        RunLog log;
        LoggingJob job(log, 1, &jobs.m_context, false, -2);
        job.IncrementDependentCountAndSetChildFlag();
        EXPECT_EQ(job.GetDependentCountAndFlags(), 0x4FE00002u);
        job.IncrementDependentCount();
        EXPECT_EQ(job.GetDependentCount(), 3u);
        EXPECT_EQ(job.GetPriority(), -2);
    }

    // The parameter is the number of worker threads. The fixture holds no state, so every test
    // builds its own manager from GetParam().
    class JobOnManagers : public ::testing::TestWithParam<unsigned>
    {
    };

    // Goes through all six orders of starting two prerequisites and their dependent. The dependent
    // has a count of 3, one for its own start and one for each prerequisite, so it can run only
    // after the third of these is gone. The two prerequisites may log in either order; just the
    // last place is fixed.
    TEST_P(JobOnManagers, DependentRunsAfterAllPrerequisitesWhateverTheStartOrder)
    {
        Deadline deadline;
        // Held by pointer so that OrStop can destroy the manager first when a wait gives up. The
        // jobs and the log are locals of the loop body and would otherwise go while queued jobs
        // still refer to them.
        auto jobs = std::make_unique<ManagerWithContext>(GetParam());
        std::array<int, 3> order = { 0, 1, 2 }; // 0, 1: prerequisites, 2: the dependent
        do
        {
            RunLog log;
            LoggingJob a1(log, 0, &jobs->m_context);
            LoggingJob a2(log, 1, &jobs->m_context);
            LoggingJob b(log, 2, &jobs->m_context);
            std::atomic<bool> done{ false };
            // Runs after b and tells the test thread that the round is over. It is started first,
            // but its link from b holds it back until b has run.
            VQ::JobFunction finish([&done]() { done.store(true); }, false, &jobs->m_context);
            a1.SetDependent(&b);
            a2.SetDependent(&b);
            b.SetDependent(&finish);
            EXPECT_EQ(b.GetDependentCount(), 3u);
            finish.Start();
            LoggingJob* all[] = { &a1, &a2, &b };
            for (int index : order)
            {
                all[index]->Start();
            }
            ASSERT_TRUE(OrStop(IsSet(done), jobs)) << "starts " << order[0] << order[1] << order[2];
            const std::vector<int> ids = log.Ids();
            ASSERT_EQ(ids.size(), 3u);
            // next_permutation needs a sorted start to visit every order, which 0, 1, 2 is, and
            // returns false once it wraps around.
            EXPECT_EQ(ids[2], 2) << "starts " << order[0] << order[1] << order[2];
        } while (std::next_permutation(order.begin(), order.end()));
    }

    // A job that already releases a dependent, started and assisted until it has run: the
    // assisting thread is told of the end, and the dependent is still released after the job.
    TEST(Job, AJobWithADependentThatIsAssistedUntilCompleteReleasesBoth)
    {
        // Longer than the five seconds given to IsSet below, so a dependent that is never released
        // fails this test before the deadline ends the process.
        const Deadline deadline(std::chrono::seconds(10));
        auto jobs = std::make_unique<ManagerWithContext>(2);
        RunLog log;
        std::atomic<bool> afterRan{ false };
        VQ::JobFunction after([&afterRan]() { afterRan.store(true); }, false, &jobs->m_context);
        LoggingJob job(log, 1, &jobs->m_context);
        job.SetDependent(&after);
        after.Start();
        job.StartAndAssistUntilComplete();
        EXPECT_EQ(log.Ids(), std::vector<int>{ 1 });
        // Completion of the job says nothing about its dependent, which may still be queued or
        // running on a worker, hence a wait here and not a plain read.
        EXPECT_TRUE(OrStop(IsSet(afterRan, std::chrono::seconds(5)), jobs)) << "the dependent ran";
    }

    // A cancelled job does no work, yet it has to do everything that follows the work: release its
    // dependent and delete itself. Otherwise cancelling would leave waiting jobs stuck and leak
    // the auto-delete ones.
    TEST_P(JobOnManagers, CancelledJobsAreSkippedButReleaseDependentsAndAreDeleted)
    {
        Deadline deadline;
        VQ::JobCancellation cancellation;
        ManagerWithContext jobs(GetParam(), &cancellation);
        // A second context on the same manager, without a cancellation, so the dependent itself is
        // not skipped and its run shows that it was released.
        VQ::JobContext uncancelled(jobs.m_manager);
        cancellation.Cancel();

        std::atomic<int> runs{ 0 };
        std::atomic<int> deletions{ 0 };
        std::atomic<int> completionRuns{ 0 };
        std::atomic<bool> dependentRan{ false };
        VQ::JobFunction dependent([&dependentRan]() { dependentRan.store(true); }, false, &uncancelled);
        auto* skipped = new CountedJob(runs, deletions, &jobs.m_context);
        skipped->SetDependent(&dependent);
        // Asked before Start, because afterwards the job may already have deleted itself.
        EXPECT_TRUE(skipped->IsCancelled());
        skipped->Start();
        dependent.StartAndAssistUntilComplete();
        EXPECT_EQ(runs.load(), 0);
        // Read as soon as the dependent has completed, so this holds only if the skipped job is
        // deleted before its dependent is released.
        EXPECT_EQ(deletions.load(), 1);
        EXPECT_TRUE(dependentRan.load());

        // A completion job of the cancelled context runs, at once, on the thread that makes it ready.
        auto* completion = new CountedJob(completionRuns, deletions, &jobs.m_context, true);
        EXPECT_FALSE(completion->IsCancelled());
        completion->Start();
        EXPECT_EQ(completionRuns.load(), 1);
        EXPECT_EQ(deletions.load(), 2);
    }

    // The job is skipped, so the assisting thread must be woken by the job's end and not by its
    // work. If a skipped job did not signal its end, this call would hang until the deadline.
    TEST_P(JobOnManagers, AssistingOnACancelledContextStillReturns)
    {
        Deadline deadline;
        VQ::JobCancellation cancellation;
        ManagerWithContext jobs(GetParam(), &cancellation);
        cancellation.Cancel();
        std::atomic<int> runs{ 0 };
        VQ::JobFunction job([&runs]() { runs.fetch_add(1); }, false, &jobs.m_context);
        job.StartAndAssistUntilComplete();
        EXPECT_EQ(runs.load(), 0);
    }

    // Starts 40 children from inside the parent's work and waits for them there. Children are
    // counted in the parent's own word, so their finishing brings that count back to zero, the
    // same event that normally makes a job ready to run. The child flag tells the two apart, and a
    // parent run count of 1 shows that the parent was not queued a second time.
    TEST_P(JobOnManagers, ParentWaitsForItsChildrenAndIsNotQueuedAgain)
    {
        Deadline deadline;
        ManagerWithContext jobs(GetParam());
        static constexpr int ChildCount = 40;
        struct Seen
        {
            std::atomic<int> m_childRuns{ 0 };
            std::atomic<int> m_parentRuns{ 0 };
            // Starts at -1, so a parent that never got past its wait cannot be mistaken for one
            // that saw zero children.
            std::atomic<int> m_childRunsAfterWait{ -1 };
            std::atomic<VQ::u32> m_wordWhileWaiting{ 0 };
        } seen;

        class Parent : public VQ::Job
        {
        public:
            Parent(VQ::JobContext* context, Seen& seen)
                : Job(false, context)
                , m_seen(seen)
            {
            }

        protected:
            void Process() override
            {
                m_seen.m_parentRuns.fetch_add(1);
                for (int i = 0; i < ChildCount; ++i)
                {
                    Seen* seen = &m_seen;
                    // The children delete themselves, so nothing here keeps a pointer to them. The
                    // lambda takes a copy of the pointer to the results and not the parent itself.
                    StartAsChild(new VQ::JobFunction(
                        [seen]() {
                            std::this_thread::yield();
                            seen->m_childRuns.fetch_add(1);
                        },
                        true, GetContext()));
                    if (i == 0)
                    {
                        // Taken right after the first child is started, to see that the flag is
                        // set from then on and not just when the wait begins.
                        m_seen.m_wordWhileWaiting.store(GetDependentCountAndFlags());
                    }
                }
                WaitForChildren();
                m_seen.m_childRunsAfterWait.store(m_seen.m_childRuns.load());
            }

        private:
            Seen& m_seen;
        } parent(&jobs.m_context, seen);

        parent.StartAndAssistUntilComplete();
        EXPECT_EQ(seen.m_childRunsAfterWait.load(), ChildCount);
        EXPECT_EQ(seen.m_parentRuns.load(), 1);
        EXPECT_NE(seen.m_wordWhileWaiting.load() & VQ::Job::ChildFlag, 0u);
        // The flag is still there after the parent has finished, while the count is back at zero.
        EXPECT_NE(parent.GetDependentCountAndFlags() & VQ::Job::ChildFlag, 0u);
        EXPECT_EQ(parent.GetDependentCount(), 0u);
    }

    // A continuation takes over the dependent of the running job: the dependent gets one more
    // count and waits for both. The log must therefore end with 2, after the 0 of the first job
    // and the 1 of its continuation.
    TEST_P(JobOnManagers, ContinuationHoldsBackTheDependentUntilItRan)
    {
        Deadline deadline;
        ManagerWithContext jobs(GetParam());
        RunLog log;
        LoggingJob continuation(log, 1, &jobs.m_context);
        VQ::Job* self = nullptr;
        VQ::JobFunction first(
            [&]() {
                // Must happen while this job is still running, since its own count is what keeps
                // the dependent from being released before the continuation has added another.
                self->SetContinuation(&continuation);
                std::this_thread::yield();
                log.Add(0);
                continuation.Start();
            },
            false, &jobs.m_context);
        // Set before first is started, because its work reads this pointer.
        self = &first;
        LoggingJob dependent(log, 2, &jobs.m_context);
        first.SetDependent(&dependent);
        first.Start();
        dependent.StartAndAssistUntilComplete();
        const std::vector<int> ids = log.Ids();
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ(ids.back(), 2);
        EXPECT_EQ(continuation.GetDependent(), &dependent);
    }

    // The same call takes two paths. Outside a job the calling thread assists until the job is
    // done; inside one, the new job becomes a child of the running job, which the child flag in
    // the parent's word gives away.
    TEST_P(JobOnManagers, StartAndWaitForCompletionAssistsOutsideAJobAndWaitsAsAChildInsideOne)
    {
        Deadline deadline;
        ManagerWithContext jobs(GetParam());
        std::atomic<int> runs{ 0 };
        VQ::JobFunction outside([&runs]() { runs.fetch_add(1); }, false, &jobs.m_context);
        outside.StartAndWaitForCompletion();
        EXPECT_EQ(runs.load(), 1);

        std::atomic<int> seenInside{ -1 };
        std::atomic<VQ::u32> parentWord{ 0 };
        VQ::Job* self = nullptr;
        VQ::JobFunction parent(
            [&]() {
                VQ::JobFunction inner([&runs]() { runs.fetch_add(1); }, false, &jobs.m_context);
                // The inner job lives on the stack of the parent's work, so this must not return
                // before that job has finished.
                inner.StartAndWaitForCompletion();
                seenInside.store(runs.load());
                parentWord.store(self->GetDependentCountAndFlags());
            },
            false, &jobs.m_context);
        self = &parent;
        parent.StartAndAssistUntilComplete();
        // One run from the job outside and one from the inner job, which must be visible by the
        // time the wait returns.
        EXPECT_EQ(seenInside.load(), 2);
        EXPECT_NE(parentWord.load() & VQ::Job::ChildFlag, 0u);
    }

    TEST_P(JobOnManagers, ResetRearmsAFinishedJob)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        ManagerWithContext jobs(GetParam());
        std::atomic<int> runs{ 0 };
        VQ::JobFunction job([&runs]() { runs.fetch_add(1); }, false, &jobs.m_context, 4);
        RunLog log;
        LoggingJob dependent(log, 7, &jobs.m_context);
        job.SetDependent(&dependent);
        job.Start();
        dependent.StartAndAssistUntilComplete();
        EXPECT_EQ(log.Ids(), std::vector<int>{ 7 });

        // Keeping the dependent makes it wait once more; the dependent drops the waiter of the first round.
        dependent.Reset(true);
        // The dependent has to be reset first. That puts its count back to 1 for its own start,
        // and keeping the link here then adds one, giving the 2 checked below.
        job.Reset(false);
        EXPECT_EQ(job.GetDependentCount(), 1u);
        EXPECT_EQ(job.GetPriority(), 4);
        EXPECT_EQ(dependent.GetDependentCount(), 2u);
        job.Start();
        dependent.StartAndAssistUntilComplete();
        EXPECT_EQ(runs.load(), 2);
        EXPECT_EQ(log.Ids(), (std::vector<int>{ 7, 7 }));

        // Passing true drops the link, where false above kept it.
        job.Reset(true);
        EXPECT_EQ(job.GetDependent(), nullptr);
        EXPECT_TRUE(trace.Asserts().empty());

        // Can be on the stack although it is marked auto-delete, because it is never started and
        // so never deletes itself. It comes after the check for no asserts, as its reset is meant
        // to raise one.
        VQ::JobFunction autoDelete([]() {}, true, &jobs.m_context);
        autoDelete.Reset(true);
        EXPECT_TRUE(trace.HasAssert("You can't call reset on AutoDelete jobs!"));
    }

    //! Re-arms and starts itself again from its own work until it has run the given number of rounds.
    class RearmingJob : public VQ::Job
    {
    public:
        RearmingJob(int rounds, std::atomic<int>& runs, VQ::JobContext* context)
            : Job(false, context, false)
            , m_rounds(rounds)
            , m_runs(runs)
        {
        }

    protected:
        void Process() override
        {
            // fetch_add returns the value before the addition, so adding 1 gives the number of the
            // current round. With 3 rounds, rounds 1 and 2 start the job again and round 3 does
            // not.
            if (m_runs.fetch_add(1) + 1 < m_rounds)
            {
                // Has to come before Start: the count is zero while the job runs, and starting at
                // zero is reported and runs nothing. Passing false keeps the dependent, so it goes
                // on waiting for the next round.
                Reset(false);
                Start();
            }
        }

    private:
        int m_rounds;
        std::atomic<int>& m_runs;
    };

    // A second start from inside the job's own work, after a reset: the dependent waits for the last round,
    // and the job is neither lost nor run once too often.
    TEST_P(JobOnManagers, AJobThatRestartsItselfFromItsWorkHoldsItsDependentUntilItsLastRound)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        ManagerWithContext jobs(GetParam());
        constexpr int Rounds = 50;
        std::atomic<int> runs{ 0 };
        int runsSeenByDependent = -1;
        RearmingJob job(Rounds, runs, &jobs.m_context);
        VQ::JobFunction dependent([&runs, &runsSeenByDependent]() { runsSeenByDependent = runs.load(); }, false, &jobs.m_context);
        job.SetDependent(&dependent);
        job.Start();
        dependent.StartAndAssistUntilComplete();
        // An early release would show here as a number below 50.
        EXPECT_EQ(runsSeenByDependent, Rounds);
        EXPECT_EQ(runs.load(), Rounds);
        EXPECT_EQ(job.GetDependentCount(), 0u);
        EXPECT_EQ(dependent.GetDependentCount(), 0u);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // A job may wait for children in several rounds, and a job that is not self-deleting may destroy itself at
    // the end of its own work: its dependent still runs after every child of every round, and nothing reads the
    // job after its work.
    TEST_P(JobOnManagers, AJobWaitingForTwoRoundsOfChildrenThenDestroyingItselfReleasesItsDependent)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        ManagerWithContext jobs(GetParam());
        constexpr int ChildrenPerRound = 8;
        struct Seen
        {
            std::atomic<int> m_children{ 0 };
            int m_afterFirst = -1;
            int m_afterSecondWaits = -1;
            int m_seenByDependent = -1;
        } seen;

        class Rounds : public VQ::Job
        {
        public:
            Rounds(VQ::JobContext* context, Seen& seen)
                : Job(false, context)
                , m_seen(seen)
            {
            }

        protected:
            void Process() override
            {
                // The children refer to the results, which belong to the test, and not to a member
                // of this job, which is destroyed at the end of its work.
                Seen& seen = m_seen;
                for (int round = 0; round < 2; ++round)
                {
                    for (int i = 0; i < ChildrenPerRound; ++i)
                    {
                        StartAsChild(new VQ::JobFunction([&seen]() { seen.m_children.fetch_add(1); }, true, GetContext()));
                    }
                    WaitForChildren();
                    WaitForChildren(); // nothing left to wait for: returns at once
                    (round == 0 ? seen.m_afterFirst : seen.m_afterSecondWaits) = seen.m_children.load();
                }
                // Has to be the last statement, as no member may be used after it. The constructor
                // passed false for auto-delete, so the manager does not delete the job a second
                // time.
                delete this;
            }

        private:
            Seen& m_seen;
        };

        auto* job = new Rounds(&jobs.m_context, seen);
        VQ::JobFunction dependent([&seen]() { seen.m_seenByDependent = seen.m_children.load(); }, false, &jobs.m_context);
        job->SetDependent(&dependent);
        // The pointer must not be used after this line, since the job may already have destroyed
        // itself. The dependent is linked beforehand for the same reason.
        job->Start();
        dependent.StartAndAssistUntilComplete();
        EXPECT_EQ(seen.m_afterFirst, ChildrenPerRound);
        EXPECT_EQ(seen.m_afterSecondWaits, 2 * ChildrenPerRound);
        EXPECT_EQ(seen.m_seenByDependent, 2 * ChildrenPerRound);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Zero leaves the test's own thread to run everything, one adds a single worker beside it, and
    // four let jobs of a test overlap.
    INSTANTIATE_TEST_SUITE_P(Workers, JobOnManagers, ::testing::Values(0u, 1u, 4u));
} // namespace

namespace
{
    // A continuation has nothing to take over when the job has no dependent, so c keeps its count
    // of 1 and no link. A job can hold one dependent at a time, so the second link is reported.
    TEST(Job, LinkingRulesAndTheirReports)
    {
        VqTest::RecordingTrace trace;
        ManagerWithContext jobs(0);
        RunLog log;
        LoggingJob a(log, 0, &jobs.m_context);
        LoggingJob b(log, 1, &jobs.m_context);
        LoggingJob c(log, 2, &jobs.m_context);

        // Without a dependent a continuation changes nothing.
        a.SetContinuation(&c);
        EXPECT_EQ(c.GetDependent(), nullptr);
        EXPECT_EQ(c.GetDependentCount(), 1u);
        EXPECT_TRUE(trace.Asserts().empty());

        a.SetDependent(&b);
        EXPECT_EQ(a.GetDependent(), &b);
        EXPECT_EQ(b.GetDependentCount(), 2u);
        a.SetDependent(&c);
        EXPECT_TRUE(trace.HasAssert("Job already has a dependent, should be cleared after the job is done"));
    }

    // Replacing a context that is still set is reported but takes effect all the same. Setting
    // null is not reported, so the error count stays at 1. The first check for no errors relies on
    // the global context being null when the test begins.
    TEST(JobContext, GlobalContextIsSharedAndReplacingItIsReported)
    {
        VqTest::RecordingTrace trace;
        ManagerWithContext jobs(0);
        VQ::JobContext other(jobs.m_manager);
        VQ::JobContext::SetGlobalContext(&jobs.m_context);
        EXPECT_EQ(VQ::JobContext::GetGlobalContext(), &jobs.m_context);
        EXPECT_TRUE(trace.Errors().empty());

        VQ::JobContext::SetGlobalContext(&other);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{
            "JobContext: JobContext::SetGlobalContext was called without first destroying the old context and setting it to nullptr" });
        EXPECT_EQ(VQ::JobContext::GetGlobalContext(), &other);
        // The context is a local of this test, so the global pointer must be cleared before it
        // goes.
        VQ::JobContext::SetGlobalContext(nullptr);
        EXPECT_EQ(VQ::JobContext::GetGlobalContext(), nullptr);
        EXPECT_EQ(trace.Errors().size(), 1u);
    }

    // A job built with a null context looks for one when it is constructed: first that of the job
    // running on this thread, then the global one. Both contexts share a manager but differ from
    // each other, so the nested job ending up with the second one shows that the running job's
    // context wins over the global one.
    TEST(JobContext, JobsWithoutAContextTakeTheRunningJobsContextElseTheGlobalOne)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        ManagerWithContext jobs(2);
        VQ::JobContext other(jobs.m_manager);
        VQ::JobContext::SetGlobalContext(&jobs.m_context);

        VQ::JobFunction fromMain([]() {}, false, nullptr);
        EXPECT_EQ(fromMain.GetContext(), &jobs.m_context);
        EXPECT_EQ(VQ::JobContext::GetParentContext(), &jobs.m_context);

        std::atomic<VQ::JobContext*> inner{ nullptr };
        VQ::JobFunction outer(
            [&inner]() {
                // Built just to see which context it picks; it is never started.
                VQ::JobFunction nested([]() {}, false, nullptr);
                inner.store(nested.GetContext());
            },
            false, &other);
        outer.StartAndAssistUntilComplete();
        EXPECT_EQ(inner.load(), &other);

        VQ::JobContext::SetGlobalContext(nullptr);
        EXPECT_EQ(VQ::JobContext::GetParentContext(), nullptr);
        EXPECT_TRUE(trace.HasAssert("Unable to get a parent context unless a global context has been assigned with JobContext::SetGlobalContext"));
    }

    // Tries all three ways to start a job. The two that wait must return as well, since a job that
    // cannot run will never signal its end.
    TEST(JobContext, AJobWithNowhereToRunIsRefusedWhenStarted)
    {
        VqTest::RecordingTrace trace;
        VQ::JobContext::SetGlobalContext(nullptr);
        bool ran = false;
        VQ::JobFunction started([&ran]() { ran = true; }, false, nullptr);
        ASSERT_EQ(started.GetContext(), nullptr);
        started.Start();
        VQ::JobFunction assisted([&ran]() { ran = true; }, false, nullptr);
        assisted.StartAndAssistUntilComplete();
        VQ::JobFunction waited([&ran]() { ran = true; }, false, nullptr);
        waited.StartAndWaitForCompletion();
        EXPECT_FALSE(ran);
        const std::vector<std::string> asserts = trace.Asserts();
        // Counts this one message and not all asserts, because the search for a parent context may
        // add reports of its own.
        EXPECT_EQ(std::count(asserts.begin(), asserts.end(), std::string("A job without a job context cannot run")), 3);
    }
} // namespace

namespace
{
    // Without workers a job runs on the thread that starts or assists it: work that throws reaches that code, and
    // the manager is left whole, runs the next job and ends as usual.
    TEST(Job, WorkThatThrowsWithoutWorkersLeavesTheManagerWhole)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        const struct
        {
            const char* m_what;
            // Lambdas that capture nothing convert to plain function pointers, which lets the
            // table hold both ways of running a job.
            void (*m_run)(VQ::Job&);
        } cases[] = {
            { "assisted", [](VQ::Job& job) { job.StartAndAssistUntilComplete(); } },
            { "started", [](VQ::Job& job) { job.Start(); } },
        };
        for (const auto& c : cases)
        {
            std::atomic<int> runs{ 0 };
            {
                // The inner block destroys the manager before the asserts are checked, so a report
                // raised while it shuts down after the throw counts too.
                ManagerWithContext jobs(0);
                VQ::JobFunction thrower([]() { throw std::runtime_error("no room"); }, false, &jobs.m_context);
                EXPECT_THROW(c.m_run(thrower), std::runtime_error) << c.m_what;
                // The exception leaves through the code that marks a job as current. If that mark
                // stayed, later jobs on this thread would seem to be started from inside the
                // thrower.
                EXPECT_EQ(jobs.m_manager.GetCurrentJob(), nullptr) << c.m_what;
                VQ::JobFunction after([&runs]() { runs.fetch_add(1); }, false, &jobs.m_context);
                after.StartAndAssistUntilComplete();
                EXPECT_EQ(runs.load(), 1) << c.m_what;
            }
            EXPECT_TRUE(trace.Asserts().empty()) << c.m_what << ": " << (trace.Asserts().empty() ? "" : trace.Asserts().front());
        }
    }
} // namespace
