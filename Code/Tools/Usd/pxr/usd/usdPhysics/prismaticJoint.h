#pragma once
// UsdPhysicsPrismaticJoint: A slider along "axis"; limits in distance units.

#include <pxr/usd/usdPhysics/joint.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsPrismaticJoint : public UsdPhysicsJoint
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdPhysicsPrismaticJoint, UsdPhysicsJoint)

        PXR_SCHEMA_ATTR(Axis)
        PXR_SCHEMA_ATTR(LowerLimit)
        PXR_SCHEMA_ATTR(UpperLimit)
    };
} // namespace pxr
