#pragma once
// Entity pick mode, editor-wide: at most one entity-id control picks at a
// time, connected by the entity context it accepts. The viewport's pick
// selection and the entity outliner deliver the picked entity and then end
// pick mode; listeners hear when it starts and stops. Main thread.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>

namespace VqToolsFramework
{
    class EditorPickModeRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::Uuid;
        virtual ~EditorPickModeRequests() = default;

        virtual void StopEntityPickMode() = 0;
        virtual void PickModeSelectEntity(VQ::EntityId entityId) = 0;
    };
    using EditorPickModeRequestBus = VQ::EBus<EditorPickModeRequests>;

    class EditorPickModeNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;
        virtual ~EditorPickModeNotifications() = default;

        virtual void OnEntityPickModeStarted() {}
        virtual void OnEntityPickModeStopped() {}
    };
    using EditorPickModeNotificationBus = VQ::EBus<EditorPickModeNotifications>;
} // namespace VqToolsFramework
