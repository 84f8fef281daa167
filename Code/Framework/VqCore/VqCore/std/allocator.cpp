/*
 * Forwards each request to the SystemAllocator instance that AllocatorInstance hands out, looked
 * up anew on every call. The object itself keeps no state, so a block obtained through one
 * allocator can be resized or returned through another.
 */
#include <VqCore/std/allocator.h>

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQStd
{
    VQ::AllocateAddress allocator::allocate(size_type byteSize, align_type alignment)
    {
        return VQ::AllocatorInstance<VQ::SystemAllocator>::Get().allocate(byteSize, alignment);
    }

    allocator::size_type allocator::deallocate(pointer ptr, size_type byteSize, align_type alignment)
    {
        return VQ::AllocatorInstance<VQ::SystemAllocator>::Get().deallocate(ptr, byteSize, alignment);
    }

    VQ::AllocateAddress allocator::reallocate(pointer ptr, size_type newSize, align_type alignment)
    {
        return VQ::AllocatorInstance<VQ::SystemAllocator>::Get().reallocate(ptr, newSize, alignment);
    }
} // namespace VQStd
