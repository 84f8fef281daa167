#pragma once
// Asks the editor for its active camera. The editor host answers; without a
// handler the caller's default answer (false) stands.

#include <VqFramework/Viewport/CameraState.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Vector3.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class EditorCameraRequests : public VQ::EBusTraits
    {
    public:
        //! Fills the state with the active editor camera's; true when there is one.
        virtual bool GetActiveCameraState(VqFramework::CameraState& cameraState) = 0;
        //! The viewport looks through that entity's camera (the editor camera for the invalid id).
        virtual void SetViewFromEntityPerspective(const VQ::EntityId& /*entityId*/) {}
        //! The entity the viewport looks through; invalid for the editor camera.
        virtual VQ::EntityId GetCurrentViewEntityId() { return VQ::EntityId(); }
        //! The active camera's position; false when there is none.
        virtual bool GetActiveCameraPosition(VQ::Vector3& /*cameraPosition*/) { return false; }

        //! Makes the bus scriptable; behavior contexts only.
        static void Reflect(VQ::ReflectContext* context);

    protected:
        ~EditorCameraRequests() = default;
    };
    using EditorCameraRequestBus = VQ::EBus<EditorCameraRequests>;
} // namespace VqToolsFramework
