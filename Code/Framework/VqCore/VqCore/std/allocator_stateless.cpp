/*
 * Passes requests straight to the aligned block helpers and keeps no state or size records of its
 * own.
 */
#include <VqCore/std/allocator_stateless.h>

#include <VqCore/Memory/AlignedBlock.h>

namespace VQStd
{
    stateless_allocator::pointer stateless_allocator::allocate(size_type byteSize, align_type alignment)
    {
        return VQ::Internal::AlignedAlloc(byteSize, alignment);
    }

    stateless_allocator::size_type stateless_allocator::deallocate(pointer ptr, size_type byteSize, align_type)
    {
        VQ::Internal::AlignedFree(ptr);
        // Echoes the caller's figure, so a call with the default size returns 0 whatever the block
        // held.
        return byteSize;
    }

    stateless_allocator::pointer stateless_allocator::reallocate(pointer ptr, size_type newSize, align_type alignment)
    {
        return VQ::Internal::AlignedRealloc(ptr, newSize, alignment);
    }
} // namespace VQStd
