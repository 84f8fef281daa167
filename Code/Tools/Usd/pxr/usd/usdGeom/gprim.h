#pragma once
// UsdGeomGprim: A geometric primitive: display colour and opacity, sidedness, orientation.

#include <pxr/usd/usdGeom/boundable.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdGeomGprim : public UsdGeomBoundable
    {
        PXR_TYPED_SCHEMA_MEMBERS(UsdGeomGprim, UsdGeomBoundable)

        PXR_SCHEMA_ATTR(DisplayColor)
        PXR_SCHEMA_ATTR(DisplayOpacity)
        PXR_SCHEMA_ATTR(DoubleSided)
        PXR_SCHEMA_ATTR(Orientation)
    };
} // namespace pxr
