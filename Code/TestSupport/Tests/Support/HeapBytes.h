#pragma once
// The bytes the C library's heap has handed out and not yet taken back: how a
// test sees that work fed from outside holds no more memory as more of it comes.

#include <malloc.h>

#include <cstdint>

namespace VqTest
{
    // AddressSanitizer and ThreadSanitizer replace the C library's heap and report nothing through
    // mallinfo2, so under them there is no heap to measure.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    inline constexpr bool HeapIsReplaced = true;
#else
    inline constexpr bool HeapIsReplaced = false;
#endif
    inline constexpr const char* HeapIsReplacedReason = "the C library's heap is replaced by the sanitizer's, which mallinfo2 does not measure";

    //! Heap and separately mapped blocks in use now.
    inline std::int64_t HeapBytesInUse()
    {
        const struct mallinfo2 info = ::mallinfo2();
        return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
    }
} // namespace VqTest
