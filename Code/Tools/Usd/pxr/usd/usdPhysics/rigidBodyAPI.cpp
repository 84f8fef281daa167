/*
 * Defines a rigid body's simulation flags, its initial velocities and the relationship to its
 * owning scene.
 */
#include <pxr/usd/usdPhysics/rigidBodyAPI.h>

namespace pxr
{
    // With nothing authored the body is enabled, dynamic, awake and at rest. StartsAsleep is
    // uniform because it describes only the start of the simulation; the other attributes may vary
    // over time.
    PXR_API_SCHEMA_NAME(UsdPhysicsRigidBodyAPI, "PhysicsRigidBodyAPI")
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsRigidBodyAPI, RigidBodyEnabled, "physics:rigidBodyEnabled", Bool, pxr::SdfVariabilityVarying, true)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsRigidBodyAPI, KinematicEnabled, "physics:kinematicEnabled", Bool, pxr::SdfVariabilityVarying, false)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsRigidBodyAPI, StartsAsleep, "physics:startsAsleep", Bool, pxr::SdfVariabilityUniform, false)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsRigidBodyAPI, Velocity, "physics:velocity", Vector3f, pxr::SdfVariabilityVarying, pxr::GfVec3f(0, 0, 0))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsRigidBodyAPI, AngularVelocity, "physics:angularVelocity", Vector3f, pxr::SdfVariabilityVarying, pxr::GfVec3f(0, 0, 0))
    PXR_SCHEMA_REL_IMPL(UsdPhysicsRigidBodyAPI, SimulationOwner, "physics:simulationOwner")
} // namespace pxr
