#pragma once
// UsdGeomCylinder: A cylinder of "radius" and "height" along "axis", centred at the origin.

#include <pxr/usd/usdGeom/gprim.h>
#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/base/vt/types.h>

namespace pxr
{
    class UsdGeomCylinder : public UsdGeomGprim
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdGeomCylinder, UsdGeomGprim)

        PXR_SCHEMA_ATTR(Radius)
        PXR_SCHEMA_ATTR(Height)
        PXR_SCHEMA_ATTR(Axis)
        // The extent of a cylinder of that height and radius along the axis ("X", "Y" or "Z").
        static bool ComputeExtent(double height, double radius, const pxr::TfToken& axis, pxr::VtVec3fArray* extent);
    };
} // namespace pxr
