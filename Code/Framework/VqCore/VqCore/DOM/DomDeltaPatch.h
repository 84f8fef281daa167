#pragma once
// The patch pair that turns one document value into another and back. The
// trees are compared breadth first, descending into objects, arrays and
// nodes, so a small change deep in a large tree gives a few small
// operations; arrays that differ in too many places are replaced whole.

#include <VqCore/DOM/DomPatch.h>
#include <VqCore/std/containers.h>

#include <limits>

namespace VQ::Dom
{
    struct DeltaPatchGenerationParameters
    {
        //! Differing elements in the common prefix at which an array is replaced whole; the maximum turns that off.
        u64 m_replaceThreshold = 3;
        //! True: elements added at the end are addressed by index; false: by the end-of-array entry.
        bool m_generateDenormalizedPaths = false;
        //! When set, whole-array replacement is considered only for pairs it accepts.
        VQStd::function<bool(const Value& before, const Value& after)> m_allowArrayReplacement;
    };

    struct DeltaPatchResult
    {
        Patch m_forwardPatch;
        Patch m_inversePatch;
    };

    //! Always succeeds; the inverse patch applied after the forward one restores before.
    DeltaPatchResult GenerateHierarchicalDeltaPatch(const Value& before, const Value& after, const DeltaPatchGenerationParameters& params = {});
} // namespace VQ::Dom
