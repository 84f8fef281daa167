/*
 * Gives the schema its name and its three varying float attributes their "physxJoint:" names and
 * fallbacks: 0 for armature and friction, 1000000 for maximum velocity.
 */
#include <pxr/usd/physxSchema/physxJointAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(PhysxSchemaPhysxJointAPI, "PhysxJointAPI")
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(PhysxSchemaPhysxJointAPI, Armature, "physxJoint:armature", Float, pxr::SdfVariabilityVarying, 0.0f)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(PhysxSchemaPhysxJointAPI, JointFriction, "physxJoint:jointFriction", Float, pxr::SdfVariabilityVarying, 0.0f)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(PhysxSchemaPhysxJointAPI, MaxJointVelocity, "physxJoint:maxJointVelocity", Float, pxr::SdfVariabilityVarying, 1000000.0f)
} // namespace pxr
