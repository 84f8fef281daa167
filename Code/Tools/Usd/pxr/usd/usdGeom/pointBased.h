#pragma once
// UsdGeomPointBased: a geometric primitive made of points, with optional normals.

#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/usd/usdGeom/gprim.h>

namespace pxr
{
    class UsdGeomPointBased : public UsdGeomGprim
    {
        PXR_TYPED_SCHEMA_MEMBERS(UsdGeomPointBased, UsdGeomGprim)

        PXR_SCHEMA_ATTR(Points)
        PXR_SCHEMA_ATTR(Normals)
        PXR_SCHEMA_ATTR(Velocities)

        // The "interpolation" metadata of the normals ("vertex" when not authored).
        TfToken GetNormalsInterpolation() const;
        bool SetNormalsInterpolation(const TfToken& interpolation) const;
    };
} // namespace pxr
