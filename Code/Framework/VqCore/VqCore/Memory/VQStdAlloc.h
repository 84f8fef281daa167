#pragma once
// Container allocator over the global instance of an allocator type, for
// containers whose elements must come from a particular allocator.

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/IAllocator.h>

namespace VQ
{
    template<class Allocator>
    class VQStdAlloc
    {
    public:
        using pointer = void*;
        using size_type = u64;
        using align_type = u64;

        AllocateAddress allocate(size_type byteSize, align_type alignment = 1)
        {
            return AllocatorInstance<Allocator>::Get().allocate(byteSize, alignment);
        }
        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0)
        {
            return AllocatorInstance<Allocator>::Get().deallocate(ptr, byteSize, alignment);
        }
        AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment = 1)
        {
            return AllocatorInstance<Allocator>::Get().reallocate(ptr, newSize, alignment);
        }

        bool operator==(const VQStdAlloc&) const { return true; }
    };
} // namespace VQ
