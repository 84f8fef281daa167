#pragma once
// Ties component mode to the action manager: during the registration pass it
// gives the main window's action context one mode per component-mode class,
// registers the updater that component-mode actions listen to and the common
// "Done" action (Esc, in the Edit menu) that leaves component mode; while the
// editor runs it switches the main window's context to the mode of the
// component mode being edited, and back to "default" when component mode
// ends. One handler lives inside each component-mode collection.

#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationBus.h>
#include <VqToolsFramework/ComponentMode/EditorComponentModeBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    class ActionManagerInterface;
    class HotKeyManagerInterface;
    class MenuManagerInterface;

    class ComponentModeActionHandler
        : private ActionManagerRegistrationNotificationBus::Handler
        , private ComponentModeFramework::EditorComponentModeNotificationBus::Handler
        , private ViewportEditorModeNotificationsBus::Handler
    {
    public:
        ComponentModeActionHandler();
        ~ComponentModeActionHandler() override;
        ComponentModeActionHandler(const ComponentModeActionHandler&) = delete;
        ComponentModeActionHandler& operator=(const ComponentModeActionHandler&) = delete;

        //! Makes the mode active in the main window's context and updates the component-mode actions.
        void ChangeToMode(const VQStd::string& modeIdentifier);
        //! The classes the serialize context knows as derived from the component-mode base.
        void EnumerateComponentModes(const VQ::SerializeContext::TypeInfoCB& handler) const;

    private:
        void OnActionContextModeRegistrationHook() override;
        void OnActionUpdaterRegistrationHook() override;
        void OnActionRegistrationHook() override;
        void OnMenuBindingHook() override;

        void ActiveComponentModeChanged(const VQ::Uuid& componentType) override;
        void OnEditorModeActivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;
        void OnEditorModeDeactivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;

        void RegisterCommonComponentModeActions();
        //! Switches to the context mode of the running component mode's class, if it has one.
        void ChangeToRunningComponentMode();

        VQStd::unordered_map<VQ::Uuid, VQStd::string> m_componentModeIds;
        ActionManagerInterface* m_actionManagerInterface = nullptr;
        MenuManagerInterface* m_menuManagerInterface = nullptr;
        HotKeyManagerInterface* m_hotKeyManagerInterface = nullptr;
    };
} // namespace VqToolsFramework
