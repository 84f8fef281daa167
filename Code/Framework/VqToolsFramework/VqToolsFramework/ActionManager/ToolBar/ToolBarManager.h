/*
 * Declares one object that serves two registry interfaces: the public one registers and fills tool
 * bars and areas, the internal one queues refreshes, runs them, serializes and resets.
 * Descriptions live in two tables keyed by identifier, and two sets hold the identifiers waiting
 * for a rebuild. A third table leads from an action to the tool bars that show it, so a change in
 * an action can be turned into queued tool bars. Calls that edit and the tick that rebuilds meet
 * only in this shared state, which is why everything must stay on one thread.
 */
#pragma once
// The editor's tool bars and tool-bar areas. Every request is checked against
// its tables and the action manager, recorded in the description of the tool
// bar or area and queued; the next system tick rebuilds each queued tool bar
// and then each queued area once. UI thread only; no locks.

#include <VqToolsFramework/ActionManager/ActionManagerNotificationBus.h>
#include <VqToolsFramework/ActionManager/ToolBar/EditorToolBar.h>
#include <VqToolsFramework/ActionManager/ToolBar/EditorToolBarArea.h>
#include <VqToolsFramework/ActionManager/ToolBar/ToolBarManagerInterface.h>

#include <VqCore/Component/TickBus.h>

namespace VqToolsFramework
{
    class ActionManagerInternalInterface;

    // The two bus handlers are private bases, so outside code cannot treat the manager as a
    // handler; the two interfaces are public because callers reach it through them.
    class ToolBarManager
        : public ToolBarManagerInterface
        , public ToolBarManagerInternalInterface
        , private VQ::SystemTickBus::Handler
        , private ActionManagerNotificationBus::Handler
    {
    public:
        explicit ToolBarManager(QWidget* defaultParentWidget);
        ~ToolBarManager() override;

        static void Reflect(VQ::ReflectContext* context);

        // ToolBarManagerInterface
        ToolBarManagerOperationResult RegisterToolBar(const VQStd::string& toolBarIdentifier, const ToolBarProperties& properties) override;
        ToolBarManagerOperationResult RegisterToolBarArea(
            const VQStd::string& toolBarAreaIdentifier, QMainWindow* mainWindow, Qt::ToolBarArea toolBarArea) override;
        ToolBarManagerOperationResult AddActionToToolBar(const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier, int sortIndex) override;
        ToolBarManagerOperationResult AddActionWithSubMenuToToolBar(const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier,
            const VQStd::string& subMenuIdentifier, int sortIndex) override;
        // Each pair is an action identifier and its own sort key, so one call can spread actions
        // over the bar, for example one at 100 and another at 300.
        ToolBarManagerOperationResult AddActionsToToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::vector<VQStd::pair<VQStd::string, int>>& actions) override;
        ToolBarManagerOperationResult RemoveActionFromToolBar(const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier) override;
        ToolBarManagerOperationResult RemoveActionsFromToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::vector<VQStd::string>& actionIdentifiers) override;
        ToolBarManagerOperationResult AddSeparatorToToolBar(const VQStd::string& toolBarIdentifier, int sortIndex) override;
        ToolBarManagerOperationResult AddWidgetToToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::string& widgetActionIdentifier, int sortIndex) override;
        ToolBarManagerOperationResult AddToolBarToToolBarArea(
            const VQStd::string& toolBarAreaIdentifier, const VQStd::string& toolBarIdentifier, int sortIndex) override;
        QToolBar* GenerateToolBar(const VQStd::string& toolBarIdentifier) override;
        // The outcome keeps failure apart from the key: any int can be a sort key, 0 and negative
        // values included, so no number is free to mean "not found".
        ToolBarManagerIntegerResult GetSortKeyOfActionInToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier) const override;
        ToolBarManagerIntegerResult GetSortKeyOfWidgetInToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::string& widgetActionIdentifier) const override;

        // ToolBarManagerInternalInterface
        ToolBarManagerOperationResult QueueToolBarRefresh(const VQStd::string& toolBarIdentifier) override;
        ToolBarManagerOperationResult QueueRefreshForToolBarsContainingAction(const VQStd::string& actionIdentifier) override;
        void RefreshToolBars() override;
        void RefreshToolBarAreas() override;
        ToolBarManagerStringResult SerializeToolBar(const VQStd::string& toolBarIdentifier) override;
        void Reset() override;

        // VQ::SystemTickBus
        void OnSystemTick() override;
        // ActionManagerNotificationBus
        void OnActionStateChanged(VQStd::string actionIdentifier) override;

    private:
        //! A plain action without a sub-menu identifier.
        ToolBarManagerOperationResult AddActionItem(const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier,
            const VQStd::string* subMenuIdentifier, int sortIndex);

        VQStd::unordered_map<VQStd::string, EditorToolBar> m_toolBars;
        VQStd::unordered_map<VQStd::string, EditorToolBarArea> m_toolBarAreas;
        // Maps an action identifier to the identifiers of the tool bars holding it: an action on
        // two bars has one entry with a set of two. It has to follow every addition and removal,
        // or a refresh by action would miss a bar or queue one needlessly.
        VQStd::unordered_map<VQStd::string, VQStd::unordered_set<VQStd::string>> m_toolBarsContainingAction;
        // A set, so repeated requests collapse: five actions added to one bar between two ticks
        // leave one identifier here and cost one rebuild.
        VQStd::unordered_set<VQStd::string> m_toolBarsToRefresh;
        // Kept apart from the tool bars because areas are rebuilt after them.
        VQStd::unordered_set<VQStd::string> m_toolBarAreasToRefresh;
        // Asked of the registry at each use, never kept: the action manager may go, and another take its place,
        // while this manager lives.
        static ActionManagerInterface* Actions();
        static ActionManagerInternalInterface* ActionsInternal();
    };
} // namespace VqToolsFramework
