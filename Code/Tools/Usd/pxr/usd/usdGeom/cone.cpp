#include <pxr/usd/usdGeom/cone.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomCone, "Cone", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomCone, Radius, "radius", Double, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomCone, Height, "height", Double, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomCone, Axis, "axis", Token, pxr::SdfVariabilityUniform)
} // namespace pxr

#include <pxr/usd/usdGeom/axisExtent.h>

namespace pxr
{
    bool UsdGeomCone::ComputeExtent(double height, double radius, const TfToken& axis, VtVec3fArray* extent)
    {
        return UsdGeom_ComputeAxisExtent(height * 0.5, radius, axis, extent);
    }
} // namespace pxr
