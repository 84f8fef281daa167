#pragma once
// UsdPhysicsRigidBodyAPI: Makes a prim and its subtree one rigid body.

#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsRigidBodyAPI : public pxr::UsdAPISchemaBase
    {
        PXR_API_SCHEMA_MEMBERS(UsdPhysicsRigidBodyAPI)

        PXR_SCHEMA_ATTR(RigidBodyEnabled)
        PXR_SCHEMA_ATTR(KinematicEnabled)
        PXR_SCHEMA_ATTR(StartsAsleep)
        PXR_SCHEMA_ATTR(Velocity)
        PXR_SCHEMA_ATTR(AngularVelocity)
        PXR_SCHEMA_REL(SimulationOwner)
    };
} // namespace pxr
