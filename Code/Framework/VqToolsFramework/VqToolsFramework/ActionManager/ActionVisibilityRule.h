#pragma once
// The one rule menus and tool bars share for whether an action is listed on
// them at the moment they are filled.

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>

class QAction;

namespace VqToolsFramework
{
    //! Listed always, only while the action is active in the current mode (never
    //! without an action manager to ask), or only while the action is enabled.
    bool IsActionListed(
        ActionVisibility visibility, const QAction& action, const VQStd::string& actionIdentifier, ActionManagerInterface* actionManager);
} // namespace VqToolsFramework
