/*
 * Declares the registry that ties string identifiers to the contexts, actions, updaters and widget
 * actions it owns. An action is registered under one context, and the modes assigned to it are
 * weighed against that context's active mode. Control also runs backwards: an EditorAction that
 * updates itself finds this object through the interface registry and asks for the active mode.
 * The public interface deals in identifiers and result values, while the internal one also hands
 * out raw pointers to objects that stay owned here.
 */
#pragma once
// The editor's registry of named commands, one per process, created by the
// action manager system component once the Qt application exists. It
// registers itself in the interface registry under ActionManagerInterface and
// ActionManagerInternalInterface for its lifetime and installs its
// ApplicationWatcher on the application. User-interface thread only; no lock.

#include <VqToolsFramework/ActionManager/Action/ActionContextWidgetWatcher.h>
#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    class EditorActionContext;
    class EditorWidgetAction;

    class ActionManager
        : public ActionManagerInterface
        , public ActionManagerInternalInterface
    {
    public:
        ActionManager();
        // Defined out of line because the maps hold unique_ptr to types that are only
        // forward-declared here, and destroying them needs the complete types.
        ~ActionManager();
        // The interface registry holds this object's address and the maps are sole owners of their
        // entries, so a copy could stand in for neither.
        ActionManager(const ActionManager&) = delete;
        ActionManager& operator=(const ActionManager&) = delete;

        // ActionManagerInterface
        ActionManagerOperationResult RegisterActionContext(
            const VQStd::string& contextIdentifier, const ActionContextProperties& properties) override;
        bool IsActionContextRegistered(const VQStd::string& contextIdentifier) const override;
        ActionManagerOperationResult RegisterActionContextMode(const VQStd::string& contextIdentifier, const VQStd::string& modeIdentifier) override;
        ActionManagerOperationResult RegisterAction(const VQStd::string& contextIdentifier, const VQStd::string& actionIdentifier,
            const ActionProperties& properties, VQStd::function<void()> handler) override;
        // An EditorAction built with an update callback becomes checkable and calls it in its
        // constructor for the first check mark, so the callback must be ready to run by then.
        ActionManagerOperationResult RegisterCheckableAction(const VQStd::string& contextIdentifier, const VQStd::string& actionIdentifier,
            const ActionProperties& properties, VQStd::function<void()> handler, VQStd::function<bool()> updateCallback) override;
        bool IsActionRegistered(const VQStd::string& actionIdentifier) const override;
        ActionManagerGetterResult GetActionName(const VQStd::string& actionIdentifier) override;
        ActionManagerOperationResult SetActionName(const VQStd::string& actionIdentifier, const VQStd::string& name) override;
        ActionManagerGetterResult GetActionDescription(const VQStd::string& actionIdentifier) override;
        // The description becomes the tool tip, with the shortcut added when there is one: "Save
        // level" with Ctrl+S shows as "Save level (Ctrl+S)".
        ActionManagerOperationResult SetActionDescription(const VQStd::string& actionIdentifier, const VQStd::string& description) override;
        ActionManagerGetterResult GetActionCategory(const VQStd::string& actionIdentifier) override;
        ActionManagerOperationResult SetActionCategory(const VQStd::string& actionIdentifier, const VQStd::string& category) override;
        ActionManagerGetterResult GetActionIconPath(const VQStd::string& actionIdentifier) override;
        ActionManagerOperationResult SetActionIconPath(const VQStd::string& actionIdentifier, const VQStd::string& iconPath) override;
        int GenerateActionAlphabeticalSortKey(const VQStd::string& actionIdentifier) override;
        ActionManagerBooleanResult IsActionEnabled(const VQStd::string& actionIdentifier) const override;
        ActionManagerOperationResult TriggerAction(const VQStd::string& actionIdentifier) override;
        // An action collects its callbacks instead of replacing them, and asks them in the order
        // they were added until one returns false. With true, false, true the third is not called
        // and the action is disabled. Outside its modes an action is disabled without asking them.
        ActionManagerOperationResult InstallEnabledStateCallback(
            const VQStd::string& actionIdentifier, VQStd::function<bool()> enabledStateCallback) override;
        ActionManagerOperationResult UpdateAction(const VQStd::string& actionIdentifier) override;
        ActionManagerOperationResult RegisterActionUpdater(const VQStd::string& actionUpdaterIdentifier) override;
        ActionManagerOperationResult AddActionToUpdater(
            const VQStd::string& actionUpdaterIdentifier, const VQStd::string& actionIdentifier) override;
        ActionManagerOperationResult TriggerActionUpdater(const VQStd::string& actionUpdaterIdentifier) override;
        ActionManagerOperationResult RegisterWidgetAction(const VQStd::string& widgetActionIdentifier,
            const WidgetActionProperties& properties, VQStd::function<QWidget*()> generator) override;
        bool IsWidgetActionRegistered(const VQStd::string& widgetActionIdentifier) const override;
        ActionManagerGetterResult GetWidgetActionName(const VQStd::string& widgetActionIdentifier) override;
        ActionManagerOperationResult SetWidgetActionName(const VQStd::string& widgetActionIdentifier, const VQStd::string& name) override;
        ActionManagerGetterResult GetWidgetActionCategory(const VQStd::string& widgetActionIdentifier) override;
        ActionManagerOperationResult SetWidgetActionCategory(const VQStd::string& widgetActionIdentifier, const VQStd::string& category) override;
        // The first mode assigned narrows an action from every mode to that one, and further modes
        // widen it again. An action assigned only to "edit" is inactive while its context is in
        // "default".
        ActionManagerOperationResult AssignModeToAction(const VQStd::string& modeIdentifier, const VQStd::string& actionIdentifier) override;
        ActionManagerBooleanResult IsActionActiveInCurrentMode(const VQStd::string& actionIdentifier) const override;
        ActionManagerOperationResult SetActiveActionContextMode(
            const VQStd::string& contextIdentifier, const VQStd::string& modeIdentifier) override;
        // EditorAction calls this in the middle of its own update and takes the mode to be
        // "default" when the outcome is a failure.
        ActionManagerGetterResult GetActiveActionContextMode(const VQStd::string& contextIdentifier) const override;

        // ActionManagerInternalInterface
        QAction* GetAction(const VQStd::string& actionIdentifier) override;
        const QAction* GetActionConst(const VQStd::string& actionIdentifier) const override;
        // The pointer is borrowed and dies with the registry entry. The action's QAction is its Qt
        // child and goes at the same moment, so code that runs callbacks must not count on either
        // afterwards.
        EditorAction* GetEditorAction(const VQStd::string& actionIdentifier) override;
        const EditorAction* GetEditorActionConst(const VQStd::string& actionIdentifier) const override;
        ActionContextWidgetWatcher* GetActionContextWidgetWatcher(const VQStd::string& actionContextIdentifier) override;
        // Menu and tool bar visibility are set when the action is constructed, and EditorAction
        // has no setter for them.
        ActionVisibility GetActionMenuVisibility(const VQStd::string& actionIdentifier) const override;
        ActionVisibility GetActionToolBarVisibility(const VQStd::string& actionIdentifier) const override;
        QWidget* GenerateWidgetFromWidgetAction(const VQStd::string& widgetActionIdentifier) override;
        void UpdateAllActionsInActionContext(const VQStd::string& actionContextIdentifier) override;
        void Reset() override;

    private:
        // An empty updateCallback gives an action that is not checkable, so one signature can
        // serve both kinds.
        ActionManagerOperationResult RegisterEditorAction(const VQStd::string& contextIdentifier, const VQStd::string& actionIdentifier,
            const ActionProperties& properties, VQStd::function<void()> handler, VQStd::function<bool()> updateCallback);
        // A const lookup can return a mutable action because constness of the map does not reach
        // through the unique_ptr.
        EditorAction* FindAction(const VQStd::string& actionIdentifier) const;
        EditorWidgetAction* FindWidgetAction(const VQStd::string& widgetActionIdentifier) const;
        EditorActionContext* FindContext(const VQStd::string& contextIdentifier) const;

        // As the first member it is built before the maps and destroyed after them.
        ApplicationWatcher m_applicationWatcher;
        // A context lists QAction pointers it does not own, so an action erased alone would leave
        // a dangling entry there. Declared before m_actions, the contexts outlive the actions on
        // destruction.
        VQStd::unordered_map<VQStd::string, VQStd::unique_ptr<EditorActionContext>> m_actionContexts;
        VQStd::unordered_map<VQStd::string, VQStd::unique_ptr<ActionContextWidgetWatcher>> m_widgetWatchers;
        // The unique_ptr keeps each action at a fixed address when the map rehashes, so pointers
        // handed out stay good until the entry is erased.
        VQStd::unordered_map<VQStd::string, VQStd::unique_ptr<EditorAction>> m_actions;
        // Maps an updater to the identifiers of its actions. Being a set, it takes a repeated
        // identifier once; holding names and not pointers, it keeps no action alive. One action
        // may appear under several updaters.
        VQStd::unordered_map<VQStd::string, VQStd::set<VQStd::string>> m_actionUpdaters;
        VQStd::unordered_map<VQStd::string, VQStd::unique_ptr<EditorWidgetAction>> m_widgetActions;
        //! A callback the registry runs may destroy it: the walk or registration that ran the callback watches here
        //! and ends there.
        bool* m_destroyedWhileCalling = nullptr;
    };
} // namespace VqToolsFramework
