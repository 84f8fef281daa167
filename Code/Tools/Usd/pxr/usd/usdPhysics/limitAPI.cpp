/*
 * Defines the lower and upper bound of one degree of freedom, one instance each.
 */
#include <pxr/usd/usdPhysics/limitAPI.h>

#include <limits>

namespace pxr
{
    // Instance "rotX" stores "limit:rotX:physics:low"; an unauthored bound is infinite, so that
    // side stays free.
    PXR_API_SCHEMA_NAME(UsdPhysicsLimitAPI, "PhysicsLimitAPI")
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsLimitAPI, Low, "limit", "physics:low", Float, pxr::SdfVariabilityVarying, -std::numeric_limits<float>::infinity())
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsLimitAPI, High, "limit", "physics:high", Float, pxr::SdfVariabilityVarying, std::numeric_limits<float>::infinity())
} // namespace pxr
