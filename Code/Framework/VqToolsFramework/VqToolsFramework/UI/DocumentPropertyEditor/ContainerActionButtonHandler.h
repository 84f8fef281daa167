#pragma once
// The button of a container row's add, remove, clear and move actions. This is
// its least form: a generic button that invokes the node's OnActivate callback
// and can always be reused for another node; icons, tooltips and the clear
// confirmation belong to the editor components.

#include <VqToolsFramework/UI/DocumentPropertyEditor/GenericButtonHandler.h>

namespace VqToolsFramework
{
    class ContainerActionButtonHandler : public GenericButtonHandler
    {
    public:
        ContainerActionButtonHandler() = default;

        bool ResetToDefaults() override
        {
            m_node = VQ::Dom::Value();
            return true;
        }
    };
} // namespace VqToolsFramework
