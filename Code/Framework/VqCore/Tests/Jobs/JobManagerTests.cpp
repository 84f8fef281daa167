/*
 * Runs the job manager with zero, one or several workers and checks which thread runs a job, in
 * what order, and what a job may do to its own manager. Jobs record what they saw in locals of the
 * test, and the test thread reads these once a counter written last by the job has reached its
 * target. Without workers no wait is needed: the queueing thread runs the jobs inside Start. Jobs
 * made with new pass true as their auto-delete argument and must not be touched after Start, while
 * jobs on the stack pass false. The later tests destroy the manager from inside one of its jobs,
 * so objects used afterwards belong to another manager or to the test.
 */
#include "Common/RecordingTrace.h"
#include "Jobs/JobTestHelpers.h"

#include <VqCore/Jobs/Job.h>
#include <VqCore/Jobs/JobFunction.h>

#include <Tests/Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VqJobsTest::CountReaches;
    using VqJobsTest::Deadline;
    using VqJobsTest::ForEachPairOfWorkerCounts;
    using VqJobsTest::MakeDesc;
    using VqJobsTest::ManagerWithContext;
    using VqJobsTest::OrStop;
    using VqJobsTest::ThreadCountSettlesAt;

    TEST(JobManager, WithoutWorkersTheQueueingThreadRunsEveryQueuedJobBeforeGoingOn)
    {
        ManagerWithContext jobs(0);
        const pthread_t self = pthread_self();
        std::atomic<int> onThisThread{ 0 };
        // Counts only runs on the test thread, so a job that ran elsewhere would leave the total
        // short as well as one that did not run at all.
        auto count = [&onThisThread, self]() {
            if (pthread_equal(pthread_self(), self))
            {
                onThisThread.fetch_add(1);
            }
        };
        auto* outer = new VQ::JobFunction(
            [&]() {
                // Raises the counter to 1 before anything is queued, so the check below would see
                // 2 or 3 if either Start ran its job nested in this one.
                count();
                (new VQ::JobFunction(count, true, &jobs.m_context))->Start();
                (new VQ::JobFunction(count, true, &jobs.m_context))->Start();
                // Queued behind this job, not run inside it.
                EXPECT_EQ(onThisThread.load(), 1);
            },
            true, &jobs.m_context);
        outer->Start();
        // One run of the outer job and two of the queued ones: 1 + 2 = 3. No wait comes before
        // this line, because Start returns to a thread outside any job only after the queue is
        // empty.
        EXPECT_EQ(onThisThread.load(), 3);
        // Running jobs does not make this thread a worker: it has no index, and no job is left
        // marked as current once the loop has ended.
        EXPECT_EQ(jobs.m_manager.GetWorkerThreadId(), -1);
        EXPECT_EQ(jobs.m_manager.GetCurrentJob(), nullptr);
    }

    // The parameter is the number of workers. The order can be checked only while one thread runs
    // the jobs; with two, equal priorities could finish in either order.
    class JobManagerWorkers : public ::testing::TestWithParam<unsigned>
    {
    };

    // Queued by a job, so that they wait in one queue: the global one without
    // workers, the worker's own queue with a single worker.
    TEST_P(JobManagerWorkers, HigherPriorityRunsFirstAndEqualPrioritiesKeepTheirOrder)
    {
        Deadline deadline;
        // The locals below are declared after the manager and destroyed before it, yet its jobs
        // refer to them. The test must therefore not leave while a job can still run.
        auto jobs = std::make_unique<ManagerWithContext>(GetParam());
        std::mutex mutex;
        std::vector<std::string> order;
        std::atomic<int> finished{ 0 };
        // Builds a self-deleting job that appends its name. The name is captured by value because
        // it is a parameter that is gone when this lambda returns; the rest is captured by
        // reference and lives as long as the test.
        auto make = [&](const char* name, VQ::s8 priority) {
            return new VQ::JobFunction(
                [&, name]() {
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        order.push_back(name);
                    }
                    // Counted after the name is stored and the lock released, so a count of 5
                    // means that all five names are in the vector.
                    finished.fetch_add(1);
                },
                true, &jobs->m_context, priority);
        };
        // While this job runs it occupies the one thread that takes jobs, so all five are queued
        // before the first of them is chosen. Started directly from the test thread, "5a" could
        // run before "7" was queued.
        auto* producer = new VQ::JobFunction(
            [&]() {
                make("5a", 5)->Start();
                make("5b", 5)->Start();
                make("7", 7)->Start();
                make("-1", -1)->Start();
                make("5c", 5)->Start();
            },
            true, &jobs->m_context);
        producer->Start();
        ASSERT_TRUE(OrStop(CountReaches(finished, 5), jobs)) << "jobs run";
        std::lock_guard<std::mutex> lock(mutex);
        // 7 was queued third but overtakes both fives. 5c was queued last, after -1, yet runs
        // before it and behind 5a and 5b, as its priority is theirs.
        EXPECT_EQ(order, (std::vector<std::string>{ "7", "5a", "5b", "5c", "-1" }));
    }

    INSTANTIATE_TEST_SUITE_P(QueueKinds, JobManagerWorkers, ::testing::Values(0u, 1u));

    TEST(JobManager, CompletionJobRunsAtOnceOnTheWorkerThatMadeItReady)
    {
        Deadline deadline;
        auto jobs = std::make_unique<ManagerWithContext>(4);
        // Lives on the stack, so it passes false for auto-delete. The third constructor argument,
        // true, is what sets it apart from the ordinary jobs of these tests.
        class Completion : public VQ::Job
        {
        public:
            explicit Completion(VQ::JobContext* context)
                : Job(false, context, true)
            {
            }
            std::atomic<bool> m_ran{ false };
            pthread_t m_thread{};

        protected:
            void Process() override
            {
                // The thread is a plain field, so it is written before the atomic flag. A reader
                // that sees the flag set may then read the thread without a race.
                m_thread = pthread_self();
                m_ran.store(true);
            }
        } completion(&jobs->m_context);

        std::atomic<int> checks{ 0 };
        std::atomic<int> done{ 0 };
        VQ::JobFunction releaser(
            [&]() {
                // Nothing waits between this Start and the check below, so the flag can be relied
                // on only if the job ran inside the call. The thread comparison rules out that one
                // of the other three workers was quick enough to take it.
                completion.Start();
                if (completion.m_ran.load() && pthread_equal(completion.m_thread, pthread_self()) &&
                    jobs->m_manager.GetWorkerThreadId() >= 0)
                {
                    // The result is recorded before done is raised, so the test thread reads the
                    // final value of checks once its wait has succeeded.
                    checks.fetch_add(1);
                }
                done.fetch_add(1);
            },
            false, &jobs->m_context);
        releaser.Start();
        ASSERT_TRUE(OrStop(CountReaches(done, 1), jobs)) << "releaser run";
        EXPECT_EQ(checks.load(), 1);
    }

    TEST(JobManager, WorkerThreadsAreNamedAfterTheManagerAndNumberedFromZero)
    {
        Deadline deadline;
        struct Case
        {
            const char* m_managerName;
            // The expected names keep the first seven and the last seven characters around a dot,
            // 7 + 1 + 7 = 15. "Default JobManager" thus leaves "Default", and the index at the end
            // survives. An empty manager name still yields a named thread.
            std::string m_threadName; //!< as the platform shortens names beyond 15 characters
        };
        const Case cases[] = {
            { "", "VQ JobM.hread 0" },
            { "Default JobManager", "Default.hread 0" },
            { "J", "J worke.hread 0" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_managerName);
            auto jobs = std::make_unique<ManagerWithContext>(MakeDesc(1, c.m_managerName));
            std::string name;
            // Starts at -2, which is neither a worker index nor the -1 of other threads, so a
            // value that was not written cannot pass for a result.
            VQ::s32 workerId = -2;
            std::atomic<int> done{ 0 };
            VQ::JobFunction look(
                [&]() {
                    char buffer[32] = {};
                    pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
                    name = buffer;
                    workerId = jobs->m_manager.GetWorkerThreadId();
                    // Stored last: name and workerId are plain variables, and this atomic store is
                    // what makes them visible to the test thread that waits for it.
                    done.store(1);
                },
                false, &jobs->m_context);
            look.Start();
            ASSERT_TRUE(OrStop(CountReaches(done, 1), jobs)) << "look run";
            EXPECT_EQ(name, c.m_threadName);
            EXPECT_EQ(workerId, 0);
            // The same call that gave 0 inside the job gives -1 here, since the answer depends on
            // the calling thread.
            EXPECT_EQ(jobs->m_manager.GetWorkerThreadId(), -1);
        }
    }

    TEST(JobManager, DestroyingWakesAndJoinsSleepingWorkers)
    {
        Deadline deadline;
        for (int round = 0; round < 5; ++round)
        {
            VQ::JobManager manager(MakeDesc(8, "Sleepers"));
            // The name "Sleepers" is cut after seven letters, hence the dot in the prefix.
            // Expecting exactly 8 also checks the round before: a worker it left behind would
            // raise the count.
            EXPECT_TRUE(ThreadCountSettlesAt("Sleeper.", 8));
            // Pauses for 0, 5, 10, 15 and 20 ms, so that the destructor at the end of the round
            // meets workers at different stages, from just started to idle for a while.
            std::this_thread::sleep_for(std::chrono::milliseconds(round * 5));
        }
        EXPECT_TRUE(ThreadCountSettlesAt("Sleeper.", 0));
    }

    TEST(JobManager, JobsFromManyThreadsWithNestedChildrenAllRunOnce)
    {
        Deadline deadline(std::chrono::seconds(60));
        auto jobs = std::make_unique<ManagerWithContext>(4);
        constexpr int Producers = 4;
        constexpr int JobsPerProducer = 500;
        constexpr int Children = 4;
        std::atomic<int> leafRuns{ 0 };
        std::atomic<int> parentsFinished{ 0 };
        std::atomic<int> incompleteWaits{ 0 };

        // Starts four leaf jobs as its children, waits for them inside its own run and notes
        // whether any was missing when the wait returned.
        class Parent : public VQ::Job
        {
        public:
            VQ_CLASS_ALLOCATOR(Parent, VQ::SystemAllocator)
            Parent(VQ::JobContext* context, std::atomic<int>& leaves, std::atomic<int>& finished, std::atomic<int>& incomplete)
                : Job(true, context)
                , m_leaves(leaves)
                , m_finished(finished)
                , m_incomplete(incomplete)
            {
            }

        protected:
            void Process() override
            {
                // Lives on the stack of this run while the children hold its address.
                // WaitForChildren must not return before the last child has finished, or they
                // would write to a dead variable.
                std::atomic<int> mine{ 0 };
                for (int i = 0; i < Children; ++i)
                {
                    std::atomic<int>* leaves = &m_leaves;
                    std::atomic<int>* own = &mine;
                    StartAsChild(new VQ::JobFunction(
                        [leaves, own]() {
                            leaves->fetch_add(1);
                            own->fetch_add(1);
                        },
                        true, GetContext()));
                }
                // All four workers may be inside such a wait at once, with leaves still queued.
                // The wait has to let those leaves run, otherwise no thread would be left for
                // them.
                WaitForChildren();
                if (mine.load() != Children)
                {
                    m_incomplete.fetch_add(1);
                }
                // Raised after the wait, so when all parents are counted their leaves have been
                // counted too, and leafRuns needs no wait of its own.
                m_finished.fetch_add(1);
            }

        private:
            std::atomic<int>& m_leaves;
            std::atomic<int>& m_finished;
            std::atomic<int>& m_incomplete;
        };

        std::vector<std::thread> producers;
        for (int p = 0; p < Producers; ++p)
        {
            producers.emplace_back([&]() {
                for (int i = 0; i < JobsPerProducer; ++i)
                {
                    (new Parent(&jobs->m_context, leafRuns, parentsFinished, incompleteWaits))->Start();
                }
            });
        }
        for (std::thread& producer : producers)
        {
            // The threads use locals of the test by reference and must be joined before it goes
            // on. Afterwards every parent has been started, though many may still be queued.
            producer.join();
        }
        ASSERT_TRUE(OrStop(CountReaches(parentsFinished, Producers * JobsPerProducer), jobs)) << "parents finished";
        // 4 producers with 500 parents each make 2000 parents, and with 4 children each 8000
        // leaves.
        EXPECT_EQ(leafRuns.load(), Producers * JobsPerProducer * Children);
        // Complements the total: a leaf lost under one parent and one run twice under another
        // would still add up to 8000, but both parents would have counted a wrong number.
        EXPECT_EQ(incompleteWaits.load(), 0);
    }

    TEST(JobManager, AssistingFromInsideAJobIsReportedButStillRunsTheJob)
    {
        VqTest::RecordingTrace trace;
        ManagerWithContext jobs(0);
        std::atomic<int> runs{ 0 };
        VQ::JobFunction first([&runs]() { runs.fetch_add(1); }, false, &jobs.m_context);
        first.StartAndAssistUntilComplete();
        // The job does not delete itself, so the same object can be started again, but only after
        // a reset. The second run brings the counter to 2.
        first.Reset(true);
        first.StartAndAssistUntilComplete();
        EXPECT_EQ(runs.load(), 2);
        // Assisting twice in a row is fine, because the first assist has ended before the second
        // begins. Checked here so that the asserts expected below can come only from the nested
        // call.
        EXPECT_TRUE(trace.Asserts().empty());

        VQ::JobFunction outer(
            [&]() {
                VQ::JobFunction inner([&runs]() { runs.fetch_add(1); }, false, &jobs.m_context);
                // Runs on the thread that already assists the outer job. The inner job lives in
                // this lambda's frame, so the call must complete it before returning even though
                // it reports the misuse.
                inner.StartAndAssistUntilComplete();
            },
            false, &jobs.m_context);
        outer.StartAndAssistUntilComplete();
        EXPECT_EQ(runs.load(), 3);
        EXPECT_TRUE(trace.HasAssert("This thread is already assisting, you should use regular child jobs instead"));
        EXPECT_TRUE(trace.HasAssert("Can't assist when a job is already processing on this thread"));
    }

    // A worker that assists from inside a job is reported, and then waits like any waiting thread: it must
    // not go to sleep as an idle worker, or with one worker nobody is left to run the job it waits for.
    TEST(JobManager, AssistingOnAWorkerIsReportedAndStillRunsTheJob)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        auto jobs = std::make_unique<ManagerWithContext>(1);
        std::atomic<int> innerRuns{ 0 };
        std::atomic<int> outerDone{ 0 };
        auto* outer = new VQ::JobFunction(
            [&]() {
                VQ::JobFunction inner([&innerRuns]() { innerRuns.fetch_add(1); }, false, &jobs->m_context);
                inner.StartAndAssistUntilComplete();
                outerDone.fetch_add(1);
            },
            true, &jobs->m_context);
        outer->Start();
        // The failure looked for is a hang, so the wait has a limit of three seconds. The counter
        // is raised after the assist, so reaching 1 proves that it returned.
        ASSERT_TRUE(OrStop(CountReaches(outerDone, 1, std::chrono::seconds(3)), jobs)) << "the assisting worker slept";
        EXPECT_EQ(innerRuns.load(), 1);
        EXPECT_TRUE(trace.HasAssert("Can't assist using a worker thread"));
    }

    TEST(JobManager, AJobQueuedFromAnotherManagersJobIntoASynchronousManagerRunsBeforeTheQueueingGoesOn)
    {
        // The calling thread runs the first manager's job: on its worker, or in its own synchronous loop.
        Deadline deadline;
        for (const unsigned firstWorkers : { 1u, 0u })
        {
            SCOPED_TRACE(firstWorkers);
            VqTest::RecordingTrace trace;
            auto first = std::make_unique<ManagerWithContext>(firstWorkers);
            auto second = std::make_unique<ManagerWithContext>(0);
            std::atomic<bool> ran{ false };
            std::atomic<bool> ranBeforeGoingOn{ false };
            std::atomic<int> secondWorkerId{ -2 };
            std::atomic<bool> secondHasNoCurrentJob{ false };
            std::atomic<int> done{ 0 };
            auto* outer = new VQ::JobFunction(
                [&]() {
                    (new VQ::JobFunction([&ran]() { ran.store(true); }, true, &second->m_context))->Start();
                    // Takes a copy straight after Start. Looking at ran from the test thread later
                    // could not tell whether the job ran inside the call or some time after it.
                    ranBeforeGoingOn.store(ran.load());
                    // With one worker in the first manager this thread has an index there, but the
                    // second manager must still answer -1: worker index and current job are kept
                    // apart for each manager.
                    secondWorkerId.store(second->m_manager.GetWorkerThreadId());
                    secondHasNoCurrentJob.store(second->m_manager.GetCurrentJob() == nullptr);
                    done.store(1);
                },
                true, &first->m_context);
            outer->Start();
            ASSERT_TRUE(OrStop(CountReaches(done, 1), first, second)) << "outer job run";
            EXPECT_TRUE(ranBeforeGoingOn.load());
            EXPECT_TRUE(ran.load());
            EXPECT_EQ(secondWorkerId.load(), -1);
            EXPECT_TRUE(secondHasNoCurrentJob.load());
            // The streamed part is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        }
    }

    TEST(JobManager, AThreadRunningAnotherManagersJobMayAssistASecondManager)
    {
        Deadline deadline;
        ForEachPairOfWorkerCounts(
            [](unsigned firstWorkers, unsigned secondWorkers)
            {
                VqTest::RecordingTrace trace;
                auto first = std::make_unique<ManagerWithContext>(firstWorkers);
                auto second = std::make_unique<ManagerWithContext>(secondWorkers);
                std::atomic<int> runs{ 0 };
                std::atomic<int> done{ 0 };
                auto* outer = new VQ::JobFunction(
                    [&]() {
                        VQ::JobFunction inner([&runs]() { runs.fetch_add(1); }, false, &second->m_context);
                        // The same nesting within one manager raises asserts. Here the outer job
                        // belongs to the first manager and the assist to the second, so none may
                        // appear.
                        inner.StartAndAssistUntilComplete();
                        done.store(1);
                    },
                    true, &first->m_context);
                outer->Start();
                // A failed ASSERT returns from this lambda only, so the remaining pairs of worker
                // counts are still tried.
                ASSERT_TRUE(OrStop(CountReaches(done, 1), first, second)) << "outer job run";
                EXPECT_EQ(runs.load(), 1);
                // The thread assists the second manager as one of its own user threads, worker of the first or not.
                EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
            });
    }

    //! A manager without workers whose subscribers each run as a job of their own, queued together by one job: the
    //! synchronous loop walks that queue, and a subscriber runs inside it.
    struct QueuedSubscribers
    {
        using Subscribers = std::map<int, std::function<void()>>;

        // Runs before the members are destroyed, so the flag is already false while the manager
        // goes down. Jobs and tokens hold their own reference to the flag and can read it after
        // the owner is gone.
        ~QueuedSubscribers() { *m_alive = false; }

        ManagerWithContext m_jobs{ 0 };
        // Shared with the queued jobs, so that the map outlives an owner destroyed by one of its
        // own callbacks.
        std::shared_ptr<Subscribers> m_subscribers = std::make_shared<Subscribers>();
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
        int m_next = 0;
    };

    TEST(JobManager, WhatAJobDoesFromInsideTheSynchronousLoopLeavesTheManagerWorking)
    {
        VqTest::CallbackCalls<QueuedSubscribers> calls;
        calls.make = [] { return std::make_unique<QueuedSubscribers>(); };
        calls.subscribe = [](QueuedSubscribers& owner, std::function<void()> callback)
        {
            // Keys only grow, so a removed subscriber's key is not given to a later one, and the
            // map's order is the order of subscription.
            const int key = owner.m_next++;
            (*owner.m_subscribers)[key] = std::move(callback);
            return VqTest::UnsubscribingToken(owner.m_alive, [subscribers = owner.m_subscribers, key] { subscribers->erase(key); });
        };
        calls.trigger = [](QueuedSubscribers& owner)
        {
            VQ::JobContext* const context = &owner.m_jobs.m_context;
            (new VQ::JobFunction(
                 [subscribers = owner.m_subscribers, alive = owner.m_alive, context]
                 {
                     // The jobs started here wait until this one has finished, so no callback can
                     // change the map during the walk. With three subscribers, three jobs are
                     // queued before the first callback runs.
                     for (const auto& [key, unused] : *subscribers)
                     {
                         (new VQ::JobFunction(
                              [subscribers, alive, key = key]
                              {
                                  // Looked up again by key, because a callback that ran earlier in
                                  // the queue may have removed this subscriber or destroyed the
                                  // owner since the job was queued.
                                  const auto found = subscribers->find(key);
                                  if (*alive && found != subscribers->end())
                                  {
                                      found->second();
                                  }
                              },
                              true, context))
                             ->Start();
                     }
                 },
                 true, context))
                ->Start();
        };
        calls.ask = [](QueuedSubscribers& owner)
        {
            // Shows that the callback really runs inside a job of this manager, on a thread that
            // is not one of its workers.
            EXPECT_NE(owner.m_jobs.m_manager.GetCurrentJob(), nullptr);
            EXPECT_EQ(owner.m_jobs.m_manager.GetWorkerThreadId(), -1);
        };
        VqTest::RunCallbackMatrix(calls);
    }

    // A child its parent waits for ends the manager: the loop the wait runs and the parent's own stop there.
    // What the parent does after its wait may use another manager.
    TEST(JobManager, AChildThatEndsTheManagerStopsTheWaitOfItsParent)
    {
        ManagerWithContext other(0);
        auto jobs = std::make_unique<ManagerWithContext>(0);
        VQ::JobContext* const context = &jobs->m_context;
        // Plain integers are enough for these counters: neither manager has workers, so everything
        // runs on the test thread.
        int parentRan = 0;
        int childRan = 0;
        int laterRan = 0;
        int afterWaitRan = 0;
        (new VQ::JobFunction(
             [&]
             {
                 ++parentRan;
                 VQ::Job* const current = context->GetJobManager().GetCurrentJob();
                 current->StartAsChild(new VQ::JobFunction(
                     [&]
                     {
                         ++childRan;
                         // Destroys the manager while two of its loops are still on this thread's
                         // stack: the one in the parent's Start and the one in its wait. From here
                         // on, context points to a destroyed object.
                         jobs.reset();
                     },
                     true, context));
                 // Runs the child on this same thread and returns although the manager is gone.
                 // The code after it therefore queues on the other manager and does not use
                 // context again.
                 current->WaitForChildren();
                 (new VQ::JobFunction([&] { ++afterWaitRan; }, true, &other.m_context))->Start();
             },
             true, context))
            ->Start();
        EXPECT_EQ(parentRan, 1);
        EXPECT_EQ(childRan, 1);
        EXPECT_EQ(afterWaitRan, 1);
        EXPECT_EQ(other.m_manager.GetCurrentJob(), nullptr);
        EXPECT_EQ(jobs, nullptr);
        // The thread that ran them goes on with another manager as new.
        ManagerWithContext next(0);
        (new VQ::JobFunction([&] { ++laterRan; }, true, &next.m_context))->Start();
        EXPECT_EQ(laterRan, 1);
        EXPECT_EQ(next.m_manager.GetCurrentJob(), nullptr);
    }
    // The calling thread assists a job to completion, and the job ends the manager: the assist returns without
    // touching it, with or without workers (the one worker kept busy, so that the calling thread runs the job).
    TEST(JobManager, AJobThatEndsTheManagerItIsAssistedOnEndsTheAssist)
    {
        for (const unsigned workers : { 0u, 1u })
        {
            SCOPED_TRACE(workers == 0 ? "without workers" : "with a busy worker");
            VqTest::RecordingTrace trace;
            auto jobs = std::make_unique<ManagerWithContext>(workers);
            std::atomic<bool> busy{ false };
            std::atomic<bool> release{ false };
            if (workers > 0)
            {
                (new VQ::JobFunction(
                     [&]
                     {
                         // Set from inside the job, so once the test thread sees it the only
                         // worker is taken and cannot pick up the job queued next.
                         busy = true;
                         while (!release.load())
                         {
                             std::this_thread::yield();
                         }
                     },
                     true, &jobs->m_context))
                    ->Start();
                ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return busy.load(); }));
            }
            int ran = 0;
            (new VQ::JobFunction(
                 [&]
                 {
                     ++ran;
                     // Must come before the reset: destroying the manager joins its other workers,
                     // and the busy one does not leave its loop until this flag is set.
                     release = true;
                     jobs.reset();
                 },
                 true, &jobs->m_context))
                ->StartAndAssistUntilComplete();
            EXPECT_EQ(ran, 1);
            EXPECT_EQ(jobs, nullptr);
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        }
    }

    // A worker's job ends the manager the worker belongs to: the manager cannot wait for that worker, which
    // lets itself go instead and, its job done, goes on with another manager's work and ends.
    TEST(JobManager, AWorkerThatEndsItsOwnManagerLetsItselfGoAndGoesOnWithOtherWork)
    {
        Deadline deadline;
        // With one worker, the thread that ends the manager is its only one. With two, there is
        // also a worker that can be joined in the usual way.
        for (const unsigned workers : { 1u, 2u })
        {
            SCOPED_TRACE(workers);
            VqTest::RecordingTrace trace;
            ManagerWithContext next(0);
            auto jobs = std::make_unique<ManagerWithContext>(workers);
            std::atomic<int> laterRan{ 0 };
            std::atomic<int> done{ 0 };
            (new VQ::JobFunction(
                 [&]
                 {
                     // Runs on a worker of the manager being destroyed. The job after it goes to a
                     // manager without workers and so runs inside its Start, which puts laterRan
                     // at 1 before done is set.
                     jobs.reset();
                     (new VQ::JobFunction([&] { laterRan.fetch_add(1); }, true, &next.m_context))->Start();
                     done.store(1);
                 },
                 true, &jobs->m_context))
                ->Start();
            ASSERT_TRUE(CountReaches(done, 1));
            EXPECT_EQ(laterRan.load(), 1);
            EXPECT_TRUE(ThreadCountSettlesAt("Test JobManager", 0)) << "a worker of the ended manager is still running";
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        }
    }

    // A job that ends its own manager releases the job that waits for it when that one runs on another manager:
    // only a dependent of the manager that is gone has nowhere to go.
    TEST(JobManager, AJobThatEndsItsManagerStillReleasesTheDependentOfAnotherManager)
    {
        Deadline deadline;
        ForEachPairOfWorkerCounts(
            [](unsigned endedWorkers, unsigned otherWorkers)
            {
                VqTest::RecordingTrace trace;
                ManagerWithContext other(otherWorkers);
                auto jobs = std::make_unique<ManagerWithContext>(endedWorkers);
                std::atomic<int> dependentRan{ 0 };
                std::atomic<int> ended{ 0 };
                auto* dependent = new VQ::JobFunction([&] { dependentRan.fetch_add(1); }, true, &other.m_context);
                auto* ending = new VQ::JobFunction(
                    [&]
                    {
                        jobs.reset();
                        ended.store(1);
                    },
                    true, &jobs->m_context);
                // Has to precede both starts: a dependent started without this link would have
                // nothing to wait for and could run at once.
                ending->SetDependent(dependent);
                dependent->Start();
                ending->Start();
                ASSERT_TRUE(CountReaches(ended, 1));
                // Needs a wait of its own. The flag ended is set while the ending job is still
                // running, and the dependent is released only after that job has finished.
                EXPECT_TRUE(CountReaches(dependentRan, 1, std::chrono::seconds(2))) << "the dependent was never released";
                EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
            });
    }
} // namespace
