#pragma once
// UsdPhysicsCollisionAPI: Makes a geometric prim a collider.

#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsCollisionAPI : public pxr::UsdAPISchemaBase
    {
        PXR_API_SCHEMA_MEMBERS(UsdPhysicsCollisionAPI)

        PXR_SCHEMA_ATTR(CollisionEnabled)
        PXR_SCHEMA_REL(SimulationOwner)
    };
} // namespace pxr
