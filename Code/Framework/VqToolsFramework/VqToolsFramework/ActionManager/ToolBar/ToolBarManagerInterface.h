#pragma once
// The tool-bar manager's interfaces in the interface registry: tool bars and
// tool-bar areas are registered by identifier and filled with actions,
// actions with a drop-down menu, widgets and separators at integer sort keys
// (smaller first; equal keys keep the order of addition). Every failure is
// returned as a text beginning "ToolBar Manager - Could not"; none is traced.

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>

#include <Qt>

class QMainWindow;
class QToolBar;

namespace VqToolsFramework
{
    using ToolBarManagerOperationResult = VQ::Outcome<void, VQStd::string>;
    using ToolBarManagerIntegerResult = VQ::Outcome<int, VQStd::string>;
    using ToolBarManagerStringResult = VQ::Outcome<VQStd::string, VQStd::string>;

    struct ToolBarProperties
    {
        VQ_RTTI(ToolBarProperties, "{0C5A3F0E-6D0B-4E4B-A3B5-1B2E4F7D9C31}");
        virtual ~ToolBarProperties() = default;

        VQStd::string m_name; //!< the title of every QToolBar generated for the tool bar
    };

    class ToolBarManagerInterface
    {
    public:
        VQ_RTTI(ToolBarManagerInterface, "{2736A3CA-B260-4355-B61D-E287A3DB2A6F}");

        virtual ToolBarManagerOperationResult RegisterToolBar(const VQStd::string& toolBarIdentifier, const ToolBarProperties& properties) = 0;
        //! A null window is accepted; such an area never shows anything.
        virtual ToolBarManagerOperationResult RegisterToolBarArea(
            const VQStd::string& toolBarAreaIdentifier, QMainWindow* mainWindow, Qt::ToolBarArea toolBarArea) = 0;
        virtual ToolBarManagerOperationResult AddActionToToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier, int sortIndex) = 0;
        //! The menu must be registered by now for the drop-down to get it.
        virtual ToolBarManagerOperationResult AddActionWithSubMenuToToolBar(const VQStd::string& toolBarIdentifier,
            const VQStd::string& actionIdentifier, const VQStd::string& subMenuIdentifier, int sortIndex) = 0;
        virtual ToolBarManagerOperationResult AddActionsToToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::vector<VQStd::pair<VQStd::string, int>>& actions) = 0;
        virtual ToolBarManagerOperationResult RemoveActionFromToolBar(const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier) = 0;
        virtual ToolBarManagerOperationResult RemoveActionsFromToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::vector<VQStd::string>& actionIdentifiers) = 0;
        virtual ToolBarManagerOperationResult AddSeparatorToToolBar(const VQStd::string& toolBarIdentifier, int sortIndex) = 0;
        virtual ToolBarManagerOperationResult AddWidgetToToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::string& widgetActionIdentifier, int sortIndex) = 0;
        virtual ToolBarManagerOperationResult AddToolBarToToolBarArea(
            const VQStd::string& toolBarAreaIdentifier, const VQStd::string& toolBarIdentifier, int sortIndex) = 0;
        //! A new QToolBar on every call, or null for an unregistered identifier.
        virtual QToolBar* GenerateToolBar(const VQStd::string& toolBarIdentifier) = 0;
        virtual ToolBarManagerIntegerResult GetSortKeyOfActionInToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier) const = 0;
        virtual ToolBarManagerIntegerResult GetSortKeyOfWidgetInToolBar(
            const VQStd::string& toolBarIdentifier, const VQStd::string& widgetActionIdentifier) const = 0;

        virtual ~ToolBarManagerInterface() = default;
    };

    class ToolBarManagerInternalInterface
    {
    public:
        VQ_RTTI(ToolBarManagerInternalInterface, "{55B9CA70-5277-4B8A-8F76-8C1F2A75D558}");

        virtual ToolBarManagerOperationResult QueueToolBarRefresh(const VQStd::string& toolBarIdentifier) = 0;
        virtual ToolBarManagerOperationResult QueueRefreshForToolBarsContainingAction(const VQStd::string& actionIdentifier) = 0;
        virtual void RefreshToolBars() = 0;
        virtual void RefreshToolBarAreas() = 0;
        virtual ToolBarManagerStringResult SerializeToolBar(const VQStd::string& toolBarIdentifier) = 0;
        //! Forgets every tool bar and area; QToolBars already in windows stay.
        virtual void Reset() = 0;
    };
} // namespace VqToolsFramework
