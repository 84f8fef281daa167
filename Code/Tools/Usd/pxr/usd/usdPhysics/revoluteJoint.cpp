/*
 * Adds a hinge axis and an angle range to the base joint.
 */
#include <pxr/usd/usdPhysics/revoluteJoint.h>

#include <pxr/usd/usdPhysics/schemaTypes.h>

#include <limits>

namespace pxr
{
    // Attribute names and fallbacks equal those of the prismatic joint, so the prim type decides
    // whether a limit is an angle or a distance. Infinite limits let the hinge turn freely.
    PXR_SCHEMA_TYPE_NAME(UsdPhysicsRevoluteJoint, "PhysicsRevoluteJoint", UsdPhysics_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsRevoluteJoint, Axis, "physics:axis", Token, pxr::SdfVariabilityUniform, pxr::TfToken("X"))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsRevoluteJoint, LowerLimit, "physics:lowerLimit", Float, pxr::SdfVariabilityVarying, -std::numeric_limits<float>::infinity())
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsRevoluteJoint, UpperLimit, "physics:upperLimit", Float, pxr::SdfVariabilityVarying, std::numeric_limits<float>::infinity())
} // namespace pxr
