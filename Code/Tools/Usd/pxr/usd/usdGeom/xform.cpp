/*
 * Ties the C++ class to the "Xform" type name; it adds no attributes of its own.
 */
#include <pxr/usd/usdGeom/xform.h>

#include <pxr/usd/usdGeom/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomXform, "Xform", UsdGeom_RegisterSchemaTypes)
} // namespace pxr
