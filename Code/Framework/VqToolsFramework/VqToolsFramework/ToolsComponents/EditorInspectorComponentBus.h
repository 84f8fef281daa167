#pragma once
// The order in which the inspector lists an entity's components, kept by the
// entity's inspector component and asked by the entity's id.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    using ComponentOrderArray = VQStd::vector<VQ::ComponentId>;

    class EditorInspectorComponentRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~EditorInspectorComponentRequests() = default;

        //! Component ids in inspector order; empty when the entity keeps none.
        virtual ComponentOrderArray GetComponentOrderArray() = 0;
    };
    using EditorInspectorComponentRequestBus = VQ::EBus<EditorInspectorComponentRequests>;

    //! At the entity's id, any number of listeners.
    class EditorInspectorComponentNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~EditorInspectorComponentNotifications() = default;

        //! The inspector component's order of the entity's components changed.
        virtual void OnComponentOrderChanged() {}
    };
    using EditorInspectorComponentNotificationBus = VQ::EBus<EditorInspectorComponentNotifications>;
} // namespace VqToolsFramework
