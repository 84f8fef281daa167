#pragma once
// The two small hashes that stored values and caches of several modules rely on:
// folding one hash into a running seed, and 64-bit FNV-1a over text whose bytes
// are sign-extended first. Their results are stored, so they must never change.

#include <VqCore/base.h>

#include <string_view>

namespace VQ
{
    //! seed XOR (value + 0x9E3779B9 + (seed << 6) + (seed >> 2)), wrapping.
    constexpr u64 HashCombine64(u64 seed, u64 value)
    {
        return seed ^ (value + 0x9E3779B9ull + (seed << 6) + (seed >> 2));
    }

    //! FNV-1a with offset basis 0xCBF29CE484222325 and prime 0x100000001B3; each byte is
    //! sign-extended to 64 bits before it is mixed in. Empty text gives the offset basis.
    constexpr u64 Fnv1a64SignExtended(std::string_view text)
    {
        u64 hash = 0xCBF29CE484222325ull;
        for (char c : text)
        {
            hash ^= static_cast<u64>(static_cast<s64>(static_cast<signed char>(c)));
            hash *= 0x100000001B3ull;
        }
        return hash;
    }
} // namespace VQ
