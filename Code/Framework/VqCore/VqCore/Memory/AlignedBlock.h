#pragma once
// The C-library calls shared by the allocators that bypass any heap of their own.

#include <VqCore/base.h>

namespace VQ::Internal
{
    //! memalign; null on failure.
    void* AlignedAlloc(u64 byteSize, u64 alignment);
    void AlignedFree(void* address);
    //! Usable size of a live block, 0 for null.
    u64 UsableSize(const void* address);
    //! A new aligned block holding the first min(old usable size, newSize) bytes;
    //! the old block is freed only on success. On failure reports and returns null.
    void* AlignedRealloc(void* address, u64 newSize, u64 alignment);
} // namespace VQ::Internal
