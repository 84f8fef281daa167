#pragma once
// UsdPhysicsArticulationRootAPI: The root of a reduced-coordinate articulation.

#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsArticulationRootAPI : public pxr::UsdAPISchemaBase
    {
        PXR_API_SCHEMA_MEMBERS(UsdPhysicsArticulationRootAPI)

    };
} // namespace pxr
