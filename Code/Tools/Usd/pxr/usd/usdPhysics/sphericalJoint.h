#pragma once
// UsdPhysicsSphericalJoint: A ball joint with an optional cone limit about "axis".

#include <pxr/usd/usdPhysics/joint.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsSphericalJoint : public UsdPhysicsJoint
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdPhysicsSphericalJoint, UsdPhysicsJoint)

        PXR_SCHEMA_ATTR(Axis)
        PXR_SCHEMA_ATTR(ConeAngle0Limit)
        PXR_SCHEMA_ATTR(ConeAngle1Limit)
    };
} // namespace pxr
