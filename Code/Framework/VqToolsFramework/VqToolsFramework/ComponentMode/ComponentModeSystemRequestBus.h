#pragma once
// The component-mode system: the viewport's selection handler enters and
// leaves component mode for the entities it is given.

#include <VqToolsFramework/ComponentMode/ComponentModeBuilders.h>

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentModeSystemRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~ComponentModeSystemRequests() = default;

        virtual void BeginComponentMode(const VQStd::vector<EntityAndComponentModeBuilders>& entityAndComponentModeBuilders) = 0;
        virtual void EndComponentMode() = 0;
    };
    using ComponentModeSystemRequestBus = VQ::EBus<ComponentModeSystemRequests>;
} // namespace VqToolsFramework::ComponentModeFramework
