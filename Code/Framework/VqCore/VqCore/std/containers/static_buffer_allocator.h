#pragma once
// Inline storage handed out by a bump pointer. The pointer is kept as an offset
// so the storage stays valid when its owner is moved; it is never rewound.
// Copies start empty: addresses handed out belong to the storage they came from.

#include <VqCore/Debug/Report.h>

#include <cstddef>
#include <cstdint>

namespace VQStd
{
    template<std::size_t Size, std::size_t Alignment>
    class static_buffer_allocator
    {
    public:
        static_buffer_allocator() = default;
        static_buffer_allocator(const static_buffer_allocator&) {}
        static_buffer_allocator& operator=(const static_buffer_allocator&) { return *this; }

        //! Null, after the assertion, when the block does not fit in what is left.
        void* allocate(std::size_t byteSize, std::size_t alignment)
        {
            if (!can_allocate(byteSize, alignment))
            {
                VQ_Assert(false, "VQStd::static_buffer_allocator - run out of memory!");
                return nullptr;
            }
            const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(m_data);
            const std::uintptr_t start = aligned_start(alignment);
            m_used = static_cast<std::size_t>(start + byteSize - base);
            return reinterpret_cast<void*>(start);
        }

        //! Whether allocate would succeed; lets a caller that has somewhere else to go ask without failing.
        bool can_allocate(std::size_t byteSize, std::size_t alignment) const
        {
            return aligned_start(alignment) + byteSize <= reinterpret_cast<std::uintptr_t>(m_data) + Size;
        }

        //! Blocks are released only with the storage.
        void deallocate(void*, std::size_t) {}

        std::size_t get_allocated_size() const { return m_used; }
        const void* data() const { return m_data; }

    private:
        std::uintptr_t aligned_start(std::size_t alignment) const
        {
            const std::size_t align = alignment ? alignment : 1;
            return (reinterpret_cast<std::uintptr_t>(m_data) + m_used + align - 1) & ~static_cast<std::uintptr_t>(align - 1);
        }

        alignas(Alignment) unsigned char m_data[Size];
        std::size_t m_used = 0;
    };
} // namespace VQStd
