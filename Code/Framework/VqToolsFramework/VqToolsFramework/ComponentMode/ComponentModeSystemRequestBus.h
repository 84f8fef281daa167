#pragma once
// The component-mode system's requests (one handler: the viewport's default
// selection). Without a handler the editor counts as not in component mode.

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentModeSystemRequests : public VQ::EBusTraits
    {
    public:
        virtual ~ComponentModeSystemRequests() = default;

        virtual bool InComponentMode() = 0;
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
