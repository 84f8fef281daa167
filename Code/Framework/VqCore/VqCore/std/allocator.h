#pragma once
// The container layer's default allocator: stateless, forwards to the system
// allocator's global instance. All instances compare equal.

#include <VqCore/Memory/AllocateAddress.h>

namespace VQStd
{
    class allocator
    {
    public:
        using pointer = void*;
        using size_type = VQ::u64;
        using align_type = VQ::u64;

        VQ::AllocateAddress allocate(size_type byteSize, align_type alignment = 1);
        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0);
        VQ::AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment = 1);

        bool operator==(const allocator&) const { return true; }
    };
} // namespace VQStd
