#include <pxr/usd/usdPhysics/limitAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(UsdPhysicsLimitAPI, "PhysicsLimitAPI")
    PXR_MULTI_SCHEMA_ATTR_IMPL(UsdPhysicsLimitAPI, Low, "limit", "physics:low", Float, pxr::SdfVariabilityVarying)
    PXR_MULTI_SCHEMA_ATTR_IMPL(UsdPhysicsLimitAPI, High, "limit", "physics:high", Float, pxr::SdfVariabilityVarying)
} // namespace pxr
