#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqCore/Console/ConsoleDataWrapper.h>

#include <algorithm>
#include <cmath>

VQ_CVAR(float, ed_defaultEntityPlacementDistance, 10.0f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The default distance to place an entity from the camera if no intersection is found");

namespace VqToolsFramework
{
    float CalculateScreenToWorldMultiplier(const VQ::Vector3& worldPosition, const VqFramework::CameraState& cameraState)
    {
        const float depth = std::fabs((cameraState.m_position - worldPosition).Dot(cameraState.m_forward));
        return std::max(depth, cameraState.m_nearClip) / 10.0f;
    }

    VqFramework::CameraState GetCameraState(VqFramework::ViewportId viewportId)
    {
        VqFramework::CameraState cameraState;
        ViewportInteraction::ViewportInteractionRequestBus::EventResult(
            cameraState, viewportId, &ViewportInteraction::ViewportInteractionRequests::GetCameraState);
        return cameraState;
    }

    float GetDefaultEntityPlacementDistance()
    {
        return ed_defaultEntityPlacementDistance;
    }
} // namespace VqToolsFramework
