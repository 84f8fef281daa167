#pragma once
// The registry that hands out draw-list tags by name (the tag values are in
// RHI.Reflect/DrawListTag.h).

#include <Lumora/RHI.Reflect/DrawListTag.h>
#include <Lumora/RHI/TagRegistry.h>

#include <type_traits>

namespace VQ::RHI
{
    using DrawListTagRegistry = TagRegistry<uint8_t, DrawListTagCountMax>;
    static_assert(std::is_same_v<DrawListTagRegistry::TagType, DrawListTag>, "The registry hands out the tag values");
} // namespace VQ::RHI
