/*
 * Defines the direction and magnitude of a scene's gravity.
 */
#include <pxr/usd/usdPhysics/scene.h>

#include <pxr/usd/usdPhysics/schemaTypes.h>

#include <limits>

namespace pxr
{
    // Both fallbacks are markers for "choose a default": a zero vector has no direction and can't
    // be normalized, and minus infinity is no usable magnitude.
    PXR_SCHEMA_TYPE_NAME(UsdPhysicsScene, "PhysicsScene", UsdPhysics_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsScene, GravityDirection, "physics:gravityDirection", Vector3f, pxr::SdfVariabilityVarying, pxr::GfVec3f(0, 0, 0))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsScene, GravityMagnitude, "physics:gravityMagnitude", Float, pxr::SdfVariabilityVarying, -std::numeric_limits<float>::infinity())
} // namespace pxr
