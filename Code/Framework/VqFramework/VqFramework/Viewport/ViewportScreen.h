#pragma once
// Camera states turned into matrices, frusta and mappings between world and
// screen. View space: x = -Side, y = Up, z = Forward (the camera looks along
// +z). The projection maps the near plane to NDC z = -1 and the far plane to
// +1; screen NDC is NDC moved to 0..1 with y up, and pixels flip y. The only
// report is the aspect-ratio assert for a viewport that is not positive in
// both dimensions; the computation goes on regardless.

#include <VqFramework/Viewport/CameraState.h>

#include <VqCore/Math/Frustum.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector2.h>

namespace VqFramework
{
    float AspectRatio(const ScreenSize& viewportSize);

    VQ::Matrix3x4 CameraTransform(const CameraState& cameraState);
    VQ::Matrix3x4 CameraView(const CameraState& cameraState);
    VQ::Matrix3x4 InverseCameraView(const CameraState& cameraState);
    VQ::Matrix4x4 CameraProjection(const CameraState& cameraState);
    VQ::Matrix4x4 InverseCameraProjection(const CameraState& cameraState);
    VQ::ViewFrustumAttributes ViewFrustumAttributesFromCameraState(const CameraState& cameraState);
    VQ::Frustum FrustumFromCameraState(const CameraState& cameraState);

    VQ::Matrix3x4 CameraViewFromCameraTransform(const VQ::Matrix3x4& cameraTransform);
    //! Exact for orthonormal bases only: the inverse is the transpose.
    VQ::Matrix3x4 CameraTransformFromCameraView(const VQ::Matrix3x4& cameraView);

    //! x and y in 0..1 (y up), z the depth in 0..1.
    VQ::Vector3 WorldToScreenNdc(const VQ::Vector3& worldPosition, const VQ::Matrix3x4& cameraView, const VQ::Matrix4x4& cameraProjection);
    ScreenPoint WorldToScreen(
        const VQ::Vector3& worldPosition, const VQ::Matrix3x4& cameraView, const VQ::Matrix4x4& cameraProjection, const ScreenSize& viewportSize);
    ScreenPoint WorldToScreen(const VQ::Vector3& worldPosition, const CameraState& cameraState);

    //! The point on the near plane under the screen-NDC position.
    VQ::Vector3 ScreenNdcToWorld(
        const VQ::Vector2& screenNdcPosition, const VQ::Matrix3x4& inverseCameraView, const VQ::Matrix4x4& inverseCameraProjection);
    VQ::Vector3 ScreenToWorld(const ScreenPoint& screenPosition, const VQ::Matrix3x4& inverseCameraView,
        const VQ::Matrix4x4& inverseCameraProjection, const ScreenSize& viewportSize);
    VQ::Vector3 ScreenToWorld(const ScreenPoint& screenPosition, const CameraState& cameraState);

    void SetCameraClippingVolume(CameraState& cameraState, float nearPlane, float farPlane, float fovRad);
    //! The basis vectors are the transform's, scale included, not normalised.
    void SetCameraTransform(CameraState& cameraState, const VQ::Transform& transform);
    CameraState CreateCamera(const VQ::Transform& transform, float nearPlane, float farPlane, float verticalFovRad, const ScreenSize& viewportSize);
    //! Near 0.1, far 1000, 60 degrees.
    CameraState CreateDefaultCamera(const VQ::Transform& transform, const ScreenSize& viewportSize);
    CameraState CreateIdentityDefaultCamera(const VQ::Vector3& position, const ScreenSize& viewportSize);
    CameraState CreateCameraFromWorldFromViewMatrix(const VQ::Matrix4x4& worldFromView, const ScreenSize& viewportSize);
    //! Reverse-depth matrices give near > far; the two are then swapped.
    void SetCameraClippingVolumeFromPerspectiveFovMatrixRH(CameraState& cameraState, const VQ::Matrix4x4& clipFromView);
    float RetrieveFov(const VQ::Matrix4x4& clipFromView);
} // namespace VqFramework
