#pragma once
// Drawing helpers of the transform-component selection.

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Viewport/CameraState.h>

#include <VqCore/Math/Transform.h>

namespace VqToolsFramework
{
    //! The transform's three axes as lines of the given world length from its translation, each turned to the
    //! camera's side; an axis whose scaled direction is (nearly) zero is drawn as a zero-length line.
    void DrawPreviewAxis(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Transform& transform, float axisLength,
        const VqFramework::CameraState& cameraState);
} // namespace VqToolsFramework
