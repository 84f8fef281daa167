#pragma once
// PhysxSchemaPhysxLimitAPI: PhysX soft-limit properties of one joint degree of freedom.

#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class PhysxSchemaPhysxLimitAPI : public pxr::UsdAPISchemaBase
    {
        PXR_MULTI_API_SCHEMA_MEMBERS(PhysxSchemaPhysxLimitAPI)

        PXR_SCHEMA_ATTR(Stiffness)
        PXR_SCHEMA_ATTR(Damping)
        PXR_SCHEMA_ATTR(Restitution)
        PXR_SCHEMA_ATTR(BounceThreshold)
    };
} // namespace pxr
