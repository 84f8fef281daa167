#pragma once
// UsdPhysicsFilteredPairsAPI: Objects that never collide with this one.

#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsFilteredPairsAPI : public pxr::UsdAPISchemaBase
    {
        PXR_API_SCHEMA_MEMBERS(UsdPhysicsFilteredPairsAPI)

        PXR_SCHEMA_REL(FilteredPairs)
    };
} // namespace pxr
