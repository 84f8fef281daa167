#include <VqToolsFramework/ActionManager/ToolBar/EditorToolBar.h>
#include <VqToolsFramework/ActionManager/ActionVisibilityRule.h>

#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/ToolBar/ToolBarExpanderWatcher.h>
#include <VqToolsFramework/ActionManager/ToolBar/ToolBarManagerInterface.h>

#include <VqQtComponents/Components/Widgets/ToolBar.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <utility>

namespace VqToolsFramework
{
    EditorToolBar::ToolBarItem::ToolBarItem(ToolBarItemType type, VQStd::string identifier, VQStd::string subMenuIdentifier)
        : m_type(type)
        , m_identifier(std::move(identifier))
        , m_subMenuIdentifier(std::move(subMenuIdentifier))
    {
        ActionManagerInternalInterface* actionManager = VQ::Interface<ActionManagerInternalInterface>::Get();
        if (m_type == ToolBarItemType::ActionWithSubMenu)
        {
            QAction* action = actionManager ? actionManager->GetAction(m_identifier) : nullptr;
            MenuManagerInternalInterface* menuManager = VQ::Interface<MenuManagerInternalInterface>::Get();
            QMenu* menu = menuManager ? menuManager->GetMenu(m_subMenuIdentifier) : nullptr;
            if (action == nullptr || menu == nullptr)
            {
                return;
            }
            auto* button = new QToolButton(s_defaultParentWidget);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            button->setAutoRaise(true);
            button->setMenu(menu);
            button->setDefaultAction(action);
            m_widgetAction = new QWidgetAction(s_defaultParentWidget);
            m_widgetAction->setDefaultWidget(button);
            m_widgetAction->setObjectName(QString::fromUtf8(m_subMenuIdentifier.c_str()));
        }
        else if (m_type == ToolBarItemType::Widget && actionManager != nullptr)
        {
            QWidget* widget = actionManager->GenerateWidgetFromWidgetAction(m_identifier);
            if (widget == nullptr)
            {
                return;
            }
            // Parented to the default parent widget so that it goes with the managers.
            m_widgetAction = new QWidgetAction(s_defaultParentWidget);
            m_widgetAction->setDefaultWidget(widget);
            m_widgetAction->setObjectName(QString::fromUtf8(m_identifier.c_str()));
        }
    }

    EditorToolBar::EditorToolBar()
        : m_lifetime(std::make_unique<QObject>())
    {
    }

    EditorToolBar::EditorToolBar(const VQStd::string& name)
        : m_name(name)
        , m_lifetime(std::make_unique<QObject>())
    {
    }

    EditorToolBar::EditorToolBar(const EditorToolBar& other)
        : m_name(other.m_name)
        , m_toolBarItems(other.m_toolBarItems)
        , m_actionToSortKeyMap(other.m_actionToSortKeyMap)
        , m_widgetToSortKeyMap(other.m_widgetToSortKeyMap)
        , m_lifetime(std::make_unique<QObject>())
    {
    }

    EditorToolBar& EditorToolBar::operator=(const EditorToolBar& other)
    {
        if (this != &other)
        {
            m_name = other.m_name;
            m_toolBarItems = other.m_toolBarItems;
            m_actionToSortKeyMap = other.m_actionToSortKeyMap;
            m_widgetToSortKeyMap = other.m_widgetToSortKeyMap;
            m_toolBars.clear();
            m_lifetime = std::make_unique<QObject>();
        }
        return *this;
    }

    EditorToolBar::~EditorToolBar() = default;

    void EditorToolBar::Initialize(QWidget* defaultParentWidget)
    {
        s_defaultParentWidget = defaultParentWidget;
        VQ_Assert(VQ::Interface<ActionManagerInterface>::Get(), "EditorToolBar - Could not retrieve instance of ActionManagerInterface");
        VQ_Assert(VQ::Interface<ActionManagerInternalInterface>::Get(), "EditorToolBar - Could not retrieve instance of ActionManagerInternalInterface");
        VQ_Assert(VQ::Interface<MenuManagerInterface>::Get(), "EditorToolBar - Could not retrieve instance of MenuManagerInterface");
        VQ_Assert(VQ::Interface<MenuManagerInternalInterface>::Get(), "EditorToolBar - Could not retrieve instance of MenuManagerInternalInterface");
        VQ_Assert(VQ::Interface<ToolBarManagerInterface>::Get(), "EditorToolBar - Could not retrieve instance of ToolBarManagerInterface");
    }

    void EditorToolBar::Reflect(VQ::ReflectContext* context)
    {
        auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context);
        if (serializeContext == nullptr)
        {
            return;
        }
        serializeContext->Enum<ToolBarItemType>();
        serializeContext->Class<ToolBarItem>()
            ->Field("Type", &ToolBarItem::m_type)
            ->Field("Identifier", &ToolBarItem::m_identifier)
            ->Field("SubMenu", &ToolBarItem::m_subMenuIdentifier);
        serializeContext->Class<EditorToolBar>()->Field("Items", &EditorToolBar::m_toolBarItems);
    }

    void EditorToolBar::AddSeparator(int sortKey)
    {
        m_toolBarItems[sortKey].emplace_back(ToolBarItemType::Separator, VQStd::string(), VQStd::string());
    }

    void EditorToolBar::AddAction(int sortKey, VQStd::string actionIdentifier)
    {
        m_actionToSortKeyMap.emplace(actionIdentifier, sortKey);
        m_toolBarItems[sortKey].emplace_back(ToolBarItemType::Action, std::move(actionIdentifier), VQStd::string());
    }

    void EditorToolBar::AddActionWithSubMenu(int sortKey, VQStd::string actionIdentifier, const VQStd::string& subMenuIdentifier)
    {
        if (!m_actionToSortKeyMap.emplace(actionIdentifier, sortKey).second)
        {
            return;
        }
        m_toolBarItems[sortKey].emplace_back(ToolBarItemType::ActionWithSubMenu, std::move(actionIdentifier), subMenuIdentifier);
    }

    void EditorToolBar::AddWidget(int sortKey, VQStd::string widgetActionIdentifier)
    {
        if (!ContainsWidget(widgetActionIdentifier))
        {
            AddWidgetItem(sortKey, ToolBarItem(ToolBarItemType::Widget, std::move(widgetActionIdentifier), VQStd::string()));
        }
    }

    void EditorToolBar::AddWidgetItem(int sortKey, ToolBarItem item)
    {
        // The item is made before anything here is touched: making it runs the widget action's generator,
        // which may add to this tool bar itself.
        if (!m_widgetToSortKeyMap.emplace(item.m_identifier, sortKey).second)
        {
            delete item.m_widgetAction;
            return;
        }
        m_toolBarItems[sortKey].push_back(std::move(item));
    }

    void EditorToolBar::RemoveAction(VQStd::string actionIdentifier)
    {
        const auto found = m_actionToSortKeyMap.find(actionIdentifier);
        if (found == m_actionToSortKeyMap.end())
        {
            return;
        }
        auto& items = m_toolBarItems[found->second];
        // Items of another kind that share the identifier at this key go too, and so does a widget's index
        // entry: left behind, it would refuse the widget's addition for good.
        const int sortKey = found->second;
        const auto widget = m_widgetToSortKeyMap.find(actionIdentifier);
        if (widget != m_widgetToSortKeyMap.end() && widget->second == sortKey)
        {
            m_widgetToSortKeyMap.erase(widget);
        }
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&actionIdentifier](const ToolBarItem& item) { return item.m_identifier == actionIdentifier; }),
                    items.end());
        m_actionToSortKeyMap.erase(found);
    }

    bool EditorToolBar::ContainsAction(const VQStd::string& actionIdentifier) const
    {
        return m_actionToSortKeyMap.count(actionIdentifier) != 0;
    }

    bool EditorToolBar::ContainsWidget(const VQStd::string& widgetActionIdentifier) const
    {
        return m_widgetToSortKeyMap.count(widgetActionIdentifier) != 0;
    }

    VQStd::optional<int> EditorToolBar::GetActionSortKey(const VQStd::string& actionIdentifier) const
    {
        const auto found = m_actionToSortKeyMap.find(actionIdentifier);
        return found == m_actionToSortKeyMap.end() ? VQStd::optional<int>() : VQStd::optional<int>(found->second);
    }

    VQStd::optional<int> EditorToolBar::GetWidgetSortKey(const VQStd::string& widgetActionIdentifier) const
    {
        const auto found = m_widgetToSortKeyMap.find(widgetActionIdentifier);
        return found == m_widgetToSortKeyMap.end() ? VQStd::optional<int>() : VQStd::optional<int>(found->second);
    }

    QToolBar* EditorToolBar::GenerateToolBar()
    {
        auto* toolBar = new QToolBar(QString::fromUtf8(m_name.c_str()), s_defaultParentWidget);
        toolBar->setMovable(false);
        if (QToolButton* expansionButton = VqQtComponents::ToolBar::getToolBarExpansionButton(toolBar))
        {
            expansionButton->installEventFilter(new ToolBarExpanderWatcher(toolBar));
        }
        m_toolBars.insert(toolBar);
        QObject::connect(toolBar, &QObject::destroyed, m_lifetime.get(), [this, toolBar] { m_toolBars.erase(toolBar); });
        RefreshToolBars();
        return toolBar;
    }

    // Every entry put into or taken out of a generated tool bar tells that tool bar's filters, outside code that
    // may reset the manager (dropping this description), delete or generate tool bars, or ask for this description
    // to be rebuilt again. A rebuild therefore walks the tool bars there were when it began, skips those deleted
    // since, and ends as soon as this description is gone. A rebuild asked meanwhile is not run there: Qt is still
    // putting in the entry that the filter was told of, and a tool bar cleared and refilled under it would show that
    // entry twice. The rebuild under way stops instead and starts over once the call has returned, with the tool
    // bars there are then, one generated meanwhile included.
    struct EditorToolBar::RefreshPass
    {
        RefreshPass(EditorToolBar& owner, bool mayStartOver)
            : m_owner(owner)
            , m_alive(owner.m_lifetime.get())
            , m_mayStartOver(mayStartOver)
            , m_toolBars(owner.m_toolBars.begin(), owner.m_toolBars.end())
        {
        }

        bool IsCurrent() const
        {
            return !m_alive.isNull() && !(m_mayStartOver && m_owner.m_rebuildAsked);
        }

        //! Runs the function for each tool bar still there; false once the rebuild has to end.
        template<class Function>
        bool ForEachToolBar(Function&& function) const
        {
            for (const QPointer<QToolBar>& toolBar : m_toolBars)
            {
                if (!IsCurrent())
                {
                    return false;
                }
                if (toolBar)
                {
                    function(toolBar.data());
                }
            }
            return IsCurrent();
        }

        EditorToolBar& m_owner;
        QPointer<QObject> m_alive;
        bool m_mayStartOver;
        VQStd::vector<QPointer<QToolBar>> m_toolBars;
    };

    void EditorToolBar::AddActionToQtToolBars(const VQStd::string& actionIdentifier, const RefreshPass& pass)
    {
        // The action manager found when the tool bars were set up may have gone and another taken its place since:
        // the actions are those of the manager published now.
        ActionManagerInternalInterface* actionManager = VQ::Interface<ActionManagerInternalInterface>::Get();
        if (actionManager == nullptr)
        {
            return;
        }
        QAction* action = actionManager->GetAction(actionIdentifier);
        if (action == nullptr)
        {
            return;
        }
        if (IsActionListed(actionManager->GetActionToolBarVisibility(actionIdentifier), *action, actionIdentifier,
                VQ::Interface<ActionManagerInterface>::Get()))
        {
            const QPointer<QAction> guarded(action);
            pass.ForEachToolBar([&guarded](QToolBar* toolBar)
            {
                if (guarded)
                {
                    toolBar->addAction(guarded.data());
                }
            });
        }
    }

    void EditorToolBar::RefreshToolBars()
    {
        if (m_toolBars.empty())
        {
            return;
        }
        if (m_rebuilding)
        {
            m_rebuildAsked = true;
            return;
        }
        // A filter that asks for a rebuild at every entry would have it start over without end: the last pass
        // allowed goes through whatever is asked.
        constexpr int MaxPasses = 8;
        const QPointer<QObject> alive(m_lifetime.get());
        m_rebuilding = true;
        for (int passes = 1;; ++passes)
        {
            m_rebuildAsked = false;
            RebuildOnce(passes < MaxPasses);
            if (alive.isNull())
            {
                return;
            }
            if (!m_rebuildAsked || passes == MaxPasses)
            {
                break;
            }
        }
        m_rebuilding = false;
        m_rebuildAsked = false;
    }

    void EditorToolBar::RebuildOnce(bool mayStartOver)
    {
        const RefreshPass pass(*this, mayStartOver);
        if (!pass.ForEachToolBar([](QToolBar* toolBar) { toolBar->clear(); }))
        {
            return;
        }
        // Every entry added tells the tool bars' filters, which may add entries to this very description: the walk
        // goes over the entries there were when it began, and the refresh that such an addition queues shows the rest.
        const auto toolBarItems = m_toolBarItems;
        for (const auto& [sortKey, items] : toolBarItems)
        {
            for (const ToolBarItem& item : items)
            {
                switch (item.m_type)
                {
                case ToolBarItemType::Action:
                    AddActionToQtToolBars(item.m_identifier, pass);
                    break;
                case ToolBarItemType::ActionWithSubMenu:
                case ToolBarItemType::Widget:
                    if (item.m_widgetAction != nullptr)
                    {
                        pass.ForEachToolBar([&item](QToolBar* toolBar) { toolBar->addAction(item.m_widgetAction); });
                    }
                    break;
                case ToolBarItemType::Separator:
                    pass.ForEachToolBar([](QToolBar* toolBar) { toolBar->addSeparator(); });
                    break;
                }
                if (!pass.IsCurrent())
                {
                    return;
                }
            }
        }
    }

    void EditorToolBar::EnumerateToolBars(VQStd::function<bool(QToolBar*)> handler)
    {
        // A tool bar deleted by the handler leaves m_toolBars through its destroyed signal, so the walk goes
        // over a copy that notices which ones went.
        VQStd::vector<QPointer<QToolBar>> toolBars(m_toolBars.begin(), m_toolBars.end());
        for (const QPointer<QToolBar>& toolBar : toolBars)
        {
            if (toolBar && handler(toolBar.data()))
            {
                return;
            }
        }
    }
} // namespace VqToolsFramework
