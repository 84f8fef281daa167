#pragma once
// UsdPhysicsRevoluteJoint: A hinge about "axis"; limits in degrees.

#include <pxr/usd/usdPhysics/joint.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsRevoluteJoint : public UsdPhysicsJoint
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdPhysicsRevoluteJoint, UsdPhysicsJoint)

        PXR_SCHEMA_ATTR(Axis)
        PXR_SCHEMA_ATTR(LowerLimit)
        PXR_SCHEMA_ATTR(UpperLimit)
    };
} // namespace pxr
