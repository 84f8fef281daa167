#pragma once
// A request memory allocator for the streamer and asset-stream tests: hands out
// malloc'ed buffers, optionally shorter than asked, and counts the buffers and
// locks still outstanding, so a test can see one that is never given back.

#include <VqCore/IO/Streamer/IStreamerTypes.h>

#include <atomic>
#include <cstdlib>

namespace VqStreamerTest
{
    //! Hands out malloc'ed buffers, optionally too small; counts what is outstanding.
    class CountingAllocator : public VQ::IO::IStreamerTypes::RequestMemoryAllocator
    {
    public:
        explicit CountingAllocator(VQ::u64 shortBy = 0)
            : m_shortBy(shortBy)
        {
        }
        void LockAllocator() override { ++m_locks; }
        void UnlockAllocator() override { --m_locks; }
        VQ::IO::IStreamerTypes::RequestMemoryAllocatorResult Allocate(VQ::u64 minimalSize, VQ::u64 recommendedSize, VQ::u64) override
        {
            m_lastMinimal = minimalSize;
            m_lastRecommended = recommendedSize;
            ++m_allocations;
            const VQ::u64 size = recommendedSize - m_shortBy;
            return { std::malloc(recommendedSize), size, 3 };
        }
        void Release(void* address) override
        {
            --m_allocations;
            std::free(address);
        }

        std::atomic<int> m_locks{ 0 };
        std::atomic<int> m_allocations{ 0 };
        VQ::u64 m_lastMinimal = 0;
        VQ::u64 m_lastRecommended = 0;
        VQ::u64 m_shortBy;
    };
} // namespace VqStreamerTest
