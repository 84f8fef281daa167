#pragma once
// UsdGeomImageable: The base of every prim that can be drawn: visibility and purpose.

#include <pxr/usd/usd/schemaBase.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdGeomImageable : public pxr::UsdTyped
    {
        PXR_TYPED_SCHEMA_MEMBERS(UsdGeomImageable, pxr::UsdTyped)

        PXR_SCHEMA_ATTR(Visibility)
        PXR_SCHEMA_ATTR(Purpose)
        PXR_SCHEMA_REL(ProxyPrim)
    };
} // namespace pxr
