#pragma once
// UsdPhysicsMassAPI: Mass properties of a body or collider.

#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsMassAPI : public pxr::UsdAPISchemaBase
    {
        PXR_API_SCHEMA_MEMBERS(UsdPhysicsMassAPI)

        PXR_SCHEMA_ATTR(Mass)
        PXR_SCHEMA_ATTR(Density)
        PXR_SCHEMA_ATTR(CenterOfMass)
        PXR_SCHEMA_ATTR(DiagonalInertia)
        PXR_SCHEMA_ATTR(PrincipalAxes)
    };
} // namespace pxr
