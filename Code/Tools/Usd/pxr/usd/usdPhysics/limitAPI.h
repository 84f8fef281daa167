#pragma once
// UsdPhysicsLimitAPI: A limit of one joint degree of freedom.

#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsLimitAPI : public pxr::UsdAPISchemaBase
    {
        PXR_MULTI_API_SCHEMA_MEMBERS(UsdPhysicsLimitAPI)

        PXR_SCHEMA_ATTR(Low)
        PXR_SCHEMA_ATTR(High)
    };
} // namespace pxr
