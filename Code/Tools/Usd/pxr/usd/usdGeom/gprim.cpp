/*
 * Ties the C++ class to the "Gprim" type name and defines its attributes through the schema
 * macros. Display colour and opacity carry the "primvars:" prefix, so UsdGeomPrimvar accepts them,
 * and they have no fallback, unlike sidedness and orientation.
 */
#include <pxr/usd/usdGeom/gprim.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomGprim, "Gprim", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomGprim, DisplayColor, "primvars:displayColor", Color3fArray, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomGprim, DisplayOpacity, "primvars:displayOpacity", FloatArray, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomGprim, DoubleSided, "doubleSided", Bool, pxr::SdfVariabilityUniform, false)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomGprim, Orientation, "orientation", Token, pxr::SdfVariabilityUniform, pxr::TfToken("rightHanded"))
} // namespace pxr
