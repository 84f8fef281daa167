#pragma once
// What the action manager hands to the menu, tool-bar and hot-key managers and
// the shortcut routing: the Qt objects behind registered identifiers and how
// each action is listed. Unknown identifiers give null or the defaults below.

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>

class QAction;
class QWidget;

namespace VqToolsFramework
{
    class ActionContextWidgetWatcher;
    class EditorAction;

    class ActionManagerInternalInterface
    {
    public:
        VQ_RTTI(ActionManagerInternalInterface, "{2DCEB7AB-B07A-4085-B5AF-6EEB37439ED6}");

        //! The Qt action made for the identifier (its object name), or null.
        virtual QAction* GetAction(const VQStd::string& actionIdentifier) = 0;
        virtual const QAction* GetActionConst(const VQStd::string& actionIdentifier) const = 0;
        //! The action that owns the Qt action, or null.
        virtual EditorAction* GetEditorAction(const VQStd::string& actionIdentifier) = 0;
        virtual const EditorAction* GetEditorActionConst(const VQStd::string& actionIdentifier) const = 0;
        //! The event filter that routes a context's shortcuts to its widgets, or null for an unknown context.
        virtual ActionContextWidgetWatcher* GetActionContextWidgetWatcher(const VQStd::string& actionContextIdentifier) = 0;
        //! How menus list the action; ShowWhenEnabled for an unregistered one.
        virtual ActionVisibility GetActionMenuVisibility(const VQStd::string& actionIdentifier) const = 0;
        //! How tool bars list the action; ShowInActiveMode for an unregistered one.
        virtual ActionVisibility GetActionToolBarVisibility(const VQStd::string& actionIdentifier) const = 0;
        //! A new widget from the widget action's generator (the caller owns it), or null.
        virtual QWidget* GenerateWidgetFromWidgetAction(const VQStd::string& widgetActionIdentifier) = 0;
        //! Updates every action of the context; an unknown context does nothing.
        virtual void UpdateAllActionsInActionContext(const VQStd::string& actionContextIdentifier) = 0;
        //! Forgets every context, action, updater and widget action.
        virtual void Reset() = 0;
    };
} // namespace VqToolsFramework
