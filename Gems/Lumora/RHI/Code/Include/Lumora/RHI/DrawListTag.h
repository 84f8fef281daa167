#pragma once
// Draw-list tags: the renderer's names of draw lists as 8-bit indices (null
// 255), 64 of them, and the 64-bit mask with bit i for tag i.

#include <Lumora/RHI/TagRegistry.h>

#include <bitset>

namespace VQ::RHI
{
    inline constexpr size_t DrawListTagCountMax = 64;
    using DrawListTagRegistry = TagRegistry<uint8_t, DrawListTagCountMax>;
    using DrawListTag = DrawListTagRegistry::TagType;
    using DrawListMask = std::bitset<DrawListTagCountMax>;
} // namespace VQ::RHI
