/*
 * Exercises the free-list allocator through its public calls, with a one-element pool allocator
 * beside it where both must treat a repeated release alike. Tests fill a small address range,
 * release blocks, run collections and compare the free ranges with exact offsets and sizes. A
 * release does not make memory reusable by itself: it is queued until enough GarbageCollect calls
 * have passed or GarbageCollectForce runs, so the order allocate, release, collect, inspect
 * matters throughout. No test shares an allocator with another.
 */
#include <Lumora/RHI/FreeListAllocator.h>
#include <Lumora/RHI/PoolAllocator.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VQ::RHI::FreeListAllocator;
    using VQ::RHI::FreeListSearchPolicy;
    using VQ::RHI::PoolAllocator;
    using VQ::RHI::VirtualAddress;

    // The default latency of 0 makes a release reusable at the first collection after it. The
    // default alignment of 16 applies even to requests that ask for 1, so tests whose blocks must
    // touch pass alignment 1 or use sizes that are multiples of 16.
    FreeListAllocator::Descriptor Range(uint64_t base, uint64_t capacity, FreeListSearchPolicy policy, uint64_t latency = 0,
        uint64_t alignment = 16)
    {
        FreeListAllocator::Descriptor descriptor;
        descriptor.m_baseAddress = VirtualAddress{ base };
        descriptor.m_minimumAlignment = alignment;
        descriptor.m_capacity = capacity;
        descriptor.m_releaseLatency = latency;
        descriptor.m_policy = policy;
        return descriptor;
    }

    //! The free ranges reachable from the head, as (offset, size) pairs in list order.
    std::vector<std::pair<uint64_t, uint64_t>> FreeRanges(const FreeListAllocator& allocator)
    {
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
        // Offsets count from the base address, not from zero: with base 16, a range at offset 250
        // starts at address 266. List order and splits are kept as found, so comparing the result
        // also shows whether neighbours were merged.
        for (auto handle = allocator.GetFirstFreeHandle(); !handle.IsNull(); handle = allocator.GetNode(handle).m_next)
        {
            ranges.emplace_back(allocator.GetNode(handle).m_offset, allocator.GetNode(handle).m_byteCount);
        }
        return ranges;
    }

    TEST(VirtualAddress, NullHasAllBitsSetAndZeroIsAnAddress)
    {
        // Null is 2^64 - 1 because zero has to stay usable: a default descriptor starts its range
        // at address 0, and the first block of such a range is returned as 0.
        EXPECT_EQ(VirtualAddress::Null.m_value, 18446744073709551615ull);
        EXPECT_TRUE(VirtualAddress().IsNull());
        EXPECT_EQ(VirtualAddress::CreateNull(), VirtualAddress::Null);
        EXPECT_FALSE(VirtualAddress::CreateZero().IsNull());
        EXPECT_EQ(VirtualAddress::CreateFromOffset(42).m_value, 42u);
        int local = 0;
        EXPECT_EQ(VirtualAddress::CreateFromPointer(&local).m_value, reinterpret_cast<uintptr_t>(&local));
        EXPECT_EQ(FreeListAllocator::Descriptor().m_baseAddress.m_value, 0u);
    }

    TEST(FreeListAllocator, AlignsTheAbsoluteAddressAndKeepsThePaddingWithTheAllocation)
    {
        FreeListAllocator allocator;
        // The request below asks for alignment 1, but the minimum of 256 from the descriptor wins.
        // From base 16 the next multiple of 256 is 256, which costs 240 bytes of padding, so the
        // remaining free range starts at offset 250.
        allocator.Init(Range(16, 4096, FreeListSearchPolicy::FirstFit, 0, 256));
        const VirtualAddress a = allocator.Allocate(10, 1);
        EXPECT_EQ(a.m_value, 256u);
        EXPECT_EQ(allocator.GetAllocatedByteCount(), 250u) << "240 bytes of padding plus 10";
        EXPECT_EQ(FreeRanges(allocator), (std::vector<std::pair<uint64_t, uint64_t>>{ { 250, 4096 - 250 } }));
        // The last argument is an offset from the base. Offset 0 is address 16 and needs 240 + 10
        // bytes; offset 240 is address 256, already aligned, and needs 10. For alignment 3,
        // address 16 moves up to 18, giving 2 + 10 = 12, which rounding by bit masks would get
        // wrong.
        EXPECT_EQ(allocator.GetRequiredSize(10, 256, 0), 250u);
        EXPECT_EQ(allocator.GetRequiredSize(10, 256, 240), 10u);
        EXPECT_EQ(allocator.GetRequiredSize(10, 3, 0), 12u) << "alignment need not be a power of two";

        // The returned address lies 240 bytes into the block, yet the release has to give back the
        // padding too. Otherwise the list would not return to the single range { 0, 4096 }.
        allocator.DeAllocate(a);
        allocator.GarbageCollectForce();
        EXPECT_EQ(FreeRanges(allocator), (std::vector<std::pair<uint64_t, uint64_t>>{ { 0, 4096 } }));
        EXPECT_EQ(allocator.GetAllocatedByteCount(), 0u);
    }

    TEST(FreeListAllocator, FirstFitTakesTheLowestRangeAndBestFitTheTightest)
    {
        struct Case
        {
            FreeListSearchPolicy m_policy;
            uint64_t m_expected;
        };
        for (const Case& c : { Case{ FreeListSearchPolicy::FirstFit, 0 }, Case{ FreeListSearchPolicy::BestFit, 500 } })
        {
            FreeListAllocator allocator;
            allocator.Init(Range(0, 1000, c.m_policy, 0, 1));
            // The four blocks, 300 + 200 + 100 + 400, fill all 1000 bytes. The blocks of 200 and
            // 400 stay held, which keeps the two released holes apart.
            const VirtualAddress low = allocator.Allocate(300, 1);
            allocator.Allocate(200, 1);
            const VirtualAddress high = allocator.Allocate(100, 1);
            allocator.Allocate(400, 1);
            allocator.DeAllocate(low);
            allocator.DeAllocate(high);
            allocator.GarbageCollect();
            ASSERT_EQ(FreeRanges(allocator), (std::vector<std::pair<uint64_t, uint64_t>>{ { 0, 300 }, { 500, 100 } }));
            // Both holes can take 100 bytes. First fit cuts them from the hole at 0, while best
            // fit picks the hole at 500 that matches exactly.
            EXPECT_EQ(allocator.Allocate(100, 1).m_value, c.m_expected) << static_cast<int>(c.m_policy);
            // 300 bytes are left in total, as 200 + 100 after first fit or as one range of 300
            // after best fit, so 301 cannot fit under either policy.
            EXPECT_TRUE(allocator.Allocate(301, 1).IsNull()) << "exhaustion gives Null";
        }
    }

    TEST(FreeListAllocator, FreedNeighboursMergeInAnyOrder)
    {
        // The six orders cover each way a block can meet free neighbours: in { 0, 1, 2 } it joins
        // the range before it, in { 2, 1, 0 } the range after it, and in { 0, 2, 1 } the last
        // block closes the gap between two ranges.
        const std::vector<std::vector<int>> orders = { { 0, 1, 2 }, { 2, 1, 0 }, { 1, 0, 2 }, { 0, 2, 1 }, { 1, 2, 0 }, { 2, 0, 1 } };
        for (const auto& order : orders)
        {
            FreeListAllocator allocator;
            allocator.Init(Range(0, 768, FreeListSearchPolicy::BestFit));
            // Braced initialisers are evaluated left to right, so blocks[i] starts at 256 * i and
            // the indices in the orders match positions in memory.
            const VirtualAddress blocks[] = { allocator.Allocate(256, 1), allocator.Allocate(256, 1), allocator.Allocate(256, 1) };
            EXPECT_TRUE(FreeRanges(allocator).empty());
            EXPECT_EQ(allocator.ComputeFragmentation(), 0.0f) << "everything allocated";
            for (int index : order)
            {
                allocator.DeAllocate(blocks[index]);
                allocator.GarbageCollect();
                // Two allocations remain after the first collected release, when there is one free
                // range whatever the order. After the second release the value depends on the
                // order: { 0, 2, 1 } then has two separate ranges of 256, so nothing is checked
                // there.
                if (allocator.GetAllocationCount() == 2)
                {
                    EXPECT_EQ(allocator.ComputeFragmentation(), 0.0f) << "one free block";
                }
            }
            EXPECT_EQ(FreeRanges(allocator), (std::vector<std::pair<uint64_t, uint64_t>>{ { 0, 768 } }))
                << order[0] << order[1] << order[2];
            EXPECT_EQ(allocator.ComputeFragmentation(), 0.0f);
            EXPECT_EQ(allocator.GetAllocationCount(), 0u);
        }
    }

    TEST(FreeListAllocator, FragmentationGrowsWithScatteredFreeRanges)
    {
        FreeListAllocator allocator;
        allocator.Init(Range(0, 1024, FreeListSearchPolicy::FirstFit));
        std::vector<VirtualAddress> blocks;
        for (int i = 0; i < 8; ++i)
        {
            blocks.push_back(allocator.Allocate(128, 1));
        }
        // Blocks 0, 2, 4 and 6 are released while the odd ones stay held between them, so no two
        // free ranges can merge. The expected 0.75 equals 1 - 128 / 512, the largest free range
        // against all free bytes.
        for (int i = 0; i < 8; i += 2)
        {
            allocator.DeAllocate(blocks[i]);
        }
        allocator.GarbageCollect();
        // Four free ranges of 128 in 512 free bytes.
        EXPECT_FLOAT_EQ(allocator.ComputeFragmentation(), 0.75f);
        EXPECT_EQ(FreeRanges(allocator).size(), 4u);
    }

    TEST(FreeListAllocator, ReleasesWaitForTheirLatencyAndForceCollectsAtOnce)
    {
        FreeListAllocator allocator;
        // With latency 2 the block comes back at the third collection after its release, one more
        // than the latency. The two collections below must therefore leave it unavailable.
        allocator.Init(Range(0, 256, FreeListSearchPolicy::FirstFit, 2));
        allocator.DeAllocate(allocator.Allocate(256, 1));
        EXPECT_EQ(allocator.GetAllocationCount(), 1u) << "queued garbage still counts";
        allocator.GarbageCollect();
        allocator.GarbageCollect();
        EXPECT_TRUE(allocator.Allocate(256, 1).IsNull()) << "still within its latency";
        allocator.GarbageCollect();
        const VirtualAddress again = allocator.Allocate(256, 1);
        EXPECT_EQ(again.m_value, 0u);

        allocator.DeAllocate(again);
        // The latency of 2 still applies to this allocator, so an ordinary collection here would
        // not yet return the block.
        allocator.GarbageCollectForce();
        EXPECT_EQ(allocator.Allocate(256, 1).m_value, 0u) << "forced collection makes it reusable at once";

        FreeListAllocator zeroLatency;
        zeroLatency.Init(Range(0, 256, FreeListSearchPolicy::FirstFit, 0));
        zeroLatency.DeAllocate(zeroLatency.Allocate(256, 1));
        EXPECT_TRUE(zeroLatency.Allocate(256, 1).IsNull()) << "nothing is reusable before a collection";
        zeroLatency.GarbageCollect();
        EXPECT_EQ(zeroLatency.Allocate(256, 1).m_value, 0u);
    }

    TEST(FreeListAllocator, BadReleasesAreReportedAndChangeNothing)
    {
        VqTest::RecordingTrace trace;
        FreeListAllocator allocator;
        // Valid addresses run from 1024 up to, but not including, 1536.
        allocator.Init(Range(1024, 512, FreeListSearchPolicy::FirstFit));
        const VirtualAddress a = allocator.Allocate(64, 1);
        const VirtualAddress b = allocator.Allocate(64, 1);
        EXPECT_TRUE(allocator.Allocate(0, 1).IsNull());

        // Three releases give two asserts: Null is ignored silently, 1536 is one past the last
        // byte and 1000 lies below the base.
        allocator.DeAllocate(VirtualAddress::Null);
        allocator.DeAllocate(VirtualAddress{ 1024 + 512 });
        allocator.DeAllocate(VirtualAddress{ 1000 });
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "offset is not valid for this allocator", "offset is not valid for this allocator" }));
        // The next check expects exactly one message, so the two above must be gone first.
        trace.Clear();

        allocator.DeAllocate(a);
        // The first release of this block is still queued here. The repeat must be reported and
        // must not lower the counters again, which leaves b with its 64 bytes at offset 64,
        // between the free ranges { 0, 64 } and { 128, 384 }.
        allocator.DeAllocate(a);
        allocator.GarbageCollect();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "address not valid for allocator" });
        EXPECT_EQ(allocator.GetAllocationCount(), 1u);
        EXPECT_EQ(allocator.GetAllocatedByteCount(), 64u);
        EXPECT_EQ(FreeRanges(allocator), (std::vector<std::pair<uint64_t, uint64_t>>{ { 0, 64 }, { 128, 384 } }));
        EXPECT_NE(b, a);
    }

    TEST(Allocators, AReleaseRepeatedAfterACollectionNeverFreesTheNextHolder)
    {
        // One block of 256 bytes; its second release comes a cycle after the first, so the first is collected
        // and the block handed to a new holder before the second would be.
        struct Case
        {
            const char* m_name;
            // Returns the base type, so one loop can drive both allocators through the same
            // interface.
            std::function<std::unique_ptr<VQ::RHI::Allocator>(uint64_t latency)> m_make;
        };
        const Case cases[] = {
            { "free list",
                [](uint64_t latency)
                {
                    auto allocator = std::make_unique<FreeListAllocator>();
                    allocator->Init(Range(0, 256, FreeListSearchPolicy::FirstFit, latency, 1));
                    return std::unique_ptr<VQ::RHI::Allocator>(std::move(allocator));
                } },
            { "pool",
                [](uint64_t latency)
                {
                    PoolAllocator::Descriptor descriptor;
                    descriptor.m_capacity = 256;
                    // Element size and capacity are equal, so the pool holds a single element and
                    // the next allocation has to reuse the released block.
                    descriptor.m_elementSize = 256;
                    descriptor.m_releaseLatency = latency;
                    auto allocator = std::make_unique<PoolAllocator>();
                    allocator->Init(descriptor);
                    return std::unique_ptr<VQ::RHI::Allocator>(std::move(allocator));
                } },
        };
        for (const Case& c : cases)
        {
            for (const uint64_t latency : { 0u, 1u, 2u })
            {
                const std::unique_ptr<VQ::RHI::Allocator> allocator = c.m_make(latency);
                const VirtualAddress first = allocator->Allocate(256, 1);
                VqTest::RecordingTrace trace;
                allocator->DeAllocate(first);
                allocator->GarbageCollect();
                // At latency 0 the first release has already been collected and the block is free;
                // at 1 or 2 it is still queued. The repeat must be rejected in both states.
                allocator->DeAllocate(first);
                // Together with the collection above this makes latency + 1 collections since the
                // first release, just enough to return the block.
                for (uint64_t cycle = 0; cycle < latency; ++cycle)
                {
                    allocator->GarbageCollect();
                }
                const VirtualAddress next = allocator->Allocate(256, 1);
                ASSERT_EQ(next.m_value, 0u) << c.m_name << ", latency " << latency;
                // Runs latency + 2 collections, one more than a release needs. Had the repeated
                // release been queued, it would have taken effect by now and freed the block under
                // its new holder.
                for (uint64_t cycle = 0; cycle <= latency + 1; ++cycle)
                {
                    allocator->GarbageCollect();
                }
                EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "address not valid for allocator" }) << c.m_name << ", latency " << latency;
                EXPECT_EQ(allocator->GetAllocationCount(), 1u) << c.m_name << ", latency " << latency;
                EXPECT_EQ(allocator->GetAllocatedByteCount(), 256u) << c.m_name << ", latency " << latency;
                EXPECT_TRUE(allocator->Allocate(256, 1).IsNull()) << "the held block is handed out once: " << c.m_name << ", latency " << latency;
            }
        }
    }

    TEST(FreeListAllocator, ARequestNearTheTopOfTheAddressRangeNeverFitsThroughWrapAround)
    {
        // Padding added to a request close to 2^64 bytes wraps to a small number; such a request must still not fit.
        struct Case
        {
            FreeListSearchPolicy m_policy;
            size_t m_byteCount;
        };
        // Base 16 with alignment 256 needs 240 bytes of padding. In 64 bits, Top - 10 plus 240
        // wraps to 229, Top to 239 and Top - 239 to exactly 0, and each of these would seem to fit
        // in 4096 bytes.
        constexpr size_t Top = std::numeric_limits<size_t>::max();
        for (const Case& c : { Case{ FreeListSearchPolicy::FirstFit, Top - 10 }, Case{ FreeListSearchPolicy::BestFit, Top - 10 },
                 Case{ FreeListSearchPolicy::FirstFit, Top - 239 }, Case{ FreeListSearchPolicy::BestFit, Top } })
        {
            FreeListAllocator allocator;
            allocator.Init(Range(16, 4096, c.m_policy, 0, 256));
            EXPECT_TRUE(allocator.Allocate(c.m_byteCount, 1).IsNull()) << c.m_byteCount;
            EXPECT_EQ(allocator.GetAllocationCount(), 0u) << c.m_byteCount;
            EXPECT_EQ(allocator.GetAllocatedByteCount(), 0u) << c.m_byteCount;
            EXPECT_EQ(FreeRanges(allocator), (std::vector<std::pair<uint64_t, uint64_t>>{ { 0, 4096 } })) << c.m_byteCount;
        }
    }

    TEST(FreeListAllocator, NodesAreRecycledAndShutdownEmptiesEverything)
    {
        FreeListAllocator allocator;
        allocator.Init(Range(0, 1024, FreeListSearchPolicy::FirstFit));
        // Each round splits the one free range and merges it back, so the number of nodes in use
        // at a time stays small however many rounds run.
        for (int round = 0; round < 100; ++round)
        {
            allocator.DeAllocate(allocator.Allocate(100, 1));
            allocator.GarbageCollect();
        }
        EXPECT_EQ(FreeRanges(allocator), (std::vector<std::pair<uint64_t, uint64_t>>{ { 0, 1024 } }));
        // Steady state reuses released nodes: a new node now comes from the released stack.
        const auto reused = allocator.CreateNode();
        // If rounds took fresh nodes instead of released ones, the index would have grown with the
        // hundred rounds.
        EXPECT_LT(reused.GetIndex(), 4u);

        // Still held when Shutdown runs, which has to reset both counters without waiting for a
        // release.
        allocator.Allocate(100, 1);
        allocator.Shutdown();
        EXPECT_EQ(allocator.GetAllocationCount(), 0u);
        EXPECT_EQ(allocator.GetAllocatedByteCount(), 0u);
        EXPECT_TRUE(allocator.Allocate(16, 1).IsNull()) << "an allocator that was shut down needs Init again";
        // A smaller range shows that Init starts afresh: its full 64 bytes can be handed out from
        // address 0.
        allocator.Init(Range(0, 64, FreeListSearchPolicy::FirstFit));
        EXPECT_EQ(allocator.Allocate(64, 1).m_value, 0u);
    }

    TEST(FreeListAllocator, CloneCopiesTheStateButNotTheDescriptor)
    {
        FreeListAllocator source;
        source.Init(Range(0, 1024, FreeListSearchPolicy::FirstFit));
        const VirtualAddress a = source.Allocate(100, 1);
        source.Allocate(100, 1);
        // Left uncollected on purpose, so the clone has to carry a queued release as well as live
        // state. The count is 2: this block and the one still held.
        source.DeAllocate(a);

        auto target = std::make_unique<FreeListAllocator>();
        target->Init(Range(4096, 2048, FreeListSearchPolicy::BestFit));
        source.Clone(target.get());
        EXPECT_EQ(target->GetDescriptor().m_baseAddress.m_value, 4096u);
        EXPECT_EQ(target->GetAllocationCount(), 2u);
        EXPECT_EQ(target->GetAllocatedByteCount(), source.GetAllocatedByteCount());
        // Free ranges hold offsets, so they match although the two allocators have different base
        // addresses.
        EXPECT_EQ(FreeRanges(*target), FreeRanges(source));
        // Carries out the target's own copy of the queued release. The source still counts 2
        // afterwards, so the two do not share a queue.
        target->GarbageCollect();
        EXPECT_EQ(target->GetAllocationCount(), 1u) << "the queued release came along";
        EXPECT_EQ(source.GetAllocationCount(), 2u);
    }
} // namespace
