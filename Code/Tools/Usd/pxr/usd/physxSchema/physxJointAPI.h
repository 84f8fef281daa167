/*
 * Declares the schema class through macros; each attribute named here has a matching fallback line
 * in physxJointAPI.cpp.
 */
#pragma once
// PhysxSchemaPhysxJointAPI: PhysX joint properties.

#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class PhysxSchemaPhysxJointAPI : public pxr::UsdAPISchemaBase
    {
        PXR_API_SCHEMA_MEMBERS(PhysxSchemaPhysxJointAPI)

        PXR_SCHEMA_ATTR(Armature)
        PXR_SCHEMA_ATTR(JointFriction)
        PXR_SCHEMA_ATTR(MaxJointVelocity)
    };
} // namespace pxr
