#pragma once
// UsdGeomCapsule: A cylinder of "height" capped by half spheres of "radius", along "axis".

#include <pxr/usd/usdGeom/gprim.h>
#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/base/vt/types.h>

namespace pxr
{
    class UsdGeomCapsule : public UsdGeomGprim
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdGeomCapsule, UsdGeomGprim)

        PXR_SCHEMA_ATTR(Radius)
        PXR_SCHEMA_ATTR(Height)
        PXR_SCHEMA_ATTR(Axis)
        // The extent of a capsule: the cylinder part plus the caps along the axis.
        static bool ComputeExtent(double height, double radius, const pxr::TfToken& axis, pxr::VtVec3fArray* extent);
    };
} // namespace pxr
