#pragma once
// The allocator of the memory system's own bookkeeping: direct C-library
// calls, so debugging containers never recurse into the allocators they observe.

#include <VqCore/base.h>

namespace VQStd
{
    class stateless_allocator
    {
    public:
        using pointer = void*;
        using size_type = VQ::u64;
        using align_type = VQ::u64;

        pointer allocate(size_type byteSize, align_type alignment = 1);
        //! Size and alignment are not needed by the C library.
        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0);
        //! Null when the new block cannot be obtained; the old block is then kept.
        pointer reallocate(pointer ptr, size_type newSize, align_type alignment = 1);
        //! Blocks are never resized in place.
        size_type resize(pointer, size_type) { return 0; }

        bool is_lock_free() const { return false; }
        bool is_stale_read_allowed() const { return false; }
        bool is_delayed_recycling() const { return false; }

        bool operator==(const stateless_allocator&) const { return true; }
    };
} // namespace VQStd
