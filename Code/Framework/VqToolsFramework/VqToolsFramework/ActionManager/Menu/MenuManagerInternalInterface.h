#pragma once
// The menu manager's side for the menu classes and the framework: the Qt menu
// behind an identifier, the rebuild queues that the system tick drains, and
// the JSON form of a menu or menu bar.

#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>

class QMenu;

namespace VqToolsFramework
{
    using MenuManagerStringResult = VQ::Outcome<VQStd::string, VQStd::string>;

    class MenuManagerInternalInterface
    {
    public:
        VQ_RTTI(MenuManagerInternalInterface, "{59ED06E9-0F68-4CF4-9C2A-4FEFE534AD02}");

        //! The registered menu's Qt menu, or null.
        virtual QMenu* GetMenu(const VQStd::string& menuIdentifier) = 0;
        virtual MenuManagerOperationResult QueueRefreshForMenu(const VQStd::string& menuIdentifier) = 0;
        virtual MenuManagerOperationResult QueueRefreshForMenusContainingAction(const VQStd::string& actionIdentifier) = 0;
        virtual MenuManagerOperationResult QueueRefreshForMenusContainingSubMenu(const VQStd::string& subMenuIdentifier) = 0;
        virtual MenuManagerOperationResult QueueRefreshForMenuBar(const VQStd::string& menuBarIdentifier) = 0;
        //! Rebuilds queued menus until a pass queues no more.
        virtual void RefreshMenus() = 0;
        virtual void RefreshMenuBars() = 0;
        virtual MenuManagerStringResult SerializeMenu(const VQStd::string& menuIdentifier) = 0;
        virtual MenuManagerStringResult SerializeMenuBar(const VQStd::string& menuBarIdentifier) = 0;
        //! Forgets every menu and bar; the Qt objects already built stay as they are.
        virtual void Reset() = 0;
    };
} // namespace VqToolsFramework
