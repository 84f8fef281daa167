#pragma once
// A RapidJSON allocator over a fixed arena inside the allocator object, for
// writers that must not touch the heap. Blocks are handed out in order and
// never freed; the last block grows in place while the arena has room.
// Exhaustion is reported and answered with null, so callers that cannot
// bound their use must not rely on it.

#include <VqCore/Debug/Report.h>

#include <cstddef>
#include <cstring>

namespace VQ::Json
{
    template<size_t ArenaSize>
    class RapidjsonStackAllocator
    {
    public:
        static constexpr bool kNeedFree = false;

        void* Malloc(size_t size)
        {
            if (size == 0)
            {
                return nullptr;
            }
            const size_t start = AlignUp(m_used);
            if (start > ArenaSize || size > ArenaSize - start)
            {
                VQ_Assert(false, "Rapidjson stack allocator cannot fulfill allocation. Requested size %zu. Size remaining %lld", size,
                          static_cast<long long>(ArenaSize) - static_cast<long long>(m_used));
                return nullptr;
            }
            m_lastBlock = m_arena + start;
            m_used = start + size;
            return m_lastBlock;
        }

        void* Realloc(void* originalPtr, size_t originalSize, size_t newSize)
        {
            if (originalPtr == nullptr)
            {
                return Malloc(newSize);
            }
            if (newSize <= originalSize)
            {
                return originalPtr;
            }
            if (originalPtr == m_lastBlock)
            {
                const size_t start = static_cast<size_t>(m_lastBlock - m_arena);
                if (newSize > ArenaSize - start)
                {
                    VQ_Assert(false, "Rapidjson stack allocator cannot fulfill reallocation. Requested size %zu. Size remaining %lld", newSize,
                              static_cast<long long>(ArenaSize) - static_cast<long long>(m_used));
                    return nullptr;
                }
                m_used = start + newSize;
                return originalPtr;
            }
            void* block = Malloc(newSize);
            if (block)
            {
                std::memcpy(block, originalPtr, originalSize);
            }
            return block;
        }

        static void Free(void*) {}

        size_t GetUsed() const { return m_used; }

    private:
        static size_t AlignUp(size_t offset) { return (offset + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1); }

        alignas(std::max_align_t) char m_arena[ArenaSize];
        char* m_lastBlock = nullptr;
        size_t m_used = 0;
    };
} // namespace VQ::Json
