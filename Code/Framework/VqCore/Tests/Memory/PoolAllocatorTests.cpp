#include "Common/RecordingTrace.h"

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/PoolAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    uintptr_t PageStart(const void* address)
    {
        return reinterpret_cast<uintptr_t>(address) & ~uintptr_t(4095);
    }

    VQ::u64 SystemBytes()
    {
        return VQ::AllocatorInstance<VQ::SystemAllocator>::Get().NumAllocatedBytes();
    }

    TEST(PoolSchema, RequestsRoundUpToTheirBucketsElementSize)
    {
        VqTest::RecordingTrace trace;
        VQ::PoolSchema pool;
        ASSERT_TRUE(pool.Create());
        struct Case
        {
            VQ::u64 m_size;
            VQ::u64 m_alignment;
            VQ::u64 m_elementSize;
        };
        const Case cases[] = { { 1, 1, 8 }, { 8, 8, 8 }, { 9, 1, 16 }, { 20, 4, 24 }, { 100, 64, 128 }, { 512, 8, 512 } };
        for (const Case& c : cases)
        {
            const VQ::AllocateAddress block = pool.allocate(c.m_size, c.m_alignment);
            ASSERT_NE(block.GetAddress(), nullptr) << c.m_size;
            EXPECT_EQ(block.GetAllocatedBytes(), c.m_elementSize) << c.m_size;
            EXPECT_EQ(pool.get_allocated_size(block, c.m_alignment), c.m_elementSize) << c.m_size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.GetAddress()) % c.m_alignment, 0u) << c.m_size;
            EXPECT_EQ(pool.deallocate(block), c.m_elementSize) << c.m_size;
        }
        EXPECT_TRUE(trace.Asserts().empty());

        const VQ::AllocateAddress tooBig = pool.allocate(513, 1);
        EXPECT_EQ(tooBig.GetAddress(), nullptr);
        EXPECT_EQ(tooBig.GetAllocatedBytes(), 0u);
        // At the top of the range the rounding would wrap round to a size of 0.
        EXPECT_EQ(pool.allocate(UINT64_MAX, 8).GetAddress(), nullptr);
        EXPECT_EQ(pool.allocate(8, VQ::u64(1) << 63).GetAddress(), nullptr);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Allocation size (520) is too big (max: 512) for pools!",
                                       "Allocation size (18446744073709551615) is too big (max: 512) for pools!",
                                       "Allocation size (9223372036854775808) is too big (max: 512) for pools!" }));
        EXPECT_EQ(pool.NumAllocatedBytes(), 0u);
    }

    TEST(PoolSchema, PagesAreCarvedFromTheirStartAndHold505Elements)
    {
        VQ::PoolSchema pool;
        pool.Create();
        std::vector<void*> blocks;
        for (int i = 0; i < 506; ++i)
        {
            blocks.push_back(pool.allocate(8, 8));
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 4096, 0u);
        EXPECT_EQ(static_cast<char*>(blocks[1]), static_cast<char*>(blocks[0]) + 8);
        EXPECT_EQ(PageStart(blocks[504]), PageStart(blocks[0]));
        EXPECT_NE(PageStart(blocks[505]), PageStart(blocks[0]));
        EXPECT_EQ(pool.NumAllocatedBytes(), 506u * 8);

        // A freed element is the next one handed out.
        void* reused = blocks[200];
        pool.deallocate(reused);
        EXPECT_EQ(pool.allocate(3, 1).GetAddress(), reused);
        for (void* block : blocks)
        {
            pool.deallocate(block);
        }
        EXPECT_EQ(pool.NumAllocatedBytes(), 0u);
    }

    TEST(PoolSchema, GarbageCollectionReturnsUnusedPages)
    {
        VQ::PoolSchema pool;
        pool.Create();
        void* first = pool.allocate(16, 8); // the bucket array is in place from here on
        const VQ::u64 before = SystemBytes();
        std::vector<void*> blocks;
        for (int i = 0; i < 2000; ++i)
        {
            blocks.push_back(pool.allocate(24, 8));
        }
        EXPECT_GE(SystemBytes(), before + 4 * 4096);
        for (void* block : blocks)
        {
            EXPECT_EQ(pool.deallocate(block), 24u);
        }
        pool.GarbageCollect();
        EXPECT_EQ(SystemBytes(), before);
        pool.deallocate(first);
    }

    TEST(PoolSchema, ForeignAddressesAndBadParametersAreReported)
    {
        VqTest::RecordingTrace trace;
        VQ::PoolSchema pool;
        pool.Create();
        void* foreign = memalign(4096, 4096);
        std::memset(foreign, 0, 4096);
        EXPECT_EQ(pool.deallocate(foreign), 0u);
        EXPECT_EQ(pool.get_allocated_size(foreign), 0u);
        char expected[64];
        std::snprintf(expected, sizeof(expected), "Address 0x%08x is not in the ThreadPool!", static_cast<unsigned>(reinterpret_cast<uintptr_t>(foreign)));
        EXPECT_EQ(trace.Messages("error"), std::vector<std::string>{ expected });
        free(foreign);

        void* block = pool.allocate(16, 8);
        const VQ::AllocateAddress same = pool.reallocate(block, 64, 8);
        EXPECT_EQ(same.GetAddress(), block);
        EXPECT_EQ(same.GetAllocatedBytes(), 16u);
        EXPECT_EQ(trace.Asserts().back(), "unsupported");
        pool.deallocate(block);

        trace.Clear();
        VQ::PoolSchema small;
        small.Create(1024, 8, 512);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "We need to fit at least 4 objects in a pool! Increase your page size! Page 1024 MaxAllocationSize 512" });

        trace.Clear();
        VQ::PoolSchema odd;
        odd.Create(4096, 24, 96);
        EXPECT_EQ(trace.Asserts().front(), "Min allocation should be either equal to max allocation size or power of two");
    }

    struct SmallPageTag
    {
    };

    // Creation only reports a page too small for its sizes and goes on: a pool page that cannot hold one
    // element of the size asked for, or whose size is not a power of two (so that masking an address does
    // not find its page), must refuse the request instead of writing outside the page or losing the block.
    TEST(PoolSchema, APageThatCannotHoldTheElementRefusesTheRequest)
    {
        struct Case
        {
            VQ::u64 m_pageSize;
            VQ::u64 m_maxAllocationSize;
            VQ::u64 m_request;
            bool m_served;
        };
        const Case cases[] = {
            { 64, 512, 512, false }, // no room behind the header for a 512-byte element
            { 32, 8, 8, false }, // smaller than the page header itself
            { 3000, 512, 64, false }, // not a power of two
            { 128, 8, 8, true },
        };
        using Helper = VQ::ThreadPoolSchemaHelper<SmallPageTag>;
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            VQ::PoolSchema pool;
            VQ::ThreadPoolSchema threadPool(&Helper::GetThreadPoolData, &Helper::SetThreadPoolData);
            pool.Create(c.m_pageSize, 8, c.m_maxAllocationSize);
            threadPool.Create(c.m_pageSize, 8, c.m_maxAllocationSize);
            for (VQ::IAllocator* schema : { static_cast<VQ::IAllocator*>(&pool), static_cast<VQ::IAllocator*>(&threadPool) })
            {
                trace.Clear();
                const VQ::AllocateAddress block = schema->allocate(c.m_request, 8);
                EXPECT_EQ(block.GetAddress() != nullptr, c.m_served) << c.m_pageSize;
                if (c.m_served)
                {
                    EXPECT_TRUE(trace.Asserts().empty()) << c.m_pageSize;
                    EXPECT_EQ(schema->deallocate(block), c.m_request) << c.m_pageSize;
                    EXPECT_TRUE(trace.Messages("error").empty()) << c.m_pageSize;
                }
                else
                {
                    EXPECT_EQ(block.GetAllocatedBytes(), 0u) << c.m_pageSize;
                    EXPECT_FALSE(trace.Asserts().empty()) << c.m_pageSize;
                }
                EXPECT_EQ(schema->NumAllocatedBytes(), 0u) << c.m_pageSize;
            }
        }
    }

    struct ForeignSchemaTag
    {
    };

    // Every page carries the same kind of header, so a block of one schema looks like a page of any other:
    // freed into the wrong one it would be linked into both, and both would hand out its elements. The
    // schema that did not hand the block out must refuse it, and the owner must still take it back.
    TEST(PoolSchema, ABlockOfAnotherSchemaIsRefused)
    {
        using Helper = VQ::ThreadPoolSchemaHelper<ForeignSchemaTag>;
        VQ::PoolSchema poolA;
        VQ::PoolSchema poolB;
        VQ::ThreadPoolSchema threadA(&Helper::GetThreadPoolData, &Helper::SetThreadPoolData);
        VQ::ThreadPoolSchema threadB(&Helper::GetThreadPoolData, &Helper::SetThreadPoolData);
        poolA.Create();
        poolB.Create();
        threadA.Create();
        threadB.Create();
        const std::pair<VQ::IAllocator*, VQ::IAllocator*> pairs[] = { { &poolA, &poolB }, { &threadA, &threadB }, { &poolA, &threadB } };
        for (const auto& [owner, other] : pairs)
        {
            VqTest::RecordingTrace trace;
            void* block = owner->allocate(8, 8);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(other->get_allocated_size(block), 0u);
            EXPECT_EQ(other->deallocate(block), 0u);
            char expected[64];
            std::snprintf(expected, sizeof(expected), "Address 0x%08x is not in the ThreadPool!", static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)));
            EXPECT_EQ(trace.Messages("error"), std::vector<std::string>{ expected });
            EXPECT_EQ(other->NumAllocatedBytes(), 0u);
            EXPECT_EQ(owner->NumAllocatedBytes(), 8u);
            EXPECT_EQ(owner->get_allocated_size(block), 8u);
            EXPECT_EQ(owner->deallocate(block), 8u);
            EXPECT_EQ(owner->NumAllocatedBytes(), 0u);
        }
    }

    // Creation reports a bucket count past the index size and goes on; a count whose table size does not
    // even fit in a size must then leave the pool without buckets, refusing every request, instead of
    // allocating a table a few bytes long and writing all the buckets past it.
    TEST(PoolSchema, ABucketTableTooLargeToSizeRefusesEveryRequest)
    {
        // 8 × 768614336404564651 buckets of 24 bytes: the table size wraps round to 8 bytes.
        constexpr VQ::u64 maxAllocationSize = 6148914691236517208ull;
        using Helper = VQ::ThreadPoolSchemaHelper<SmallPageTag>;
        VqTest::RecordingTrace trace;
        VQ::PoolSchema pool;
        VQ::ThreadPoolSchema threadPool(&Helper::GetThreadPoolData, &Helper::SetThreadPoolData);
        pool.Create(4096, 8, maxAllocationSize);
        threadPool.Create(4096, 8, maxAllocationSize);
        for (VQ::IAllocator* schema : { static_cast<VQ::IAllocator*>(&pool), static_cast<VQ::IAllocator*>(&threadPool) })
        {
            trace.Clear();
            const VQ::AllocateAddress block = schema->allocate(8, 8);
            EXPECT_EQ(block.GetAddress(), nullptr);
            EXPECT_EQ(block.GetAllocatedBytes(), 0u);
            EXPECT_FALSE(trace.Asserts().empty());
            EXPECT_EQ(schema->NumAllocatedBytes(), 0u);
        }
    }

    // A minimum that is not a power of two is reported at creation and the pool still serves: every block must
    // then be at least its request, aligned, and apart from every other block.
    TEST(PoolSchema, AMinimumThatIsNotAPowerOfTwoStillServesDisjointBlocks)
    {
        VqTest::RecordingTrace trace;
        VQ::PoolSchema odd;
        odd.Create(4096, 24, 96);
        trace.Clear();
        struct Case
        {
            VQ::u64 m_size;
            VQ::u64 m_alignment;
        };
        const Case cases[] = { { 48, 32 }, { 72, 1 }, { 72, 1 }, { 48, 32 }, { 1, 16 }, { 25, 1 }, { 96, 1 }, { 96, 8 }, { 1, 1 } };
        std::vector<VQ::AllocateAddress> blocks;
        for (const Case& c : cases)
        {
            const VQ::AllocateAddress block = odd.allocate(c.m_size, c.m_alignment);
            ASSERT_NE(block.GetAddress(), nullptr) << c.m_size;
            EXPECT_GE(block.GetAllocatedBytes(), c.m_size) << c.m_size;
            EXPECT_EQ(odd.get_allocated_size(block, c.m_alignment), block.GetAllocatedBytes()) << c.m_size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.GetAddress()) % c.m_alignment, 0u) << c.m_size;
            blocks.push_back(block);
        }
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            for (std::size_t j = i + 1; j < blocks.size(); ++j)
            {
                const auto a = reinterpret_cast<uintptr_t>(blocks[i].GetAddress());
                const auto b = reinterpret_cast<uintptr_t>(blocks[j].GetAddress());
                EXPECT_TRUE(a + blocks[i].GetAllocatedBytes() <= b || b + blocks[j].GetAllocatedBytes() <= a) << i << " and " << j;
            }
        }
        for (const VQ::AllocateAddress& block : blocks)
        {
            EXPECT_EQ(odd.deallocate(block), block.GetAllocatedBytes());
        }
        EXPECT_EQ(odd.NumAllocatedBytes(), 0u);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(PoolAllocator, CountsWhatItsSchemaHandsOut)
    {
        VqTest::RecordingTrace trace;
        VQ::PoolAllocator allocator;
        EXPECT_STREQ(allocator.GetName(), "PoolAllocator");
        EXPECT_TRUE(allocator.IsReady());
        // Starts with profiling on; registering hands it the manager's default.
        EXPECT_FALSE(allocator.IsProfilingActive());
        EXPECT_EQ(allocator.GetDebugConfig().m_stackRecordLevels, 3u);
        EXPECT_FALSE(allocator.GetDebugConfig().m_usesMemoryGuards);

        void* a = allocator.allocate(20, 4);
        void* b = allocator.allocate(100, 8);
        EXPECT_EQ(allocator.NumAllocatedBytes(), 24u + 104u);
        EXPECT_EQ(allocator.get_allocated_size(a, 4), 24u);
        EXPECT_EQ(allocator.deallocate(a, 20, 4), 24u);
        EXPECT_EQ(allocator.NumAllocatedBytes(), 104u);
        EXPECT_EQ(allocator.GetSchema()->NumAllocatedBytes(), 104u);

        const VQ::AllocateAddress moved = allocator.reallocate(b, 200, 8);
        EXPECT_EQ(moved.GetAddress(), nullptr);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Not supported!" });
        allocator.deallocate(b);
        EXPECT_EQ(allocator.NumAllocatedBytes(), 0u);
    }

    TEST(ThreadPoolAllocator, OtherThreadsFreesReachTheOwnerWhenItAllocatesAgain)
    {
        VQ::ThreadPoolAllocator allocator;
        EXPECT_STREQ(allocator.GetName(), "ThreadPoolAllocator");

        std::vector<void*> blocks;
        for (int i = 0; i < 504; ++i)
        {
            blocks.push_back(allocator.allocate(8, 8));
        }
        // 72-byte headers leave room for 503 elements.
        EXPECT_EQ(PageStart(blocks[502]), PageStart(blocks[0]));
        EXPECT_NE(PageStart(blocks[503]), PageStart(blocks[0]));
        VQ::IAllocator* schema = allocator.GetSchema();
        EXPECT_EQ(schema->NumAllocatedBytes(), 504u * 8);

        VQ::u64 releasedRemotely = 0;
        std::thread other([&] {
            releasedRemotely = allocator.deallocate(blocks[10]);
            void* own = allocator.allocate(40, 8); // a pool of its own
            EXPECT_EQ(allocator.deallocate(own), 40u);
        });
        other.join();
        EXPECT_EQ(releasedRemotely, 8u);
        EXPECT_EQ(schema->NumAllocatedBytes(), 504u * 8);

        void* next = allocator.allocate(8, 8);
        EXPECT_EQ(schema->NumAllocatedBytes(), 504u * 8);
        EXPECT_EQ(next, blocks[10]); // drained first, then handed out again
        blocks[10] = next;
        for (void* block : blocks)
        {
            allocator.deallocate(block);
        }
        EXPECT_EQ(schema->NumAllocatedBytes(), 0u);
        // The allocator itself counts a remote free at once.
        EXPECT_EQ(allocator.NumAllocatedBytes(), 0u);
    }

    TEST(ThreadPoolSchema, ManyThreadsFreeingEachOthersBlocksBalanceOut)
    {
        VQ::ThreadPoolAllocator allocator;
        constexpr int ThreadCount = 4;
        constexpr int BlocksPerThread = 2000;
        std::vector<std::vector<void*>> handedOut(ThreadCount);
        std::vector<std::thread> threads;
        for (int t = 0; t < ThreadCount; ++t)
        {
            threads.emplace_back([&, t] {
                for (int i = 0; i < BlocksPerThread; ++i)
                {
                    handedOut[t].push_back(allocator.allocate(8 + (i % 8) * 8, 8));
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        threads.clear();
        for (int t = 0; t < ThreadCount; ++t)
        {
            // Each thread frees the blocks of its neighbour.
            threads.emplace_back([&, t] {
                for (void* block : handedOut[(t + 1) % ThreadCount])
                {
                    allocator.deallocate(block);
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(allocator.NumAllocatedBytes(), 0u);
        EXPECT_GT(allocator.GetSchema()->NumAllocatedBytes(), 0u); // waiting in the owners' stacks
    }
    // Each allocator keeps its own pool per thread: a thread that uses two of them, or
    // one created again after another was destroyed, must never be served from, or
    // give blocks back to, a pool of another allocator.
    TEST(ThreadPoolAllocator, EachAllocatorServesAThreadFromItsOwnPool)
    {
        auto first = std::make_unique<VQ::ThreadPoolAllocator>();
        VQ::ThreadPoolAllocator second;
        void* a = first->allocate(8, 8);
        void* b = second.allocate(16, 8);
        EXPECT_EQ(first->GetSchema()->NumAllocatedBytes(), 8u);
        EXPECT_EQ(second.GetSchema()->NumAllocatedBytes(), 16u);
        EXPECT_EQ(first->deallocate(a), 8u);
        first.reset();
        EXPECT_EQ(second.deallocate(b), 16u);
        EXPECT_EQ(second.GetSchema()->NumAllocatedBytes(), 0u);
    }

    struct RecreatedSchemaTag
    {
    };

    TEST(ThreadPoolSchema, AThreadThatUsedADestroyedSchemaGetsAFreshPoolFromItsSuccessor)
    {
        using Helper = VQ::ThreadPoolSchemaHelper<RecreatedSchemaTag>;
        VQ::ThreadPoolSchema schema(&Helper::GetThreadPoolData, &Helper::SetThreadPoolData);
        ASSERT_TRUE(schema.Create());
        // A worker that outlives the schema it used.
        std::mutex mutex;
        std::condition_variable wake;
        int step = 0;
        VQ::u64 seenAfterRecreation = 0;
        std::thread worker([&] {
            void* block = schema.allocate(24, 8).GetAddress();
            schema.deallocate(block);
            std::unique_lock lock(mutex);
            step = 1;
            wake.notify_all();
            wake.wait(lock, [&] { return step == 2; });
            void* again = schema.allocate(40, 8).GetAddress();
            seenAfterRecreation = schema.NumAllocatedBytes();
            schema.deallocate(again);
            step = 3;
            wake.notify_all();
        });
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return step == 1; });
            schema.Destroy();
            ASSERT_TRUE(schema.Create());
            step = 2;
            wake.notify_all();
            wake.wait(lock, [&] { return step == 3; });
        }
        worker.join();
        EXPECT_EQ(seenAfterRecreation, 40u);
        schema.GarbageCollect();
        EXPECT_EQ(schema.NumAllocatedBytes(), 0u);
    }
    struct EndedThreadTag
    {
    };

    // A thread that has ended never allocates again to take back what other threads freed into its pool:
    // garbage collection, run by any thread, must, or those pages stay taken for the schema's life. The pool
    // of a thread that still runs is left to that thread.
    TEST(ThreadPoolSchema, GarbageCollectionTakesBackThePoolsOfThreadsThatEnded)
    {
        using Helper = VQ::ThreadPoolSchemaHelper<EndedThreadTag>;
        VQ::ThreadPoolSchema schema(&Helper::GetThreadPoolData, &Helper::SetThreadPoolData);
        ASSERT_TRUE(schema.Create());
        std::promise<void*> allocated;
        std::promise<void> released;
        std::thread running([&] {
            allocated.set_value(schema.allocate(16, 8).GetAddress());
            released.get_future().wait();
            schema.deallocate(schema.allocate(16, 8)); // takes back the remote free first
        });
        void* const runningBlock = allocated.get_future().get();
        std::vector<void*> blocks;
        std::thread([&] {
            for (int i = 0; i < 600; ++i) // two pages
            {
                blocks.push_back(schema.allocate(8, 8).GetAddress());
            }
        }).join();
        for (void* block : blocks)
        {
            EXPECT_EQ(schema.deallocate(block), 8u);
        }
        EXPECT_EQ(schema.deallocate(runningBlock), 16u);
        EXPECT_EQ(schema.NumAllocatedBytes(), 600u * 8 + 16);

        const VQ::u64 held = SystemBytes();
        schema.GarbageCollect();
        EXPECT_EQ(schema.NumAllocatedBytes(), 16u);
        EXPECT_GE(held - SystemBytes(), 2u * 4096);
        released.set_value();
        running.join();
        EXPECT_EQ(schema.NumAllocatedBytes(), 0u);
    }

    // A thread keeps one entry per schema it allocates from: the entries of schemas that
    // are gone make room again, and a thread using too many live ones at once is refused.
    TEST(ThreadPoolAllocator, AThreadUsingManyAllocatorsIsServedUntilTooManyLiveOnesAreAsked)
    {
        VqTest::RecordingTrace trace;
        constexpr int TableSize = 16;
        std::vector<std::unique_ptr<VQ::ThreadPoolAllocator>> allocators;
        for (int i = 0; i < TableSize + 1; ++i)
        {
            allocators.push_back(std::make_unique<VQ::ThreadPoolAllocator>());
        }
        std::thread worker([&] {
            for (int round = 0; round < 2; ++round)
            {
                // Sixteen live ones are served; the seventeenth is refused while they live.
                for (int i = 0; i < TableSize; ++i)
                {
                    void* block = allocators[i]->allocate(8, 8);
                    EXPECT_NE(block, nullptr) << round << " " << i;
                    allocators[i]->deallocate(block);
                }
                EXPECT_EQ(allocators[TableSize]->allocate(8, 8), nullptr) << round;
                if (round == 0)
                {
                    // Gone schemas make room, even though this thread never saw them go.
                    std::thread([&] {
                        for (int i = 0; i < TableSize; ++i)
                        {
                            allocators[i] = std::make_unique<VQ::ThreadPoolAllocator>();
                        }
                    }).join();
                }
            }
        });
        worker.join();
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>(2, "A thread can allocate from at most 16 thread-pool schemas at once!")));
    }
} // namespace
