#pragma once
// The editor's registry of menus and menu bars. Every request is checked
// against its tables and the action manager, changes the description held in
// an EditorMenu or EditorMenuBar and queues that menu or bar; the system tick
// drains the queues, so any number of changes within one frame cost one
// rebuild (parents are rebuilt again only when a sub-menu's emptiness
// changed). UI thread only; no locks.
//
// The manager owns the Qt menus of the menus it registered and deletes them
// when it is destroyed, also those dropped by Reset.

#include <VqToolsFramework/ActionManager/ActionManagerNotificationBus.h>
#include <VqToolsFramework/ActionManager/Menu/EditorMenu.h>
#include <VqToolsFramework/ActionManager/Menu/EditorMenuBar.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManagerInternalInterface.h>

#include <VqCore/Component/TickBus.h>

#include <QPointer>

namespace VqToolsFramework
{
    class MenuManager
        : public MenuManagerInterface
        , public MenuManagerInternalInterface
        , private VQ::SystemTickBus::Handler
        , private ActionManagerNotificationBus::Handler
    {
    public:
        VQ_RTTI(MenuManager, "{D70B7989-62BD-447E-ADF6-0971EC4B7DEE}", MenuManagerInterface, MenuManagerInternalInterface);

        explicit MenuManager(QWidget* defaultParentWidget);
        ~MenuManager() override;

        static void Reflect(VQ::ReflectContext* context);

        // MenuManagerInterface
        MenuManagerOperationResult RegisterMenu(const VQStd::string& menuIdentifier, const MenuProperties& properties) override;
        MenuManagerOperationResult RegisterMenuBar(const VQStd::string& menuBarIdentifier, QMainWindow* mainWindow) override;
        bool IsMenuRegistered(const VQStd::string& menuIdentifier) const override;
        MenuManagerOperationResult AddActionToMenu(const VQStd::string& menuIdentifier, const VQStd::string& actionIdentifier, int sortIndex) override;
        MenuManagerOperationResult AddActionsToMenu(
            const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::pair<VQStd::string, int>>& actions) override;
        MenuManagerOperationResult RemoveActionFromMenu(const VQStd::string& menuIdentifier, const VQStd::string& actionIdentifier) override;
        MenuManagerOperationResult RemoveActionsFromMenu(
            const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::string>& actionIdentifiers) override;
        MenuManagerOperationResult AddSeparatorToMenu(const VQStd::string& menuIdentifier, int sortIndex) override;
        MenuManagerOperationResult AddSubMenuToMenu(
            const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier, int sortIndex) override;
        MenuManagerOperationResult AddSubMenusToMenu(
            const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::pair<VQStd::string, int>>& subMenus) override;
        MenuManagerOperationResult RemoveSubMenuFromMenu(const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier) override;
        MenuManagerOperationResult RemoveSubMenusFromMenu(
            const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::string>& subMenuIdentifiers) override;
        MenuManagerOperationResult AddWidgetToMenu(
            const VQStd::string& menuIdentifier, const VQStd::string& widgetActionIdentifier, int sortIndex) override;
        MenuManagerOperationResult AddMenuToMenuBar(const VQStd::string& menuBarIdentifier, const VQStd::string& menuIdentifier, int sortIndex) override;
        MenuManagerIntegerResult GetSortKeyOfActionInMenu(const VQStd::string& menuIdentifier, const VQStd::string& actionIdentifier) const override;
        MenuManagerIntegerResult GetSortKeyOfSubMenuInMenu(const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier) const override;
        MenuManagerIntegerResult GetSortKeyOfWidgetInMenu(const VQStd::string& menuIdentifier, const VQStd::string& widgetActionIdentifier) const override;
        MenuManagerIntegerResult GetSortKeyOfMenuInMenuBar(const VQStd::string& menuBarIdentifier, const VQStd::string& menuIdentifier) const override;
        MenuManagerOperationResult DisplayMenuAtScreenPosition(const VQStd::string& menuIdentifier, const QPoint& screenPosition) override;
        MenuManagerOperationResult DisplayMenuUnderCursor(const VQStd::string& menuIdentifier) override;
        MenuManagerPositionResult GetLastContextMenuPosition() const override;

        // MenuManagerInternalInterface
        QMenu* GetMenu(const VQStd::string& menuIdentifier) override;
        MenuManagerOperationResult QueueRefreshForMenu(const VQStd::string& menuIdentifier) override;
        MenuManagerOperationResult QueueRefreshForMenusContainingAction(const VQStd::string& actionIdentifier) override;
        MenuManagerOperationResult QueueRefreshForMenusContainingSubMenu(const VQStd::string& subMenuIdentifier) override;
        MenuManagerOperationResult QueueRefreshForMenuBar(const VQStd::string& menuBarIdentifier) override;
        void RefreshMenus() override;
        void RefreshMenuBars() override;
        MenuManagerStringResult SerializeMenu(const VQStd::string& menuIdentifier) override;
        MenuManagerStringResult SerializeMenuBar(const VQStd::string& menuBarIdentifier) override;
        void Reset() override;

        //! Forgets the last context menu once it is hidden.
        void RefreshLastDisplayedMenu();

        // VQ::SystemTickBus
        void OnSystemTick() override;
        // ActionManagerNotificationBus
        void OnActionStateChanged(VQStd::string actionIdentifier) override;

    private:
        using IdentifierSet = VQStd::unordered_set<VQStd::string>;

        bool WouldCreateCircularDependency(const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier);

        VQStd::string m_lastDisplayedMenuIdentifier;
        VQStd::unordered_map<VQStd::string, EditorMenu> m_menus;
        VQStd::unordered_map<VQStd::string, EditorMenuBar> m_menuBars;
        VQStd::unordered_map<VQStd::string, IdentifierSet> m_menusContainingAction;
        VQStd::unordered_map<VQStd::string, IdentifierSet> m_menusContainingSubMenu;
        IdentifierSet m_menusToRefresh;
        IdentifierSet m_menuBarsToRefresh;
        // Asked of the registry at each use, never kept: the action manager may go, and another take its place,
        // while this manager lives.
        static ActionManagerInterface* Actions();
        static ActionManagerInternalInterface* ActionsInternal();
        VQStd::vector<QPointer<QMenu>> m_ownedQtMenus;
    };
} // namespace VqToolsFramework
