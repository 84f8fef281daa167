/*
 * Ties the C++ class to the "Scope" type name; it adds no attributes of its own.
 */
#include <pxr/usd/usdGeom/scope.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomScope, "Scope", UsdGeom_RegisterSchemaTypes)
} // namespace pxr
