/*
 * Adds an axis and two cone angles to the base joint.
 */
#include <pxr/usd/usdPhysics/sphericalJoint.h>

#include <pxr/usd/usdPhysics/schemaTypes.h>

namespace pxr
{
    // The cone angles fall back to -1, a negative marker for "no limit"; 0 would instead be a real
    // limit that allows no swing. The axis is the cone's center line.
    PXR_SCHEMA_TYPE_NAME(UsdPhysicsSphericalJoint, "PhysicsSphericalJoint", UsdPhysics_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsSphericalJoint, Axis, "physics:axis", Token, pxr::SdfVariabilityUniform, pxr::TfToken("X"))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsSphericalJoint, ConeAngle0Limit, "physics:coneAngle0Limit", Float, pxr::SdfVariabilityVarying, -1.0f)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsSphericalJoint, ConeAngle1Limit, "physics:coneAngle1Limit", Float, pxr::SdfVariabilityVarying, -1.0f)
} // namespace pxr
