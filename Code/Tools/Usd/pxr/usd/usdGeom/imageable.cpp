/*
 * Ties the C++ class to the "Imageable" type name and defines its properties through the schema
 * macros. Visibility may vary over time while purpose is uniform, and both have a fallback.
 */
#include <pxr/usd/usdGeom/imageable.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomImageable, "Imageable", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomImageable, Visibility, "visibility", Token, pxr::SdfVariabilityVarying, pxr::TfToken("inherited"))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomImageable, Purpose, "purpose", Token, pxr::SdfVariabilityUniform, pxr::TfToken("default"))
    PXR_SCHEMA_REL_IMPL(UsdGeomImageable, ProxyPrim, "proxyPrim")
} // namespace pxr
