#include <Lumora/RHI/ThreadLocalContext.h>

#include <VqCore/std/parallel/thread.h>

#include <Common/RecordingTrace.h>
#include <Tests/Support/Deadline.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
    using VQ::RHI::ThreadLocalContext;

    struct Counter
    {
        int m_value = 0;
    };

    TEST(ThreadLocalContext, EachThreadGetsOneStorageInitialisedOnce)
    {
        int inits = 0;
        ThreadLocalContext<Counter> context([&inits](Counter& counter) { counter.m_value = 10 + inits++; });
        Counter& mine = context.GetThreadStorage();
        EXPECT_EQ(&context.GetThreadStorage(), &mine);
        EXPECT_EQ(mine.m_value, 10);

        Counter* theirs = nullptr;
        VQStd::thread worker([&] { theirs = &context.GetThreadStorage(); theirs->m_value = 99; });
        worker.join();
        // The worker ended: its storage is gone and the main thread's has not moved.
        EXPECT_EQ(inits, 2);
        std::vector<int> values;
        context.ForEachStorage([&values](Counter& counter) { values.push_back(counter.m_value); });
        EXPECT_EQ(values, std::vector<int>{ 10 });
        EXPECT_EQ(&context.GetThreadStorage(), &mine);
    }

    TEST(ThreadLocalContext, AnInitFunctionMayAskTheContextAboutItsStorages)
    {
        struct Asked
        {
            int m_value = 0;
        };
        VqTest::Deadline deadline("an init function asking its own context");
        ThreadLocalContext<Asked>* self = nullptr;
        std::vector<const Asked*> fromInside;
        int visitedInside = -1;
        ThreadLocalContext<Asked> context(
            [&](Asked& asked)
            {
                asked.m_value = 7;
                fromInside.push_back(&self->GetThreadStorage());
                visitedInside = 0;
                self->ForEachStorage([&visitedInside](Asked&) { ++visitedInside; });
            });
        self = &context;
        Asked& mine = context.GetThreadStorage();
        EXPECT_EQ(fromInside, std::vector<const Asked*>{ &mine }) << "the storage under construction is the thread's storage";
        EXPECT_EQ(visitedInside, 0) << "a storage is listed once it is initialised";
        EXPECT_EQ(mine.m_value, 7);
        EXPECT_EQ(&context.GetThreadStorage(), &mine);
        int visited = 0;
        context.ForEachStorage([&visited](Asked&) { ++visited; });
        EXPECT_EQ(visited, 1);
    }

    TEST(ThreadLocalContext, AnInitFunctionThatThrowsLeavesTheThreadWithoutAStorage)
    {
        int inits = 0;
        ThreadLocalContext<Counter> context(
            [&inits](Counter& counter)
            {
                if (inits++ == 0)
                {
                    throw std::runtime_error("first init refused");
                }
                counter.m_value = 5;
            });
        EXPECT_THROW(context.GetThreadStorage(), std::runtime_error);
        int listed = 0;
        context.ForEachStorage([&listed](Counter&) { ++listed; });
        EXPECT_EQ(listed, 0);
        // The storage the refused init was given is gone: the next call makes and initialises another.
        Counter& storage = context.GetThreadStorage();
        EXPECT_EQ(inits, 2);
        EXPECT_EQ(storage.m_value, 5);
        EXPECT_EQ(&context.GetThreadStorage(), &storage);
    }

    TEST(ThreadLocalContext, ContextsOfOneTypeKeepTheirOwnStorages)
    {
        ThreadLocalContext<Counter> first;
        ThreadLocalContext<Counter> second;
        EXPECT_GT(second.GetContextId(), first.GetContextId());
        for (int round = 1; round <= 3; ++round)
        {
            first.GetThreadStorage().m_value += 1;
            second.GetThreadStorage().m_value += 100;
        }
        EXPECT_EQ(first.GetThreadStorage().m_value, 3);
        EXPECT_EQ(second.GetThreadStorage().m_value, 300);
        EXPECT_NE(&first.GetThreadStorage(), &second.GetThreadStorage());
    }

    // The storage under construction was found only through the one a thread remembers: an init function that
    // used another context of the same type in between made its context start a second storage, whose init did
    // the same, until the stack ran out.
    TEST(ThreadLocalContext, AnInitFunctionMayUseAnotherContextOfItsTypeBeforeAskingItsOwn)
    {
        VqTest::Deadline deadline("an init function using two contexts");
        ThreadLocalContext<Counter> other([](Counter& counter) { counter.m_value = 5; });
        ThreadLocalContext<Counter>* self = nullptr;
        int inits = 0;
        std::vector<const Counter*> fromInside;
        ThreadLocalContext<Counter> context(
            [&](Counter& counter)
            {
                if (++inits > 3)
                {
                    return;
                }
                counter.m_value = 7;
                EXPECT_EQ(other.GetThreadStorage().m_value, 5);
                fromInside.push_back(&self->GetThreadStorage());
            });
        self = &context;
        Counter& mine = context.GetThreadStorage();
        EXPECT_EQ(inits, 1);
        EXPECT_EQ(fromInside, std::vector<const Counter*>{ &mine });
        EXPECT_EQ(&context.GetThreadStorage(), &mine);
        int listed = 0;
        context.ForEachStorage([&listed](Counter&) { ++listed; });
        EXPECT_EQ(listed, 1);
    }

    TEST(ThreadLocalContext, IdsStayUniqueAndValidPastThe32BitRange)
    {
        using Id = decltype(std::declval<const ThreadLocalContext<Counter>&>().GetContextId());
        { ThreadLocalContext<Counter> first; }
        VQ::EnvironmentVariable<std::atomic<Id>> next = VQ::Environment::FindVariable<std::atomic<Id>>(0xB3E370ECu);
        ASSERT_TRUE(next);
        if (next->load() < Id(0xFFFFFFFFu))
        {
            next->store(Id(0xFFFFFFFFu));
        }
        // Contexts made for every frame's lists reach this range in weeks.
        ThreadLocalContext<Counter> highest([](Counter& counter) { counter.m_value = 1; });
        ThreadLocalContext<Counter> beyond([](Counter& counter) { counter.m_value = 2; });
        ASSERT_GT(beyond.GetContextId(), highest.GetContextId());

        int seen = 0;
        VQStd::thread fresh([&] { seen = beyond.GetThreadStorage().m_value; });
        fresh.join();
        EXPECT_EQ(seen, 2);
    }

    TEST(ThreadLocalContext, StoragesOfRemainingThreadsStayInPlaceWhenOneExits)
    {
        ThreadLocalContext<Counter> context;
        Counter* stayer = nullptr;
        std::atomic<bool> release{ false };
        std::atomic<int> ready{ 0 };
        VQStd::thread staying([&] {
            stayer = &context.GetThreadStorage();
            stayer->m_value = 1;
            ++ready;
            while (!release) { VQStd::this_thread::get_id(); }
            EXPECT_EQ(&context.GetThreadStorage(), stayer);
        });
        VQStd::thread leaving([&] { context.GetThreadStorage().m_value = 2; ++ready; });
        leaving.join();
        while (ready < 2) {}
        std::vector<const Counter*> storages;
        context.ForEachStorage([&storages](const Counter& counter) { storages.push_back(&counter); });
        EXPECT_EQ(storages, std::vector<const Counter*>{ stayer });
        release = true;
        staying.join();
    }

    TEST(ThreadLocalContext, ClearingGivesEveryThreadAFreshStorageThoughItRemembersTheOldOne)
    {
        int inits = 0;
        ThreadLocalContext<Counter> context([&inits](Counter&) { ++inits; });
        context.GetThreadStorage().m_value = 5;
        const auto before = context.GetContextId();
        context.ClearStorage();
        EXPECT_NE(context.GetContextId(), before);
        int visited = 0;
        context.ForEachStorage([&visited](Counter&) { ++visited; });
        EXPECT_EQ(visited, 0);
        EXPECT_EQ(context.GetThreadStorage().m_value, 0) << "a new, zeroed storage";
        EXPECT_EQ(inits, 2);
    }

    TEST(ThreadLocalContext, TheLastStorageTakesTheExitingThreadsPlaceAndAnUnusedThreadChangesNothing)
    {
        ThreadLocalContext<Counter> context;
        context.GetThreadStorage().m_value = 1;
        Counter* second = nullptr;
        Counter* third = nullptr;
        std::atomic<bool> releaseLeaving{ false };
        std::atomic<bool> releaseStaying{ false };
        std::atomic<int> ready{ 0 };
        VQStd::thread leaving([&] { second = &context.GetThreadStorage(); second->m_value = 2; ++ready; while (!releaseLeaving) {} });
        while (ready < 1) {}
        VQStd::thread staying([&] { third = &context.GetThreadStorage(); third->m_value = 3; ++ready; while (!releaseStaying) {} });
        while (ready < 2) {}
        VQStd::thread unused([] {});
        unused.join();
        std::vector<int> values;
        context.ForEachStorage([&values](const Counter& counter) { values.push_back(counter.m_value); });
        EXPECT_EQ(values, (std::vector<int>{ 1, 2, 3 })) << "a thread that never used the context changes nothing";

        // Only the second thread ends: the last storage takes its place.
        releaseLeaving = true;
        leaving.join();
        values.clear();
        context.ForEachStorage([&values](const Counter& counter) { values.push_back(counter.m_value); });
        EXPECT_EQ(values, (std::vector<int>{ 1, 3 }));
        releaseStaying = true;
        staying.join();
    }

    // A walk holds the context's lock shared: a thread without a storage that asked for one from inside it, or a
    // clear from inside it, waited for ever on the exclusive lock its own walk held.
    TEST(ThreadLocalContext, AWalkMayAskForTheWalkingThreadsStorageAndRefusesAClear)
    {
        VqTest::Deadline deadline("a walk asking its own context");
        ThreadLocalContext<Counter> context([](Counter& counter) { counter.m_value = 1; });
        std::atomic<bool> ready{ false };
        std::atomic<bool> release{ false };
        VQStd::thread other([&] { context.GetThreadStorage().m_value = 2; ready = true; while (!release) {} });
        while (!ready) {}

        Counter* mine = nullptr;
        std::vector<int> walked;
        context.ForEachStorage(
            [&](Counter& counter)
            {
                walked.push_back(counter.m_value);
                mine = &context.GetThreadStorage();
                EXPECT_EQ(&context.GetThreadStorage(), mine) << "asked twice, one storage";
            });
        EXPECT_EQ(walked, std::vector<int>{ 2 }) << "the storage made during the walk is not walked";
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->m_value, 1) << "initialised";
        EXPECT_EQ(&context.GetThreadStorage(), mine) << "it is the thread's storage after the walk";
        std::vector<const Counter*> listed;
        context.ForEachStorage([&listed](const Counter& counter) { listed.push_back(&counter); });
        EXPECT_EQ(listed.size(), 2u);
        EXPECT_NE(std::find(listed.begin(), listed.end(), mine), listed.end()) << "listed once the walk is over";

        VqTest::RecordingTrace trace;
        const auto idBefore = context.GetContextId();
        context.ForEachStorage([&](Counter&) { context.ClearStorage(); });
        EXPECT_EQ(trace.Asserts().size(), 2u) << "one refusal per storage walked";
        EXPECT_EQ(context.GetContextId(), idBefore);
        EXPECT_EQ(&context.GetThreadStorage(), mine) << "nothing was destroyed under the walk";
        release = true;
        other.join();
    }

    // The destructor took the lock exclusively while the walk that called it held it shared on the same thread:
    // it spun for ever. Destroyed from inside its walk (or a walk inside that one), the context says so, and
    // each walk ends as its callable returns, touching nothing of the context.
    TEST(ThreadLocalContext, ADestructionFromInsideAWalkIsReportedAndEndsTheWalk)
    {
        VqTest::Deadline deadline("a walk destroying its own context", std::chrono::seconds(10));
        for (const bool nested : { false, true })
        {
            SCOPED_TRACE(nested ? "from a walk inside a walk" : "from the walk");
            VqTest::RecordingTrace trace;
            auto context = std::make_unique<ThreadLocalContext<Counter>>([](Counter& counter) { counter.m_value = 1; });
            std::atomic<bool> ready{ false };
            std::atomic<bool> release{ false };
            VQStd::thread other([&] { context->GetThreadStorage().m_value = 2; ready = true; while (!release) {} });
            while (!ready) {}
            context->GetThreadStorage().m_value = 3;

            int calls = 0;
            const auto destroy = [&](const Counter&)
            {
                ++calls;
                context.reset();
            };
            const ThreadLocalContext<Counter>& walked = *context;
            if (nested)
            {
                context->ForEachStorage([&](Counter&) { ++calls; walked.ForEachStorage(destroy); });
            }
            else
            {
                walked.ForEachStorage(destroy);
            }
            EXPECT_EQ(context, nullptr);
            EXPECT_EQ(calls, nested ? 2 : 1) << "no storage is walked once the context is gone";
            EXPECT_EQ(trace.Asserts(),
                std::vector<std::string>{ "A context cannot be destroyed from inside a walk of its storages; the walk ends here." });

            // The thread can use a new context of the type, and walk it, as if the first never was.
            ThreadLocalContext<Counter> next([](Counter& counter) { counter.m_value = 4; });
            EXPECT_EQ(next.GetThreadStorage().m_value, 4);
            std::vector<int> values;
            next.ForEachStorage([&values](const Counter& counter) { values.push_back(counter.m_value); });
            EXPECT_EQ(values, std::vector<int>{ 4 });
            release = true;
            other.join();
        }
    }

    // What the stop function may do to its context on the ending thread: the storage it is given is already out of
    // the context, and the thread leaves nothing listed behind (a later thread given the same id would find it).
    TEST(ThreadLocalContext, AStopFunctionMayUseItsContextAndTheEndingThreadLeavesNoStorage)
    {
        using Context = ThreadLocalContext<Counter>;
        struct Row
        {
            const char* name;
            std::function<void(std::unique_ptr<Context>&)> act;
        };
        const Row rows[] = {
            { "asks for the thread's storage", [](std::unique_ptr<Context>& c) { c->GetThreadStorage().m_value = 7; } },
            { "walks the storages", [](std::unique_ptr<Context>& c) { c->ForEachStorage([](Counter& counter) { ++counter.m_value; }); } },
            { "clears the context", [](std::unique_ptr<Context>& c) { c->ClearStorage(); } },
            { "destroys the context", [](std::unique_ptr<Context>& c) { c.reset(); } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            std::unique_ptr<Context> context;
            int stops = 0;
            context = std::make_unique<Context>([](Counter& counter) { counter.m_value = 1; },
                [&](Counter&)
                {
                    if (stops++ == 0)
                    {
                        row.act(context);
                    }
                });
            VQStd::thread worker([&] { context->GetThreadStorage().m_value = 2; });
            worker.join();
            EXPECT_EQ(stops, 1);
            if (context)
            {
                std::vector<int> values;
                context->ForEachStorage([&values](const Counter& counter) { values.push_back(counter.m_value); });
                EXPECT_EQ(values, std::vector<int>{}) << "only the ended thread used the context";
            }
        }
    }
} // namespace

namespace
{
    // An init function that destroyed its context left GetThreadStorage touching the freed context (its lists, its
    // id) and returning a storage destroyed with the call. The destruction is reported; the storage being made
    // outlives the context, for the caller still holds it, and nothing of the context is touched any more.
    TEST(ThreadLocalContext, ADestructionFromInsideAnInitFunctionIsReportedAndTheStorageStaysUsable)
    {
        VqTest::RecordingTrace trace;
        std::unique_ptr<ThreadLocalContext<Counter>> context;
        context = std::make_unique<ThreadLocalContext<Counter>>(
            [&context](Counter& counter)
            {
                counter.m_value = 1;
                context.reset();
            });
        Counter& storage = context->GetThreadStorage();
        EXPECT_EQ(context, nullptr);
        EXPECT_EQ(storage.m_value, 1);
        storage.m_value = 2;
        EXPECT_EQ(storage.m_value, 2);
        EXPECT_EQ(trace.Asserts(),
            std::vector<std::string>{ "A context cannot be destroyed from inside the init function of one of its storages; the storage lives until its thread ends." });

        // The thread starts afresh with the next context of the type.
        ThreadLocalContext<Counter> next([](Counter& counter) { counter.m_value = 4; });
        Counter& fresh = next.GetThreadStorage();
        EXPECT_NE(&fresh, &storage);
        EXPECT_EQ(fresh.m_value, 4);
        int listed = 0;
        next.ForEachStorage([&listed](const Counter&) { ++listed; });
        EXPECT_EQ(listed, 1);
    }
} // namespace

namespace
{
    // A context made at the address of one its own init function destroyed was handed the dead context's storage
    // under construction by its first GetThreadStorage, as if it were its own.
    TEST(ThreadLocalContext, AContextMadeWhereAnInitFunctionDestroyedItsOwnGetsAStorageOfItsOwn)
    {
        using Context = ThreadLocalContext<Counter>;
        VqTest::RecordingTrace trace;
        alignas(Context) unsigned char place[sizeof(Context)];
        Context* successor = nullptr;
        int successorValue = -1;
        Context* first = new (place) Context(
            [&](Counter& counter)
            {
                // This function dies with its context: what it needs afterwards is read out of it first.
                unsigned char* const where = place;
                Context** const made = &successor;
                int* const value = &successorValue;
                counter.m_value = 1;
                std::launder(reinterpret_cast<Context*>(where))->~Context();
                *made = new (where) Context([](Counter& fresh) { fresh.m_value = 9; });
                *value = (*made)->GetThreadStorage().m_value;
            });
        EXPECT_EQ(first->GetThreadStorage().m_value, 1);
        EXPECT_EQ(successorValue, 9) << "the successor made and initialised a storage of its own";
        int listed = 0;
        successor->ForEachStorage([&listed](const Counter& counter) { ++listed; EXPECT_EQ(counter.m_value, 9); });
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(trace.Asserts().size(), 1u);
        successor->~Context();
    }

    // Threads the framework did not start send no end-of-thread event, and the system hands a later thread the
    // identity of one that has ended: the later thread must not be given the earlier one's storage, used.
    TEST(ThreadLocalContext, AThreadTheFrameworkDidNotStartLeavesNoStorageForTheNextOne)
    {
        int inits = 0;
        ThreadLocalContext<Counter> context([&inits](Counter&) { ++inits; });
        for (int round = 0; round < 4; ++round)
        {
            int seen = -1;
            std::thread outside([&] {
                Counter& storage = context.GetThreadStorage();
                seen = storage.m_value;
                storage.m_value = 7;
            });
            outside.join();
            EXPECT_EQ(seen, 0) << "round " << round << ": a fresh storage";
        }
        EXPECT_EQ(inits, 4);
        int listed = 0;
        context.ForEachStorage([&listed](Counter&) { ++listed; });
        EXPECT_EQ(listed, 0) << "the ended threads' storages are gone";
    }

    // Whatever starts the thread, a storage that a stop function makes in another context on the ending thread ends
    // with the thread too: left listed, it would go to the next thread given the same identity.
    TEST(ThreadLocalContext, AStorageMadeInAnotherContextAsTheThreadEndsEndsWithIt)
    {
        using Context = ThreadLocalContext<Counter>;
        const std::function<void(const std::function<void()>&)> starts[] = {
            [](const std::function<void()>& body) { std::thread(body).join(); },
            [](const std::function<void()>& body) { VQStd::thread(body).join(); },
        };
        for (const auto& start : starts)
        {
            Context other;
            int otherStops = 0;
            Context second([](Counter&) {}, [&otherStops](Counter&) { ++otherStops; });
            Context first([](Counter&) {}, [&second](Counter&) { second.GetThreadStorage().m_value = 3; });
            start([&] { first.GetThreadStorage().m_value = 1; other.GetThreadStorage().m_value = 2; });
            int listed = 0;
            first.ForEachStorage([&listed](Counter&) { ++listed; });
            second.ForEachStorage([&listed](Counter&) { ++listed; });
            other.ForEachStorage([&listed](Counter&) { ++listed; });
            EXPECT_EQ(listed, 0);
            EXPECT_EQ(otherStops, 1) << "the storage made at the end was stopped like any other";
        }
    }

    // Threads that end while their context is destroyed on another thread either end their storage first or find
    // the context gone; each storage goes exactly once, and none is touched once freed (a memory checker sees that).
    std::atomic<int> g_endedStorages{ 0 };
    struct Ending
    {
        ~Ending() { ++g_endedStorages; }
    };

    TEST(ThreadLocalContext, ThreadsEndingWhileTheirContextIsDestroyedEndEachStorageOnce)
    {
        constexpr int ThreadCount = 8;
        g_endedStorages = 0;
        auto context = std::make_unique<ThreadLocalContext<Ending>>();
        std::atomic<int> ready{ 0 };
        std::atomic<bool> go{ false };
        std::vector<std::thread> threads;
        for (int i = 0; i < ThreadCount; ++i)
        {
            threads.emplace_back([&] {
                context->GetThreadStorage();
                ++ready;
                while (!go) {}
            });
        }
        while (ready < ThreadCount) {}
        ThreadLocalContext<Ending>* const dying = context.release();
        go = true;
        delete dying;
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(g_endedStorages.load(), ThreadCount);
    }
} // namespace
