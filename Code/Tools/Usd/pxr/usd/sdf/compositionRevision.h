#pragma once
// What stages need to know to keep the prim compositions they computed.
//
// The composition revision is a process-wide count of the edits that can
// change compositions in ways a stage cannot follow one by one: a prim spec
// removed, an arc field ("references", "payload") or a default prim set or
// cleared, a layer's content replaced or its sublayers changed. A stage
// drops every composition it keeps once the count has moved.
//
// Prim specs added are counted apart, and the last of them are kept with
// their layer and path: a new spec changes only the composition of the prim
// at its path (an empty spec has no children and no arcs yet), so a stage
// whose compositions use no arcs drops just that one.
//
// Every other edit (properties, values, metadata) is read from the specs
// themselves and needs no count. Safe from any thread.

#include <pxr/usd/sdf/path.h>

#include <cstdint>
#include <vector>

namespace pxr
{
    class SdfLayer;

    std::uint64_t Sdf_GetCompositionRevision();
    void Sdf_BumpCompositionRevision();

    struct Sdf_PrimSpecAddition
    {
        // Only compared with the layers a stage holds, never followed.
        const SdfLayer* layer = nullptr;
        SdfPath path;
    };

    std::uint64_t Sdf_GetPrimSpecAdditionCount();
    void Sdf_NotePrimSpecAdded(const SdfLayer* layer, const SdfPath& path);
    // The additions numbered [since, until); false when some of them are no
    // longer kept (the caller then has to assume anything changed).
    bool Sdf_GetPrimSpecAdditions(std::uint64_t since, std::uint64_t until, std::vector<Sdf_PrimSpecAddition>& out);
} // namespace pxr
