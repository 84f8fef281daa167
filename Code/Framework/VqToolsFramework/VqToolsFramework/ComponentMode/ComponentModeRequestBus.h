#pragma once
// The two interfaces every component mode implements: ComponentMode, through
// which the component-mode collection drives the modes it owns, and
// ComponentModeRequests, the bus of the modes at their entity and component
// (several modes may share an address), through which the viewport offers
// them mouse events.

#include <VqToolsFramework/Viewport/ViewportMessages.h>
#include <VqToolsFramework/ViewportSelection/ActionOverrideRequestBus.h>
#include <VqToolsFramework/ViewportUi/ViewportUiIds.h>

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentMode
    {
    public:
        virtual ~ComponentMode() = default;

        //! The type of the component edited, not of the mode.
        virtual VQ::Uuid GetComponentType() const = 0;
        //! The type id of the mode's own class.
        virtual VQ::Uuid GetComponentModeType() const = 0;
        virtual VQ::ComponentId GetComponentId() const = 0;
        //! Re-reads the component and brings the manipulators up to date.
        virtual void Refresh() = 0;
        virtual VQStd::vector<ActionOverride> PopulateActions() = 0;
        //! Builds the mode's viewport UI and returns its clusters.
        virtual VQStd::vector<ViewportUi::ClusterId> PopulateViewportUi() = 0;
        virtual VQStd::string GetComponentModeName() const = 0;
    };

    class ComponentModeMouseViewportRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityComponentIdPair;
    };

    class ComponentModeRequests
        : public ViewportInteraction::MouseViewportRequests
        , public ComponentMode
    {
    public:
        //! Called after the mode has had the chance to handle a mouse event.
        virtual void PostHandleMouseInteraction() = 0;
    };

    using ComponentModeRequestBus = VQ::EBus<ComponentModeRequests, ComponentModeMouseViewportRequests>;
} // namespace VqToolsFramework::ComponentModeFramework
