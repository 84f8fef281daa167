/*
 * Checks the allocators' byte counters against malloc_usable_size, which gives an independent
 * figure for what each live block occupies. Most tests work on shared AllocatorInstance objects,
 * so they read the counter first, allocate and free, and then expect it back at that starting
 * value. Where reports matter, a RecordingTrace is set up before the calls, and the test then
 * looks for an expected message or for none at all. The later tests climb from the system and OS
 * allocators through child allocators and the class macro to the container adapters, whose blocks
 * are counted by the allocators beneath them.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/OSAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Memory/VQStdAlloc.h>
#include <VqCore/std/allocator.h>
#include <VqCore/std/allocator_adapter.h>
#include <VqCore/std/allocator_stateless.h>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Each child is a type of its own and so has its own AllocatorInstance and counter. The class
    // allocator tests use the second one, which keeps their exact byte checks apart from the
    // container tests that run on the first.
    VQ_CHILD_ALLOCATOR_WITH_NAME(TestChildAllocator, "TestChildAllocator", VQ::SystemAllocator)
    VQ_CHILD_ALLOCATOR_WITH_NAME(ClassTestChildAllocator, "ClassTestChildAllocator", VQ::SystemAllocator)

    constexpr VQ::u64 Unobtainable = 1ull << 62;

    // Two sizes are in play: the returned address carries the 20 bytes asked for, while the
    // counter moves by the usable size. With 64-bit glibc that is typically 24 for this request,
    // so mixing the two up would show as a difference of 4.
    TEST(SystemAllocator, AllocateReturnsRequestedSizeAndCountsUsableSize)
    {
        // Has to exist before the first allocator call, since the closing check that nothing was
        // reported covers just what happens during its lifetime.
        VqTest::RecordingTrace trace;
        VQ::SystemAllocator& allocator = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        EXPECT_STREQ(allocator.GetName(), "SystemAllocator");
        EXPECT_TRUE(allocator.IsReady());

        // The instance is shared by the whole process and may already hold blocks of other code,
        // so the checks are relative to this value and not to zero.
        const VQ::u64 before = allocator.NumAllocatedBytes();
        // A request for zero bytes yields a null address and leaves the counter alone, so there is
        // nothing to free afterwards.
        const VQ::AllocateAddress empty = allocator.allocate(0, 16);
        EXPECT_EQ(empty.GetAddress(), nullptr);
        EXPECT_EQ(empty.GetAllocatedBytes(), 0u);
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);

        const VQ::AllocateAddress block = allocator.allocate(20, 8);
        ASSERT_NE(block.GetAddress(), nullptr);
        EXPECT_EQ(block.GetAllocatedBytes(), 20u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.GetAddress()) % 8, 0u);
        // Read from the live block instead of being written as a constant, because the rounding
        // belongs to the C library. It must be taken before the free, as the pointer may not be
        // queried after that.
        const VQ::u64 usable = malloc_usable_size(block.GetAddress());
        EXPECT_EQ(allocator.get_allocated_size(block, 8), usable);
        EXPECT_EQ(allocator.NumAllocatedBytes(), before + usable);

        // Size 0 takes the usable size off, which keeps the counter exact.
        EXPECT_EQ(allocator.deallocate(block, 0, 8), 0u);
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);
        // A null free returns 0 even though it names 12 bytes, and it must not be reported either,
        // which the next check covers.
        EXPECT_EQ(allocator.deallocate(nullptr, 12, 8), 0u);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // An alignment of 3 has two bits set, so it is not a power of two. The report does not end the
    // call: the caller still gets a block and still owns it.
    TEST(SystemAllocator, BadAlignmentIsReportedAndStillServed)
    {
        VqTest::RecordingTrace trace;
        VQ::SystemAllocator& allocator = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        const VQ::AllocateAddress block = allocator.allocate(10, 3);
        EXPECT_TRUE(trace.Saw("Alignment must be power of 2!"));
        EXPECT_NE(block.GetAddress(), nullptr);
        // Without this free the 10-byte request would stay in the shared counter after the test.
        allocator.deallocate(block);
    }

    TEST(SystemAllocator, ExhaustionIsReportedWithANullBlock)
    {
        VqTest::RecordingTrace trace;
        VQ::SystemAllocator& allocator = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        const VQ::u64 before = allocator.NumAllocatedBytes();
        const VQ::AllocateAddress block = allocator.allocate(Unobtainable, 16);
        EXPECT_EQ(block.GetAddress(), nullptr);
        // The failed result still carries the size asked for, so a caller has to test the address
        // and not the byte count to detect failure. OSAllocator answers 0 in the same situation.
        EXPECT_EQ(block.GetAllocatedBytes(), Unobtainable);
        EXPECT_TRUE(trace.Saw("SystemAllocator: Failed to allocate 4611686018427387904 bytes aligned on 16!"));
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);
    }

    // More threads than the count keeps slots for, all alive at once; each frees
    // blocks its neighbour allocated, so threads count frees of memory they never
    // allocated. Once they have ended the count is exact again.
    TEST(SystemAllocator, CountIsExactAfterManyThreadsAllocateAndFreeEachOthersBlocks)
    {
        VqTest::RecordingTrace trace;
        VQ::SystemAllocator& allocator = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        constexpr int ThreadCount = 160;
        constexpr int BlocksPerThread = 400;
        // Sized for all threads up front and never resized, so the references the threads take to
        // their own and their neighbour's list stay valid.
        std::vector<std::vector<void*>> blocks(ThreadCount);
        // Holds each thread until all 160 have filled their lists. Without it a thread could walk
        // its neighbour's vector while the neighbour is still pushing to it, which is a data race.
        std::barrier allAllocated(ThreadCount);
        const VQ::u64 before = allocator.NumAllocatedBytes();
        {
            // The jthreads join when this scope ends, so the lists and the counter are read below
            // with no worker still running.
            std::vector<std::jthread> threads;
            for (int t = 0; t < ThreadCount; ++t)
            {
                threads.emplace_back(
                    [&, t]
                    {
                        std::vector<void*>& own = blocks[t];
                        for (int i = 0; i < BlocksPerThread; ++i)
                        {
                            // Sizes run from 8 to 2007 and differ between threads. For t = 1 and i
                            // = 2 the sum is 131 + 1954 = 2085, which leaves 85 after the modulo
                            // and gives a request of 93 bytes.
                            own.push_back(allocator.allocate(8 + (t * 131 + i * 977) % 2000, 16).GetAddress());
                            // Mixes frees into the allocations: after each fourth push the last
                            // but one block goes, a net gain of three. The 400 rounds therefore
                            // leave 300 blocks in each list.
                            if (i % 4 == 3)
                            {
                                allocator.deallocate(own[own.size() - 2], 0, 16);
                                own.erase(own.end() - 2);
                            }
                        }
                        allAllocated.arrive_and_wait();
                        // Frees the first half of the neighbour's blocks; the neighbour only reads its list again after the join.
                        std::vector<void*>& neighbour = blocks[(t + 1) % ThreadCount];
                        // Frees entries 0 to 149 of the 300. The index wraps from thread 159 to
                        // list 0, so each list is changed by exactly one thread in this phase.
                        for (std::size_t i = 0; i < neighbour.size() / 2; ++i)
                        {
                            allocator.deallocate(neighbour[i], 0, 16);
                            // Marks the entry as freed and keeps the list's length unchanged, so
                            // the loops after the join neither measure nor free the block a second
                            // time.
                            neighbour[i] = nullptr;
                        }
                    });
            }
        }
        // Adds up the surviving blocks without the allocator's help: 160 lists with 150 live
        // entries each, 24000 blocks in all. Null entries add 0.
        VQ::u64 live = 0;
        for (const std::vector<void*>& own : blocks)
        {
            for (void* block : own)
            {
                live += block ? malloc_usable_size(block) : 0;
            }
        }
        EXPECT_GT(live, 0u);
        EXPECT_EQ(allocator.NumAllocatedBytes(), before + live);
        for (const std::vector<void*>& own : blocks)
        {
            for (void* block : own)
            {
                // Half of the entries are null by now; passing them on is fine because a null free
                // takes nothing off the count.
                allocator.deallocate(block, 0, 16);
            }
        }
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Blocks allocated on some threads and freed on others while the count stays
    // small: each free checks the count while other threads' slots change and
    // fold, and a check that read one block's free but not its allocation, or a
    // fold's amount in neither place, took a sound free for an over-release.
    TEST(SystemAllocator, FreesOfBlocksHandedBetweenThreadsAreNeverTakenForOverReleases)
    {
        VqTest::RecordingTrace trace;
        VQ::SystemAllocator& allocator = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        constexpr int Pairs = 6;
        constexpr int BlocksPerProducer = 150000;
        const VQ::u64 before = allocator.NumAllocatedBytes();
        {
            std::mutex lock;
            std::vector<void*> handed;
            // Set to the full number of producers before any thread starts, so a consumer that
            // runs first cannot mistake an empty list for the end of the work.
            std::atomic<int> producing{ Pairs };
            std::vector<std::jthread> threads;
            for (int p = 0; p < Pairs; ++p)
            {
                threads.emplace_back(
                    [&]
                    {
                        // Request sizes cycle from 200 to 499 bytes: i = 299 asks for 499 and i =
                        // 300 is back at 200.
                        for (int i = 0; i < BlocksPerProducer; ++i)
                        {
                            void* block = allocator.allocate(200 + i % 300, 16).GetAddress();
                            // Taken after the allocation and held just for the push. Keeping
                            // allocate outside the lock lets allocations and frees overlap, which
                            // is the situation under test.
                            std::lock_guard guard(lock);
                            handed.push_back(block);
                        }
                        // Comes after the producer's last push, so a consumer that reads 0 knows
                        // that all blocks have been put in the list.
                        producing.fetch_sub(1);
                    });
                threads.emplace_back(
                    [&]
                    {
                        for (;;)
                        {
                            void* block = nullptr;
                            {
                                std::lock_guard guard(lock);
                                if (!handed.empty())
                                {
                                    block = handed.back();
                                    handed.pop_back();
                                }
                            }
                            if (block)
                            {
                                // Runs with the lock already released, so several threads can be
                                // inside the allocator at once.
                                allocator.deallocate(block, 0, 16);
                            }
                            else if (producing.load() == 0)
                            {
                                // Looks at the list again before leaving. A consumer may find it
                                // empty, then a producer pushes its last block and lowers the
                                // counter to 0; leaving on the counter alone could strand that
                                // block and spoil the final count.
                                std::lock_guard guard(lock);
                                if (handed.empty())
                                {
                                    return;
                                }
                            }
                        }
                    });
            }
        }
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);
        // Compared with an empty list instead of calling empty(), so that a failure prints the
        // messages that were recorded.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    // Leaves the count below zero: every test runs in a process of its own.
    TEST(SystemAllocator, FreeingMoreThanIsCountedIsReported)
    {
        VqTest::RecordingTrace trace;
        VQ::SystemAllocator& allocator = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        const VQ::AllocateAddress block = allocator.allocate(64, 16);
        ASSERT_NE(block.GetAddress(), nullptr);
        // Includes this block and whatever else the process holds at the moment. Naming this total
        // as the size of one free brings the count down to zero, which is still allowed and must
        // not be reported.
        const VQ::u64 counted = allocator.NumAllocatedBytes();
        const VQ::u64 own = allocator.get_allocated_size(block, 16);
        allocator.deallocate(block, counted, 16);
        EXPECT_TRUE(trace.Asserts().empty());
        void* second = allocator.allocate(64, 16).GetAddress();
        // Names one byte more than the whole count, the smallest amount that counts as an
        // over-release.
        allocator.deallocate(second, allocator.NumAllocatedBytes() + 1, 16);
        EXPECT_TRUE(trace.Saw("SystemAllocator: Deallocating more memory than allocated!"));

        // The count is shared by the whole process: the blocks other code holds were taken out of it above, and
        // their frees in later tests would be reported as freeing more than is counted. A block held for the rest
        // of the process puts them back.
        static void* const restored = allocator.allocate(counted - own + 1, 16).GetAddress();
        // A null here would mean the count was not put back. As an example, with 1000 bytes
        // counted and 72 of them this test's own, the frees leave -1; the request for 1000 - 72 +
        // 1 = 929 bytes brings the count to at least 928, what the other holders had.
        EXPECT_NE(restored, nullptr);
    }

    // Unlike SystemAllocator, this allocator hands back the usable size in the address itself, so
    // the returned figure and the counter can be compared directly.
    TEST(OSAllocator, CountsUsableSizesAndIgnoresNull)
    {
        VQ::OSAllocator& allocator = VQ::AllocatorInstance<VQ::OSAllocator>::Get();
        EXPECT_STREQ(allocator.GetName(), "OSAllocator");
        const VQ::AllocatorDebugConfig config = allocator.GetDebugConfig();
        EXPECT_EQ(config.m_stackRecordLevels, 3u);
        EXPECT_TRUE(config.m_usesMemoryGuards && config.m_marksUnallocatedMemory && !config.m_excludeFromDebugging);

        const VQ::u64 before = allocator.NumAllocatedBytes();
        EXPECT_EQ(allocator.deallocate(nullptr, 0, 0), 0u);
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);

        const VQ::AllocateAddress block = allocator.allocate(40, 32);
        ASSERT_NE(block.GetAddress(), nullptr);
        EXPECT_EQ(block.GetAllocatedBytes(), malloc_usable_size(block.GetAddress()));
        EXPECT_EQ(allocator.NumAllocatedBytes(), before + block.GetAllocatedBytes());
        // The size and alignment of 1 are deliberately unlike those of the allocation: the block's
        // full counted size comes off and is returned, whatever the caller names.
        EXPECT_EQ(allocator.deallocate(block, 1, 1), block.GetAllocatedBytes());
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);
    }

    // Uses a local allocator whose count starts at zero, so absolute values can be checked without
    // regard to other holders in the process.
    TEST(OSAllocator, ACreateWhileBlocksAreHeldKeepsCountingThem)
    {
        VQ::OSAllocator allocator;
        const VQ::AllocateAddress block = allocator.allocate(40, 32);
        ASSERT_NE(block.GetAddress(), nullptr);
        // Two rounds, so that neither a first nor a repeated Create may reset the count or add the
        // held block again.
        for (int round = 0; round < 2; ++round)
        {
            EXPECT_TRUE(allocator.Create());
            EXPECT_EQ(allocator.NumAllocatedBytes(), block.GetAllocatedBytes()) << "the held block is no longer counted, round " << round;
        }
        allocator.deallocate(block, 0, 0);
        EXPECT_EQ(allocator.NumAllocatedBytes(), 0u) << "freeing the block took the count below zero";
        EXPECT_TRUE(allocator.Create());
        EXPECT_EQ(allocator.NumAllocatedBytes(), 0u);
    }

    TEST(OSAllocator, ExhaustionPrintsTheStatusLines)
    {
        VqTest::RecordingTrace trace;
        const VQ::AllocateAddress block = VQ::AllocatorInstance<VQ::OSAllocator>::Get().allocate(Unobtainable, 16);
        EXPECT_EQ(block.GetAddress(), nullptr);
        // The failed address reports 0 bytes here, where SystemAllocator repeats the requested
        // size.
        EXPECT_EQ(block.GetAllocatedBytes(), 0u);
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // prefix test. What is printed after these two lines is left open.
        EXPECT_EQ(trace.Printed().rfind("======================================================\nOSAllocator run out of system memory!\n", 0), 0u);
    }

    // Each C-library-backed allocator's reallocate, as a pair of operations on one block.
    struct ReallocCase
    {
        // Streamed into the expectations so that a failure tells which allocator it came from.
        const char* m_name;
        std::function<void*(VQ::u64)> m_allocate;
        // Hands back a bare pointer, with null meaning that the reallocation failed and the block
        // passed in is still the caller's.
        std::function<void*(void*, VQ::u64)> m_reallocate;
        std::function<void(void*)> m_free;
    };

    // The returned closures outlive this call. That is sound because they refer to the shared
    // instances or to a static object, not to anything stored in this function's frame; all of
    // them allocate with an alignment of 8.
    std::vector<ReallocCase> ReallocCases()
    {
        // Static so that the captureless lambdas below can name it and it still exists when they
        // are called.
        static VQStd::stateless_allocator stateless;
        VQ::OSAllocator& os = VQ::AllocatorInstance<VQ::OSAllocator>::Get();
        VQ::SystemAllocator& system = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        return {
            { "OSAllocator", [&os](VQ::u64 n) { return os.allocate(n, 8).GetAddress(); },
                [&os](void* p, VQ::u64 n) { return os.reallocate(p, n, 8).GetAddress(); }, [&os](void* p) { os.deallocate(p); } },
            { "SystemAllocator", [&system](VQ::u64 n) { return system.allocate(n, 8).GetAddress(); },
                [&system](void* p, VQ::u64 n) { return system.reallocate(p, n, 8).GetAddress(); },
                [&system](void* p) { system.deallocate(p); } },
            { "stateless_allocator", [](VQ::u64 n) { return stateless.allocate(n, 8); },
                [](void* p, VQ::u64 n) { return stateless.reallocate(p, n, 8); }, [](void* p) { stateless.deallocate(p); } },
        };
    }

    TEST(AlignedReallocation, ShrinkKeepsThePrefixAndFailureKeepsTheOldBlock)
    {
        for (const ReallocCase& c : ReallocCases())
        {
            VqTest::RecordingTrace trace;
            auto* block = static_cast<unsigned char*>(c.m_allocate(100));
            ASSERT_NE(block, nullptr) << c.m_name;
            for (int i = 0; i < 100; ++i)
            {
                // Values run from 1 to 100, so they fit in a byte and none is zero; a new block
                // that was merely zeroed would fail the comparison.
                block[i] = static_cast<unsigned char>(i + 1);
            }
            // From here on the old pointer must not be used. The new block is promised to hold 10
            // bytes, so the comparison stops there.
            auto* shrunk = static_cast<unsigned char*>(c.m_reallocate(block, 10));
            ASSERT_NE(shrunk, nullptr) << c.m_name;
            for (int i = 0; i < 10; ++i)
            {
                EXPECT_EQ(shrunk[i], i + 1) << c.m_name;
            }

            // The result is checked without being stored in shrunk: failure returns null but
            // leaves the old block alive, and overwriting the pointer would lose it.
            EXPECT_EQ(c.m_reallocate(shrunk, Unobtainable), nullptr) << c.m_name;
            EXPECT_TRUE(trace.Saw("aligned_alloc failed in realloc")) << c.m_name;
            EXPECT_EQ(shrunk[9], 10) << c.m_name; // still owned and intact
            c.m_free(shrunk);

            // With no old block to copy from, reallocate acts as a plain allocation.
            void* fresh = c.m_reallocate(nullptr, 16);
            EXPECT_NE(fresh, nullptr) << c.m_name;
            c.m_free(fresh);
        }
    }

    // A child counts the bytes its parent holds for each block it handed out, whatever size a free names: the
    // system allocator answers a request with the size asked for but holds the block's usable size, and a
    // container returns its blocks without a size, which counted nothing and left the count growing for good.
    TEST(ChildAllocator, CountsTheBytesOfTheBlocksItHandsOut)
    {
        VqTest::RecordingTrace trace;
        TestChildAllocator child;
        EXPECT_STREQ(child.GetName(), "TestChildAllocator");
        EXPECT_EQ(child.GetParentAllocator(), &VQ::AllocatorInstance<VQ::SystemAllocator>::Get());
        EXPECT_TRUE(child.IsReady());

        void* big = child.allocate(64, 8);
        void* small = child.allocate(32, 8);
        // Both sizes are taken while the blocks are live, since they are needed as expected values
        // after the first block is gone.
        const VQ::u64 bigBytes = malloc_usable_size(big);
        const VQ::u64 smallBytes = malloc_usable_size(small);
        EXPECT_EQ(child.NumAllocatedBytes(), bigBytes + smallBytes);
        child.deallocate(big, 64, 8);
        EXPECT_EQ(child.NumAllocatedBytes(), smallBytes);
        child.deallocate(small, 0, 8);
        EXPECT_EQ(child.NumAllocatedBytes(), 0u);

        void* grown = child.reallocate(nullptr, 48, 8);
        EXPECT_EQ(child.NumAllocatedBytes(), malloc_usable_size(grown));
        // The count must swap the old size for the new one. If it merely added, the 48-byte block
        // would remain counted after the final free.
        grown = child.reallocate(grown, 400, 8);
        EXPECT_EQ(child.NumAllocatedBytes(), malloc_usable_size(grown));
        child.deallocate(grown, 0, 8);
        EXPECT_EQ(child.NumAllocatedBytes(), 0u);

        // Taken straight from the parent, so the child never counted it. Freeing it through the
        // child therefore drives the child's count below zero.
        void* stray = VQ::AllocatorInstance<VQ::SystemAllocator>::Get().allocate(128, 8);
        const VQ::s64 strayBytes = static_cast<VQ::s64>(malloc_usable_size(stray));
        child.deallocate(stray, 128, 8);
        // The counter is returned unsigned, so a negative total shows up as a huge number until it
        // is cast. A 136-byte block would read as 2^64 - 136, which is -136 once signed.
        EXPECT_EQ(static_cast<VQ::s64>(child.NumAllocatedBytes()), -strayBytes);
        // The trace covers the whole test, so exactly one report also proves that the balanced
        // steps above raised none.
        EXPECT_EQ(trace.Asserts().size(), 1u);
        EXPECT_NE(trace.Asserts().back().find("Child Allocator \"TestChildAllocator\": Total allocated bytes is less than zero with a value of -" +
                                                  std::to_string(strayBytes) + "."),
            std::string::npos);

        // Containers over the child give back all they took.
        TestChildAllocator& global = VQ::AllocatorInstance<TestChildAllocator>::Get();
        const VQ::u64 before = global.NumAllocatedBytes();
        // Growing to 1000 elements makes the vector reallocate several times, and each old buffer
        // goes back through the adapter. Repeating this lets even a small remainder per round add
        // up.
        for (int round = 0; round < 3; ++round)
        {
            std::vector<int, VQStd::allocator_adapter<int, VQ::VQStdAlloc<TestChildAllocator>>> values;
            for (int i = 0; i < 1000; ++i)
            {
                values.push_back(i);
            }
            EXPECT_GT(global.NumAllocatedBytes(), before);
        }
        // Read after the last vector has been destroyed; the check inside the loop sees it while
        // it still holds memory.
        EXPECT_EQ(global.NumAllocatedBytes(), before);
    }

    // Three doubles make 24 bytes, a size for which 64-bit glibc has no rounding to add. The tests
    // rely on this when they compare the counter with sizeof, and the mismatch messages spell out
    // 24, so a change of members affects both.
    struct ClassAllocated
    {
        VQ_CLASS_ALLOCATOR(ClassAllocated, ClassTestChildAllocator)
        double m_values[3] = { 1.0, 2.0, 3.0 };
    };

    TEST(ClassAllocator, NewAndDeleteUseTheNamedAllocator)
    {
        VqTest::RecordingTrace trace;
        ClassTestChildAllocator& allocator = VQ::AllocatorInstance<ClassTestChildAllocator>::Get();
        const VQ::u64 before = allocator.NumAllocatedBytes();
        ClassAllocated* object = new ClassAllocated;
        EXPECT_EQ(allocator.NumAllocatedBytes(), before + sizeof(ClassAllocated));
        EXPECT_EQ(object->m_values[2], 3.0);
        delete object;
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);

        // The macro's static pair must move the count exactly as new and delete do.
        void* raw = ClassAllocated::VQ_CLASS_ALLOCATOR_Allocate();
        EXPECT_EQ(allocator.NumAllocatedBytes(), before + sizeof(ClassAllocated));
        ClassAllocated::VQ_CLASS_ALLOCATOR_DeAllocate(raw);
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Holds 20 bytes because the usable size is then larger, typically 24. ClassAllocated's 24
    // bytes would hide a mix-up of the two sizes.
    struct SystemClassAllocated
    {
        VQ_CLASS_ALLOCATOR(SystemClassAllocated, VQ::SystemAllocator)
        char m_bytes[20] = {};
    };

    // A free that names the size asked for (the class allocator's delete does) takes off what the block was
    // counted with, its usable size: taking the named size left the difference counted for good.
    TEST(SystemAllocator, SizedFreesTakeOffWhatTheBlockWasCountedWith)
    {
        VqTest::RecordingTrace trace;
        VQ::SystemAllocator& allocator = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        const VQ::u64 before = allocator.NumAllocatedBytes();
        // A remainder of 4 bytes per object would add up to 400 over these rounds.
        for (int round = 0; round < 100; ++round)
        {
            delete new SystemClassAllocated;
        }
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);

        const VQ::AllocateAddress block = allocator.allocate(20, 8);
        ASSERT_NE(block.GetAddress(), nullptr);
        EXPECT_EQ(allocator.deallocate(block, 20, 8), 20u) << "the size given is still the one returned";
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(ClassAllocator, SizeMismatchIsReportedAndServedAndArraysAreRefused)
    {
        VqTest::RecordingTrace trace;
        // Calls the operator directly with 100 bytes, as a larger derived class that inherits it
        // would. The mismatch is reported, but the block must really have room for the 100 bytes.
        void* block = ClassAllocated::operator new(100);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(malloc_usable_size(block), 100u);
        EXPECT_TRUE(trace.Saw("Size mismatch! Did you forget to declare the macro in derived class? Size: 100 sizeof(_Class): 24"));
        // Passes the size given to new and not sizeof the class, so the free describes the block
        // that was served.
        ClassAllocated::operator delete(block, 100);

        void* aligned = ClassAllocated::operator new(50, std::align_val_t(64));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
        // The aligned forms name the class itself in the message, whereas the plain form prints
        // the literal text sizeof(_Class).
        EXPECT_TRUE(trace.Saw("Size mismatch! Did you forget to declare the macro in derived class? Size: 50 sizeof(ClassAllocated): 24"));
        ClassAllocated::operator delete(aligned, 50, std::align_val_t(64));

        // The form that may answer null is checked the same way.
        trace.Clear();
        void* quiet = ClassAllocated::operator new(40, std::align_val_t(64), std::nothrow);
        ASSERT_NE(quiet, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(quiet) % 64, 0u);
        EXPECT_TRUE(trace.Saw("Size mismatch! Did you forget to declare the macro in derived class? Size: 40 sizeof(ClassAllocated): 24"));
        ClassAllocated::operator delete(quiet, 40, std::align_val_t(64));

        // Drops the mismatch reports so that the check for exactly one report below concerns the
        // array form alone.
        trace.Clear();
        // The array form answers null instead of storage, so the test has nothing to delete here.
        ClassAllocated* array = new ClassAllocated[2];
        EXPECT_EQ(array, nullptr);
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_EQ(trace.Asserts()[0].rfind("We DO NOT support array operators", 0), 0u);
    }

    // Too large for any allocator to serve: its new-expression must fail before
    // the constructor writes the first member.
    struct ClassTooLargeToAllocate
    {
        VQ_CLASS_ALLOCATOR(ClassTooLargeToAllocate, ClassTestChildAllocator)
        int m_first = 7;
        // Brings sizeof to 2^62 + 4 bytes. Having no initialiser, it adds no writes of its own to
        // the constructor.
        char m_rest[Unobtainable];
    };

    TEST(ClassAllocator, ExhaustionThrowsFromTheNewExpressionAndAnswersNullToTheNothrowForm)
    {
        VqTest::RecordingTrace trace;
        ClassTestChildAllocator& allocator = VQ::AllocatorInstance<ClassTestChildAllocator>::Get();
        const VQ::u64 before = allocator.NumAllocatedBytes();
        // The delete never runs, as the exception leaves the expression first; it is there to use
        // the result of new.
        EXPECT_THROW(delete new ClassTooLargeToAllocate, std::bad_alloc);
        EXPECT_THROW(ClassAllocated::operator new(Unobtainable, std::align_val_t(64)), std::bad_alloc);
        EXPECT_EQ(ClassAllocated::operator new(Unobtainable, std::align_val_t(64), std::nothrow), nullptr);
        // Three failed requests must leave nothing behind in the child's count.
        EXPECT_EQ(allocator.NumAllocatedBytes(), before);
        // The report names the parent, because the child draws its memory from SystemAllocator and
        // the failure happens there.
        EXPECT_TRUE(trace.HasAssert("SystemAllocator: Failed to allocate"));
    }

    TEST(ContainerAllocators, ForwardToTheGlobalInstances)
    {
        VQ::SystemAllocator& system = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        const VQ::u64 before = system.NumAllocatedBytes();
        // Has no count of its own to check; its blocks show up in the global SystemAllocator,
        // usable size included.
        VQStd::allocator allocator;
        VQ::AllocateAddress block = allocator.allocate(64, 16);
        EXPECT_EQ(block.GetAllocatedBytes(), 64u);
        EXPECT_EQ(system.NumAllocatedBytes(), before + malloc_usable_size(block));
        allocator.deallocate(block, 0, 16);
        EXPECT_EQ(system.NumAllocatedBytes(), before);
        // Separate instances compare equal, which tells a container that memory taken through one
        // may be given back through another.
        EXPECT_TRUE(VQStd::allocator() == VQStd::allocator());

        VQ::VQStdAlloc<TestChildAllocator> childAlloc;
        TestChildAllocator& child = VQ::AllocatorInstance<TestChildAllocator>::Get();
        const VQ::u64 childBefore = child.NumAllocatedBytes();
        void* childBlock = childAlloc.allocate(24, 8);
        // An exact 24 works for the same reason as in the class allocator tests: the request and
        // the usable size agree.
        EXPECT_EQ(child.NumAllocatedBytes(), childBefore + 24);
        childAlloc.deallocate(childBlock, 24, 8);
        EXPECT_EQ(child.NumAllocatedBytes(), childBefore);

        VQStd::stateless_allocator stateless;
        EXPECT_EQ(stateless.resize(nullptr, 10), 0u);
        EXPECT_FALSE(stateless.is_lock_free() || stateless.is_stale_read_allowed() || stateless.is_delayed_recycling());
        EXPECT_TRUE(stateless == VQStd::stateless_allocator());
    }
} // namespace
