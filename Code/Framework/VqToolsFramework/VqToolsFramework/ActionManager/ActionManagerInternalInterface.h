#pragma once
// What the action manager hands to the menu and tool-bar classes: the Qt
// objects behind registered identifiers and how each action is listed.

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>

class QAction;
class QObject;
class QWidget;

namespace VqToolsFramework
{
    class EditorAction;

    class ActionManagerInternalInterface
    {
    public:
        VQ_RTTI(ActionManagerInternalInterface, "{2DCE5B2F-3F0E-4B93-8C4B-3E0B6F9F2A71}");

        //! The Qt action made for the identifier (its object name), or null.
        virtual QAction* GetAction(const VQStd::string& actionIdentifier) = 0;
        //! How menus list the action; ShowWhenEnabled for an unregistered one.
        virtual ActionVisibility GetActionMenuVisibility(const VQStd::string& actionIdentifier) const = 0;
        //! How tool bars list the action; ShowInActiveMode for an unregistered one.
        virtual ActionVisibility GetActionToolBarVisibility(const VQStd::string& actionIdentifier) const = 0;
        //! A new widget from the widget action's generator (the caller owns it), or null.
        virtual QWidget* GenerateWidgetFromWidgetAction(const VQStd::string& widgetActionIdentifier) = 0;
        //! The action that owns the Qt action, or null.
        virtual EditorAction* GetEditorAction(const VQStd::string& actionIdentifier) = 0;
        //! The event filter that routes a context's shortcuts to its widgets, or null for an unknown context.
        virtual QObject* GetActionContextWidgetWatcher(const VQStd::string& actionContextIdentifier) = 0;
    };
} // namespace VqToolsFramework
