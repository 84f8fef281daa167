#pragma once
// UsdGeomCone: A cone of base "radius" and "height" along "axis", centred at the origin.

#include <pxr/usd/usdGeom/gprim.h>
#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/base/vt/types.h>

namespace pxr
{
    class UsdGeomCone : public UsdGeomGprim
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdGeomCone, UsdGeomGprim)

        PXR_SCHEMA_ATTR(Radius)
        PXR_SCHEMA_ATTR(Height)
        PXR_SCHEMA_ATTR(Axis)
        static bool ComputeExtent(double height, double radius, const pxr::TfToken& axis, pxr::VtVec3fArray* extent);
    };
} // namespace pxr
