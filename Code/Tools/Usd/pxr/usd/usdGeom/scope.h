#pragma once
// UsdGeomScope: A grouping prim without a transform (the "Looks" folder of materials).

#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdGeomScope : public UsdGeomImageable
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdGeomScope, UsdGeomImageable)

    };
} // namespace pxr
