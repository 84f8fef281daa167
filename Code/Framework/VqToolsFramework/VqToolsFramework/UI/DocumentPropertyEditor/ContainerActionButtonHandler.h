#pragma once
// The button of a container row's add, remove, clear and move actions. For now
// it is a generic button that invokes the node's OnActivate callback and can
// always be reused for another node; it shows no icon or tooltip of its action
// and asks no confirmation before a clear.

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
