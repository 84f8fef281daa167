#pragma once
// Small viewport queries shared by the selection and the manipulators: the
// factor that keeps a handle a constant size on screen, the camera of a
// viewport and the distance at which something is placed when a ray hits
// nothing. None of them fails: a viewport that does not answer gives the
// default camera.

#include <VqFramework/Viewport/CameraState.h>
#include <VqFramework/Viewport/ViewportId.h>

#include <VqCore/Math/Vector3.h>

namespace VqToolsFramework
{
    //! max(|(camera position - position) . camera forward|, near clip) / 10.
    float CalculateScreenToWorldMultiplier(const VQ::Vector3& worldPosition, const VqFramework::CameraState& cameraState);

    //! The camera of that viewport, or the default camera state when nobody answers.
    VqFramework::CameraState GetCameraState(VqFramework::ViewportId viewportId);

    //! The console variable ed_defaultEntityPlacementDistance (default 10).
    float GetDefaultEntityPlacementDistance();
} // namespace VqToolsFramework
