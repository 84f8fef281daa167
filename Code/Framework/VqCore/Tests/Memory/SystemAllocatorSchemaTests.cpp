#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/AllocatorManager.h>
#include <VqCore/Memory/HphaSchema.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>

namespace
{
    //! Bytes the C library has handed out (heap and mapped blocks); a released
    //! 64 KiB heap page shows here.
    std::size_t CLibraryBytesInUse()
    {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

    // AddressSanitizer and ThreadSanitizer replace the C library's heap and
    // report nothing through mallinfo2, so there is no heap to measure.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool CLibraryHeapIsReplaced = true;
#else
    constexpr bool CLibraryHeapIsReplaced = false;
#endif
    constexpr const char* CLibraryHeapIsReplacedReason = "the C library's heap is replaced by the sanitizer's, which mallinfo2 does not measure";

    TEST(SystemAllocatorSchema, GarbageCollectionReachesTheOwnedHeap)
    {
        if (CLibraryHeapIsReplaced)
        {
            GTEST_SKIP() << CLibraryHeapIsReplacedReason;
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
            const std::size_t cached = CLibraryBytesInUse();
            collect();
            EXPECT_GE(cached - CLibraryBytesInUse(), 65536u);
        }
    }

    TEST(SystemAllocatorSchema, CreateReplacesTheHeapWithAFreshOne)
    {
        VQ::SystemAllocator local;
        VQ::HphaSchema* first = local.GetSchema();
        ASSERT_NE(first, nullptr);
        void* block = first->allocate(100, 8);
        first->deallocate(block, 0, 0);
        const std::size_t cached = CLibraryBytesInUse();
        EXPECT_TRUE(local.Create());
        EXPECT_NE(local.GetSchema(), nullptr);
        EXPECT_NE(local.GetSchema(), first);
        EXPECT_EQ(local.GetSchema()->NumAllocatedBytes(), 0u);
        if (CLibraryHeapIsReplaced)
        {
            GTEST_SKIP() << CLibraryHeapIsReplacedReason;
        }
        // The old heap returned its page when it was destroyed.
        EXPECT_GE(cached - CLibraryBytesInUse(), 65536u);
    }
} // namespace
