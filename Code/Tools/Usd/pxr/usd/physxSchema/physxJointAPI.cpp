#include <pxr/usd/physxSchema/physxJointAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(PhysxSchemaPhysxJointAPI, "PhysxJointAPI")
    PXR_SCHEMA_ATTR_IMPL(PhysxSchemaPhysxJointAPI, Armature, "physxJoint:armature", Float, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(PhysxSchemaPhysxJointAPI, JointFriction, "physxJoint:jointFriction", Float, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(PhysxSchemaPhysxJointAPI, MaxJointVelocity, "physxJoint:maxJointVelocity", Float, pxr::SdfVariabilityVarying)
} // namespace pxr
