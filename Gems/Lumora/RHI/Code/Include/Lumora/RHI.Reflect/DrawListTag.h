#pragma once
// Draw-list tags as values: the renderer's names of draw lists as 8-bit
// indices (null 255), 64 of them, and the 64-bit mask with bit i for tag i.
// The runtime's registry (RHI/DrawListTag.h) hands them out by name.

#include <Lumora/RHI.Reflect/Handle.h>

#include <bitset>
#include <cstddef>
#include <cstdint>

namespace VQ::RHI
{
    inline constexpr size_t DrawListTagCountMax = 64;
    using DrawListTag = Handle<uint8_t>;
    using DrawListMask = std::bitset<DrawListTagCountMax>;
} // namespace VQ::RHI
