/*
 * Defines the token that selects a mesh collider's approximation; the fallback "none" uses the
 * mesh itself.
 */
#include <pxr/usd/usdPhysics/meshCollisionAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(UsdPhysicsMeshCollisionAPI, "PhysicsMeshCollisionAPI")
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsMeshCollisionAPI, Approximation, "physics:approximation", Token, pxr::SdfVariabilityUniform, pxr::TfToken("none"))
} // namespace pxr
