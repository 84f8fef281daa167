#pragma once
// UsdGeomXform: A transformable grouping prim.

#include <pxr/usd/usdGeom/xformable.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdGeomXform : public UsdGeomXformable
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdGeomXform, UsdGeomXformable)

    };
} // namespace pxr
