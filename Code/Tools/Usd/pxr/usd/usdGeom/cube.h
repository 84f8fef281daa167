#pragma once
// UsdGeomCube: An axis-aligned cube of edge length "size" centred at the origin.

#include <pxr/usd/usdGeom/gprim.h>
#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/base/vt/types.h>

namespace pxr
{
    class UsdGeomCube : public UsdGeomGprim
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdGeomCube, UsdGeomGprim)

        PXR_SCHEMA_ATTR(Size)
        static bool ComputeExtent(double size, pxr::VtVec3fArray* extent);
    };
} // namespace pxr
