/*
 * Defines mass properties whose fallbacks mean "not specified" rather than real values.
 */
#include <pxr/usd/usdPhysics/massAPI.h>

#include <limits>

namespace pxr
{
    // Test for these fallbacks before computing with them: mass, density and inertia use 0, the
    // center of mass has all three components at minus infinity, and the principal axes use the
    // zero quaternion, which is no rotation.
    PXR_API_SCHEMA_NAME(UsdPhysicsMassAPI, "PhysicsMassAPI")
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsMassAPI, Mass, "physics:mass", Float, pxr::SdfVariabilityVarying, 0.0f)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsMassAPI, Density, "physics:density", Float, pxr::SdfVariabilityVarying, 0.0f)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsMassAPI, CenterOfMass, "physics:centerOfMass", Point3f, pxr::SdfVariabilityVarying, pxr::GfVec3f(-std::numeric_limits<float>::infinity()))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsMassAPI, DiagonalInertia, "physics:diagonalInertia", Float3, pxr::SdfVariabilityVarying, pxr::GfVec3f(0, 0, 0))
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsMassAPI, PrincipalAxes, "physics:principalAxes", Quatf, pxr::SdfVariabilityVarying, pxr::GfQuatf(0, 0, 0, 0))
} // namespace pxr
