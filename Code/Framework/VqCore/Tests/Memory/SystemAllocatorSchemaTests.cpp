#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/AllocatorManager.h>
#include <VqCore/Memory/HphaSchema.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <Tests/Support/HeapBytes.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace
{
    // A released 64 KiB heap page shows in the C library's bytes in use.
    using VqTest::HeapBytesInUse;
    using VqTest::HeapIsReplaced;
    using VqTest::HeapIsReplacedReason;

    TEST(SystemAllocatorSchema, GarbageCollectionReachesTheOwnedHeap)
    {
        if (HeapIsReplaced)
        {
            GTEST_SKIP() << HeapIsReplacedReason;
        }
        VQ::SystemAllocator& system = VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        ASSERT_NE(system.GetSchema(), nullptr);
        const std::function<void()> collectors[] = {
            [&system] { system.GarbageCollect(); },
            [] { VQ::AllocatorManager::Instance().GarbageCollect(); },
        };
        for (const auto& collect : collectors)
        {
            collect();
            // The first small block makes the heap take a 64 KiB page, which
            // stays cached after the block is freed until garbage collection.
            void* block = system.GetSchema()->allocate(100, 8);
            ASSERT_NE(block, nullptr);
            system.GetSchema()->deallocate(block, 0, 0);
            const std::int64_t cached = HeapBytesInUse();
            collect();
            EXPECT_GE(cached - HeapBytesInUse(), 65536);
        }
    }

    TEST(SystemAllocatorSchema, CreateReplacesTheHeapWithAFreshOne)
    {
        VQ::SystemAllocator local;
        VQ::HphaSchema* first = local.GetSchema();
        ASSERT_NE(first, nullptr);
        void* block = first->allocate(100, 8);
        first->deallocate(block, 0, 0);
        const std::int64_t cached = HeapBytesInUse();
        EXPECT_TRUE(local.Create());
        EXPECT_NE(local.GetSchema(), nullptr);
        EXPECT_NE(local.GetSchema(), first);
        EXPECT_EQ(local.GetSchema()->NumAllocatedBytes(), 0u);
        if (HeapIsReplaced)
        {
            GTEST_SKIP() << HeapIsReplacedReason;
        }
        // The old heap returned its page when it was destroyed.
        EXPECT_GE(cached - HeapBytesInUse(), 65536);
    }
} // namespace
