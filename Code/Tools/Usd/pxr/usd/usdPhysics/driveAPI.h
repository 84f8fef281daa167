#pragma once
// UsdPhysicsDriveAPI: A drive of one joint degree of freedom (instance "angular", "linear", "rotX", ...).

#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsDriveAPI : public pxr::UsdAPISchemaBase
    {
        PXR_MULTI_API_SCHEMA_MEMBERS(UsdPhysicsDriveAPI)

        PXR_SCHEMA_ATTR(Type)
        PXR_SCHEMA_ATTR(MaxForce)
        PXR_SCHEMA_ATTR(TargetPosition)
        PXR_SCHEMA_ATTR(TargetVelocity)
        PXR_SCHEMA_ATTR(Damping)
        PXR_SCHEMA_ATTR(Stiffness)
    };
} // namespace pxr
