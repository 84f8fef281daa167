#pragma once
// The button of a container row's add, remove, clear and move actions: a
// generic button whose icon and tooltip follow the node's action (add when the
// node names none), that asks before clearing a container, and that invokes
// the node's OnActivate callback, with which the adapter behind the node
// performs the action. It can always be reused for another node. The clear
// question is asked on the next turn of the event loop: the editor may close
// while it waits, and Qt's button must have finished its click by then.

#include <VqToolsFramework/UI/DocumentPropertyEditor/GenericButtonHandler.h>

#include <VqCore/base.h>

#include <optional>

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
        //! Asks before clearing, outside the click that asked for it, and clears only if the button still holds that node.
        void AskThenClear(VQ::u64 nodeGeneration);

        //! 0 until the first node, so that the first action always sets icon and tooltip.
        VQ::s32 m_action = 0;
        //! Counts the nodes the button was given or reset from, so that a question outlived by its node is dropped.
        VQ::u64 m_nodeGeneration = 0;
        //! The node a clear question is queued or open for: further clicks for it ask no second question.
        std::optional<VQ::u64> m_questionFor;
    };
} // namespace VqToolsFramework
