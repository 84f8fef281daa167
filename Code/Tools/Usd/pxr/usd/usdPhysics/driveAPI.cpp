/*
 * Defines the attributes of a joint drive, a schema that can be applied several times to one prim
 * under different instance names.
 */
#include <pxr/usd/usdPhysics/driveAPI.h>

#include <limits>

namespace pxr
{
    // The instance name goes between "drive" and the rest: for instance "angular" the target is
    // "drive:angular:physics:targetPosition". Stiffness and damping both fall back to 0, so an
    // unauthored drive exerts no force even though its maximum is infinite.
    PXR_API_SCHEMA_NAME(UsdPhysicsDriveAPI, "PhysicsDriveAPI")
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsDriveAPI, Type, "drive", "physics:type", Token, pxr::SdfVariabilityUniform, pxr::TfToken("force"))
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsDriveAPI, MaxForce, "drive", "physics:maxForce", Float, pxr::SdfVariabilityVarying, std::numeric_limits<float>::infinity())
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsDriveAPI, TargetPosition, "drive", "physics:targetPosition", Float, pxr::SdfVariabilityVarying, 0.0f)
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsDriveAPI, TargetVelocity, "drive", "physics:targetVelocity", Float, pxr::SdfVariabilityVarying, 0.0f)
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsDriveAPI, Damping, "drive", "physics:damping", Float, pxr::SdfVariabilityVarying, 0.0f)
    PXR_MULTI_SCHEMA_ATTR_FALLBACK_IMPL(UsdPhysicsDriveAPI, Stiffness, "drive", "physics:stiffness", Float, pxr::SdfVariabilityVarying, 0.0f)
} // namespace pxr
