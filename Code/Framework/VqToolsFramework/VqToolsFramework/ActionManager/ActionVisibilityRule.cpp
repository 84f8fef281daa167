/*
 * Answers from the state at the moment of the call and remembers nothing, so a list has to be
 * refilled to follow a later change.
 */
#include <VqToolsFramework/ActionManager/ActionVisibilityRule.h>

#include <QAction>

namespace VqToolsFramework
{
    bool IsActionListed(
        ActionVisibility visibility, const QAction& action, const VQStd::string& actionIdentifier, ActionManagerInterface* actionManager)
    {
        switch (visibility)
        {
        case ActionVisibility::ShowAlways:
            return true;
        case ActionVisibility::ShowInActiveMode:
            if (actionManager != nullptr)
            {
                const auto active = actionManager->IsActionActiveInCurrentMode(actionIdentifier);
                // A failed query counts as not active, and its value is not read.
                return active.IsSuccess() && active.GetValue();
            }
            return false;
        case ActionVisibility::ShowWhenEnabled:
            return action.isEnabled();
        }
        // Reached only by a value outside the three enumerators.
        return false;
    }
} // namespace VqToolsFramework
