#pragma once
// The requests that reach the component-mode delegates of selected entities,
// each at its entity and component, and the announcement of delegates
// connecting and disconnecting, which the component-mode switcher follows.

#include <VqToolsFramework/ComponentMode/ComponentModeRequestBus.h>
#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentModeDelegateRequests
    {
    public:
        //! True when the event was consumed.
        virtual bool DetectEnterComponentModeInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) = 0;
        virtual bool DetectLeaveComponentModeInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) = 0;
        //! Adds the component's mode when the component is of that type.
        virtual void AddComponentModeOfType(VQ::Uuid componentType) = 0;

        virtual ~ComponentModeDelegateRequests() = default;
    };
    using ComponentModeDelegateRequestBus = VQ::EBus<ComponentModeDelegateRequests, ComponentModeMouseViewportRequests>;
} // namespace VqToolsFramework::ComponentModeFramework

namespace VqFramework
{
    class ComponentModeDelegateNotifications : public VQ::EBusTraits
    {
    public:
        virtual void OnComponentModeDelegateConnect(const VQ::EntityComponentIdPair& /*entityComponentIdPair*/) {}
        virtual void OnComponentModeDelegateDisconnect(const VQ::EntityComponentIdPair& /*entityComponentIdPair*/) {}

        virtual ~ComponentModeDelegateNotifications() = default;
    };
    using ComponentModeDelegateNotificationBus = VQ::EBus<ComponentModeDelegateNotifications>;
} // namespace VqFramework
