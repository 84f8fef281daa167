#include <Lumora/RHI/ThreadLocalContext.h>

#include <VqCore/std/parallel/thread.h>

#include <gtest/gtest.h>

#include <algorithm>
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
        Counter& mine = context.GetStorage();
        EXPECT_EQ(&context.GetStorage(), &mine);
        EXPECT_EQ(mine.m_value, 10);

        Counter* theirs = nullptr;
        VQStd::thread worker([&] { theirs = &context.GetStorage(); theirs->m_value = 99; });
        worker.join();
        // The worker ended: its storage is gone and the main thread's has not moved.
        EXPECT_EQ(inits, 2);
        std::vector<int> values;
        context.ForEach([&values](Counter& counter) { values.push_back(counter.m_value); });
        EXPECT_EQ(values, std::vector<int>{ 10 });
        EXPECT_EQ(&context.GetStorage(), &mine);
    }

    TEST(ThreadLocalContext, ContextsOfOneTypeKeepTheirOwnStorages)
    {
        ThreadLocalContext<Counter> first;
        ThreadLocalContext<Counter> second;
        EXPECT_GT(second.GetContextId(), first.GetContextId());
        for (int round = 1; round <= 3; ++round)
        {
            first.GetStorage().m_value += 1;
            second.GetStorage().m_value += 100;
        }
        EXPECT_EQ(first.GetStorage().m_value, 3);
        EXPECT_EQ(second.GetStorage().m_value, 300);
        EXPECT_NE(&first.GetStorage(), &second.GetStorage());
    }

    TEST(ThreadLocalContext, StoragesOfRemainingThreadsStayInPlaceWhenOneExits)
    {
        ThreadLocalContext<Counter> context;
        Counter* stayer = nullptr;
        std::atomic<bool> release{ false };
        std::atomic<int> ready{ 0 };
        VQStd::thread staying([&] {
            stayer = &context.GetStorage();
            stayer->m_value = 1;
            ++ready;
            while (!release) { VQStd::this_thread::get_id(); }
            EXPECT_EQ(&context.GetStorage(), stayer);
        });
        VQStd::thread leaving([&] { context.GetStorage().m_value = 2; ++ready; });
        leaving.join();
        while (ready < 2) {}
        std::vector<const Counter*> storages;
        context.ForEach([&storages](const Counter& counter) { storages.push_back(&counter); });
        EXPECT_EQ(storages, std::vector<const Counter*>{ stayer });
        release = true;
        staying.join();
    }
} // namespace
