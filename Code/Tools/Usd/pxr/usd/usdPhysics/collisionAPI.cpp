/*
 * Defines a collider's on/off flag and the relationship to its simulation owner.
 */
#include <pxr/usd/usdPhysics/collisionAPI.h>

namespace pxr
{
    // The flag falls back to true, so applying the schema is enough.
    PXR_API_SCHEMA_NAME(UsdPhysicsCollisionAPI, "PhysicsCollisionAPI")
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsCollisionAPI, CollisionEnabled, "physics:collisionEnabled", Bool, pxr::SdfVariabilityVarying, true)
    PXR_SCHEMA_REL_IMPL(UsdPhysicsCollisionAPI, SimulationOwner, "physics:simulationOwner")
} // namespace pxr
