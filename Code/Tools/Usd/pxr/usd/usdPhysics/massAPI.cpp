#include <pxr/usd/usdPhysics/massAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(UsdPhysicsMassAPI, "PhysicsMassAPI")
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsMassAPI, Mass, "physics:mass", Float, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsMassAPI, Density, "physics:density", Float, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsMassAPI, CenterOfMass, "physics:centerOfMass", Point3f, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsMassAPI, DiagonalInertia, "physics:diagonalInertia", Float3, pxr::SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdPhysicsMassAPI, PrincipalAxes, "physics:principalAxes", Quatf, pxr::SdfVariabilityVarying)
} // namespace pxr
