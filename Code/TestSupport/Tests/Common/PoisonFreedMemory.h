#pragma once
// While the object lives, memory given back to the C allocator is filled with
// a pattern, so that code still using an object it destroyed reads garbage
// pointers and crashes at once instead of carrying on quietly on the stale
// bytes. For the tests of re-entry and lifetime cases whose fault is a use
// after free; restores the allocator's normal behaviour when it goes.

#include <malloc.h>

namespace VqTest
{
    class ScopedFreedMemoryPoison
    {
    public:
        ScopedFreedMemoryPoison() { ::mallopt(M_PERTURB, 0xa5); }
        ~ScopedFreedMemoryPoison() { ::mallopt(M_PERTURB, 0); }
        ScopedFreedMemoryPoison(const ScopedFreedMemoryPoison&) = delete;
        ScopedFreedMemoryPoison& operator=(const ScopedFreedMemoryPoison&) = delete;
    };
} // namespace VqTest
