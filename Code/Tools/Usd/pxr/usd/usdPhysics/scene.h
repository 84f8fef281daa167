#pragma once
// UsdPhysicsScene: The physics scene: gravity of the simulation.

#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsScene : public pxr::UsdTyped
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdPhysicsScene, pxr::UsdTyped)

        PXR_SCHEMA_ATTR(GravityDirection)
        PXR_SCHEMA_ATTR(GravityMagnitude)
    };
} // namespace pxr
