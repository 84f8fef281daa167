#pragma once
// The menu manager's interface in the interface registry: actions registered
// with the action manager are placed in menus by identifier and sort key.

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>

namespace VqToolsFramework
{
    using MenuManagerOperationResult = VQ::Outcome<void, VQStd::string>;

    class MenuManagerInterface
    {
    public:
        VQ_RTTI(MenuManagerInterface, "{D70B7989-62BD-447E-ADF6-0971EC4B7DEE}");

        virtual MenuManagerOperationResult AddActionToMenu(
            const VQStd::string& menuIdentifier, const VQStd::string& actionIdentifier, int sortIndex) = 0;
    };
} // namespace VqToolsFramework
