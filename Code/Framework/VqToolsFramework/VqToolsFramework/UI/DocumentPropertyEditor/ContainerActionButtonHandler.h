#pragma once
// The button of a container row's add, remove, clear and move actions: a
// generic button whose icon and tooltip follow the node's action (add when the
// node names none), that asks before clearing a container, and that invokes
// the node's OnActivate callback, with which the adapter behind the node
// performs the action. It can always be reused for another node.

#include <VqToolsFramework/UI/DocumentPropertyEditor/GenericButtonHandler.h>

#include <VqCore/base.h>

namespace VqToolsFramework
{
    class ContainerActionButtonHandler : public GenericButtonHandler
    {
    public:
        ContainerActionButtonHandler() = default;

        void SetValueFromDom(const VQ::Dom::Value& node) override;
        bool ResetToDefaults() override;
        void OnClicked() override;

    private:
        //! 0 until the first node, so that the first action always sets icon and tooltip.
        VQ::s32 m_action = 0;
    };
} // namespace VqToolsFramework
