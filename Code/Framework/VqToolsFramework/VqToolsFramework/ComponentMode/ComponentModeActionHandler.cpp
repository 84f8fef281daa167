/*
 * Sets up component mode in the action manager hook by hook, then keeps the main window's context
 * mode in step with the viewport. The context mode hook comes first: it stores the action manager
 * pointer and fills the map from component mode type to context mode name, and later steps do no
 * action manager work while that pointer is null. At run time, a changed component type and an
 * activated Component viewport mode both look up the running mode's type in the map and switch to
 * the name found. Deactivating the Component mode returns to the default name without a lookup.
 */
#include <VqToolsFramework/ComponentMode/ComponentModeActionHandler.h>

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/EditorActionIdentifiers.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/ComponentMode/ComponentModeRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ComponentMode/EditorBaseComponentMode.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* MainWindowContextIdentifier = VqToolsFramework::EditorIdentifiers::MainWindowActionContext;
        constexpr const char* DefaultModeIdentifier = "default";
        constexpr const char* ComponentModeChangedUpdaterIdentifier = VqToolsFramework::EditorIdentifiers::ComponentModeChangedUpdater;
        constexpr const char* EntityPickingModeChangedUpdaterIdentifier = VqToolsFramework::EditorIdentifiers::EntityPickingModeChangedUpdater;
        constexpr const char* EndComponentModeActionIdentifier = VqToolsFramework::EditorIdentifiers::EndComponentModeAction;
        constexpr const char* EditMenuIdentifier = VqToolsFramework::EditorIdentifiers::EditMenu;
        // No context has a mode of this name: assigning it takes the action out of "default".
        constexpr const char* NoContextModeIdentifier = "SomeMode";

        // Registration and action assignment both build their names here, so the two passes agree
        // without sharing a list. A class named "BoxMode" gives "zeno.context.mode.BoxMode"; null
        // class data or a null name gives the bare prefix "zeno.context.mode.".
        VQStd::string ContextModeIdentifier(const VQ::Serialize::ClassData* classData)
        {
            return VQStd::string::format("zeno.context.mode.%s", classData && classData->m_name ? classData->m_name : "");
        }

        //! The mode type the running component modes answer; the last answer wins, null without modes.
        VQ::Uuid RunningComponentModeType()
        {
            VQ::Uuid modeType = VQ::Uuid::CreateNull();
            ComponentModeFramework::ComponentModeRequestBus::BroadcastResult(
                modeType, &ComponentModeFramework::ComponentModeRequests::GetComponentModeType);
            return modeType;
        }
    } // namespace

    ComponentModeActionHandler::ComponentModeActionHandler()
    {
        // The two viewport buses are addressed by entity context, so only notifications for the
        // editor's own context arrive; the registration bus is joined without an address.
        const VQ::Uuid contextId = GetEntityContextId();
        ActionManagerRegistrationNotificationBus::Handler::BusConnect();
        ComponentModeFramework::EditorComponentModeNotificationBus::Handler::BusConnect(contextId);
        ViewportEditorModeNotificationsBus::Handler::BusConnect(contextId);
    }

    ComponentModeActionHandler::~ComponentModeActionHandler()
    {
        // Disconnecting in the destructor body, while the members still exist, keeps notifications
        // from reaching a partly destroyed handler.
        ViewportEditorModeNotificationsBus::Handler::BusDisconnect();
        ComponentModeFramework::EditorComponentModeNotificationBus::Handler::BusDisconnect();
        ActionManagerRegistrationNotificationBus::Handler::BusDisconnect();
    }

    void ComponentModeActionHandler::EnumerateComponentModes(const VQ::SerializeContext::TypeInfoCB& handler) const
    {
        // Without a serialize context the handler is not called at all, so the callers simply see
        // no component modes.
        VQ::SerializeContext* serialize = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serialize, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (serialize)
        {
            serialize->EnumerateDerived(handler, ComponentModeFramework::EditorBaseComponentMode::RTTI_Type(),
                ComponentModeFramework::EditorBaseComponentMode::RTTI_Type());
        }
    }

    void ComponentModeActionHandler::OnActionContextModeRegistrationHook()
    {
        m_actionManagerInterface = VQ::Interface<ActionManagerInterface>::Get();
        VQ_Assert(m_actionManagerInterface, "ComponentModeActionHandler - could not get ActionManagerInterface on ComponentModeActionHandler OnActionContextModeRegistrationHook.");
        // The assert only reports; this return keeps the enumeration below from using a null
        // pointer where execution continues past it.
        if (!m_actionManagerInterface)
        {
            return;
        }
        EnumerateComponentModes(
            [this](const VQ::Serialize::ClassData* classData, const VQ::Uuid&)
            {
                // The name depends only on the class, so meeting a class again yields the same
                // name, and emplace keeps the entry already in the map.
                const VQStd::string modeIdentifier = ContextModeIdentifier(classData);
                m_actionManagerInterface->RegisterActionContextMode(MainWindowContextIdentifier, modeIdentifier);
                // The enumeration's own id argument is not the class's: key by the class data.
                m_componentModeIds.emplace(classData->m_typeId, modeIdentifier);
                // True lets the enumeration go on to the next class; false would end it here and
                // leave later modes unregistered.
                return true;
            });
    }

    void ComponentModeActionHandler::OnActionUpdaterRegistrationHook()
    {
        // The pointer is set by the context mode hook, so that hook has to run before this one.
        // ChangeToMode later triggers the updater registered here.
        if (m_actionManagerInterface)
        {
            m_actionManagerInterface->RegisterActionUpdater(ComponentModeChangedUpdaterIdentifier);
        }
    }

    void ComponentModeActionHandler::OnActionRegistrationHook()
    {
        // Fetched before the actions are registered because that step reads it. A missing hot key
        // manager costs only the Esc shortcut, while a missing action manager stops the
        // registration of the action altogether.
        m_hotKeyManagerInterface = VQ::Interface<HotKeyManagerInterface>::Get();
        VQ_Assert(m_hotKeyManagerInterface,
            "ComponentModeActionHandler - could not get HotKeyManagerInterface on ComponentModeActionHandler OnActionRegistrationHook.");
        RegisterCommonComponentModeActions();
    }

    void ComponentModeActionHandler::RegisterCommonComponentModeActions()
    {
        if (!m_actionManagerInterface)
        {
            return;
        }
        ActionProperties properties;
        properties.m_name = "Done";
        properties.m_description = "Return to normal viewport editing";
        properties.m_category = "Component Modes";
        // Ties the menu entry to the modes assigned further down, so it shows while one of the
        // component modes is active.
        properties.m_menuVisibility = ActionVisibility::ShowInActiveMode;
        // The callback captures nothing, so the action manager can keep it without depending on
        // this handler's lifetime.
        m_actionManagerInterface->RegisterAction(MainWindowContextIdentifier, EndComponentModeActionIdentifier, properties,
            []()
            {
                ComponentModeFramework::ComponentModeSystemRequestBus::Broadcast(
                    &ComponentModeFramework::ComponentModeSystemRequests::EndComponentMode);
            });
        // Picking an entity holds the viewport: leaving component mode then would leave the pick dangling.
        m_actionManagerInterface->InstallEnabledStateCallback(EndComponentModeActionIdentifier,
            []()
            {
                const auto* tracker = VQ::Interface<ViewportEditorModeTrackerInterface>::Get();
                // Without a tracker there is no pick state to consult, so the action stays
                // enabled. The same holds when the tracker has no modes for this context: only an
                // active Pick mode disables it.
                if (!tracker)
                {
                    return true;
                }
                const ViewportEditorModesInterface* modes = tracker->GetViewportEditorModes({ GetEntityContextId() });
                return !(modes && modes->IsModeActive(ViewportEditorMode::Pick));
            });
        // The enabled state is evaluated again when this updater fires; without the link, the
        // action would keep its old state when picking starts or ends.
        m_actionManagerInterface->AddActionToUpdater(EntityPickingModeChangedUpdaterIdentifier, EndComponentModeActionIdentifier);
        m_actionManagerInterface->AssignModeToAction(NoContextModeIdentifier, EndComponentModeActionIdentifier);
        if (m_hotKeyManagerInterface)
        {
            m_hotKeyManagerInterface->SetActionHotKey(EndComponentModeActionIdentifier, "Esc");
        }
        // Puts the one action into the context mode of each enumerated class, under the names
        // registered earlier, so a new component mode class gets "Done" without any change here.
        EnumerateComponentModes(
            [this](const VQ::Serialize::ClassData* classData, const VQ::Uuid&)
            {
                m_actionManagerInterface->AssignModeToAction(ContextModeIdentifier(classData), EndComponentModeActionIdentifier);
                return true;
            });
    }

    void ComponentModeActionHandler::OnMenuBindingHook()
    {
        m_menuManagerInterface = VQ::Interface<MenuManagerInterface>::Get();
        VQ_Assert(m_menuManagerInterface,
            "ComponentModeActionHandler - could not get MenuManagerInterface on ComponentModeActionHandler OnMenuBindingHook.");
        if (!m_menuManagerInterface)
        {
            return;
        }
        // The numbers are sort keys. The separator at 10000 comes directly before "Done" at 10001
        // and sets it apart from the entries with lower keys.
        m_menuManagerInterface->AddSeparatorToMenu(EditMenuIdentifier, 3000);
        m_menuManagerInterface->AddSeparatorToMenu(EditMenuIdentifier, 10000);
        m_menuManagerInterface->AddActionToMenu(EditMenuIdentifier, EndComponentModeActionIdentifier, 10001);
    }

    void ComponentModeActionHandler::ChangeToMode(const VQStd::string& modeIdentifier)
    {
        if (!m_actionManagerInterface)
        {
            return;
        }
        // The pointer kept from the registration pass says only that the pass ran: the action
        // manager's system component may have made its managers again since, freeing that one.
        ActionManagerInterface* actionManager = VQ::Interface<ActionManagerInterface>::Get();
        if (!actionManager)
        {
            return;
        }
        // The mode is switched before the updater fires, so callbacks run by the updater already
        // see the new mode.
        actionManager->SetActiveActionContextMode(MainWindowContextIdentifier, modeIdentifier);
        actionManager->TriggerActionUpdater(ComponentModeChangedUpdaterIdentifier);
    }

    void ComponentModeActionHandler::ChangeToRunningComponentMode()
    {
        if (!m_actionManagerInterface)
        {
            return;
        }
        // A null type, as when no mode is running, or a type that was not enumerated during
        // registration finds no entry; the context then stays in its current mode and does not
        // fall back to "default".
        if (const auto found = m_componentModeIds.find(RunningComponentModeType()); found != m_componentModeIds.end())
        {
            ChangeToMode(found->second);
        }
    }

    void ComponentModeActionHandler::ActiveComponentModeChanged(const VQ::Uuid& /*componentType*/)
    {
        // The type passed in is ignored and the running modes are asked instead, so this path and
        // the activation path settle on the same answer.
        ChangeToRunningComponentMode();
    }

    void ComponentModeActionHandler::OnEditorModeActivated(const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode mode)
    {
        // Other viewport modes leave the context alone; starting a pick during component mode, for
        // example, does not change the active context mode.
        if (mode == ViewportEditorMode::Component)
        {
            ChangeToRunningComponentMode();
        }
    }

    void ComponentModeActionHandler::OnEditorModeDeactivated(const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode mode)
    {
        if (mode == ViewportEditorMode::Component && m_actionManagerInterface)
        {
            // The default name is passed directly because the map holds only component mode
            // classes.
            ChangeToMode(DefaultModeIdentifier);
        }
    }
} // namespace VqToolsFramework
