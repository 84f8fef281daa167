/*
 * Turns requests about menus and menu bars into changes of stored descriptions, then rebuilds what
 * was touched. An edit looks up its target by identifier, checks the item, changes the description
 * and queues the target in a set, which absorbs repeats. Two reverse indexes lead from an action
 * or a sub-menu to the menus holding it, so a state change can find what to rebuild and the cycle
 * check can climb to ancestors. OnSystemTick drains both queues, while the display calls drain the
 * menu queue early. Rebuilds and widget generators can run outside code that changes the tables,
 * so menus are looked up again afterwards.
 */
#include <VqToolsFramework/ActionManager/Menu/MenuManager.h>

#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqToolsFramework/ActionManager/SurfaceJson.h>

#include <QMenu>
#include <QWidgetAction>

#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        using Result = MenuManagerOperationResult;

        // The format takes exactly one %s, filled by the identifier; c_str() is needed because a
        // printf-style call cannot take the string object itself.
        Result Fail(const char* format, const VQStd::string& first)
        {
            return Result::Failure(VQStd::string::format(format, first.c_str()));
        }
        // The arguments fill the two %s in the order given. Callers pass the item first and its
        // container second, as the messages read, which is the reverse of their own parameter
        // order. Both are strings, so a swap would still compile and only garble the message.
        Result Fail(const char* format, const VQStd::string& first, const VQStd::string& second)
        {
            return Result::Failure(VQStd::string::format(format, first.c_str(), second.c_str()));
        }
        // Same argument order as the two-identifier Fail, but for the sort key queries, whose
        // result carries an integer on success.
        MenuManagerIntegerResult FailKey(const char* format, const VQStd::string& item, const VQStd::string& container)
        {
            return MenuManagerIntegerResult::Failure(VQStd::string::format(format, item.c_str(), container.c_str()));
        }

        // T is deduced from the object, so the type id handed to the serializer matches what the
        // pointer refers to. errorFormat must hold one %s for the identifier and is used only when
        // no text comes back.
        template<class T>
        MenuManagerStringResult StoreAsJson(const T& object, const char* errorFormat, const VQStd::string& identifier)
        {
            auto text = StoreDescriptionAsJson(&object, VQ::VqTypeInfo<T>::Uuid());
            if (!text)
            {
                return MenuManagerStringResult::Failure(VQStd::string::format(errorFormat, identifier.c_str()));
            }
            return MenuManagerStringResult::Success(std::move(*text));
        }
    } // namespace

    // May return null, so the callers that check an action test the pointer first and treat null
    // like an action that is not registered.
    ActionManagerInterface* MenuManager::Actions()
    {
        return VQ::Interface<ActionManagerInterface>::Get();
    }

    // May return null as well; OnActionStateChanged then ignores the notification.
    ActionManagerInternalInterface* MenuManager::ActionsInternal()
    {
        return VQ::Interface<ActionManagerInternalInterface>::Get();
    }

    // Expects both action manager interfaces to be registered already. The manager publishes
    // itself, subscribes to ticks and action notifications, and then runs the static setup of the
    // two description classes. The destructor undoes the subscriptions and registrations in
    // reverse order.
    MenuManager::MenuManager(QWidget* defaultParentWidget)
    {
        VQ_Assert(VQ::Interface<ActionManagerInterface>::Get(), "MenuManager - Could not retrieve instance of ActionManagerInterface");
        VQ_Assert(VQ::Interface<ActionManagerInternalInterface>::Get(), "MenuManager - Could not retrieve instance of ActionManagerInternalInterface");

        // The two interfaces are separate registry entries for the same object, so each needs its
        // own Register here and its own Unregister in the destructor.
        VQ::Interface<MenuManagerInterface>::Register(this);
        VQ::Interface<MenuManagerInternalInterface>::Register(this);

        VQ::SystemTickBus::Handler::BusConnect();
        ActionManagerNotificationBus::Handler::BusConnect();

        // The parent widget is passed on to EditorMenu's static setup; the manager keeps no copy
        // of the pointer.
        EditorMenu::Initialize(defaultParentWidget);
        EditorMenuBar::Initialize();
    }

    // Leaves the buses and the registry before any table is touched, so that no tick, notification
    // or interface lookup reaches a manager that is being emptied. The Qt menus go last, once
    // Reset has dropped the EditorMenu objects that refer to them.
    MenuManager::~MenuManager()
    {
        ActionManagerNotificationBus::Handler::BusDisconnect();
        VQ::SystemTickBus::Handler::BusDisconnect();
        VQ::Interface<MenuManagerInternalInterface>::Unregister(this);
        VQ::Interface<MenuManagerInterface>::Unregister(this);
        Reset();
        // A QPointer turns null when Qt has already destroyed its menu, for example along with a
        // parent widget, and deleting null does nothing. With raw pointers such a menu would be
        // deleted twice.
        for (const QPointer<QMenu>& menu : m_ownedQtMenus)
        {
            delete menu.data();
        }
    }

    // The manager has no data of its own to reflect; the two classes forwarded to here are the
    // ones that SerializeMenu and SerializeMenuBar store.
    void MenuManager::Reflect(VQ::ReflectContext* context)
    {
        EditorMenu::Reflect(context);
        EditorMenuBar::Reflect(context);
    }

    // An identifier stays taken until Reset empties the table. A repeat is refused before another
    // EditorMenu is built, so the existing menu keeps its content. Registering alone queues no
    // rebuild; the first addition does.
    MenuManagerOperationResult MenuManager::RegisterMenu(const VQStd::string& menuIdentifier, const MenuProperties& properties)
    {
        if (m_menus.count(menuIdentifier) != 0)
        {
            return Fail("Menu Manager - Could not register menu \"%s\" twice.", menuIdentifier);
        }
        const auto inserted = m_menus.emplace(menuIdentifier, EditorMenu(menuIdentifier, properties.m_name));
        // The pointer is read from the stored entry, since the temporary passed to emplace is gone
        // by now. Listing it here is what makes the destructor delete the Qt menu.
        m_ownedQtMenus.emplace_back(inserted.first->second.GetMenu());
        return Result::Success();
    }

    // Unlike RegisterMenu, this adds nothing to an ownership list: the manager's destructor
    // deletes Qt menus, not menu bars.
    MenuManagerOperationResult MenuManager::RegisterMenuBar(const VQStd::string& menuBarIdentifier, QMainWindow* mainWindow)
    {
        if (m_menuBars.count(menuBarIdentifier) != 0)
        {
            return Fail("Menu Manager - Could not register menu bar \"%s\" twice.", menuBarIdentifier);
        }
        m_menuBars.emplace(menuBarIdentifier, EditorMenuBar(mainWindow));
        return Result::Success();
    }

    bool MenuManager::IsMenuRegistered(const VQStd::string& menuIdentifier) const
    {
        return m_menus.count(menuIdentifier) != 0;
    }

    // The checks go from container to item to duplicate, and nothing is changed until all have
    // passed, so a failure leaves description, index and queue as they were. An action can be in a
    // menu only once; to give it another sort key, it has to be removed and added again.
    MenuManagerOperationResult MenuManager::AddActionToMenu(const VQStd::string& menuIdentifier, const VQStd::string& actionIdentifier, int sortIndex)
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return Fail("Menu Manager - Could not add action \"%s\" to menu \"%s\" - menu has not been registered.", actionIdentifier, menuIdentifier);
        }
        if (Actions() == nullptr || !Actions()->IsActionRegistered(actionIdentifier))
        {
            return Fail("Menu Manager - Could not add action \"%s\" to menu \"%s\" - action could not be found.", actionIdentifier, menuIdentifier);
        }
        if (menu->second.ContainsAction(actionIdentifier))
        {
            return Fail("Menu Manager - Could not add action \"%s\" to menu \"%s\" - menu already contains action.", actionIdentifier, menuIdentifier);
        }
        menu->second.AddAction(sortIndex, actionIdentifier);
        // operator[] creates the set when this is the action's first menu. Index and description
        // must change together: without this entry, a state change of the action would not queue
        // this menu.
        m_menusContainingAction[actionIdentifier].insert(menuIdentifier);
        m_menusToRefresh.insert(menuIdentifier);
        return Result::Success();
    }

    // Works through the whole list instead of stopping at the first failure, and keeps what
    // succeeded. Given cut, copy and paste with copy not registered, cut and paste are added and
    // the result is a failure whose text ends in "not added: copy".
    MenuManagerOperationResult MenuManager::AddActionsToMenu(
        const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::pair<VQStd::string, int>>& actions)
    {
        // Checked once up front, so that a missing menu gives one clear message rather than a list
        // naming every action.
        if (m_menus.count(menuIdentifier) == 0)
        {
            return Fail("Menu Manager - Could not add actions to menu \"%s\" - menu has not been registered.", menuIdentifier);
        }
        VQStd::string errors =
            VQStd::string::format("Menu Manager - Errors on AddActionsToMenu for menu \"%s\" - some actions were not added:", menuIdentifier.c_str());
        bool failed = false;
        for (const auto& [actionIdentifier, sortKey] : actions)
        {
            // The message of the single call is dropped and only the identifier is kept, so the
            // combined text does not tell an unregistered action from one already in the menu.
            if (!AddActionToMenu(menuIdentifier, actionIdentifier, sortKey).IsSuccess())
            {
                errors += " " + actionIdentifier;
                failed = true;
            }
        }
        // This also queues the menu when the list is empty or no entry was accepted. Otherwise
        // AddActionToMenu has queued it already and the set ignores the repeat.
        m_menusToRefresh.insert(menuIdentifier);
        return failed ? Result::Failure(errors) : Result::Success();
    }

    // The action must still be known to the action manager, not just present in the menu;
    // otherwise the call fails and the menu stays as it is.
    MenuManagerOperationResult MenuManager::RemoveActionFromMenu(const VQStd::string& menuIdentifier, const VQStd::string& actionIdentifier)
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return Fail("Menu Manager - Could not remove action \"%s\" from menu \"%s\" - menu has not been registered.", actionIdentifier,
                        menuIdentifier);
        }
        if (Actions() == nullptr || !Actions()->IsActionRegistered(actionIdentifier))
        {
            return Fail("Menu Manager - Could not remove action \"%s\" from menu \"%s\" - action could not be found.", actionIdentifier,
                        menuIdentifier);
        }
        if (!menu->second.ContainsAction(actionIdentifier))
        {
            return Fail("Menu Manager - Could not remove action \"%s\" from menu \"%s\" - menu does not contain action.", actionIdentifier,
                        menuIdentifier);
        }
        menu->second.RemoveAction(actionIdentifier);
        // Takes only this menu out of the index. The action's set may stay behind empty, in which
        // case QueueRefreshForMenusContainingAction has nothing to insert.
        m_menusContainingAction[actionIdentifier].erase(menuIdentifier);
        m_menusToRefresh.insert(menuIdentifier);
        return Result::Success();
    }

    // Removals that work stand even when the result is a failure. An identifier listed twice is
    // removed on its first turn and reported as failed on the second, because the menu no longer
    // contains it.
    MenuManagerOperationResult MenuManager::RemoveActionsFromMenu(
        const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::string>& actionIdentifiers)
    {
        if (m_menus.count(menuIdentifier) == 0)
        {
            return Fail("Menu Manager - Could not remove actions from menu \"%s\" - menu has not been registered.", menuIdentifier);
        }
        VQStd::string errors = VQStd::string::format(
            "Menu Manager - Errors on RemoveActionsFromMenu for menu \"%s\" - some actions were not removed:", menuIdentifier.c_str());
        bool failed = false;
        for (const VQStd::string& actionIdentifier : actionIdentifiers)
        {
            if (!RemoveActionFromMenu(menuIdentifier, actionIdentifier).IsSuccess())
            {
                errors += " " + actionIdentifier;
                failed = true;
            }
        }
        m_menusToRefresh.insert(menuIdentifier);
        return failed ? Result::Failure(errors) : Result::Success();
    }

    // Separators have no identifier, so there is no duplicate check and no index entry: two calls
    // with the same sort index both reach the description.
    MenuManagerOperationResult MenuManager::AddSeparatorToMenu(const VQStd::string& menuIdentifier, int sortIndex)
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return Fail("Menu Manager - Could not add separator - menu \"%s\" has not been registered.", menuIdentifier);
        }
        menu->second.AddSeparator(sortIndex);
        m_menusToRefresh.insert(menuIdentifier);
        return Result::Success();
    }

    // Climbs from the menu that would receive the sub-menu. If file holds recent and recent holds
    // extra, adding file to extra starts at extra, finds recent, then file, and returns true. The
    // starting menu itself is not compared, so the caller has to refuse equal identifiers first.
    bool MenuManager::WouldCreateCircularDependency(const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier)
    {
        // Whether the sub-menu is one of the menu's ancestors. A menu held by several parents is reached
        // along as many paths, and paths multiply with every shared level; each ancestor is looked at
        // once, so the walk stays linear in the number of menus.
        IdentifierSet seen{ menuIdentifier };
        // Menus whose parents still have to be looked at, taken last in, first out. The order only
        // affects how soon a match is found, not the answer.
        VQStd::vector<VQStd::string> open{ menuIdentifier };
        while (!open.empty())
        {
            // Moved into a local because pop_back destroys the element; a reference to it would
            // dangle in the rest of the loop body.
            const VQStd::string current = std::move(open.back());
            open.pop_back();
            const auto parents = m_menusContainingSubMenu.find(current);
            // A menu that was never put into another has no index entry, so this branch of the
            // climb ends at a top-level menu.
            if (parents == m_menusContainingSubMenu.end())
            {
                continue;
            }
            for (const VQStd::string& parent : parents->second)
            {
                if (parent == subMenuIdentifier)
                {
                    return true;
                }
                if (seen.insert(parent).second)
                {
                    open.push_back(parent);
                }
            }
        }
        return false;
    }

    // Both menus must be registered before they can be joined. The plain lookups run before the
    // climb through the ancestors, and the link is recorded only after that climb has found no
    // cycle. RefreshMenus relies on this when it limits its passes.
    MenuManagerOperationResult MenuManager::AddSubMenuToMenu(
        const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier, int sortIndex)
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return Fail("Menu Manager - Could not add sub-menu \"%s\" to menu \"%s\" - menu has not been registered.", subMenuIdentifier,
                        menuIdentifier);
        }
        if (m_menus.count(subMenuIdentifier) == 0)
        {
            return Fail("Menu Manager - Could not add sub-menu \"%s\" to menu \"%s\" - sub-menu has not been registered.", subMenuIdentifier,
                        menuIdentifier);
        }
        // The cycle check cannot stand in for this test: it compares the sub-menu with the menu's
        // ancestors, and a menu is not one of its own.
        if (menuIdentifier == subMenuIdentifier)
        {
            return Fail("Menu Manager - Could not add sub-menu \"%s\" to menu \"%s\" - the two menus are the same.", subMenuIdentifier,
                        menuIdentifier);
        }
        if (menu->second.ContainsSubMenu(subMenuIdentifier))
        {
            return Fail("Menu Manager - Could not add sub-menu \"%s\" to menu \"%s\" - menu already contains this sub-menu.", subMenuIdentifier,
                        menuIdentifier);
        }
        if (WouldCreateCircularDependency(menuIdentifier, subMenuIdentifier))
        {
            return Fail("Menu Manager - Could not add sub-menu \"%s\" to menu \"%s\" as this would generate a circular dependency.",
                        subMenuIdentifier, menuIdentifier);
        }
        menu->second.AddSubMenu(sortIndex, subMenuIdentifier);
        // Keyed by the child, with its parents as the value. Later cycle checks climb along this
        // link, and QueueRefreshForMenusContainingSubMenu uses it to find the parents.
        m_menusContainingSubMenu[subMenuIdentifier].insert(menuIdentifier);
        m_menusToRefresh.insert(menuIdentifier);
        return Result::Success();
    }

    // Entries are applied in list order and each is checked against the ones before it. A sub-menu
    // listed twice keeps the sort key of its first entry, and the second entry is reported as
    // failed.
    MenuManagerOperationResult MenuManager::AddSubMenusToMenu(
        const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::pair<VQStd::string, int>>& subMenus)
    {
        if (m_menus.count(menuIdentifier) == 0)
        {
            return Fail("Menu Manager - Could not add sub-menus to menu \"%s\" - menu has not been registered.", menuIdentifier);
        }
        VQStd::string errors = VQStd::string::format(
            "Menu Manager - Errors on AddSubMenusToMenu for menu \"%s\" - some sub-menus were not added:", menuIdentifier.c_str());
        bool failed = false;
        for (const auto& [subMenuIdentifier, sortKey] : subMenus)
        {
            if (!AddSubMenuToMenu(menuIdentifier, subMenuIdentifier, sortKey).IsSuccess())
            {
                errors += " " + subMenuIdentifier;
                failed = true;
            }
        }
        m_menusToRefresh.insert(menuIdentifier);
        return failed ? Result::Failure(errors) : Result::Success();
    }

    // Only detaches: the sub-menu stays registered and may remain in other menus.
    MenuManagerOperationResult MenuManager::RemoveSubMenuFromMenu(const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier)
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return Fail("Menu Manager - Could not remove sub-menu \"%s\" from menu \"%s\" - menu has not been registered.", subMenuIdentifier,
                        menuIdentifier);
        }
        if (m_menus.count(subMenuIdentifier) == 0)
        {
            return Fail("Menu Manager - Could not remove sub-menu \"%s\" from menu \"%s\" - sub-menu has not been registered.", subMenuIdentifier,
                        menuIdentifier);
        }
        if (!menu->second.ContainsSubMenu(subMenuIdentifier))
        {
            return Fail("Menu Manager - Could not remove sub-menu \"%s\" from menu \"%s\" - menu does not contain sub-menu.", subMenuIdentifier,
                        menuIdentifier);
        }
        menu->second.RemoveSubMenu(subMenuIdentifier);
        // If this link stayed, the cycle check would refuse additions that have become legal, and
        // this menu would be queued for a child it no longer holds.
        m_menusContainingSubMenu[subMenuIdentifier].erase(menuIdentifier);
        m_menusToRefresh.insert(menuIdentifier);
        return Result::Success();
    }

    // The sub-menus that could be detached stay detached when the result is a failure, so a caller
    // that repeats the whole list gets those reported as failed too.
    MenuManagerOperationResult MenuManager::RemoveSubMenusFromMenu(
        const VQStd::string& menuIdentifier, const VQStd::vector<VQStd::string>& subMenuIdentifiers)
    {
        if (m_menus.count(menuIdentifier) == 0)
        {
            return Fail("Menu Manager - Could not remove sub-menus from menu \"%s\" - menu has not been registered.", menuIdentifier);
        }
        VQStd::string errors = VQStd::string::format(
            "Menu Manager - Errors on RemoveSubMenusFromMenu for menu \"%s\" - some sub-menus were not removed:", menuIdentifier.c_str());
        bool failed = false;
        for (const VQStd::string& subMenuIdentifier : subMenuIdentifiers)
        {
            if (!RemoveSubMenuFromMenu(menuIdentifier, subMenuIdentifier).IsSuccess())
            {
                errors += " " + subMenuIdentifier;
                failed = true;
            }
        }
        m_menusToRefresh.insert(menuIdentifier);
        return failed ? Result::Failure(errors) : Result::Success();
    }

    // A widget that the menu already holds is no error here, unlike a repeated action or sub-menu:
    // the call succeeds, the widget keeps its old sort key and no new item is made. The menu is
    // queued either way.
    MenuManagerOperationResult MenuManager::AddWidgetToMenu(
        const VQStd::string& menuIdentifier, const VQStd::string& widgetActionIdentifier, int sortIndex)
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return Fail("Menu Manager - Could not add widget to menu \"%s\" - menu has not been registered.", menuIdentifier);
        }
        if (Actions() == nullptr || !Actions()->IsWidgetActionRegistered(widgetActionIdentifier))
        {
            return Fail("Menu Manager - Could not add widget \"%s\" to menu \"%s\" - widget has not been registered.", widgetActionIdentifier,
                        menuIdentifier);
        }
        if (!menu->second.ContainsWidget(widgetActionIdentifier))
        {
            // Making the item runs the widget action's generator, outside code that may add to this menu
            // or reset the manager; the menu is looked up again once it has run.
            EditorMenu::MenuItem item(EditorMenu::MenuItemType::Widget, widgetActionIdentifier);
            // The iterator found at the top must not be used past this point: registering a menu
            // can rehash the table and Reset erases its entries, and either one invalidates it.
            const auto still = m_menus.find(menuIdentifier);
            if (still == m_menus.end())
            {
                // No menu has taken the item over, so its widget action would leak if it were not
                // deleted here.
                delete item.m_widgetAction;
                return Fail("Menu Manager - Could not add widget to menu \"%s\" - menu has not been registered.", menuIdentifier);
            }
            still->second.AddWidgetItem(sortIndex, std::move(item));
        }
        m_menusToRefresh.insert(menuIdentifier);
        return Result::Success();
    }

    // Queues the bar, not the menu. No index from a menu to its bars is kept, so a later edit of
    // the menu's content queues that menu alone.
    MenuManagerOperationResult MenuManager::AddMenuToMenuBar(const VQStd::string& menuBarIdentifier, const VQStd::string& menuIdentifier, int sortIndex)
    {
        const auto bar = m_menuBars.find(menuBarIdentifier);
        if (bar == m_menuBars.end())
        {
            return Fail("Menu Manager - Could not add menu \"%s\" to menu bar \"%s\" - menu bar has not been registered.", menuIdentifier,
                        menuBarIdentifier);
        }
        if (m_menus.count(menuIdentifier) == 0)
        {
            return Fail("Menu Manager - Could not add menu \"%s\" to menu bar \"%s\" - menu has not been registered.", menuIdentifier,
                        menuBarIdentifier);
        }
        if (bar->second.ContainsMenu(menuIdentifier))
        {
            return Fail("Menu Manager - Could not add menu \"%s\" to menu bar \"%s\" - menu bar already contains this menu.", menuIdentifier,
                        menuBarIdentifier);
        }
        bar->second.AddMenu(sortIndex, menuIdentifier);
        m_menuBarsToRefresh.insert(menuBarIdentifier);
        return Result::Success();
    }

    // The answer comes from the description, so it already counts an addition that still waits for
    // its rebuild. The action manager is not asked. An unknown menu and a menu without the action
    // fail with different messages.
    MenuManagerIntegerResult MenuManager::GetSortKeyOfActionInMenu(const VQStd::string& menuIdentifier, const VQStd::string& actionIdentifier) const
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return FailKey("Menu Manager - Could not get sort key of action \"%s\" in menu \"%s\" - menu has not been registered.", actionIdentifier,
                           menuIdentifier);
        }
        const auto key = menu->second.GetActionSortKey(actionIdentifier);
        if (!key)
        {
            return FailKey("Menu Manager - Could not get sort key of action \"%s\" in menu \"%s\" - action was not found in menu.", actionIdentifier,
                           menuIdentifier);
        }
        return MenuManagerIntegerResult::Success(*key);
    }

    // A sub-menu can sit in several menus with a different key in each, so the key is read from
    // the description of the menu named here.
    MenuManagerIntegerResult MenuManager::GetSortKeyOfSubMenuInMenu(const VQStd::string& menuIdentifier, const VQStd::string& subMenuIdentifier) const
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return FailKey("Menu Manager - Could not get sort key of sub-menu \"%s\" in menu \"%s\" - menu has not been registered.",
                           subMenuIdentifier, menuIdentifier);
        }
        const auto key = menu->second.GetSubMenuSortKey(subMenuIdentifier);
        if (!key)
        {
            return FailKey("Menu Manager - Could not get sort key of sub-menu \"%s\" in menu \"%s\" - sub-menu was not found in menu.",
                           subMenuIdentifier, menuIdentifier);
        }
        return MenuManagerIntegerResult::Success(*key);
    }

    // After a repeated AddWidgetToMenu this gives the key of the first call, because the second
    // leaves the existing item in place.
    MenuManagerIntegerResult MenuManager::GetSortKeyOfWidgetInMenu(const VQStd::string& menuIdentifier, const VQStd::string& widgetActionIdentifier) const
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return FailKey("Menu Manager - Could not get sort key of widget \"%s\" in menu \"%s\" - menu has not been registered.",
                           widgetActionIdentifier, menuIdentifier);
        }
        const auto key = menu->second.GetWidgetSortKey(widgetActionIdentifier);
        if (!key)
        {
            return FailKey("Menu Manager - Could not get sort key of widget \"%s\" in menu \"%s\" - widget was not found in menu.",
                           widgetActionIdentifier, menuIdentifier);
        }
        return MenuManagerIntegerResult::Success(*key);
    }

    // Whether the menu itself is registered is not checked; an unknown menu simply fails as not
    // found in the bar.
    MenuManagerIntegerResult MenuManager::GetSortKeyOfMenuInMenuBar(const VQStd::string& menuBarIdentifier, const VQStd::string& menuIdentifier) const
    {
        const auto bar = m_menuBars.find(menuBarIdentifier);
        if (bar == m_menuBars.end())
        {
            return FailKey("Menu Manager - Could not get sort key of menu \"%s\" in menu bar \"%s\" - menu bar has not been registered.",
                           menuIdentifier, menuBarIdentifier);
        }
        const auto key = bar->second.GetMenuSortKey(menuIdentifier);
        if (!key)
        {
            return FailKey("Menu Manager - Could not get sort key of menu \"%s\" in menu bar \"%s\" - menu was not found in menu bar.",
                           menuIdentifier, menuBarIdentifier);
        }
        return MenuManagerIntegerResult::Success(*key);
    }

    // Success means that the menu was registered when the call came in. If outside code drops it
    // during the refresh, nothing is shown and the result is still a success.
    MenuManagerOperationResult MenuManager::DisplayMenuAtScreenPosition(const VQStd::string& menuIdentifier, const QPoint& screenPosition)
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return Fail("Menu Manager - Could not display menu \"%s\" - menu has not been registered.", menuIdentifier);
        }
        // Recorded before the menu is shown, so that GetLastContextMenuPosition can answer for
        // code that runs while the menu is open.
        m_lastDisplayedMenuIdentifier = menuIdentifier;
        // A context menu is often filled, or its actions changed, in the frame it pops up: what is queued is built
        // now, or the menu would list what it held at the last tick (nothing, for one filled just now).
        RefreshMenus();
        // Outside code told of a rebuild may register menus or reset the manager: the menu is looked up again.
        if (const auto shown = m_menus.find(menuIdentifier); shown != m_menus.end())
        {
            shown->second.DisplayAtPosition(screenPosition);
        }
        return Result::Success();
    }

    // Takes the same steps as DisplayMenuAtScreenPosition, but leaves the choice of position to
    // EditorMenu.
    MenuManagerOperationResult MenuManager::DisplayMenuUnderCursor(const VQStd::string& menuIdentifier)
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return Fail("Menu Manager - Could not display menu \"%s\" - menu has not been registered.", menuIdentifier);
        }
        m_lastDisplayedMenuIdentifier = menuIdentifier;
        // Must come before the display so that pending edits are visible. Only the menu queue is
        // drained early; queued bars still wait for the tick.
        RefreshMenus();
        if (const auto shown = m_menus.find(menuIdentifier); shown != m_menus.end())
        {
            shown->second.DisplayUnderCursor();
        }
        return Result::Success();
    }

    // Works only as long as the last displayed menu is remembered. Once a tick finds that menu
    // hidden, its identifier is cleared and the first failure below is returned, just as when no
    // menu was ever shown.
    MenuManagerPositionResult MenuManager::GetLastContextMenuPosition() const
    {
        if (m_lastDisplayedMenuIdentifier.empty())
        {
            return MenuManagerPositionResult::Failure("Menu Manager - Could not return last context menu position. No menu was displayed yet.");
        }
        const auto menu = m_menus.find(m_lastDisplayedMenuIdentifier);
        // Reached when the remembered menu was dropped by Reset, which leaves the identifier in
        // place.
        if (menu == m_menus.end())
        {
            return MenuManagerPositionResult::Failure("Menu Manager - Could not return last context menu position. Menu could not be found.");
        }
        return MenuManagerPositionResult::Success(menu->second.GetMenuPosition());
    }

    // Returns null for an unknown identifier. Ownership stays with the manager, so callers must
    // not delete the menu.
    QMenu* MenuManager::GetMenu(const VQStd::string& menuIdentifier)
    {
        const auto menu = m_menus.find(menuIdentifier);
        return menu == m_menus.end() ? nullptr : menu->second.GetMenu();
    }

    MenuManagerOperationResult MenuManager::QueueRefreshForMenu(const VQStd::string& menuIdentifier)
    {
        if (m_menus.count(menuIdentifier) == 0)
        {
            return Fail("Menu Manager - Could not refresh menu \"%s\" as it is not registered.", menuIdentifier);
        }
        m_menusToRefresh.insert(menuIdentifier);
        return Result::Success();
    }

    // An action that no menu holds gives a success with nothing queued. Unlike
    // QueueRefreshForMenu, this does not report an unknown identifier.
    MenuManagerOperationResult MenuManager::QueueRefreshForMenusContainingAction(const VQStd::string& actionIdentifier)
    {
        const auto menus = m_menusContainingAction.find(actionIdentifier);
        if (menus != m_menusContainingAction.end())
        {
            m_menusToRefresh.insert(menus->second.begin(), menus->second.end());
        }
        return Result::Success();
    }

    // Only direct parents are queued, since the index records one level; reaching a grandparent
    // takes another call, made for the parent.
    MenuManagerOperationResult MenuManager::QueueRefreshForMenusContainingSubMenu(const VQStd::string& subMenuIdentifier)
    {
        const auto menus = m_menusContainingSubMenu.find(subMenuIdentifier);
        if (menus != m_menusContainingSubMenu.end())
        {
            m_menusToRefresh.insert(menus->second.begin(), menus->second.end());
        }
        return Result::Success();
    }

    MenuManagerOperationResult MenuManager::QueueRefreshForMenuBar(const VQStd::string& menuBarIdentifier)
    {
        if (m_menuBars.count(menuBarIdentifier) == 0)
        {
            return Fail("Menu Manager - Could not refresh menuBar \"%s\" as it is not registered.", menuBarIdentifier);
        }
        m_menuBarsToRefresh.insert(menuBarIdentifier);
        return Result::Success();
    }

    // Works in passes. If file holds recent, recent holds extra and only extra is queued, an
    // emptiness change that climbs to the top takes three passes: extra, recent, file. With three
    // menus registered the counter may run from 0 to 3, which allows four.
    void MenuManager::RefreshMenus()
    {
        // A rebuilt menu whose emptiness changed queues its parents again; cycles are never admitted, so that
        // climb needs at most one pass per menu. Outside code told of a rebuild may queue menus too, even the one
        // being rebuilt, on every rebuild: what is still queued after those passes waits for the next tick.
        for (std::size_t passes = 0; !m_menusToRefresh.empty() && passes <= m_menus.size(); ++passes)
        {
            // The queue is swapped into a local set before it is walked, because a rebuild can
            // insert into m_menusToRefresh, and inserting into the set being walked could
            // invalidate the iteration. What is queued meanwhile forms the next pass.
            IdentifierSet pass;
            pass.swap(m_menusToRefresh);
            for (const VQStd::string& identifier : pass)
            {
                // Looked up for each entry, because an earlier rebuild in the same pass may have
                // led to a Reset. Identifiers that are gone are skipped without an error.
                const auto menu = m_menus.find(identifier);
                if (menu != m_menus.end())
                {
                    menu->second.RefreshMenu();
                }
            }
        }
    }

    // One pass is enough here, as bars have no parents to which a change would have to climb.
    void MenuManager::RefreshMenuBars()
    {
        // A rebuilt bar tells its window's filters of every menu it gets, and they may change another bar: what
        // they queue waits for the next tick instead of changing the set walked here.
        IdentifierSet pass;
        pass.swap(m_menuBarsToRefresh);
        for (const VQStd::string& identifier : pass)
        {
            const auto bar = m_menuBars.find(identifier);
            if (bar != m_menuBars.end())
            {
                bar->second.RefreshMenuBar();
            }
        }
    }

    // Stores the description as it stands and does not drain the refresh queue first. An unknown
    // menu and a failed conversion give different messages.
    MenuManagerStringResult MenuManager::SerializeMenu(const VQStd::string& menuIdentifier)
    {
        const auto menu = m_menus.find(menuIdentifier);
        if (menu == m_menus.end())
        {
            return MenuManagerStringResult::Failure(
                VQStd::string::format("Menu Manager - Could not serialize menu \"%s\" as it is not registered.", menuIdentifier.c_str()));
        }
        return StoreAsJson(menu->second, "Menu Manager - Could not serialize menu \"%s\" - serialization error.", menuIdentifier);
    }

    // Shares the helper with SerializeMenu; T is deduced as EditorMenuBar here, so the type id
    // follows the object.
    MenuManagerStringResult MenuManager::SerializeMenuBar(const VQStd::string& menuBarIdentifier)
    {
        const auto bar = m_menuBars.find(menuBarIdentifier);
        if (bar == m_menuBars.end())
        {
            return MenuManagerStringResult::Failure(
                VQStd::string::format("Menu Manager - Could not serialize menu bar \"%s\" as it is not registered.", menuBarIdentifier.c_str()));
        }
        return StoreAsJson(bar->second, "Menu Manager - Could not serialize menu bar \"%s\" - serialization error.", menuBarIdentifier);
    }

    // Empties tables, indexes and queues together, so that no index entry or queued identifier
    // outlives its menu. m_ownedQtMenus is left alone because it is the record from which the
    // destructor later deletes the Qt menus.
    void MenuManager::Reset()
    {
        m_menus.clear();
        m_menuBars.clear();
        m_menusContainingAction.clear();
        m_menusContainingSubMenu.clear();
        m_menusToRefresh.clear();
        m_menuBarsToRefresh.clear();
    }

    // A menu still on screen keeps its identifier. So does one that is no longer in the table, as
    // there is no visibility to ask for; GetLastContextMenuPosition reports that case by its own
    // message.
    void MenuManager::RefreshLastDisplayedMenu()
    {
        if (m_lastDisplayedMenuIdentifier.empty())
        {
            return;
        }
        const auto menu = m_menus.find(m_lastDisplayedMenuIdentifier);
        if (menu != m_menus.end() && !menu->second.IsMenuVisible())
        {
            m_lastDisplayedMenuIdentifier.clear();
        }
    }

    // Menus come before bars, so a bar queued during a menu rebuild is drained in the same tick,
    // while a menu queued during a bar rebuild waits for the next one.
    void MenuManager::OnSystemTick()
    {
        RefreshMenus();
        RefreshMenuBars();
        RefreshLastDisplayedMenu();
    }

    // Filters out notifications that need no rebuild. An action with ShowAlways stays listed
    // whatever its state, so its menus are left alone; for any other visibility the menus holding
    // it are queued and rebuilt later, not inside this notification.
    void MenuManager::OnActionStateChanged(VQStd::string actionIdentifier)
    {
        if (ActionsInternal() == nullptr ||
            ActionsInternal()->GetActionMenuVisibility(actionIdentifier) == ActionVisibility::ShowAlways)
        {
            return;
        }
        QueueRefreshForMenusContainingAction(actionIdentifier);
    }
} // namespace VqToolsFramework
