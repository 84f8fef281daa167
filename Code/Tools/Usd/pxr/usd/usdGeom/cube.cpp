/*
 * Sets the cube's type name and "size" fallback, and computes its extent as a box centred at the
 * origin.
 */
#include <pxr/usd/usdGeom/cube.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomCube, "Cube", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomCube, Size, "size", Double, pxr::SdfVariabilityVarying, 2.0)
} // namespace pxr

namespace pxr
{
    bool UsdGeomCube::ComputeExtent(double size, VtVec3fArray* extent)
    {
        // Size is the full edge length, so 2.0 gives corners at -1 and 1.
        const float h = static_cast<float>(size * 0.5);
        *extent = VtVec3fArray{ GfVec3f(-h, -h, -h), GfVec3f(h, h, h) };
        return true;
    }
} // namespace pxr
