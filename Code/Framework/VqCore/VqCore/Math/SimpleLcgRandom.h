#pragma once
// The 48-bit linear congruential generator: cheap, deterministic per seed and
// far from cryptographic. For reproducible sequences in tools and tests.

#include <VqCore/base.h>

namespace VQ
{
    class SimpleLcgRandom
    {
    public:
        SimpleLcgRandom() = default;
        explicit SimpleLcgRandom(u64 seed) { SetSeed(seed); }

        void SetSeed(u64 seed) { m_seed = (seed & Mask) ^ Multiplier; }
        //! Bits 16 to 47 of the next state.
        unsigned int GetRandom();
        //! A value in [0, 1) built from bits 16 to 38 of the next state.
        float GetRandomFloat();

    private:
        static constexpr u64 Multiplier = 0x5DEECE66DULL;
        static constexpr u64 Mask = (1ULL << 48) - 1;

        u64 Step();

        u64 m_seed = 1234ULL ^ Multiplier;
    };
} // namespace VQ
