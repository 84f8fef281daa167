#pragma once
// Told when the editor viewport starts or stops looking through an entity's
// camera. The editor host raises it; any number of listeners.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace Camera
{
    class EditorCameraNotifications : public VQ::EBusTraits
    {
    public:
        //! The viewport now looks through that entity's camera; the invalid id means the free editor camera.
        virtual void OnViewportViewEntityChanged(const VQ::EntityId& /*newViewId*/) {}

        virtual ~EditorCameraNotifications() = default;
    };
    using EditorCameraNotificationBus = VQ::EBus<EditorCameraNotifications>;
} // namespace Camera
