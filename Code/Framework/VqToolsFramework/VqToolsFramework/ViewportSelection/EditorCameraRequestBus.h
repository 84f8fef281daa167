#pragma once
// Asks the editor for its active camera. The editor host answers; without a
// handler the caller's default answer (false) stands.

#include <VqFramework/Viewport/CameraState.h>

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class EditorCameraRequests : public VQ::EBusTraits
    {
    public:
        //! Fills the state with the active editor camera's; true when there is one.
        virtual bool GetActiveCameraState(VqFramework::CameraState& cameraState) = 0;

    protected:
        ~EditorCameraRequests() = default;
    };
    using EditorCameraRequestBus = VQ::EBus<EditorCameraRequests>;
} // namespace VqToolsFramework
