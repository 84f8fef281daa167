/*
 * Turns a CameraState into view, projection and frustum form, and maps points between world space
 * and pixels. A world point passes through the view matrix, the projection and the divide by w to
 * screen NDC, then to a rounded pixel; the way back uses the inverse matrices and ends on the near
 * plane, since a pixel carries no depth. The CameraState overloads build their matrices afresh and
 * hand over to the matrix overloads. Other functions fill a CameraState from a transform, a matrix
 * or defaults.
 */
#include <VqFramework/Viewport/ViewportScreen.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/ReflectContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>
#include <limits>

namespace VqFramework
{
    namespace
    {
        constexpr float DefaultNearClip = 0.1f;
        constexpr float DefaultFarClip = 1000.0f;
        constexpr float DefaultVerticalFov = 1.0471976f; // 60 degrees

        //! The orthogonal inverse of T in rows, then the view axis swap.
        VQ::Matrix3x4 ViewFromColumns(const VQ::Vector3& side, const VQ::Vector3& forward, const VQ::Vector3& up, const VQ::Vector3& position)
        {
            // The last column is minus each row's dot product with the position, so the camera
            // itself lands on the origin. With side +X, forward +Y, up +Z and position (0, -10,
            // 0), the world origin becomes (0, 0, 10), ten units ahead.
            return VQ::Matrix3x4::CreateFromRows(VQ::Vector4(-side.GetX(), -side.GetY(), -side.GetZ(), side.Dot(position)),
                VQ::Vector4(up.GetX(), up.GetY(), up.GetZ(), -up.Dot(position)),
                VQ::Vector4(forward.GetX(), forward.GetY(), forward.GetZ(), -forward.Dot(position)));
        }

        //! The nearest pixel, saturated at the ends of int: beyond them a wrapped value could land inside the
        //! viewport. A coordinate that is no number (a point in the camera's own position) lies beyond the left or top.
        int ToPixel(float coordinate)
        {
            constexpr float Limit = 2147483648.0f; // 2^31, the first float beyond int
            // NaN fails every ordered comparison, so without its own test it would pass both
            // limits and reach lroundf, whose result for it is unspecified.
            if (std::isnan(coordinate) || coordinate <= -Limit)
            {
                return std::numeric_limits<int>::min();
            }
            if (coordinate >= Limit)
            {
                return std::numeric_limits<int>::max();
            }
            return int(std::lroundf(coordinate));
        }
    } // namespace

    void ScreenGeometryReflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ScreenPoint>()->Field("X", &ScreenPoint::m_x)->Field("Y", &ScreenPoint::m_y);
            serialize->Class<ScreenVector>()->Field("X", &ScreenVector::m_x)->Field("Y", &ScreenVector::m_y);
            serialize->Class<ScreenSize>()->Field("Width", &ScreenSize::m_width)->Field("Height", &ScreenSize::m_height);
        }
    }

    void CameraState::Reflect(VQ::SerializeContext& context)
    {
        context.Class<CameraState>()
            ->Field("Position", &CameraState::m_position)
            ->Field("Forward", &CameraState::m_forward)
            ->Field("Side", &CameraState::m_side)
            ->Field("Up", &CameraState::m_up)
            ->Field("ViewportSize", &CameraState::m_viewportSize)
            ->Field("NearClip", &CameraState::m_nearClip)
            ->Field("FarClip", &CameraState::m_farClip)
            ->Field("FovZoom", &CameraState::m_fovOrZoom)
            ->Field("Ortho", &CameraState::m_orthographic);
    }

    float AspectRatio(const ScreenSize& viewportSize)
    {
        VQ_Assert(viewportSize.m_height > 0 && viewportSize.m_width > 0, "AspectRatio called with invalid viewport size");
        return float(viewportSize.m_width) / float(viewportSize.m_height);
    }

    // Camera-local to world, with x along Side, y along Forward and z along Up. CameraView works
    // in swapped axes, so the two are not each other's inverse.
    VQ::Matrix3x4 CameraTransform(const CameraState& cameraState)
    {
        return VQ::Matrix3x4::CreateFromColumns(cameraState.m_side, cameraState.m_forward, cameraState.m_up, cameraState.m_position);
    }

    VQ::Matrix3x4 CameraView(const CameraState& cameraState)
    {
        return ViewFromColumns(cameraState.m_side, cameraState.m_forward, cameraState.m_up, cameraState.m_position);
    }

    // The fast inverse transposes the rotation part, so Side, Forward and Up have to be
    // orthonormal.
    VQ::Matrix3x4 InverseCameraView(const CameraState& cameraState) { return CameraView(cameraState).GetInverseFast(); }

    VQ::Matrix4x4 CameraProjection(const CameraState& cameraState)
    {
        return VQ::Matrix4x4::CreateProjection(
            cameraState.m_fovOrZoom, AspectRatio(cameraState.m_viewportSize), cameraState.m_nearClip, cameraState.m_farClip);
    }

    VQ::Matrix4x4 InverseCameraProjection(const CameraState& cameraState) { return CameraProjection(cameraState).GetInverseFull(); }

    VQ::ViewFrustumAttributes ViewFrustumAttributesFromCameraState(const CameraState& cameraState)
    {
        const VQ::Transform worldFromView = VQ::Transform::CreateFromMatrix3x3AndTranslation(
            VQ::Matrix3x3::CreateFromColumns(cameraState.m_side, cameraState.m_forward, cameraState.m_up), cameraState.m_position);
        return VQ::ViewFrustumAttributes(
            worldFromView, AspectRatio(cameraState.m_viewportSize), cameraState.m_fovOrZoom, cameraState.m_nearClip, cameraState.m_farClip);
    }

    VQ::Frustum FrustumFromCameraState(const CameraState& cameraState)
    {
        return VQ::Frustum(ViewFrustumAttributesFromCameraState(cameraState));
    }

    VQ::Matrix3x4 CameraViewFromCameraTransform(const VQ::Matrix3x4& cameraTransform)
    {
        return ViewFromColumns(
            cameraTransform.GetColumn(0), cameraTransform.GetColumn(1), cameraTransform.GetColumn(2), cameraTransform.GetColumn(3));
    }

    VQ::Matrix3x4 CameraTransformFromCameraView(const VQ::Matrix3x4& cameraView)
    {
        // Undoes the axis swap: minus row 0 is Side, row 2 Forward and row 1 Up, each with its
        // translation term. That is the inverse of the camera transform, so one more inversion
        // gives the transform.
        const VQ::Matrix3x4 inverseOfTransform =
            VQ::Matrix3x4::CreateFromRows(-cameraView.GetRow(0), cameraView.GetRow(2), cameraView.GetRow(1));
        return inverseOfTransform.GetInverseFast();
    }

    VQ::Vector3 WorldToScreenNdc(const VQ::Vector3& worldPosition, const VQ::Matrix3x4& cameraView, const VQ::Matrix4x4& cameraProjection)
    {
        const VQ::Vector3 viewPosition = cameraView * worldPosition;
        const VQ::Vector4 clip = cameraProjection * VQ::Vector4::CreateFromVector3AndFloat(viewPosition, 1.0f);
        // The divide by w puts visible points in -1..1. Shifting to 0..1 then turns the near
        // plane's -1 into 0 and leaves the far plane at 1.
        const VQ::Vector3 ndc = clip.GetHomogenized();
        return (ndc + VQ::Vector3(1.0f)) * 0.5f;
    }

    ScreenPoint WorldToScreen(
        const VQ::Vector3& worldPosition, const VQ::Matrix3x4& cameraView, const VQ::Matrix4x4& cameraProjection, const ScreenSize& viewportSize)
    {
        const VQ::Vector3 ndc = WorldToScreenNdc(worldPosition, cameraView, cameraProjection);
        // Pixel y grows downwards, hence 1 - y: in an 800 by 600 viewport (0.25, 0.75) becomes
        // pixel (200, 150). Nothing is clipped, so a pixel may lie outside the viewport.
        return { ToPixel(float(viewportSize.m_width) * ndc.GetX()), ToPixel(float(viewportSize.m_height) * (1.0f - ndc.GetY())) };
    }

    // Builds both matrices on each call; for many points under one camera, compute them once and
    // use the overload above.
    ScreenPoint WorldToScreen(const VQ::Vector3& worldPosition, const CameraState& cameraState)
    {
        return WorldToScreen(worldPosition, CameraView(cameraState), CameraProjection(cameraState), cameraState.m_viewportSize);
    }

    VQ::Vector3 ScreenNdcToWorld(
        const VQ::Vector2& screenNdcPosition, const VQ::Matrix3x4& inverseCameraView, const VQ::Matrix4x4& inverseCameraProjection)
    {
        // Reverses the 0..1 shift and picks depth -1, the near plane. The centre (0.5, 0.5)
        // becomes (0, 0, -1, 1), which ends as the camera position plus the near distance along
        // Forward.
        const VQ::Vector4 nearPlanePoint(2.0f * screenNdcPosition.GetX() - 1.0f, 2.0f * screenNdcPosition.GetY() - 1.0f, -1.0f, 1.0f);
        const VQ::Vector4 viewPoint = inverseCameraProjection * nearPlanePoint;
        return inverseCameraView * viewPoint.GetHomogenized();
    }

    VQ::Vector3 ScreenToWorld(const ScreenPoint& screenPosition, const VQ::Matrix3x4& inverseCameraView,
        const VQ::Matrix4x4& inverseCameraProjection, const ScreenSize& viewportSize)
    {
        // The converse of WorldToScreen: pixel (200, 150) of 800 by 600 gives (0.25, 0.75). Both
        // dimensions are divisors, so neither may be zero.
        const VQ::Vector2 ndc(float(screenPosition.m_x) / float(viewportSize.m_width),
            float(viewportSize.m_height - screenPosition.m_y) / float(viewportSize.m_height));
        return ScreenNdcToWorld(ndc, inverseCameraView, inverseCameraProjection);
    }

    VQ::Vector3 ScreenToWorld(const ScreenPoint& screenPosition, const CameraState& cameraState)
    {
        return ScreenToWorld(screenPosition, InverseCameraView(cameraState), InverseCameraProjection(cameraState), cameraState.m_viewportSize);
    }

    void SetCameraClippingVolume(CameraState& cameraState, float nearPlane, float farPlane, float fovRad)
    {
        cameraState.m_nearClip = nearPlane;
        cameraState.m_farClip = farPlane;
        cameraState.m_fovOrZoom = fovRad;
    }

    void SetCameraTransform(CameraState& cameraState, const VQ::Transform& transform)
    {
        cameraState.m_side = transform.GetBasisX();
        cameraState.m_forward = transform.GetBasisY();
        cameraState.m_up = transform.GetBasisZ();
        cameraState.m_position = transform.GetTranslation();
    }

    CameraState CreateCamera(const VQ::Transform& transform, float nearPlane, float farPlane, float verticalFovRad, const ScreenSize& viewportSize)
    {
        CameraState cameraState;
        SetCameraTransform(cameraState, transform);
        SetCameraClippingVolume(cameraState, nearPlane, farPlane, verticalFovRad);
        cameraState.m_viewportSize = viewportSize;
        return cameraState;
    }

    CameraState CreateDefaultCamera(const VQ::Transform& transform, const ScreenSize& viewportSize)
    {
        return CreateCamera(transform, DefaultNearClip, DefaultFarClip, DefaultVerticalFov, viewportSize);
    }

    CameraState CreateIdentityDefaultCamera(const VQ::Vector3& position, const ScreenSize& viewportSize)
    {
        return CreateDefaultCamera(VQ::Transform::CreateTranslation(position), viewportSize);
    }

    // Expects the layout of CameraTransform, with columns Side, Forward, Up and position. The
    // result of InverseCameraView does not fit, as its columns begin with -Side, Up and Forward.
    CameraState CreateCameraFromWorldFromViewMatrix(const VQ::Matrix4x4& worldFromView, const ScreenSize& viewportSize)
    {
        CameraState cameraState;
        cameraState.m_side = worldFromView.GetColumnAsVector3(0);
        cameraState.m_forward = worldFromView.GetColumnAsVector3(1);
        cameraState.m_up = worldFromView.GetColumnAsVector3(2);
        cameraState.m_position = worldFromView.GetColumnAsVector3(3);
        SetCameraClippingVolume(cameraState, DefaultNearClip, DefaultFarClip, DefaultVerticalFov);
        cameraState.m_viewportSize = viewportSize;
        return cameraState;
    }

    void SetCameraClippingVolumeFromPerspectiveFovMatrixRH(CameraState& cameraState, const VQ::Matrix4x4& clipFromView)
    {
        // Solves the right-handed projection with depth 0..1, where m22 = far / (near - far) and
        // m23 = near * m22. Near 1 and far 3 give -1.5 for both, hence -1.5 / -1.5 = 1 and -1.5 /
        // -0.5 = 3. CameraProjection maps depth to -1..1, so its matrices do not fit these
        // formulas.
        const float m22 = clipFromView.GetElement(2, 2);
        const float m23 = clipFromView.GetElement(2, 3);
        cameraState.m_nearClip = m23 / m22;
        cameraState.m_farClip = m23 / (1.0f + m22);
        // With reversed depth the same planes give m22 = 0.5 and m23 = 1.5, so the quotients are 3
        // and 1 until swapped.
        if (cameraState.m_nearClip > cameraState.m_farClip)
        {
            std::swap(cameraState.m_nearClip, cameraState.m_farClip);
        }
        cameraState.m_fovOrZoom = RetrieveFov(clipFromView);
    }

    // Element (1, 1) is 1 / tan(fov / 2), and pi/2 - atan(x) equals atan(1 / x) for positive x. A
    // value of 1 gives pi/4 doubled, 90 degrees.
    float RetrieveFov(const VQ::Matrix4x4& clipFromView) { return (1.5707964f - std::atan(clipFromView.GetElement(1, 1))) * 2.0f; }
} // namespace VqFramework
