#pragma once
// UsdPhysicsFixedJoint: A joint that removes every degree of freedom.

#include <pxr/usd/usdPhysics/joint.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsFixedJoint : public UsdPhysicsJoint
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdPhysicsFixedJoint, UsdPhysicsJoint)

    };
} // namespace pxr
