#pragma once
// The hash combination that keys the hardware interface's caches and barrier
// pairs: the seed becomes seed xor (value + 0x9e3779b9 + (seed << 6) + (seed >> 2)),
// in unsigned 64-bit arithmetic.

#include <VqCore/Utils/HashCombine.h>

#include <cstdint>

namespace VQ::RHI
{
    constexpr void HashCombine64(uint64_t& seed, uint64_t value)
    {
        seed = VQ::HashCombine64(seed, value);
    }
} // namespace VQ::RHI
