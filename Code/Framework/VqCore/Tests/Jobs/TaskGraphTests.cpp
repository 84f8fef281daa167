#include "Common/RecordingTrace.h"
#include "Jobs/JobTestHelpers.h"

#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphEvent.h>
#include <VqCore/std/parallel/thread.h>

#include <Tests/Support/ResidentBytes.h>
#include <Tests/Support/StressDuration.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VqJobsTest::CountReaches;
    using VqJobsTest::Deadline;
    using VqJobsTest::IsSet;
    using VqJobsTest::OrStop;
    using VqJobsTest::ThreadCountSettlesAt;

    const VQ::TaskDescriptor Descriptor{ "Test task", "Tests" };

    VQ::TaskDescriptor WithPriority(VQ::u8 priority)
    {
        VQ::TaskDescriptor descriptor = Descriptor;
        descriptor.m_priority = priority;
        return descriptor;
    }

    //! Order of the task runs, as ticks of one counter.
    struct Ticks
    {
        int Next() { return m_clock.fetch_add(1) + 1; }
        std::atomic<int> m_clock{ 0 };
    };

    TEST(TaskGraph, EmptyGraphCompletesAtOnce)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        VQ::TaskGraph graph("Empty");
        VQ::TaskGraphEvent done("Empty done");
        graph.Submit(&done);
        done.Wait();
        VQ::TaskExecutor executor(1);
        VQ::TaskGraphEvent onExecutor("Empty on executor");
        graph.SubmitOnExecutor(executor, &onExecutor);
        onExecutor.Wait();
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Each worker's rings hold 2 MB of slots that a start-up of the importer
    // would otherwise fault in, and its exit hand back, only to stay unused.
    TEST(TaskExecutor, WorkersTouchOnlyTheRingSlotsThatTasksFill)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        constexpr VQ::u32 Workers = 4;
        const std::int64_t before = VqTest::ResidentBytes();
        ASSERT_GT(before, 0);
        VQ::TaskExecutor executor(Workers);
        const std::int64_t grown = VqTest::ResidentBytes() - before;
        constexpr std::int64_t Rings = std::int64_t{ Workers } * 4 * 65536 * sizeof(void*);
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer clears the shadow of every block it hands out, faulting in memory of its own.
        (void)grown;
        (void)Rings;
#else
        EXPECT_LT(grown, Rings / 4) << "the workers' rings were faulted in";
#endif

        VQ::TaskGraph graph("Runs");
        std::atomic<int> runs{ 0 };
        for (int task = 0; task < 64; ++task)
        {
            graph.AddTask(Descriptor, [&runs] { runs.fetch_add(1); });
        }
        VQ::TaskGraphEvent done("Runs done");
        graph.SubmitOnExecutor(executor, &done);
        done.Wait();
        EXPECT_EQ(runs.load(), 64);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    class TaskGraphDiamond : public ::testing::TestWithParam<bool>
    {
    };

    //! What one submission of the diamond saw.
    struct DiamondRound
    {
        Ticks m_ticks;
        std::atomic<int> m_tick[4] = {};
        std::atomic<int> m_runs[4] = {};
    };

    void BuildDiamond(VQ::TaskGraph& graph, DiamondRound* const* current)
    {
        VQ::TaskToken tokens[4] = {
            graph.AddTask(Descriptor, [current]() { (*current)->m_runs[0]++; (*current)->m_tick[0] = (*current)->m_ticks.Next(); }),
            graph.AddTask(Descriptor, [current]() { std::this_thread::yield(); (*current)->m_runs[1]++; (*current)->m_tick[1] = (*current)->m_ticks.Next(); }),
            graph.AddTask(Descriptor, [current]() { (*current)->m_runs[2]++; (*current)->m_tick[2] = (*current)->m_ticks.Next(); }),
            graph.AddTask(Descriptor, [current]() { (*current)->m_runs[3]++; (*current)->m_tick[3] = (*current)->m_ticks.Next(); }),
        };
        tokens[0].Precedes(tokens[1], tokens[2]);
        tokens[3].Follows(tokens[1], tokens[2]);
    }

    // Retained: one graph submitted again every round. Not retained: a new graph each round.
    TEST_P(TaskGraphDiamond, JoinRunsOnceAfterBothBranchesAndBeforeTheEvent)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        const bool retained = GetParam();
        VQ::TaskExecutor executor(4);
        DiamondRound* current = nullptr;
        VQ::TaskGraph graph("Diamond");
        graph.SetRetained(retained);
        for (int round = 0; round < 300; ++round)
        {
            DiamondRound seen;
            current = &seen;
            if (round == 0 || !retained)
            {
                BuildDiamond(graph, &current);
            }
            VQ::TaskGraphEvent done("Diamond done");
            graph.SubmitOnExecutor(executor, &done);
            done.Wait();
            for (int task = 0; task < 4; ++task)
            {
                ASSERT_EQ(seen.m_runs[task].load(), 1) << "task " << task << ", round " << round;
            }
            EXPECT_LT(seen.m_tick[0].load(), seen.m_tick[1].load());
            EXPECT_LT(seen.m_tick[0].load(), seen.m_tick[2].load());
            EXPECT_GT(seen.m_tick[3].load(), seen.m_tick[1].load());
            EXPECT_GT(seen.m_tick[3].load(), seen.m_tick[2].load());
        }
        EXPECT_TRUE(trace.Asserts().empty());
    }

    INSTANTIATE_TEST_SUITE_P(Retained, TaskGraphDiamond, ::testing::Bool());
} // namespace

namespace
{
    TEST(TaskGraph, OneEventWaitsForEveryGraphSubmittedWithIt)
    {
        Deadline deadline;
        VQ::TaskExecutor executor(2);
        std::atomic<int> finished{ 0 };
        std::atomic<bool> bothSubmitted{ false };
        VQ::TaskGraph quick("Quick");
        VQ::TaskGraph slow("Slow");
        // Held until both submissions counted: a signalled event takes no further submission.
        quick.AddTask(Descriptor, [&]() {
            while (!bothSubmitted.load())
            {
                std::this_thread::yield();
            }
            finished++;
        });
        slow.AddTask(Descriptor, [&finished]() {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            finished++;
        });
        VQ::TaskGraphEvent both("Both");
        quick.SubmitOnExecutor(executor, &both);
        slow.SubmitOnExecutor(executor, &both);
        bothSubmitted.store(true);
        both.Wait();
        EXPECT_EQ(finished.load(), 2);
    }

    TEST(TaskGraph, RetainedGraphRefusesChangesAndResetsOnlyWhileInFlight)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor executor(2);
        std::atomic<bool> release{ false };
        std::atomic<int> runs{ 0 };
        VQ::TaskGraph graph("Held");
        auto first = graph.AddTask(Descriptor, [&]() {
            while (!release.load())
            {
                std::this_thread::yield();
            }
            runs++;
        });
        auto second = graph.AddTask(Descriptor, [&runs]() { runs++; });
        first.Precedes(second);
        VQ::TaskGraphEvent done("Held done");
        graph.SubmitOnExecutor(executor, &done);

        graph.AddTask(Descriptor, []() {});
        graph.Reset();
        graph.SubmitOnExecutor(executor);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{
            "Cannot mutate a TaskGraph that was previously submitted or in flight.",
            "Cannot reset task graph Held while it is in flight",
            "Cannot submit TaskGraph Held while it is in flight",
        }));

        // The refused reset left the running submission intact.
        release.store(true);
        done.Wait();
        EXPECT_EQ(runs.load(), 2);

        trace.Clear();
        graph.AddTask(Descriptor, []() {});
        graph.Reset();
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(TaskGraph, GraphThatIsNotRetainedTakesNewTasksWhileTheOldOnesRun)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor executor(2);
        std::atomic<bool> release{ false };
        std::atomic<int> runs{ 0 };
        VQ::TaskGraph graph("Streaming");
        graph.SetRetained(false);
        graph.AddTask(Descriptor, [&]() {
            while (!release.load())
            {
                std::this_thread::yield();
            }
            runs++;
        });
        VQ::TaskGraphEvent firstDone("First");
        graph.SubmitOnExecutor(executor, &firstDone);

        auto a = graph.AddTask(Descriptor, [&runs]() { runs++; });
        auto b = graph.AddTask(Descriptor, [&runs]() { runs++; });
        a.Precedes(b);
        VQ::TaskGraphEvent secondDone("Second");
        // Submitted while the first task is still held; its tasks may run on the
        // other worker at once, so only the total is checked.
        graph.SubmitOnExecutor(executor, &secondDone);
        EXPECT_LE(runs.load(), 2);
        release.store(true);
        firstDone.Wait();
        secondDone.Wait();
        EXPECT_EQ(runs.load(), 3);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    //! Waits, within a bound, until the tasks holding 'alive' are destroyed.
    bool ExpiresSoon(const std::weak_ptr<int>& alive)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!alive.expired())
        {
            if (std::chrono::steady_clock::now() > limit)
            {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

    // A graph run several times, then let go for its last run: that run completes after its last
    // task, not one task early, and frees its tasks, since nobody is left to resubmit or free them.
    TEST(TaskGraph, RetainedGraphLetGoForItsLastRunCompletesAfterItsLastTaskAndIsFreed)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        auto executor = std::make_unique<VQ::TaskExecutor>(2);
        auto alive = std::make_shared<int>(0);
        std::atomic<int> quickRuns{ 0 };
        std::atomic<int> heldRuns{ 0 };
        std::atomic<bool> release{ true };
        VQ::TaskGraph graph("Last run");
        graph.AddTask(Descriptor, [&quickRuns, held = alive]() { quickRuns += 1 + *held; });
        graph.AddTask(Descriptor, [&]() {
            while (!release.load())
            {
                std::this_thread::yield();
            }
            heldRuns++;
        });
        VQ::TaskGraphEvent first("Retained run");
        graph.SubmitOnExecutor(*executor, &first);
        first.Wait();

        release.store(false);
        graph.SetRetained(false);
        VQ::TaskGraphEvent last("Last run");
        graph.SubmitOnExecutor(*executor, &last);
        const ::testing::AssertionResult quickRan = CountReaches(quickRuns, 2);
        if (!quickRan)
        {
            // The executor's destruction waits for the held task, and the held task for this.
            release.store(true);
        }
        ASSERT_TRUE(OrStop(quickRan, executor)) << "the quick task ran again";
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!last.IsSignalled() && std::chrono::steady_clock::now() < settle)
        {
            std::this_thread::yield();
        }
        EXPECT_FALSE(last.IsSignalled()) << "the held task has not run yet";
        release.store(true);
        last.Wait();
        EXPECT_EQ(heldRuns.load(), 2);
        const std::weak_ptr<int> watched = alive;
        alive.reset();
        EXPECT_TRUE(ExpiresSoon(watched));
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // A retained graph let go after its submission (completed, or still running) and then destroyed
    // takes its compiled tasks along: nobody is left to resubmit or free them.
    TEST(TaskGraph, RetainedGraphLetGoAfterItsSubmissionIsFreedWhenDestroyed)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor executor(2);
        for (const bool heldWhileDestroyed : { false, true })
        {
            std::atomic<bool> release{ !heldWhileDestroyed };
            std::atomic<int> runs{ 0 };
            auto alive = std::make_shared<int>(0);
            const std::weak_ptr<int> watch = alive;
            auto graph = std::make_unique<VQ::TaskGraph>("Let go");
            graph->AddTask(Descriptor, [&release, &runs, alive]() {
                while (!release.load())
                {
                    std::this_thread::yield();
                }
                runs += 1 + *alive;
            });
            VQ::TaskGraphEvent done("Let go");
            graph->SubmitOnExecutor(executor, &done);
            if (!heldWhileDestroyed)
            {
                done.Wait();
            }
            graph->SetRetained(false);
            alive.reset();
            graph.reset();
            release.store(true);
            if (heldWhileDestroyed)
            {
                done.Wait();
            }
            EXPECT_EQ(runs.load(), 1) << heldWhileDestroyed;
            EXPECT_TRUE(ExpiresSoon(watch)) << heldWhileDestroyed;
        }
        EXPECT_TRUE(trace.Asserts().empty());
    }

    class TaskGraphDestroyedInFlight : public ::testing::TestWithParam<bool>
    {
    };

    // The owner lets go of a retained graph while its tasks still run (every
    // other round) or while they are finishing: every task still runs, the event
    // fires only after the last one, and the last one frees the tasks.
    TEST_P(TaskGraphDestroyedInFlight, TasksFinishAndTheLastOneCompletesTheGraph)
    {
        Deadline deadline(std::chrono::seconds(60));
        VqTest::RecordingTrace trace;
        const bool withEvent = GetParam();
        VQ::TaskExecutor executor(2);
        for (int round = 0; round < 100; ++round)
        {
            const bool heldWhileDestroyed = round % 2 == 0;
            std::atomic<bool> release{ !heldWhileDestroyed };
            std::atomic<int> finished{ 0 };
            auto alive = std::make_shared<int>(0);
            const std::weak_ptr<int> watch = alive;
            VQ::TaskGraphEvent done("Destroyed in flight");
            auto graph = std::make_unique<VQ::TaskGraph>("Destroyed in flight");
            for (int task = 0; task < 3; ++task)
            {
                // Later tasks finish later, so an early completion sees one unfinished.
                graph->AddTask(Descriptor, [&release, &finished, alive, task]() {
                    while (!release.load())
                    {
                        std::this_thread::yield();
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(task));
                    finished++;
                });
            }
            graph->SubmitOnExecutor(executor, withEvent ? &done : nullptr);
            alive.reset();
            graph.reset();
            release.store(true);
            if (withEvent)
            {
                done.Wait();
                ASSERT_EQ(finished.load(), 3) << "round " << round;
            }
            ASSERT_TRUE(ExpiresSoon(watch)) << "round " << round;
            EXPECT_EQ(finished.load(), 3) << "round " << round;
        }
        EXPECT_TRUE(trace.Asserts().empty());
    }

    INSTANTIATE_TEST_SUITE_P(WithEvent, TaskGraphDestroyedInFlight, ::testing::Bool());

    // Tasks on a cycle of links wait for one another for ever: the submission is refused and its event
    // fails at once, rather than holding the waiter, and a retained graph's in-flight mark, for good.
    TEST(TaskGraph, ACycleOfLinksIsRefusedAndItsEventFails)
    {
        using Build = std::function<void(VQ::TaskGraph&, std::atomic<int>&)>;
        const struct
        {
            const char* m_row;
            Build m_build;
        } rows[] = {
            { "two tasks before each other",
              [](VQ::TaskGraph& graph, std::atomic<int>& runs)
              {
                  auto a = graph.AddTask(Descriptor, [&runs]() { ++runs; });
                  auto b = graph.AddTask(Descriptor, [&runs]() { ++runs; });
                  a.Precedes(b);
                  b.Precedes(a);
              } },
            { "a ring behind a root",
              [](VQ::TaskGraph& graph, std::atomic<int>& runs)
              {
                  auto root = graph.AddTask(Descriptor, [&runs]() { ++runs; });
                  auto b = graph.AddTask(Descriptor, [&runs]() { ++runs; });
                  auto c = graph.AddTask(Descriptor, [&runs]() { ++runs; });
                  root.Precedes(b);
                  b.Precedes(c);
                  c.Precedes(b);
              } },
            { "a task before itself",
              [](VQ::TaskGraph& graph, std::atomic<int>& runs)
              {
                  auto a = graph.AddTask(Descriptor, [&runs]() { ++runs; });
                  a.Precedes(a);
              } },
        };
        for (const auto& row : rows)
        {
            for (const bool retained : { true, false })
            {
                SCOPED_TRACE(std::string(row.m_row) + (retained ? ", retained" : ", not retained"));
                Deadline deadline;
                VqTest::RecordingTrace trace;
                VQ::TaskExecutor executor(2);
                VQ::TaskGraph graph("Ring");
                graph.SetRetained(retained);
                std::atomic<int> runs{ 0 };
                row.m_build(graph, runs);
                VQ::TaskGraphEvent refused("Ring refused");
                EXPECT_FALSE(graph.SubmitOnExecutor(executor, &refused));
                EXPECT_FALSE(refused.Wait());
                EXPECT_EQ(runs.load(), 0);
                EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "TaskGraph Ring has a cycle of links: its tasks would wait for one another for ever" });

                // The refused graph is still building: emptied, it takes and runs new tasks.
                graph.Reset();
                graph.AddTask(Descriptor, [&runs]() { ++runs; });
                VQ::TaskGraphEvent done("Ring done");
                EXPECT_TRUE(graph.SubmitOnExecutor(executor, &done));
                EXPECT_TRUE(done.Wait());
                EXPECT_EQ(runs.load(), 1);
            }
        }
    }

    TEST(TaskGraph, TokensOfCompiledTasksAreRefused)
    {
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor executor(1);
        VQ::TaskGraph graph("Compiled");
        auto a = graph.AddTask(Descriptor, []() {});
        auto b = graph.AddTask(Descriptor, []() {});
        VQ::TaskGraphEvent done("Compiled done");
        graph.SubmitOnExecutor(executor, &done);
        done.Wait();
        a.Precedes(b);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Task tokens do not name two tasks of TaskGraph Compiled under construction" });
    }

    // A retained graph grows between its submissions (a frame graph gaining a pass): the
    // next submission runs the new task too, after the old one it follows.
    TEST(TaskGraph, TaskAddedToACompletedRetainedGraphRunsAtTheNextSubmission)
    {
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor executor(2);
        Ticks ticks;
        std::vector<int> firstRuns;
        std::vector<int> addedRuns;
        std::mutex runsMutex;
        VQ::TaskGraph graph("Growing");
        auto first = graph.AddTask(Descriptor, [&]() {
            std::lock_guard<std::mutex> lock(runsMutex);
            firstRuns.push_back(ticks.Next());
        });
        VQ::TaskGraphEvent once("Growing once");
        graph.SubmitOnExecutor(executor, &once);
        once.Wait();

        auto added = graph.AddTask(Descriptor, [&]() {
            std::lock_guard<std::mutex> lock(runsMutex);
            addedRuns.push_back(ticks.Next());
        });
        first.Precedes(added);
        VQ::TaskGraphEvent twice("Growing twice");
        graph.SubmitOnExecutor(executor, &twice);
        twice.Wait();

        EXPECT_EQ(firstRuns, (std::vector<int>{ 1, 2 }));
        EXPECT_EQ(addedRuns, std::vector<int>{ 3 });
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // An event is spent once it signalled: a later submission with it cannot be counted, and its waiter,
    // who consumed the one signal, would wait for good. The submission is refused and the waiter told so.
    TEST(TaskGraphEvent, ASubmissionWithASpentEventIsRefusedAndItsWaiterReleased)
    {
        for (const bool withTask : { true, false })
        {
            SCOPED_TRACE(withTask ? "a graph with a task" : "an empty graph");
            Deadline deadline;
            VqTest::RecordingTrace trace;
            VQ::TaskExecutor executor(2);
            VQ::TaskGraph graph("Reused");
            std::atomic<int> runs{ 0 };
            if (withTask)
            {
                graph.AddTask(Descriptor, [&runs]() { ++runs; });
            }
            VQ::TaskGraphEvent done("Reused done");
            ASSERT_TRUE(graph.SubmitOnExecutor(executor, &done));
            EXPECT_TRUE(done.Wait());
            EXPECT_FALSE(graph.SubmitOnExecutor(executor, &done));
            EXPECT_FALSE(done.Wait());
            EXPECT_FALSE(graph.Submit(&done));
            EXPECT_FALSE(done.Wait());
            EXPECT_EQ(runs.load(), withTask ? 1 : 0);
            EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Called TaskGraphEvent::IncWaitCount on a signalled event Reused done",
                                                                   "Called TaskGraphEvent::IncWaitCount on a signalled event Reused done" }));
            // The graph itself is untouched by the refusals.
            VQ::TaskGraphEvent again("Reused again");
            EXPECT_TRUE(graph.SubmitOnExecutor(executor, &again));
            EXPECT_TRUE(again.Wait());
            EXPECT_EQ(runs.load(), withTask ? 2 : 0);
        }
    }

    // Completion is a state the event keeps, not a token the first waiter takes away: every thread that waits
    // for it, before or after it came, is let through.
    TEST(TaskGraphEvent, EveryWaitForACompletedEventReturns)
    {
        Deadline deadline;
        VQ::TaskExecutor executor(2);
        VQ::TaskGraph graph("Awaited");
        std::atomic<bool> open{ false };
        graph.AddTask(Descriptor, [&open]() { VqFrameworkTest::WaitFor([&open] { return open.load(); }); });
        VQ::TaskGraphEvent done("Awaited done");
        ASSERT_TRUE(graph.SubmitOnExecutor(executor, &done));
        std::atomic<int> released{ 0 };
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
        {
            waiters.emplace_back([&]() { released += done.Wait() ? 1 : 0; });
        }
        open = true;
        for (std::thread& waiter : waiters)
        {
            waiter.join();
        }
        EXPECT_EQ(released.load(), 3);
        EXPECT_TRUE(done.Wait()) << "a wait after the others";
    }

    // A thread that sees the event signalled takes it as done with and lets go of it: the signalling worker may
    // not touch it after the change it sees.
    TEST(TaskGraphEvent, AnEventSeenSignalledMayBeDestroyedAtOnce)
    {
        // The window is a few instructions wide: several pollers for a while give the worker many chances to be
        // caught in it.
        Deadline deadline;
        VQ::TaskExecutor executor(4);
        const VqTest::StressClock clock;
        std::atomic<int> refused{ 0 };
        std::vector<std::thread> pollers;
        for (int poller = 0; poller < 4; ++poller)
        {
            pollers.emplace_back([&]() {
                while (clock.Running())
                {
                    VQ::TaskGraph graph("Polled");
                    graph.AddTask(Descriptor, []() {});
                    auto done = std::make_unique<VQ::TaskGraphEvent>("Polled done");
                    if (!graph.SubmitOnExecutor(executor, done.get()))
                    {
                        ++refused;
                        return;
                    }
                    while (!done->IsSignalled())
                    {
                        std::this_thread::yield();
                    }
                    done.reset();
                }
            });
        }
        for (std::thread& poller : pollers)
        {
            poller.join();
        }
        EXPECT_EQ(refused.load(), 0);
    }

    // A signal with no submission spends the event; a wait for it came back never.
    TEST(TaskGraphEvent, AWaitAfterASignalWithNoSubmissionReturnsAFailure)
    {
        VqTest::RecordingTrace trace;
        VQ::TaskGraphEvent unused("Unused");
        unused.Signal();
        EXPECT_TRUE(unused.IsSignalled());
        std::atomic<bool> returned{ false };
        std::atomic<bool> succeeded{ true };
        std::thread waiter([&]() {
            succeeded = unused.Wait();
            returned = true;
        });
        const bool returnedInTime = VqFrameworkTest::WaitFor([&returned] { return returned.load(); });
        EXPECT_TRUE(returnedInTime) << "the wait never returned";
        if (!returnedInTime)
        {
            // Lets the waiter go, so that the test can end.
            unused.IncWaitCount();
        }
        waiter.join();
        EXPECT_FALSE(succeeded.load());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Called Unused TaskGraphEvent::Signal when event is either signaled or unused" });
    }

    TEST(TaskGraphEvent, MisuseIsReported)
    {
        VqTest::RecordingTrace trace;
        VQ::TaskGraphEvent unused("Unused");
        unused.Signal();
        unused.IncWaitCount();
        unused.Signal();
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{
            "Called Unused TaskGraphEvent::Signal when event is either signaled or unused",
            "Called TaskGraphEvent::IncWaitCount on a signalled event Unused",
            "Called Unused TaskGraphEvent::Signal when event is either signaled or unused",
        }));
    }

    TEST(TaskGraphEvent, WaitingInsideATaskOfTheSameExecutorIsReported)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor executor(2);
        VQ::TaskGraph first("First");
        first.AddTask(Descriptor, []() {});
        VQ::TaskGraphEvent firstDone("FirstDone");
        first.SubmitOnExecutor(executor, &firstDone);

        // The first graph completes on the other worker, so the wait inside the task returns; the report is what matters.
        std::atomic<bool> waited{ false };
        VQ::TaskGraph second("Second");
        second.AddTask(Descriptor, [&]() {
            firstDone.Wait();
            waited.store(true);
        });
        VQ::TaskGraphEvent secondDone("SecondDone");
        second.SubmitOnExecutor(executor, &secondDone);
        secondDone.Wait();
        EXPECT_TRUE(waited.load());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Event FirstDone waiting in a task is unsupported" });
    }

    // A worker's queue is emptied by that worker alone: a task that waits for a graph it submitted, with every
    // task of that graph queued behind it on its own worker (one worker here), waited for good.
    TEST(TaskGraphEvent, ATaskWaitingForAnotherSubmissionRunsItsWorkersQueueMeanwhile)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor executor(1);
        std::atomic<int> innerRuns{ 0 };
        std::atomic<bool> waitAnswer{ false };
        VQ::TaskGraph outer("Outer");
        outer.AddTask(Descriptor, [&]()
        {
            VQ::TaskGraph inner("Inner");
            auto first = inner.AddTask(Descriptor, [&]() { innerRuns.fetch_add(1); });
            auto second = inner.AddTask(Descriptor, [&]() { innerRuns.fetch_add(1); });
            first.Precedes(second);
            VQ::TaskGraphEvent innerDone("InnerDone");
            inner.SubmitOnExecutor(executor, &innerDone);
            waitAnswer.store(innerDone.Wait());
        });
        VQ::TaskGraphEvent outerDone("OuterDone");
        outer.SubmitOnExecutor(executor, &outerDone);
        EXPECT_TRUE(outerDone.Wait());
        EXPECT_TRUE(waitAnswer.load());
        EXPECT_EQ(innerRuns.load(), 2);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Event InnerDone waiting in a task is unsupported" });
    }

    TEST(TaskGraphEvent, ATaskWaitingForItsOwnGraphIsRefusedInsteadOfWaitingForGood)
    {
        // The graph completes only after the task returns, so the event could never be signalled while the task
        // waits: the wait is reported and refused, and the graph still completes.
        Deadline deadline;
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor executor(2);
        VQ::TaskGraph graph("Own");
        VQ::TaskGraphEvent done("OwnDone");
        std::atomic<int> answer{ -1 };
        graph.AddTask(Descriptor, [&]() { answer.store(done.Wait() ? 1 : 0); });
        graph.SubmitOnExecutor(executor, &done);
        EXPECT_TRUE(done.Wait());
        EXPECT_EQ(answer.load(), 0) << "the refused wait reports that it did not see the graph complete";
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Event OwnDone waiting in a task is unsupported" });
    }

    TEST(TaskExecutor, ZeroThreadsMeansOneWorkerPerHardwareThread)
    {
        Deadline deadline;
        {
            VQ::TaskExecutor executor(0);
            EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", VQStd::thread::hardware_concurrency()));
        }
        EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", 0));
    }

    TEST(TaskExecutor, HigherPriorityLevelsOfAWorkerRunFirst)
    {
        Deadline deadline;
        auto executor = std::make_unique<VQ::TaskExecutor>(1);
        std::atomic<bool> release{ false };
        std::atomic<bool> blocking{ false };
        VQ::TaskGraph blocker("Blocker");
        blocker.AddTask(Descriptor, [&]() {
            blocking.store(true);
            while (!release.load())
            {
                std::this_thread::yield();
            }
        });
        VQ::TaskGraphEvent blockerDone("Blocker done");
        blocker.SubmitOnExecutor(*executor, &blockerDone);
        const ::testing::AssertionResult blocked = IsSet(blocking);
        if (!blocked)
        {
            // The executor's destruction waits for the held task, and the held task for this.
            release.store(true);
        }
        ASSERT_TRUE(OrStop(blocked, executor)) << "the blocking task started";

        std::mutex mutex;
        std::vector<int> order;
        VQ::TaskGraph graph("Levels");
        const VQ::u8 priorities[] = { 3, 3, 2, 1, 0, 0, 3 };
        for (VQ::u8 priority : priorities)
        {
            graph.AddTask(WithPriority(priority), [&mutex, &order, priority]() {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(priority);
            });
        }
        VQ::TaskGraphEvent done("Levels done");
        graph.SubmitOnExecutor(*executor, &done);
        release.store(true);
        done.Wait();
        blockerDone.Wait();
        EXPECT_EQ(order, (std::vector<int>{ 0, 0, 1, 2, 3, 3, 3 }));
    }

    // The owner (the task-graph component's deactivation) destroys the executor while a graph
    // runs: the first task readies its successors on workers the destructor has already
    // stopped. Every task of the graph still runs, the event fires, and the graph is freed.
    TEST(TaskExecutor, DestroyedWhileAGraphRunsItFinishesTheGraphFirst)
    {
        Deadline deadline;
        constexpr int Successors = 6;
        auto executor = std::make_unique<VQ::TaskExecutor>(3);
        std::atomic<int> finished{ 0 };
        auto alive = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = alive;
        VQ::TaskGraph graph("Outlives its executor");
        graph.SetRetained(false);
        VQ::TaskToken first = graph.AddTask(Descriptor, [alive]() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
        for (int index = 0; index < Successors; ++index)
        {
            VQ::TaskToken successor = graph.AddTask(Descriptor, [&finished, alive]() { finished.fetch_add(1); });
            first.Precedes(successor);
        }
        alive.reset();
        VQ::TaskGraphEvent done("Outlives its executor done");
        graph.SubmitOnExecutor(*executor, &done);
        executor.reset();
        ASSERT_EQ(finished.load(), Successors) << "tasks ready at the destruction were dropped";
        done.Wait();
        EXPECT_TRUE(watch.expired()) << "the compiled graph was never freed";
    }

    // The last owner may let go of the executor from inside one of its tasks (a task holding
    // the only reference). That task still returns into its worker and its successors still
    // have to run: the graph completes, and the workers stop once it has.
    TEST(TaskExecutor, DestroyedFromOneOfItsOwnTasksItFinishesTheGraphAndStopsItsWorkers)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        constexpr int Successors = 6;
        VQ::TaskExecutor* executor = new VQ::TaskExecutor(3);
        std::atomic<int> finished{ 0 };
        VQ::TaskGraph graph("Destroys its executor");
        graph.SetRetained(false);
        VQ::TaskToken first = graph.AddTask(Descriptor, [executor]() { delete executor; });
        for (int index = 0; index < Successors; ++index)
        {
            VQ::TaskToken successor = graph.AddTask(Descriptor, [&finished]() {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                finished.fetch_add(1);
            });
            first.Precedes(successor);
        }
        VQ::TaskGraphEvent done("Destroys its executor done");
        graph.SubmitOnExecutor(*executor, &done);
        EXPECT_TRUE(done.Wait());
        EXPECT_EQ(finished.load(), Successors);
        EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", 0));
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // A task that destroys its executor waits for the executor's other tasks. One queued on
    // the destroying task's own worker can only run there: with a single worker it is
    // always there, and the destruction must still let it run and complete its graph.
    TEST(TaskExecutor, DestroyedFromItsOwnTaskItStillRunsWhatIsQueuedBehindThatTask)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor* executor = new VQ::TaskExecutor(1);
        std::atomic<bool> secondQueued{ false };
        std::atomic<bool> secondRan{ false };
        VQ::TaskGraph first("Destroys its executor");
        first.SetRetained(false);
        first.AddTask(Descriptor, [executor, &secondQueued]() {
            while (!secondQueued.load())
            {
                std::this_thread::yield();
            }
            delete executor;
        });
        VQ::TaskGraph second("Queued behind the destroying task");
        second.SetRetained(false);
        second.AddTask(Descriptor, [&secondRan]() { secondRan = true; });
        VQ::TaskGraphEvent firstDone("Destroys its executor done");
        VQ::TaskGraphEvent secondDone("Queued behind done");
        first.SubmitOnExecutor(*executor, &firstDone);
        second.SubmitOnExecutor(*executor, &secondDone);
        secondQueued = true;
        EXPECT_TRUE(firstDone.Wait());
        EXPECT_TRUE(secondDone.Wait());
        EXPECT_TRUE(secondRan.load());
        EXPECT_TRUE(ThreadCountSettlesAt("TaskWorker ", 0));
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // A submission that cannot run (no executor published, or the retained graph still in
    // flight) is refused, and its event is released with the failure instead of waiting for good.
    TEST(TaskGraph, ARefusedSubmissionReleasesItsWaiterWithTheFailure)
    {
        Deadline deadline;
        VqTest::RecordingTrace trace;
        VQ::TaskExecutor::SetInstance(nullptr);
        VQ::TaskGraph orphan("No executor");
        std::atomic<int> runs{ 0 };
        orphan.AddTask(Descriptor, [&runs]() { runs++; });
        VQ::TaskGraphEvent orphanDone("No executor done");
        EXPECT_FALSE(orphan.Submit(&orphanDone));
        EXPECT_FALSE(orphanDone.Wait());
        EXPECT_EQ(runs.load(), 0);

        VQ::TaskExecutor executor(1);
        std::atomic<bool> release{ false };
        VQ::TaskGraph busy("In flight");
        busy.AddTask(Descriptor, [&release]() {
            while (!release.load())
            {
                std::this_thread::yield();
            }
        });
        VQ::TaskGraphEvent first("In flight first");
        EXPECT_TRUE(busy.SubmitOnExecutor(executor, &first));
        VQ::TaskGraphEvent second("In flight second");
        EXPECT_FALSE(busy.SubmitOnExecutor(executor, &second));
        EXPECT_FALSE(second.Wait());
        release.store(true);
        EXPECT_TRUE(first.Wait());
        EXPECT_EQ(trace.Asserts().size(), 2u);
    }

    // More ready successors than a ring holds (65,535): one worker fills its own ring; two
    // workers with a root each fill both rings while neither takes a task.
    TEST(TaskExecutor, AWorkerReadyingMoreTasksThanARingHoldsNeverWaitsForItself)
    {
        constexpr int Successors = 70000;
        for (const VQ::u32 workers : { 1u, 2u })
        {
            auto executor = std::make_unique<VQ::TaskExecutor>(workers);
            auto graph = std::make_unique<VQ::TaskGraph>("Wide");
            std::atomic<int> finished{ 0 };
            for (VQ::u32 root = 0; root < workers; ++root)
            {
                VQ::TaskToken first = graph->AddTask(Descriptor, []() {});
                for (int index = 0; index < Successors; ++index)
                {
                    VQ::TaskToken successor = graph->AddTask(Descriptor, [&finished]() { finished.fetch_add(1, std::memory_order_relaxed); });
                    first.Precedes(successor);
                }
            }
            auto done = std::make_unique<VQ::TaskGraphEvent>("Wide done");
            graph->SubmitOnExecutor(*executor, done.get());

            const int expected = Successors * static_cast<int>(workers);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (finished.load() < expected && std::chrono::steady_clock::now() < limit)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (finished.load() < expected)
            {
                ADD_FAILURE() << workers << " worker(s) stopped after " << finished.load() << " of " << expected << " tasks";
                // The stuck workers still use all three: they are left to the end of the process.
                static_cast<void>(executor.release());
                static_cast<void>(graph.release());
                static_cast<void>(done.release());
                continue;
            }
            done->Wait();
        }
    }
} // namespace
