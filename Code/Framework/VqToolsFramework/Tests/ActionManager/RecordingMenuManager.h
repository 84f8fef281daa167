/*
 * Publishes itself as the menu manager on construction and withdraws on destruction, so tested
 * code that looks the interface up reaches it without being handed a pointer. The two display
 * calls succeed for whatever name they are given and append to public vectors, which the test
 * reads afterwards. Nothing here empties those vectors, so a test that works in stages sees the
 * entries pile up in call order.
 */
#pragma once
// A menu manager for tests of code that only shows registered menus: it
// records every menu it is asked to show, under the cursor or at a screen
// position, and refuses every registration and edit. Registered as the menu
// manager while it lives.

#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>

#include <VqCore/Interface/Interface.h>

#include <QPoint>

#include <string>
#include <utility>
#include <vector>

namespace VqTest
{
    class RecordingMenuManager : public VqToolsFramework::MenuManagerInterface
    {
    public:
        // The registry is given the address of this very object, so it has to stay alive and in
        // place for as long as the tested code may look the manager up.
        RecordingMenuManager() { VQ::Interface<VqToolsFramework::MenuManagerInterface>::Register(this); }
        ~RecordingMenuManager() override { VQ::Interface<VqToolsFramework::MenuManagerInterface>::Unregister(this); }

        using Op = VqToolsFramework::MenuManagerOperationResult;
        using Str = const VQStd::string&;
        Op RegisterMenu(Str, const VqToolsFramework::MenuProperties&) override { return No(); }
        Op RegisterMenuBar(Str, QMainWindow*) override { return No(); }
        // Stays false even for a menu that a display call has just accepted, as those calls do not
        // check registration.
        bool IsMenuRegistered(Str) const override { return false; }
        Op AddActionToMenu(Str, Str, int) override { return No(); }
        Op AddActionsToMenu(Str, const VQStd::vector<VQStd::pair<VQStd::string, int>>&) override { return No(); }
        Op RemoveActionFromMenu(Str, Str) override { return No(); }
        Op RemoveActionsFromMenu(Str, const VQStd::vector<VQStd::string>&) override { return No(); }
        Op AddSeparatorToMenu(Str, int) override { return No(); }
        Op AddSubMenuToMenu(Str, Str, int) override { return No(); }
        Op AddSubMenusToMenu(Str, const VQStd::vector<VQStd::pair<VQStd::string, int>>&) override { return No(); }
        Op RemoveSubMenuFromMenu(Str, Str) override { return No(); }
        Op RemoveSubMenusFromMenu(Str, const VQStd::vector<VQStd::string>&) override { return No(); }
        Op AddWidgetToMenu(Str, Str, int) override { return No(); }
        Op AddMenuToMenuBar(Str, Str, int) override { return No(); }
        VqToolsFramework::MenuManagerIntegerResult GetSortKeyOfActionInMenu(Str, Str) const override { return NoKey(); }
        VqToolsFramework::MenuManagerIntegerResult GetSortKeyOfSubMenuInMenu(Str, Str) const override { return NoKey(); }
        VqToolsFramework::MenuManagerIntegerResult GetSortKeyOfWidgetInMenu(Str, Str) const override { return NoKey(); }
        VqToolsFramework::MenuManagerIntegerResult GetSortKeyOfMenuInMenuBar(Str, Str) const override { return NoKey(); }
        Op DisplayMenuAtScreenPosition(Str menu, const QPoint& position) override
        {
            // The name is copied into a std::string and the position by value, so the record stays
            // valid once the caller's arguments are gone.
            m_shownAt.emplace_back(menu.c_str(), position);
            return Op::Success();
        }
        Op DisplayMenuUnderCursor(Str menu) override
        {
            // Kept apart from m_shownAt, so the order between a menu shown under the cursor and
            // one shown at a position is not recorded.
            m_shown.emplace_back(menu.c_str());
            return Op::Success();
        }
        VqToolsFramework::MenuManagerPositionResult GetLastContextMenuPosition() const override
        {
            // Fails even after DisplayMenuAtScreenPosition; a test reads the position from
            // m_shownAt instead.
            return VqToolsFramework::MenuManagerPositionResult::Failure("no");
        }

        static Op No() { return Op::Failure("not here"); }
        static VqToolsFramework::MenuManagerIntegerResult NoKey() { return VqToolsFramework::MenuManagerIntegerResult::Failure("no"); }

        //! Menus shown under the cursor.
        std::vector<std::string> m_shown;
        //! Menus shown at a screen position, with the position.
        std::vector<std::pair<std::string, QPoint>> m_shownAt;
    };
} // namespace VqTest
