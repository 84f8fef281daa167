#include <pxr/usd/usdPhysics/driveAPI.h>

namespace pxr
{
    PXR_API_SCHEMA_NAME(UsdPhysicsDriveAPI, "PhysicsDriveAPI")
    PXR_MULTI_SCHEMA_ATTR_IMPL(UsdPhysicsDriveAPI, Type, "drive", "physics:type", Token, pxr::SdfVariabilityUniform)
    PXR_MULTI_SCHEMA_ATTR_IMPL(UsdPhysicsDriveAPI, MaxForce, "drive", "physics:maxForce", Float, pxr::SdfVariabilityVarying)
    PXR_MULTI_SCHEMA_ATTR_IMPL(UsdPhysicsDriveAPI, TargetPosition, "drive", "physics:targetPosition", Float, pxr::SdfVariabilityVarying)
    PXR_MULTI_SCHEMA_ATTR_IMPL(UsdPhysicsDriveAPI, TargetVelocity, "drive", "physics:targetVelocity", Float, pxr::SdfVariabilityVarying)
    PXR_MULTI_SCHEMA_ATTR_IMPL(UsdPhysicsDriveAPI, Damping, "drive", "physics:damping", Float, pxr::SdfVariabilityVarying)
    PXR_MULTI_SCHEMA_ATTR_IMPL(UsdPhysicsDriveAPI, Stiffness, "drive", "physics:stiffness", Float, pxr::SdfVariabilityVarying)
} // namespace pxr
