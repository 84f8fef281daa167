#pragma once
// The component-mode system: the viewport's selection handler enters and
// leaves component mode for the entities it is given. Without a handler the
// editor counts as not in component mode.

#include <VqToolsFramework/ComponentMode/ComponentModeBuilders.h>

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentModeSystemRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~ComponentModeSystemRequests() = default;

        virtual void BeginComponentMode(const VQStd::vector<EntityAndComponentModeBuilders>& /*entityAndComponentModeBuilders*/) {}
        virtual void EndComponentMode() {}
        virtual bool InComponentMode() { return false; }
    };
    using ComponentModeSystemRequestBus = VQ::EBus<ComponentModeSystemRequests>;

    //! Whether the editor is in component mode; no answer means no.
    inline bool InComponentMode()
    {
        bool inComponentMode = false;
        ComponentModeSystemRequestBus::BroadcastResult(inComponentMode, &ComponentModeSystemRequests::InComponentMode);
        return inComponentMode;
    }
} // namespace VqToolsFramework::ComponentModeFramework
