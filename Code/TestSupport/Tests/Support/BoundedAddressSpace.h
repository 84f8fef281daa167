#pragma once
// Bounds the address space of a test's child process, so that a reader that
// would fill memory fails there instead of filling the machine.
// ThreadSanitizer and AddressSanitizer map their shadow memory into the
// address space and cannot start under such a bound ("failed to mmap"); under
// them the child runs unbounded, and only its time limit holds.

#include <sys/resource.h>

namespace VqTest
{
    inline void BoundAddressSpace(rlim_t bytes)
    {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        static_cast<void>(bytes);
#else
        const rlimit limit{ bytes, bytes };
        ::setrlimit(RLIMIT_AS, &limit);
#endif
    }
} // namespace VqTest
