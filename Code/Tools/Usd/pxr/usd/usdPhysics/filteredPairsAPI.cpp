/*
 * Names the pair filter schema and its single relationship, which lists the filtered objects.
 */
#include <pxr/usd/usdPhysics/filteredPairsAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(UsdPhysicsFilteredPairsAPI, "PhysicsFilteredPairsAPI")
    PXR_SCHEMA_REL_IMPL(UsdPhysicsFilteredPairsAPI, FilteredPairs, "physics:filteredPairs")
} // namespace pxr
