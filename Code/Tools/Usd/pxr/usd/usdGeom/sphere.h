#pragma once
// UsdGeomSphere: A sphere of "radius" centred at the origin.

#include <pxr/usd/usdGeom/gprim.h>
#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/base/vt/types.h>

namespace pxr
{
    class UsdGeomSphere : public UsdGeomGprim
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdGeomSphere, UsdGeomGprim)

        PXR_SCHEMA_ATTR(Radius)
        // The extent of a sphere of that radius.
        static bool ComputeExtent(double radius, pxr::VtVec3fArray* extent);
    };
} // namespace pxr
