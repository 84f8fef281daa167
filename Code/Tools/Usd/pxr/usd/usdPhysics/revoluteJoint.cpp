#include <pxr/usd/usdPhysics/revoluteJoint.h>

#include <pxr/usd/usdPhysics/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdPhysicsRevoluteJoint, "PhysicsRevoluteJoint", UsdPhysics_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsRevoluteJoint, Axis, "physics:axis", Token, pxr::SdfVariabilityUniform)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsRevoluteJoint, LowerLimit, "physics:lowerLimit", Float, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsRevoluteJoint, UpperLimit, "physics:upperLimit", Float, pxr::SdfVariabilityVarying)
} // namespace pxr
