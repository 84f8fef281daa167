#pragma once
// UsdGeomBoundable: A transformable prim with an authored bounding box ("extent", two corners).

#include <pxr/usd/usdGeom/xformable.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdGeomBoundable : public UsdGeomXformable
    {
        PXR_TYPED_SCHEMA_MEMBERS(UsdGeomBoundable, UsdGeomXformable)

        PXR_SCHEMA_ATTR(Extent)
    };
} // namespace pxr
