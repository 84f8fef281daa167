/*
 * Advances a 48-bit state once per draw and builds each result from bit 16 upward, because the
 * lowest bits of such a generator repeat with short periods.
 */
#include <VqCore/Math/SimpleLcgRandom.h>

#include <cstring>

namespace VQ
{
    u64 SimpleLcgRandom::Step()
    {
        // The 64-bit product may wrap harmlessly: the mask keeps only the low 48 bits.
        m_seed = (m_seed * Multiplier + 0xBULL) & Mask;
        return m_seed;
    }

    unsigned int SimpleLcgRandom::GetRandom()
    {
        return static_cast<unsigned int>(Step() >> 16);
    }

    float SimpleLcgRandom::GetRandomFloat()
    {
        // Mantissa from the state, exponent of 1: a float in [1, 2).
        const u32 bits = 0x3F800000u | static_cast<u32>((Step() >> 16) & 0x7FFFFFu);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value - 1.0f;
    }
} // namespace VQ
