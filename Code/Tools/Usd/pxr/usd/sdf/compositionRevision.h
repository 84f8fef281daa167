#pragma once
// A process-wide count of the edits that can change how a stage composes its
// prims: a prim spec added to or removed from any layer, an arc field
// ("references", "payload") set or cleared, a layer's content replaced or its
// sublayers changed. Stages keep the prim compositions they computed and
// compute them again once the count has moved; every other edit (properties,
// values, metadata) is read from the specs themselves and needs no count.
// Safe from any thread.

#include <cstdint>

namespace pxr
{
    std::uint64_t Sdf_GetCompositionRevision();
    void Sdf_BumpCompositionRevision();
} // namespace pxr
