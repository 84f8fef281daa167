#pragma once
// Fixed-width types and the handful of compiler helpers every core header uses.

#include <cstddef>
#include <cstdint>

namespace VQ
{
    using u8 = std::uint8_t;
    using u16 = std::uint16_t;
    using u32 = std::uint32_t;
    using u64 = std::uint64_t;
    using s8 = std::int8_t;
    using s16 = std::int16_t;
    using s32 = std::int32_t;
    using s64 = std::int64_t;
} // namespace VQ

#define VQ_FUNCTION_SIGNATURE __PRETTY_FUNCTION__
#define VQ_FORCE_INLINE inline __attribute__((always_inline))
#define VQ_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#define VQ_UNUSED(x) (void)(x)
