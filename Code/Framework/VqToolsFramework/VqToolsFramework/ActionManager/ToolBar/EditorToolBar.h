#pragma once
// The description of one tool bar: items (actions, actions with a drop-down
// menu, widgets, separators) by sort key, insertion order within a key. Any
// number of QToolBars can be generated from it; the ones still alive are all
// rebuilt from the description on RefreshToolBars and share the same QAction
// and widget-action objects. The tool-bar manager checks every request before
// it calls these, so nothing here reports errors.
//
// A generated QToolBar leaves m_toolBars when it is destroyed; that link is
// tied to this description's lifetime, so a dropped description is never
// reached. Copies start with no generated tool bars of their own.

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>

class QObject;
class QToolBar;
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
    class ToolBarManagerInterface;

    class EditorToolBar
    {
    public:
        VQ_RTTI(EditorToolBar, "{A3862087-FEB3-466C-985B-92F9411BC2EF}");

        enum class ToolBarItemType : VQ::s32
        {
            Action = 0,
            ActionWithSubMenu = 1,
            Widget = 2,
            Separator = 3,
        };

        struct ToolBarItem
        {
            VQ_RTTI(ToolBarItem, "{B0DE0795-2C3F-4ABC-AAAB-1A68604EF33E}");
            virtual ~ToolBarItem() = default;

            ToolBarItem() = default;
            //! Builds the item's widget action now, from what the managers know at this moment.
            ToolBarItem(ToolBarItemType type, VQStd::string identifier, VQStd::string subMenuIdentifier);

            ToolBarItemType m_type = ToolBarItemType::Separator;
            VQStd::string m_identifier;
            VQStd::string m_subMenuIdentifier;
            QWidgetAction* m_widgetAction = nullptr;
        };

        EditorToolBar();
        explicit EditorToolBar(const VQStd::string& name);
        EditorToolBar(const EditorToolBar& other);
        EditorToolBar& operator=(const EditorToolBar& other);
        virtual ~EditorToolBar();

        static void Initialize(QWidget* defaultParentWidget);
        static void Reflect(VQ::ReflectContext* context);

        void AddSeparator(int sortKey);
        void AddAction(int sortKey, VQStd::string actionIdentifier);
        void AddActionWithSubMenu(int sortKey, VQStd::string actionIdentifier, const VQStd::string& subMenuIdentifier);
        void AddWidget(int sortKey, VQStd::string widgetActionIdentifier);
        //! Adds a widget item made beforehand; one for a widget the tool bar already holds is dropped with its widget.
        void AddWidgetItem(int sortKey, ToolBarItem item);
        void RemoveAction(VQStd::string actionIdentifier);

        bool ContainsAction(const VQStd::string& actionIdentifier) const;
        bool ContainsWidget(const VQStd::string& widgetActionIdentifier) const;
        VQStd::optional<int> GetActionSortKey(const VQStd::string& actionIdentifier) const;
        VQStd::optional<int> GetWidgetSortKey(const VQStd::string& widgetActionIdentifier) const;

        QToolBar* GenerateToolBar();
        void RefreshToolBars();
        //! Stops at the first call that returns true. The handler may delete or generate tool bars: it is given
        //! each tool bar that was there when the walk began and is still there when it is reached.
        void EnumerateToolBars(VQStd::function<bool(QToolBar*)> handler);

    private:
        //! The tool bars one rebuild fills, and whether that rebuild may still go on.
        struct RefreshPass;

        void AddActionToQtToolBars(const VQStd::string& actionIdentifier, const RefreshPass& pass);
        void RebuildOnce(bool mayStartOver);

        VQStd::string m_name;
        VQStd::unordered_set<QToolBar*> m_toolBars;
        VQStd::map<int, VQStd::vector<ToolBarItem>> m_toolBarItems;
        VQStd::unordered_map<VQStd::string, int> m_actionToSortKeyMap;
        VQStd::unordered_map<VQStd::string, int> m_widgetToSortKeyMap;
        std::unique_ptr<QObject> m_lifetime; //!< context of the destroyed() links of the generated tool bars
        bool m_rebuilding = false; //!< a rebuild runs; one asked meanwhile makes it start over
        bool m_rebuildAsked = false;

        static inline QWidget* s_defaultParentWidget = nullptr;
        // No manager is kept here: the action and menu managers may go, or be replaced, while tool bars live, so
        // actions, widgets and sub-menus are asked of whichever manager is registered at the time.
    };

    // The item kind is stored as its integer value.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<EditorToolBar::ToolBarItemType>)
    {
        return VQ::Uuid::CreateString("{8F2D6C41-0B7E-4A93-B5C8-3E1F9A6D2C57}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<EditorToolBar::ToolBarItemType>)
    {
        return VQ::TypeNameString("EditorToolBar::ToolBarItemType");
    }
} // namespace VqToolsFramework
