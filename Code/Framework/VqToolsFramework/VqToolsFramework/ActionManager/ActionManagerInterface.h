#pragma once
// The action manager's public interface in the interface registry: editor
// features register named commands (actions), the contexts and modes they live
// in, groups of actions updated together and widget actions, all by string
// identifier. Every fallible operation returns its failure text (beginning
// "Action Manager - Could not") and writes nothing to the trace; the caller
// decides what to show.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

class QWidget;

namespace VqToolsFramework
{
    //! When menus and toolbars list an action.
    enum class ActionVisibility : VQ::s32
    {
        ShowAlways = 0,
        ShowInActiveMode = 1,
        ShowWhenEnabled = 2,
    };

    struct ActionContextProperties
    {
        VQStd::string m_name;
    };

    class ActionProperties
    {
    public:
        VQ_RTTI(ActionProperties, "{B84A0BDD-4D15-4078-B6AE-240F825358F7}");
        virtual ~ActionProperties() = default;

        VQStd::string m_name;
        VQStd::string m_description;
        VQStd::string m_category;
        VQStd::string m_iconPath;
        VQStd::vector<VQStd::string> m_hideFromMenusWhen;
        ActionVisibility m_menuVisibility = ActionVisibility::ShowWhenEnabled;
        ActionVisibility m_toolBarVisibility = ActionVisibility::ShowInActiveMode;
    };

    class WidgetActionProperties
    {
    public:
        VQ_RTTI(WidgetActionProperties, "{9A72C602-ABAA-4010-8806-4EEA32D5F716}");
        virtual ~WidgetActionProperties() = default;

        VQStd::string m_name;
        VQStd::string m_category;
    };

    using ActionManagerOperationResult = VQ::Outcome<void, VQStd::string>;
    using ActionManagerGetterResult = VQ::Outcome<VQStd::string, VQStd::string>;
    using ActionManagerBooleanResult = VQ::Outcome<bool, VQStd::string>;

    class ActionManagerInterface
    {
    public:
        VQ_RTTI(ActionManagerInterface, "{2E2A421E-0842-4F90-9F5C-DDE0C4F820DE}");

        //! Fails when the identifier is taken. Every new context has the one mode "default", active.
        virtual ActionManagerOperationResult RegisterActionContext(
            const VQStd::string& contextIdentifier, const ActionContextProperties& properties) = 0;
        virtual bool IsActionContextRegistered(const VQStd::string& contextIdentifier) const = 0;
        //! Fails for an unknown context or a mode it already has ("default" included).
        virtual ActionManagerOperationResult RegisterActionContextMode(const VQStd::string& contextIdentifier, const VQStd::string& modeIdentifier) = 0;

        //! Fails for an unknown context first, then for an action identifier taken in any context.
        virtual ActionManagerOperationResult RegisterAction(const VQStd::string& contextIdentifier, const VQStd::string& actionIdentifier,
            const ActionProperties& properties, VQStd::function<void()> handler) = 0;
        //! As RegisterAction; a non-empty update callback makes the action checkable and gives its check state.
        virtual ActionManagerOperationResult RegisterCheckableAction(const VQStd::string& contextIdentifier,
            const VQStd::string& actionIdentifier, const ActionProperties& properties, VQStd::function<void()> handler,
            VQStd::function<bool()> updateCallback) = 0;
        //! Whether a plain or checkable action with this identifier is registered.
        virtual bool IsActionRegistered(const VQStd::string& actionIdentifier) const = 0;

        virtual ActionManagerGetterResult GetActionName(const VQStd::string& actionIdentifier) = 0;
        virtual ActionManagerOperationResult SetActionName(const VQStd::string& actionIdentifier, const VQStd::string& name) = 0;
        virtual ActionManagerGetterResult GetActionDescription(const VQStd::string& actionIdentifier) = 0;
        virtual ActionManagerOperationResult SetActionDescription(const VQStd::string& actionIdentifier, const VQStd::string& description) = 0;
        virtual ActionManagerGetterResult GetActionCategory(const VQStd::string& actionIdentifier) = 0;
        virtual ActionManagerOperationResult SetActionCategory(const VQStd::string& actionIdentifier, const VQStd::string& category) = 0;
        //! Empty when the path set last loaded no icon.
        virtual ActionManagerGetterResult GetActionIconPath(const VQStd::string& actionIdentifier) = 0;
        virtual ActionManagerOperationResult SetActionIconPath(const VQStd::string& actionIdentifier, const VQStd::string& iconPath) = 0;

        //! The first byte of the action's name as a signed 8-bit value (0 for an
        //! empty name); the largest int for an unregistered action.
        virtual int GenerateActionAlphabeticalSortKey(const VQStd::string& actionIdentifier) = 0;

        //! The enabled flag the last update left (true before any update).
        virtual ActionManagerBooleanResult IsActionEnabled(const VQStd::string& actionIdentifier) const = 0;
        //! Runs the handler whatever the enabled state or mode, then updates the action.
        virtual ActionManagerOperationResult TriggerAction(const VQStd::string& actionIdentifier) = 0;
        //! An empty callback changes nothing; otherwise it joins the action's callbacks and the action is updated.
        virtual ActionManagerOperationResult InstallEnabledStateCallback(
            const VQStd::string& actionIdentifier, VQStd::function<bool()> enabledStateCallback) = 0;
        virtual ActionManagerOperationResult UpdateAction(const VQStd::string& actionIdentifier) = 0;

        virtual ActionManagerOperationResult RegisterActionUpdater(const VQStd::string& actionUpdaterIdentifier) = 0;
        virtual ActionManagerOperationResult AddActionToUpdater(const VQStd::string& actionUpdaterIdentifier, const VQStd::string& actionIdentifier) = 0;
        //! Updates every action of the updater; the individual results are discarded.
        virtual ActionManagerOperationResult TriggerActionUpdater(const VQStd::string& actionUpdaterIdentifier) = 0;

        virtual ActionManagerOperationResult RegisterWidgetAction(const VQStd::string& widgetActionIdentifier,
            const WidgetActionProperties& properties, VQStd::function<QWidget*()> generator) = 0;
        virtual bool IsWidgetActionRegistered(const VQStd::string& widgetActionIdentifier) const = 0;
        virtual ActionManagerGetterResult GetWidgetActionName(const VQStd::string& widgetActionIdentifier) = 0;
        virtual ActionManagerOperationResult SetWidgetActionName(const VQStd::string& widgetActionIdentifier, const VQStd::string& name) = 0;
        virtual ActionManagerGetterResult GetWidgetActionCategory(const VQStd::string& widgetActionIdentifier) = 0;
        virtual ActionManagerOperationResult SetWidgetActionCategory(
            const VQStd::string& widgetActionIdentifier, const VQStd::string& category) = 0;

        //! The mode must be registered in the action's own context.
        virtual ActionManagerOperationResult AssignModeToAction(const VQStd::string& modeIdentifier, const VQStd::string& actionIdentifier) = 0;
        //! An action with no assigned mode is active in every mode.
        virtual ActionManagerBooleanResult IsActionActiveInCurrentMode(const VQStd::string& actionIdentifier) const = 0;
        //! Updates the context's actions only when the active mode changes.
        virtual ActionManagerOperationResult SetActiveActionContextMode(const VQStd::string& contextIdentifier, const VQStd::string& modeIdentifier) = 0;
        virtual ActionManagerGetterResult GetActiveActionContextMode(const VQStd::string& contextIdentifier) const = 0;
    };
} // namespace VqToolsFramework
