#pragma once
// A draw list: the entries of the draw items one view records for one draw
// list tag, and the two operations passes apply to merged lists: sorting by
// key and depth, and cutting into equal parts for parallel recording.

#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI.Reflect/DrawListSortType.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <span>

namespace VQ::RHI
{
    using DrawList = VQStd::vector<DrawItemProperties>;

    //! Unstable; ties of key and depth are ordered by item address, so the result does not
    //! depend on the input order. A type outside the four leaves the list as it is.
    void SortDrawList(DrawList& drawList, DrawListSortType sortType);

    //! Part index of count parts of equal size (the last may be shorter or empty).
    std::span<const DrawItemProperties> GetDrawListPartition(
        std::span<const DrawItemProperties> drawList, size_t partitionIndex, size_t partitionCount);
} // namespace VQ::RHI
