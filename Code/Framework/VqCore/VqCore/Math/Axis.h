#pragma once
// The local axis that a look-at frame points at its target.

#include <cstdint>

namespace VQ::Constants
{
    enum class Axis : std::uint8_t
    {
        PositiveX = 0,
        NegativeX = 1,
        PositiveY = 2,
        NegativeY = 3,
        PositiveZ = 4,
        NegativeZ = 5,
    };
} // namespace VQ::Constants
