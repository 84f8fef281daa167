/*
 * Sets the cone's type name and attribute fallbacks, and gets its extent from the shared axis
 * helper.
 */
#include <pxr/usd/usdGeom/cone.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomCone, "Cone", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomCone, Radius, "radius", Double, pxr::SdfVariabilityVarying, 1.0)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomCone, Height, "height", Double, pxr::SdfVariabilityVarying, 2.0)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomCone, Axis, "axis", Token, pxr::SdfVariabilityUniform, pxr::TfToken("Z"))
} // namespace pxr

#include <pxr/usd/usdGeom/axisExtent.h>

namespace pxr
{
    bool UsdGeomCone::ComputeExtent(double height, double radius, const TfToken& axis, VtVec3fArray* extent)
    {
        // Unlike the capsule, nothing is added to the half height: height 4 and radius 1 on "Z"
        // give (-1, -1, -2) and (1, 1, 2).
        return UsdGeom_ComputeAxisExtent(height * 0.5, radius, axis, extent);
    }
} // namespace pxr
