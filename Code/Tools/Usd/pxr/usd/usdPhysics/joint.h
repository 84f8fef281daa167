#pragma once
// UsdPhysicsJoint: A joint between two bodies, each with the joint frame in its own space.

#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsJoint : public UsdGeomImageable
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdPhysicsJoint, UsdGeomImageable)

        PXR_SCHEMA_ATTR(LocalPos0)
        PXR_SCHEMA_ATTR(LocalRot0)
        PXR_SCHEMA_ATTR(LocalPos1)
        PXR_SCHEMA_ATTR(LocalRot1)
        PXR_SCHEMA_ATTR(JointEnabled)
        PXR_SCHEMA_ATTR(CollisionEnabled)
        PXR_SCHEMA_ATTR(ExcludeFromArticulation)
        PXR_SCHEMA_ATTR(BreakForce)
        PXR_SCHEMA_ATTR(BreakTorque)
        PXR_SCHEMA_REL(Body0)
        PXR_SCHEMA_REL(Body1)
    };
} // namespace pxr
