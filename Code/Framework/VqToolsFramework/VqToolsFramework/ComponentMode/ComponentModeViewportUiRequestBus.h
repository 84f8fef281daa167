#pragma once
// The viewport UI of one component type while it is in component mode,
// addressed by the component type: component modes register their clusters
// per entity and component and say which pair took part in a mouse
// interaction last, so that only that pair's clusters show.

#include <VqToolsFramework/ViewportUi/ViewportUiIds.h>

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentModeViewportUiRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;

        //! An empty group is ignored; a pair keeps the first group it registered.
        virtual void RegisterViewportElementGroup(
            const VQ::EntityComponentIdPair& entityComponentIdPair, const VQStd::vector<ViewportUi::ClusterId>& clusters) = 0;
        virtual void SetComponentModeViewportUiActive(bool enabled) = 0;
        virtual void SetViewportUiActiveEntityComponentId(const VQ::EntityComponentIdPair& entityComponentIdPair) = 0;

        virtual ~ComponentModeViewportUiRequests() = default;
    };
    using ComponentModeViewportUiRequestBus = VQ::EBus<ComponentModeViewportUiRequests>;
} // namespace VqToolsFramework::ComponentModeFramework
