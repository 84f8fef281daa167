#pragma once
// UsdPhysicsMeshCollisionAPI: How a mesh collider is approximated.

#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdPhysicsMeshCollisionAPI : public pxr::UsdAPISchemaBase
    {
        PXR_API_SCHEMA_MEMBERS(UsdPhysicsMeshCollisionAPI)

        PXR_SCHEMA_ATTR(Approximation)
    };
} // namespace pxr
