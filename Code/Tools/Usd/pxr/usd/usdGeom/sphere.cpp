/*
 * Defines the sphere's radius, 1.0 by default, and computes its bounding box.
 */
#include <pxr/usd/usdGeom/sphere.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomSphere, "Sphere", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomSphere, Radius, "radius", Double, pxr::SdfVariabilityVarying, 1.0)
} // namespace pxr

namespace pxr
{
    bool UsdGeomSphere::ComputeExtent(double radius, VtVec3fArray* extent)
    {
        // Extents are stored in single precision. The minimum corner comes first: radius 2 gives
        // (-2, -2, -2) and (2, 2, 2). The output pointer must not be null.
        const float r = static_cast<float>(radius);
        *extent = VtVec3fArray{ GfVec3f(-r, -r, -r), GfVec3f(r, r, r) };
        return true;
    }
} // namespace pxr
