#include <Lumora/RHI/FreeListAllocator.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using VQ::RHI::FreeListAllocator;
    using VQ::RHI::VirtualAddress;

    FreeListAllocator::Descriptor Range(uint64_t base, uint64_t capacity, FreeListAllocator::Policy policy, uint32_t latency = 0)
    {
        FreeListAllocator::Descriptor descriptor;
        descriptor.m_addressBase = VirtualAddress{ base };
        descriptor.m_alignmentInBytes = 16;
        descriptor.m_capacityInBytes = capacity;
        descriptor.m_garbageCollectLatency = latency;
        descriptor.m_policy = policy;
        return descriptor;
    }

    TEST(FreeListAllocator, PlacesAlignedBlocksByPolicyAndCoalescesFreedOnes)
    {
        for (auto policy : { FreeListAllocator::Policy::FirstFit, FreeListAllocator::Policy::BestFit })
        {
            FreeListAllocator allocator;
            allocator.Init(Range(1000, 1024, policy));
            const VirtualAddress a = allocator.Allocate(200, 1);
            const VirtualAddress b = allocator.Allocate(100, 64);
            const VirtualAddress c = allocator.Allocate(300, 1);
            EXPECT_EQ(a.m_ptr, 1000u);
            EXPECT_EQ(b.m_ptr, 1000u + 256) << "offset aligned to 64, not the address";
            EXPECT_EQ(c.m_ptr, 1000u + 368);
            EXPECT_EQ(allocator.GetAllocationCount(), 3u);
            EXPECT_TRUE(allocator.Allocate(0, 1).IsNull());
            EXPECT_TRUE(allocator.Allocate(2000, 1).IsNull());

            allocator.DeAllocate(a);
            allocator.GarbageCollectForce();
            // Free now: [0, 256) and [668, 1024). First fit takes the first, best fit the smaller one that fits.
            const VirtualAddress d = allocator.Allocate(240, 1);
            EXPECT_EQ(d.m_ptr, 1000u) << static_cast<int>(policy);
            allocator.DeAllocate(d);
            const VirtualAddress e = allocator.Allocate(250, 1);
            EXPECT_EQ(e.m_ptr, 1000u + 672) << "d's bytes are garbage until collected";
            EXPECT_GT(allocator.ComputeFragmentation(), 0.0f);

            allocator.DeAllocate(b);
            allocator.DeAllocate(c);
            allocator.DeAllocate(e);
            allocator.GarbageCollectForce();
            EXPECT_EQ(allocator.GetAllocationCount(), 0u);
            EXPECT_EQ(allocator.Allocate(1024, 1).m_ptr, 1000u) << "every freed block merged back into one";
        }
    }

    TEST(FreeListAllocator, BestFitChoosesTheSmallestFittingBlock)
    {
        FreeListAllocator allocator;
        allocator.Init(Range(0, 1024, FreeListAllocator::Policy::BestFit));
        const VirtualAddress big = allocator.Allocate(512, 1);
        const VirtualAddress keep = allocator.Allocate(256, 1);
        const VirtualAddress small = allocator.Allocate(128, 1);
        allocator.Allocate(128, 1);
        allocator.DeAllocate(big);
        allocator.DeAllocate(small);
        allocator.GarbageCollectForce();
        EXPECT_EQ(allocator.Allocate(100, 1).m_ptr, small.m_ptr);
        EXPECT_NE(keep.m_ptr, big.m_ptr);
    }

    TEST(FreeListAllocator, GarbageWaitsForItsLatencyAndBadAddressesAreReported)
    {
        VqTest::RecordingTrace trace;
        FreeListAllocator allocator;
        allocator.Init(Range(0, 256, FreeListAllocator::Policy::FirstFit, 2));
        const VirtualAddress a = allocator.Allocate(256, 1);
        allocator.DeAllocate(a);
        EXPECT_EQ(allocator.GetAllocationCount(), 0u);
        allocator.GarbageCollect();
        allocator.GarbageCollect();
        EXPECT_TRUE(allocator.Allocate(256, 1).IsNull()) << "still within its latency";
        allocator.GarbageCollect();
        EXPECT_EQ(allocator.Allocate(256, 1).m_ptr, 0u);

        allocator.DeAllocate(VirtualAddress::CreateNull());
        allocator.DeAllocate(VirtualAddress{ 9999 });
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "offset is not valid for this allocator" });
        EXPECT_EQ(FreeListAllocator().ComputeFragmentation(), 0.0f);
    }
} // namespace
