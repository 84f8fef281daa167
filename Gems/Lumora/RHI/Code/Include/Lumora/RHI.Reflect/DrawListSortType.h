#pragma once
// How a merged draw list is ordered before it is recorded.

#include <Lumora/RHI.Reflect/Base.h>

#include <cstdint>

namespace VQ::RHI
{
    enum class DrawListSortType : uint32_t
    {
        KeyThenDepth = 0,
        KeyThenReverseDepth,
        DepthThenKey,
        ReverseDepthThenKey
    };
    VQ_RHI_ENUM_TYPE_INFO(DrawListSortType, "DrawListSortType", "{08B20AB9-34F2-4AB3-B58C-7DB6848E8E85}")
} // namespace VQ::RHI
