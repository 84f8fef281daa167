/*
 * Keeps a menu as items grouped by sort key, with an index per item kind from identifier to sort
 * key, and rebuilds the Qt menu from them. Adding and removing change only this description; the
 * Qt menu follows when RefreshMenu runs. The rebuild resolves actions and sub-menus by identifier
 * through the registry, while a widget item carries the Qt action made with it. When a rebuild
 * turns the menu from empty to filled or back, the menu manager is asked to refresh the menus that
 * contain it. Initialize has to come before widget items are made, since it stores their parent.
 */
#include <VqToolsFramework/ActionManager/Menu/EditorMenu.h>
#include <VqToolsFramework/ActionManager/ActionVisibilityRule.h>

#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManagerInternalInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/SerializeContextEnum.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidgetAction>

#include <algorithm>
#include <utility>

namespace VqToolsFramework
{
    // Only a Widget item does work here. Without an action manager, or when the generator returns
    // null, m_widgetAction stays null; the item can still be added and counts as contained, but a
    // rebuild skips it.
    EditorMenu::MenuItem::MenuItem(MenuItemType type, VQStd::string identifier)
        : m_type(type)
        , m_identifier(std::move(identifier))
    {
        ActionManagerInternalInterface* actionManager = VQ::Interface<ActionManagerInternalInterface>::Get();
        if (m_type != MenuItemType::Widget || actionManager == nullptr)
        {
            return;
        }
        if (QWidget* widget = actionManager->GenerateWidgetFromWidgetAction(m_identifier))
        {
            // The parent widget owns the Qt action, and the action owns the generated widget. The
            // item holds a plain pointer, so copies of an item share one action.
            m_widgetAction = new QWidgetAction(s_defaultParentWidget);
            m_widgetAction->setDefaultWidget(widget);
        }
    }

    // A default-made menu is only a description (the serializer makes one to compare against and drops it):
    // a Qt menu made here would have no owner.
    EditorMenu::EditorMenu() = default;

    EditorMenu::EditorMenu(VQStd::string identifier, const VQStd::string& name)
        : m_menu(new QMenu(QString::fromUtf8(name.c_str())))
        , m_menuIdentifier(std::move(identifier))
    {
    }

    EditorMenu::~EditorMenu()
    {
        // RefreshMenu may be running further up the stack. Marking its watch slot tells it to
        // return without reading members that no longer exist.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_refreshWatch.m_slot);
    }

    void EditorMenu::Initialize(QWidget* defaultParentWidget)
    {
        // Shared by all menus. Widget items made earlier keep the parent they were given.
        s_defaultParentWidget = defaultParentWidget;
        VQ_Assert(VQ::Interface<ActionManagerInterface>::Get(), "EditorMenu - Could not retrieve instance of ActionManagerInterface");
        VQ_Assert(VQ::Interface<ActionManagerInternalInterface>::Get(), "EditorMenu - Could not retrieve instance of ActionManagerInternalInterface");
        VQ_Assert(VQ::Interface<MenuManagerInterface>::Get(), "EditorMenu - Could not retrieve instance of MenuManagerInterface");
        VQ_Assert(VQ::Interface<MenuManagerInternalInterface>::Get(), "EditorMenu - Could not retrieve instance of MenuManagerInternalInterface");
    }

    void EditorMenu::Reflect(VQ::ReflectContext* context)
    {
        auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context);
        if (serializeContext == nullptr)
        {
            return;
        }
        // Only the kind, the identifier and the sort-key grouping are described to the serializer.
        // Qt objects, the indexes and the menu's own identifier are left out.
        serializeContext->Enum<MenuItemType>();
        serializeContext->Class<MenuItem>()
            ->Field("Type", &MenuItem::m_type)
            ->Field("Identifier", &MenuItem::m_identifier);
        serializeContext->Class<EditorMenu>()->Field("Items", &EditorMenu::m_menuItems);
    }

    void EditorMenu::AddSeparator(int sortKey)
    {
        // Separators enter no index, so the duplicate check does not apply and repeated calls add
        // further separators.
        m_menuItems[sortKey].emplace_back(MenuItemType::Separator, VQStd::string());
    }

    void EditorMenu::AddIndexedItem(SortKeyMap& index, MenuItemType type, int sortKey, VQStd::string identifier)
    {
        // The insertion is also the duplicate test, and the first sort key wins: an action added
        // at 100 and again at 200 stays at 100. To move an item, remove it first. The identifier
        // is copied into the index here, which leaves it free to be moved into the item below.
        if (!index.emplace(identifier, sortKey).second)
        {
            return;
        }
        m_menuItems[sortKey].emplace_back(type, std::move(identifier));
    }

    void EditorMenu::AddAction(int sortKey, VQStd::string actionIdentifier)
    {
        AddIndexedItem(m_actionToSortKeyMap, MenuItemType::Action, sortKey, std::move(actionIdentifier));
    }

    void EditorMenu::AddSubMenu(int sortKey, VQStd::string menuIdentifier)
    {
        AddIndexedItem(m_subMenuToSortKeyMap, MenuItemType::SubMenu, sortKey, std::move(menuIdentifier));
    }

    void EditorMenu::AddWidget(int sortKey, VQStd::string widgetActionIdentifier)
    {
        // Tested before the item is made, so that the generator does not run for a widget already
        // held. AddWidgetItem tests again, because the generator may have added the same widget in
        // the meantime.
        if (!ContainsWidget(widgetActionIdentifier))
        {
            AddWidgetItem(sortKey, MenuItem(MenuItemType::Widget, std::move(widgetActionIdentifier)));
        }
    }

    void EditorMenu::AddWidgetItem(int sortKey, MenuItem item)
    {
        // The item is made before anything here is touched: making it runs the widget action's generator,
        // which may add to this menu itself.
        if (!m_widgetToSortKeyMap.emplace(item.m_identifier, sortKey).second)
        {
            // Deleting the Qt action also deletes the default widget it owns. A null pointer is
            // fine here.
            delete item.m_widgetAction;
            return;
        }
        m_menuItems[sortKey].push_back(std::move(item));
    }

    // Removes by identifier within one sort key. With an action and a sub-menu both named "x" at
    // key 100, removing the action takes out both items and both index entries. Had the sub-menu
    // been at 200, it would stay along with its entry.
    void EditorMenu::RemoveIndexedItem(SortKeyMap& index, const VQStd::string& identifier)
    {
        const auto found = index.find(identifier);
        if (found == index.end())
        {
            return;
        }
        // Items of another kind that share the identifier at this key go too, and so their index
        // entries: an entry left behind would refuse that item's addition for good.
        const int sortKey = found->second;
        // Read through the index, so only this key's list is searched.
        auto& items = m_menuItems[sortKey];
        for (const MenuItem& item : items)
        {
            // Picks the index that matches the item's kind; a separator has none and gives null.
            SortKeyMap* itemIndex = item.m_type == MenuItemType::Action ? &m_actionToSortKeyMap
                : item.m_type == MenuItemType::SubMenu                  ? &m_subMenuToSortKeyMap
                : item.m_type == MenuItemType::Widget                   ? &m_widgetToSortKeyMap
                                                                        : nullptr;
            // The index being worked on is left alone here, because the iterator found earlier
            // still points into it and is erased at the end.
            if (itemIndex != nullptr && itemIndex != &index && item.m_identifier == identifier)
            {
                const auto entry = itemIndex->find(identifier);
                if (entry != itemIndex->end() && entry->second == sortKey)
                {
                    itemIndex->erase(entry);
                }
            }
        }
        // The remaining items keep their relative order. The list may end up empty and stay in the
        // map, where a rebuild simply finds nothing to add for it.
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&identifier](const MenuItem& item) { return item.m_identifier == identifier; }),
                    items.end());
        index.erase(found);
    }

    void EditorMenu::RemoveAction(const VQStd::string& actionIdentifier)
    {
        RemoveIndexedItem(m_actionToSortKeyMap, actionIdentifier);
    }

    void EditorMenu::RemoveSubMenu(const VQStd::string& menuIdentifier)
    {
        RemoveIndexedItem(m_subMenuToSortKeyMap, menuIdentifier);
    }

    namespace
    {
        // An optional is returned because any integer, 0 and negatives included, can be a real
        // sort key, so no number could stand for "not found".
        VQStd::optional<int> FindSortKey(const VQStd::unordered_map<VQStd::string, int>& index, const VQStd::string& identifier)
        {
            const auto found = index.find(identifier);
            return found == index.end() ? VQStd::optional<int>() : VQStd::optional<int>(found->second);
        }
    } // namespace

    // These lookups answer from the description, not from the Qt menu: an action that is currently
    // not listed still counts as contained.
    bool EditorMenu::ContainsAction(const VQStd::string& actionIdentifier) const { return m_actionToSortKeyMap.count(actionIdentifier) != 0; }
    bool EditorMenu::ContainsSubMenu(const VQStd::string& menuIdentifier) const { return m_subMenuToSortKeyMap.count(menuIdentifier) != 0; }
    bool EditorMenu::ContainsWidget(const VQStd::string& widgetActionIdentifier) const
    {
        return m_widgetToSortKeyMap.count(widgetActionIdentifier) != 0;
    }
    VQStd::optional<int> EditorMenu::GetActionSortKey(const VQStd::string& actionIdentifier) const
    {
        return FindSortKey(m_actionToSortKeyMap, actionIdentifier);
    }
    VQStd::optional<int> EditorMenu::GetSubMenuSortKey(const VQStd::string& menuIdentifier) const
    {
        return FindSortKey(m_subMenuToSortKeyMap, menuIdentifier);
    }
    VQStd::optional<int> EditorMenu::GetWidgetSortKey(const VQStd::string& widgetActionIdentifier) const
    {
        return FindSortKey(m_widgetToSortKeyMap, widgetActionIdentifier);
    }

    QMenu* EditorMenu::GetMenu() { return m_menu; }
    const QMenu* EditorMenu::GetMenu() const { return m_menu; }
    void EditorMenu::DisplayAtPosition(QPoint screenPosition) const
    {
        if (m_menu != nullptr)
        {
            // popup returns at once and does not wait for the user's choice.
            m_menu->popup(screenPosition);
        }
    }
    void EditorMenu::DisplayUnderCursor() const { DisplayAtPosition(QCursor::pos()); }
    // Without a Qt menu the result is (0, 0), which is also a possible real position.
    QPoint EditorMenu::GetMenuPosition() const { return m_menu != nullptr ? m_menu->pos() : QPoint(); }
    bool EditorMenu::IsMenuVisible() const { return m_menu != nullptr && m_menu->isVisible(); }

    // Relies on RefreshMenu having checked m_menu for null.
    void EditorMenu::AddActionToQtMenu(const VQStd::string& actionIdentifier)
    {
        // The action manager found when the menus were set up may have gone and another taken its place since:
        // the actions are those of the manager published now.
        ActionManagerInternalInterface* actionManager = VQ::Interface<ActionManagerInternalInterface>::Get();
        if (actionManager == nullptr)
        {
            return;
        }
        // An unknown action is skipped but stays in the description, so a later rebuild lists it
        // once the action manager can return it.
        QAction* action = actionManager->GetAction(actionIdentifier);
        if (action == nullptr)
        {
            return;
        }
        // Decided at the moment of the rebuild; a later change in the action's state shows in the
        // menu only after another rebuild.
        if (IsActionListed(actionManager->GetActionMenuVisibility(actionIdentifier), *action, actionIdentifier,
                VQ::Interface<ActionManagerInterface>::Get()))
        {
            // Kept as the last step: adding may run a filter that destroys this menu, and the
            // caller checks for that right after the return.
            m_menu->addAction(action);
        }
    }

    // Clears the Qt menu, adds the items again in ascending sort key, then compares the new
    // emptiness with the remembered one.
    void EditorMenu::RefreshMenu()
    {
        if (m_menu == nullptr)
        {
            return;
        }
        // Every entry removed or added tells the menu's filters, outside code that may empty the menu manager and so
        // destroy this menu: the rebuild then ends without touching it again.
        const VQ::DestroyedWhileCalling watch(m_refreshWatch.m_slot);
        // Qt deletes the actions the menu itself owns, such as its separators. Actions with
        // another parent, like the widget actions, are only detached and can be added again below.
        m_menu->clear();
        if (watch.Destroyed())
        {
            return;
        }
        // The manager found when the menus were set up may be gone since (another manager was made while it still
        // held the registry's place): sub-menus come from the one published now.
        MenuManagerInternalInterface* menuManager = VQ::Interface<MenuManagerInternalInterface>::Get();
        // The filters may also add entries to this very menu: the walk goes over the entries there were when it began.
        const auto menuItems = m_menuItems;
        for (const auto& [sortKey, items] : menuItems)
        {
            for (const MenuItem& item : items)
            {
                switch (item.m_type)
                {
                case MenuItemType::Action:
                    AddActionToQtMenu(item.m_identifier);
                    break;
                case MenuItemType::SubMenu:
                    if (menuManager != nullptr)
                    {
                        // An empty sub-menu is hidden until its own rebuild gives it an entry.
                        QMenu* subMenu = menuManager->GetMenu(item.m_identifier);
                        if (subMenu != nullptr && !subMenu->isEmpty())
                        {
                            m_menu->addMenu(subMenu);
                        }
                    }
                    break;
                case MenuItemType::Widget:
                    if (item.m_widgetAction != nullptr)
                    {
                        // The same Qt action is reused on each rebuild, so the widget is not
                        // generated again and keeps its state.
                        m_menu->addAction(item.m_widgetAction);
                    }
                    break;
                case MenuItemType::Separator:
                    m_menu->addSeparator();
                    break;
                }
                // Checked after each item, since any of the additions above may have destroyed
                // this menu. The loop's own data is a local copy and is still valid at this point.
                if (watch.Destroyed())
                {
                    return;
                }
            }
        }

        // Qt ignores separators and invisible actions here, so a menu holding nothing but
        // separators counts as empty.
        const bool isEmpty = m_menu->isEmpty();
        // Parents care only about the change, because they leave empty sub-menus out. m_isEmpty
        // starts true: the first rebuild that lists a visible action turns it false and queues the
        // parents, while a second action added later changes nothing and queues no one.
        if (isEmpty != m_isEmpty)
        {
            m_isEmpty = isEmpty;
            if (menuManager != nullptr)
            {
                // Queued, not run here, so the parents are not rebuilt from inside this rebuild.
                menuManager->QueueRefreshForMenusContainingSubMenu(m_menuIdentifier);
            }
        }
    }
} // namespace VqToolsFramework
