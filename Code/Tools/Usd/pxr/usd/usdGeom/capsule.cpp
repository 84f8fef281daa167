#include <pxr/usd/usdGeom/capsule.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomCapsule, "Capsule", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomCapsule, Radius, "radius", Double, pxr::SdfVariabilityVarying, 0.5)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomCapsule, Height, "height", Double, pxr::SdfVariabilityVarying, 1.0)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomCapsule, Axis, "axis", Token, pxr::SdfVariabilityUniform, pxr::TfToken("Z"))
} // namespace pxr

#include <pxr/usd/usdGeom/axisExtent.h>

namespace pxr
{
    bool UsdGeomCapsule::ComputeExtent(double height, double radius, const TfToken& axis, VtVec3fArray* extent)
    {
        // The caps add a radius at each end of the cylinder part.
        return UsdGeom_ComputeAxisExtent(height * 0.5 + radius, radius, axis, extent);
    }
} // namespace pxr
