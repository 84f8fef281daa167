#include <pxr/usd/usdPhysics/meshCollisionAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(UsdPhysicsMeshCollisionAPI, "PhysicsMeshCollisionAPI")
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsMeshCollisionAPI, Approximation, "physics:approximation", Token, pxr::SdfVariabilityUniform)
} // namespace pxr
