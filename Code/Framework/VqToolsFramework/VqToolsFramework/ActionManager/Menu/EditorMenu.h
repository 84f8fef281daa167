#pragma once
// One editor menu: a Qt menu and the description it is rebuilt from. The
// description (items by sort key, insertion order within a key) is the truth;
// RefreshMenu clears the Qt menu and lists each action as the action manager
// says it should be listed now. The menu manager checks every request before
// it calls these, so nothing here reports errors. Copies share the Qt menu;
// the menu manager owns it.

#include <VqToolsFramework/ActionManager/Menu/RebuildWatchSlot.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QPoint>

class QMenu;
class QWidget;
class QWidgetAction;

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class ActionManagerInterface;
    class ActionManagerInternalInterface;

    class EditorMenu
    {
    public:
        VQ_RTTI(EditorMenu, "{6B6F6802-C587-4734-A5DB-5732329EED03}");

        enum class MenuItemType : VQ::s32
        {
            Action = 0,
            SubMenu = 1,
            Widget = 2,
            Separator = 3,
        };

        struct MenuItem
        {
            VQ_RTTI(MenuItem, "{1AB076C8-CF8F-42C1-98DB-856A067A4D21}");
            virtual ~MenuItem() = default;

            MenuItem() = default;
            //! A Widget item generates its widget through the action manager now.
            MenuItem(MenuItemType type, VQStd::string identifier);

            MenuItemType m_type = MenuItemType::Separator;
            VQStd::string m_identifier;
            QWidgetAction* m_widgetAction = nullptr;
        };

        //! A description only, with no Qt menu: what shows or lists a menu does nothing on it.
        EditorMenu();
        EditorMenu(VQStd::string identifier, const VQStd::string& name);
        virtual ~EditorMenu();

        static void Initialize(QWidget* defaultParentWidget);
        static void Reflect(VQ::ReflectContext* context);

        void AddSeparator(int sortKey);
        void AddAction(int sortKey, VQStd::string actionIdentifier);
        void AddSubMenu(int sortKey, VQStd::string menuIdentifier);
        void AddWidget(int sortKey, VQStd::string widgetActionIdentifier);
        //! Adds a widget item made beforehand; one for a widget the menu already holds is dropped with its widget.
        void AddWidgetItem(int sortKey, MenuItem item);
        void RemoveAction(const VQStd::string& actionIdentifier);
        void RemoveSubMenu(const VQStd::string& menuIdentifier);

        bool ContainsAction(const VQStd::string& actionIdentifier) const;
        bool ContainsSubMenu(const VQStd::string& menuIdentifier) const;
        bool ContainsWidget(const VQStd::string& widgetActionIdentifier) const;
        VQStd::optional<int> GetActionSortKey(const VQStd::string& actionIdentifier) const;
        VQStd::optional<int> GetSubMenuSortKey(const VQStd::string& menuIdentifier) const;
        VQStd::optional<int> GetWidgetSortKey(const VQStd::string& widgetActionIdentifier) const;

        QMenu* GetMenu();
        const QMenu* GetMenu() const;
        void DisplayAtPosition(QPoint screenPosition) const;
        void DisplayUnderCursor() const;
        QPoint GetMenuPosition() const;
        bool IsMenuVisible() const;

        void RefreshMenu();

    private:
        using SortKeyMap = VQStd::unordered_map<VQStd::string, int>;

        void AddIndexedItem(SortKeyMap& index, MenuItemType type, int sortKey, VQStd::string identifier);
        void RemoveIndexedItem(SortKeyMap& index, const VQStd::string& identifier);
        void AddActionToQtMenu(const VQStd::string& actionIdentifier);

        bool m_isEmpty = true;
        QMenu* m_menu = nullptr;
        VQStd::string m_menuIdentifier;
        VQStd::map<int, VQStd::vector<MenuItem>> m_menuItems;
        SortKeyMap m_actionToSortKeyMap;
        SortKeyMap m_widgetToSortKeyMap;
        SortKeyMap m_subMenuToSortKeyMap;
        RebuildWatchSlot m_refreshWatch;

        static inline QWidget* s_defaultParentWidget = nullptr;
    };

    // The item kind is stored as its integer value.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<EditorMenu::MenuItemType>)
    {
        return VQ::Uuid::CreateString("{5E0C9B7A-86E2-4C1B-9F53-1C6A4E2D8B70}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<EditorMenu::MenuItemType>)
    {
        return VQ::TypeNameString("EditorMenu::MenuItemType");
    }
} // namespace VqToolsFramework
