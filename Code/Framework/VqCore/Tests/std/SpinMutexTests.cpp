/*
 * Runs several threads against the two spin locks and looks for damage that a working lock
 * prevents. Plain variables serve as the guarded data, so a lost or half-done update shows in
 * their values, and the final ones are read after the joins. Single-threaded try_lock calls then
 * check when a lock is refused.
 */
#include <VqCore/std/parallel/shared_spin_mutex.h>
#include <VqCore/std/parallel/spin_mutex.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace
{
    TEST(SpinMutex, SerialisesWriters)
    {
        VQStd::spin_mutex mutex;
        // Not atomic on purpose: the lock alone has to keep the 4 x 20,000 increments from getting
        // lost.
        long counter = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back(
                [&]
                {
                    for (int i = 0; i < 20000; ++i)
                    {
                        std::lock_guard<VQStd::spin_mutex> lock(mutex);
                        ++counter;
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(counter, 80000);
        EXPECT_TRUE(mutex.try_lock());
        // The lock is not recursive: a second try by the thread that holds it fails too.
        EXPECT_FALSE(mutex.try_lock());
        mutex.unlock();
    }

    TEST(SharedSpinMutex, WritersExcludeReadersAndEachOther)
    {
        VQStd::shared_spin_mutex mutex;
        // Two words a writer keeps equal; a reader must never see them differ.
        long first = 0;
        long second = 0;
        // Atomic, because readers share the lock and two of them may count at the same time.
        std::atomic<int> torn{ 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
        {
            threads.emplace_back(
                [&]
                {
                    for (int i = 0; i < 10000; ++i)
                    {
                        std::lock_guard<VQStd::shared_spin_mutex> lock(mutex);
                        ++first;
                        ++second;
                    }
                });
            threads.emplace_back(
                [&]
                {
                    for (int i = 0; i < 10000; ++i)
                    {
                        std::shared_lock<VQStd::shared_spin_mutex> lock(mutex);
                        if (first != second)
                        {
                            ++torn;
                        }
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(torn.load(), 0);
        // Two writers with 10,000 rounds each; a lost update would lower the sum.
        EXPECT_EQ(first, 20000);

        mutex.lock_shared();
        EXPECT_FALSE(mutex.try_lock()) << "a writer must wait for readers";
        mutex.unlock_shared();
        EXPECT_TRUE(mutex.try_lock());
        mutex.unlock();
    }
} // namespace
