#include <pxr/usd/usdPhysics/prismaticJoint.h>

#include <pxr/usd/usdPhysics/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdPhysicsPrismaticJoint, "PhysicsPrismaticJoint", UsdPhysics_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsPrismaticJoint, Axis, "physics:axis", Token, pxr::SdfVariabilityUniform)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsPrismaticJoint, LowerLimit, "physics:lowerLimit", Float, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsPrismaticJoint, UpperLimit, "physics:upperLimit", Float, pxr::SdfVariabilityVarying)
} // namespace pxr
