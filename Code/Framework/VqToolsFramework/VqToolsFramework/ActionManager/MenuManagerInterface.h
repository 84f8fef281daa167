#pragma once
// The menu manager's interface in the interface registry: menus and menu bars
// are registered by identifier and filled with actions registered with the
// action manager, sub-menus, widgets and separators at integer sort keys
// (smaller first; equal keys keep the order of addition). Every failure is
// returned as a text beginning "Menu Manager - Could not"; none is traced.

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>

class QMainWindow;
// Only named here, so the interface needs no Qt; a caller that positions menus includes <QPoint>.
class QPoint;

namespace VqToolsFramework
{
    using MenuManagerOperationResult = VQ::Outcome<void, VQStd::string>;
    using MenuManagerIntegerResult = VQ::Outcome<int, VQStd::string>;
    using MenuManagerPositionResult = VQ::Outcome<QPoint, VQStd::string>;

    struct MenuProperties
    {
        VQ_RTTI(MenuProperties, "{E46CF1E4-0A6C-4C37-9D9E-8C5B7B0E6A12}");
        virtual ~MenuProperties() = default;

        VQStd::string m_name; //!< becomes the Qt menu's title
    };

    class MenuManagerInterface
    {
    public:
        VQ_RTTI(MenuManagerInterface, "{D70B7989-62BD-447E-ADF6-0971EC4B7DEE}");

        virtual MenuManagerOperationResult RegisterMenu(const VQStd::string& menuIdentifier, const MenuProperties& properties) = 0;
        virtual MenuManagerOperationResult RegisterMenuBar(const VQStd::string& menuBarIdentifier, QMainWindow* mainWindow) = 0;
        virtual bool IsMenuRegistered(const VQStd::string& menuIdentifier) const = 0;

        virtual MenuManagerOperationResult AddActionToMenu(
            const VQStd::string& menuIdentifier, const VQStd::string& actionIdentifier, int sortIndex) = 0;
        //! Applies every entry that passes its checks; fails listing the others.
        virtual MenuManagerOperationResult AddActionsToMenu(
            const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::pair<VQStd::string, int>>& actions) = 0;
        virtual MenuManagerOperationResult RemoveActionFromMenu(const VQStd::string& menuIdentifier, const VQStd::string& actionIdentifier) = 0;
        virtual MenuManagerOperationResult RemoveActionsFromMenu(
            const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::string>& actionIdentifiers) = 0;
        virtual MenuManagerOperationResult AddSeparatorToMenu(const VQStd::string& menuIdentifier, int sortIndex) = 0;
        //! Refuses the menu itself and any sub-menu that would make a cycle.
        virtual MenuManagerOperationResult AddSubMenuToMenu(
            const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier, int sortIndex) = 0;
        virtual MenuManagerOperationResult AddSubMenusToMenu(
            const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::pair<VQStd::string, int>>& subMenus) = 0;
        virtual MenuManagerOperationResult RemoveSubMenuFromMenu(const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier) = 0;
        virtual MenuManagerOperationResult RemoveSubMenusFromMenu(
            const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::string>& subMenuIdentifiers) = 0;
        virtual MenuManagerOperationResult AddWidgetToMenu(
            const VQStd::string& menuIdentifier, const VQStd::string& widgetActionIdentifier, int sortIndex) = 0;
        virtual MenuManagerOperationResult AddMenuToMenuBar(
            const VQStd::string& menuBarIdentifier, const VQStd::string& menuIdentifier, int sortIndex) = 0;

        virtual MenuManagerIntegerResult GetSortKeyOfActionInMenu(const VQStd::string& menuIdentifier, const VQStd::string& actionIdentifier) const = 0;
        virtual MenuManagerIntegerResult GetSortKeyOfSubMenuInMenu(const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier) const = 0;
        virtual MenuManagerIntegerResult GetSortKeyOfWidgetInMenu(const VQStd::string& menuIdentifier, const VQStd::string& widgetActionIdentifier) const = 0;
        virtual MenuManagerIntegerResult GetSortKeyOfMenuInMenuBar(const VQStd::string& menuBarIdentifier, const VQStd::string& menuIdentifier) const = 0;

        //! Pops the menu up as it was last rebuilt and remembers it as the last context menu.
        virtual MenuManagerOperationResult DisplayMenuAtScreenPosition(const VQStd::string& menuIdentifier, const QPoint& screenPosition) = 0;
        virtual MenuManagerOperationResult DisplayMenuUnderCursor(const VQStd::string& menuIdentifier) = 0;
        //! Where the last context menu was placed, while it is open and until the tick after it closed.
        virtual MenuManagerPositionResult GetLastContextMenuPosition() const = 0;

        virtual ~MenuManagerInterface() = default;
    };
} // namespace VqToolsFramework
