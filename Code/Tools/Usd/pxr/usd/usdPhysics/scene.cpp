#include <pxr/usd/usdPhysics/scene.h>

#include <pxr/usd/usdPhysics/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdPhysicsScene, "PhysicsScene", UsdPhysics_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsScene, GravityDirection, "physics:gravityDirection", Vector3f, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsScene, GravityMagnitude, "physics:gravityMagnitude", Float, pxr::SdfVariabilityVarying)
} // namespace pxr
