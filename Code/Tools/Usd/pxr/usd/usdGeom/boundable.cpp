/*
 * Names the schema type and implements its varying "extent" attribute, with no fallback value
 * given.
 */
#include <pxr/usd/usdGeom/boundable.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomBoundable, "Boundable", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomBoundable, Extent, "extent", Float3Array, pxr::SdfVariabilityVarying)
} // namespace pxr
