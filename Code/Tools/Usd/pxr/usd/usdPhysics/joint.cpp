/*
 * Defines what the joint types share: the two bodies, a local frame in each, the enable and
 * collision flags, and the break thresholds. The derived joints add their own axis and limits.
 */
#include <pxr/usd/usdPhysics/joint.h>

#include <pxr/usd/usdPhysics/schemaTypes.h>

#include <limits>

namespace pxr
{
    // Unauthored frames sit at the body origin without rotation, as GfQuatf takes the real part
    // first and (1, 0, 0, 0) is the identity. Infinite break thresholds mean the joint never
    // breaks. "physics:collisionEnabled" is also the name the collider schema uses, but here it
    // falls back to false and concerns collision between the two jointed bodies.
    PXR_SCHEMA_TYPE_NAME(UsdPhysicsJoint, "PhysicsJoint", UsdPhysics_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsJoint, LocalPos0, "physics:localPos0", Point3f, pxr::SdfVariabilityVarying, pxr::GfVec3f(0, 0, 0))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsJoint, LocalRot0, "physics:localRot0", Quatf, pxr::SdfVariabilityVarying, pxr::GfQuatf(1, 0, 0, 0))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsJoint, LocalPos1, "physics:localPos1", Point3f, pxr::SdfVariabilityVarying, pxr::GfVec3f(0, 0, 0))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsJoint, LocalRot1, "physics:localRot1", Quatf, pxr::SdfVariabilityVarying, pxr::GfQuatf(1, 0, 0, 0))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsJoint, JointEnabled, "physics:jointEnabled", Bool, pxr::SdfVariabilityVarying, true)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsJoint, CollisionEnabled, "physics:collisionEnabled", Bool, pxr::SdfVariabilityVarying, false)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsJoint, ExcludeFromArticulation, "physics:excludeFromArticulation", Bool, pxr::SdfVariabilityUniform, false)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsJoint, BreakForce, "physics:breakForce", Float, pxr::SdfVariabilityVarying, std::numeric_limits<float>::infinity())
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsJoint, BreakTorque, "physics:breakTorque", Float, pxr::SdfVariabilityVarying, std::numeric_limits<float>::infinity())
    PXR_SCHEMA_REL_IMPL(UsdPhysicsJoint, Body0, "physics:body0")
    PXR_SCHEMA_REL_IMPL(UsdPhysicsJoint, Body1, "physics:body1")
} // namespace pxr
