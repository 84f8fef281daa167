/*
 * Registers the fixed joint type, which adds no attributes to the base joint.
 */
#include <pxr/usd/usdPhysics/fixedJoint.h>

#include <pxr/usd/usdPhysics/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdPhysicsFixedJoint, "PhysicsFixedJoint", UsdPhysics_RegisterSchemaTypes)
} // namespace pxr
