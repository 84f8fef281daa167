/*
 * Adds a slide axis and a travel range to the base joint.
 */
#include <pxr/usd/usdPhysics/prismaticJoint.h>

#include <pxr/usd/usdPhysics/schemaTypes.h>

#include <limits>

namespace pxr
{
    // The axis is uniform, so it can't vary over time, while the limits can. The infinite
    // fallbacks leave the slider unbounded on both sides until a limit is authored.
    PXR_SCHEMA_TYPE_NAME(UsdPhysicsPrismaticJoint, "PhysicsPrismaticJoint", UsdPhysics_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsPrismaticJoint, Axis, "physics:axis", Token, pxr::SdfVariabilityUniform, pxr::TfToken("X"))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsPrismaticJoint, LowerLimit, "physics:lowerLimit", Float, pxr::SdfVariabilityVarying, -std::numeric_limits<float>::infinity())
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsPrismaticJoint, UpperLimit, "physics:upperLimit", Float, pxr::SdfVariabilityVarying, std::numeric_limits<float>::infinity())
} // namespace pxr
