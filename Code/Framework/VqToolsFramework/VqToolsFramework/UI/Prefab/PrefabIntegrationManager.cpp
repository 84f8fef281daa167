/*
 * Keeps the editor's prefab UI in step with prefab events and creates entities, saves and closes
 * prefabs for other editor parts. The constructor checks the services, fetches the editor context
 * id and then connects the buses; after that, control mostly arrives through bus handlers, which
 * forward to a service looked up on the spot or fire a named action updater. Two steps, after
 * play-in-editor stops and after a root prefab loads, are put off to a later turn of the event
 * loop. Managers share the static context id and the list of those waiting for the registry slot,
 * which the destructor hands on.
 */
#include <VqToolsFramework/UI/Prefab/PrefabIntegrationManager.h>

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/ActionManager/ToolBar/ToolBarManagerInterface.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiInterface.h>
#include <VqToolsFramework/UI/Prefab/PrefabActionUpdaterIdentifiers.h>
#include <VqToolsFramework/UI/Prefab/PrefabUserSettings.h>
#include <VqToolsFramework/UI/Prefab/PrefabWarningDialog.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QTimer>

#include <algorithm>
#include <vector>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        //! Whether the service is registered; false with the assertion when it is not.
        template<class T>
        bool Present(const char* missingMessage)
        {
            T* const service = VQ::Interface<T>::Get();
            // The message is passed as an argument of "%s", so a percent sign inside it is printed
            // and not read as a format directive.
            VQ_Assert(service, "%s", missingMessage);
            return service != nullptr;
        }
    } // namespace

    // Static, so the deferred lambda in OnStopPlayInEditor can read it without capturing the
    // manager. It keeps its default value until a constructor has found the required services; a
    // later manager writes it again.
    VQ::Uuid PrefabIntegrationManager::s_editorEntityContextId;

    namespace
    {
        //! Managers the registry refused because another held it, oldest first (user-interface thread only): a
        //! host that replaces its manager by assignment makes the new one before the old one goes.
        std::vector<PrefabIntegrationManager*>& WaitingManagers()
        {
            // Built on the first call and shared by all managers. It is handed out by reference
            // because the constructor and the destructor change the list itself.
            static std::vector<PrefabIntegrationManager*> waiting;
            return waiting;
        }
    } // namespace

    // These lookups give null when nothing is registered under the type, so a result has to be
    // tested before it is used, and looked up again after anything that runs an event loop.
    ActionManagerInterface* PrefabIntegrationManager::Actions() { return VQ::Interface<ActionManagerInterface>::Get(); }
    MenuManagerInterface* PrefabIntegrationManager::Menus() { return VQ::Interface<MenuManagerInterface>::Get(); }
    HotKeyManagerInterface* PrefabIntegrationManager::HotKeys() { return VQ::Interface<HotKeyManagerInterface>::Get(); }
    ToolBarManagerInterface* PrefabIntegrationManager::ToolBars() { return VQ::Interface<ToolBarManagerInterface>::Get(); }
    PrefabOverridePublicInterface* PrefabIntegrationManager::Overrides() { return VQ::Interface<PrefabOverridePublicInterface>::Get(); }
    ReadOnlyEntityPublicInterface* PrefabIntegrationManager::ReadOnlyEntities() { return VQ::Interface<ReadOnlyEntityPublicInterface>::Get(); }
    ContainerEntityInterface* PrefabIntegrationManager::ContainerEntities() { return VQ::Interface<ContainerEntityInterface>::Get(); }
    EditorEntityUiInterface* PrefabIntegrationManager::EntityUi() { return VQ::Interface<EditorEntityUiInterface>::Get(); }
    PrefabFocusInterface* PrefabIntegrationManager::FocusService() { return VQ::Interface<PrefabFocusInterface>::Get(); }
    PrefabFocusPublicInterface* PrefabIntegrationManager::FocusPublic() { return VQ::Interface<PrefabFocusPublicInterface>::Get(); }
    PrefabPublicInterface* PrefabIntegrationManager::PrefabPublic() { return VQ::Interface<PrefabPublicInterface>::Get(); }

    PrefabPublicInterface* PrefabIntegrationManager::PrefabPublicAfterDialog(const char* request)
    {
        PrefabPublicInterface* prefabs = PrefabPublic();
        if (prefabs == nullptr)
        {
            // The condition is the constant false, so reaching this line is what reports the
            // error. The request text becomes the subject of the sentence, and a caller that gets
            // null has nothing more to tell the user.
            VQ_Error("Prefab", false, "%s was dropped: the prefab system went while its dialog was open.", request);
        }
        return prefabs;
    }

    PrefabIntegrationManager::PrefabIntegrationManager()
    {
        // The chain stops at the first missing service, so one assertion appears even when several
        // are absent. The early return comes before any bus is connected and leaves m_registered
        // false, so the destructor has no registration to give back.
        if (!Present<ContainerEntityInterface>("Prefab - could not get ContainerEntityInterface on PrefabIntegrationManager construction.") ||
            !Present<EditorEntityUiInterface>("Prefab - could not get EditorEntityUiInterface on PrefabIntegrationManager construction.") ||
            !Present<PrefabPublicInterface>("Prefab - could not get PrefabPublicInterface on PrefabIntegrationManager construction.") ||
            !Present<PrefabFocusInterface>("Prefab - could not get PrefabFocusInterface on PrefabIntegrationManager construction.") ||
            !Present<PrefabFocusPublicInterface>("Prefab - could not get PrefabFocusPublicInterface on PrefabIntegrationManager construction.") ||
            !Present<PrefabOverridePublicInterface>("Prefab - could not get PrefabOverridePublicInterface on PrefabIntegrationManager construction."))
        {
            return;
        }
        // The result is ignored on purpose of control flow: a missing read-only service is
        // asserted, but construction goes on, unlike for the six services above.
        Present<ReadOnlyEntityPublicInterface>("Prefab - could not get ReadOnlyEntityPublicInterface on PrefabIntegrationManager construction.");

        // Has to come before the focus bus is connected below, because the id is the address that
        // connection listens on.
        EditorEntityContextRequestBus::BroadcastResult(s_editorEntityContextId, &EditorEntityContextRequests::GetEditorEntityContextId);

        // The focus handler needs its editor-side services before the first focus event.
        if (auto* focus = VQ::Interface<PrefabFocusInterface>::Get())
        {
            focus->InitializeEditorInterfaces();
        }

        // These four are reported when missing but do not stop construction; only the action
        // manager decides below whether the registration hooks are connected.
        Present<ActionManagerInterface>("Prefab - could not get ActionManagerInterface on PrefabIntegrationManager construction.");
        Present<HotKeyManagerInterface>("Prefab - could not get HotKeyManagerInterface on PrefabIntegrationManager construction.");
        Present<MenuManagerInterface>("Prefab - could not get MenuManagerInterface on PrefabIntegrationManager construction.");
        Present<ToolBarManagerInterface>("Prefab - could not get ToolBarManagerInterface on PrefabIntegrationManager construction.");

        if (Actions())
        {
            ActionManagerRegistrationNotificationBus::Handler::BusConnect();
        }
        PrefabFocusNotificationBus::Handler::BusConnect(s_editorEntityContextId);
        PrefabInstanceContainerNotificationBus::Handler::BusConnect();
        // Registration is refused while another manager holds the slot. This one is still
        // connected to the buses and handles events; only lookups of PrefabIntegrationInterface go
        // to the other.
        m_registered = VQ::Interface<PrefabIntegrationInterface>::Register(this).IsSuccess();
        if (!m_registered)
        {
            WaitingManagers().push_back(this);
        }
        EntityPropertyEditorNotificationBus::Handler::BusConnect();
        EditorEntityContextNotificationBus::Handler::BusConnect();
        PrefabPublicNotificationBus::Handler::BusConnect();
    }

    PrefabIntegrationManager::~PrefabIntegrationManager()
    {
        // Events are cut off before the members go: OnPrefabComponentActivate, for one, reads the
        // UI handlers, which are destroyed once this body ends.
        ActionManagerRegistrationNotificationBus::Handler::BusDisconnect();
        PrefabPublicNotificationBus::Handler::BusDisconnect();
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        EntityPropertyEditorNotificationBus::Handler::BusDisconnect();
        std::vector<PrefabIntegrationManager*>& waiting = WaitingManagers();
        // A manager that dies while still waiting must not leave its pointer in the list. Removing
        // it before the hand-over also means that front() below is some other, living manager.
        // When this one is not listed, nothing changes.
        waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
        if (m_registered)
        {
            // The slot must be free before the next manager can take it. Example: A holds the slot
            // and B is made, so the list is [B]; when A is destroyed it unregisters, B registers
            // and the list is empty. If B is destroyed first, it only leaves the list and A keeps
            // the slot.
            VQ::Interface<PrefabIntegrationInterface>::Unregister(this);
            // The registry would stay empty for as long as a manager that waited for it lives.
            if (!waiting.empty() && VQ::Interface<PrefabIntegrationInterface>::Register(waiting.front()).IsSuccess())
            {
                // Set before the erase, after which front() would be the next waiter or nothing.
                // Without the flag the promoted manager would not unregister itself in its own
                // destructor.
                waiting.front()->m_registered = true;
                waiting.erase(waiting.begin());
            }
        }
        PrefabInstanceContainerNotificationBus::Handler::BusDisconnect();
        PrefabFocusNotificationBus::Handler::BusDisconnect();
    }

    void PrefabIntegrationManager::Reflect(VQ::ReflectContext* context)
    {
        PrefabUserSettings::Reflect(context);
    }

    void PrefabIntegrationManager::TriggerUpdater(const char* updaterIdentifier) const
    {
        // With no action manager there are no actions to re-evaluate, so the event is dropped
        // without a report.
        if (Actions())
        {
            Actions()->TriggerActionUpdater(updaterIdentifier);
        }
    }

    void PrefabIntegrationManager::OnPrefabComponentActivate(VQ::EntityId entityId)
    {
        // Between a service's going and its return there is none to tell: the entity is registered with those there are.
        PrefabPublicInterface* prefabs = PrefabPublic();
        EditorEntityUiInterface* ui = EntityUi();
        // Only this service can tell the level root and procedural instances from ordinary
        // prefabs, so without it no handler can be chosen and the entity is not registered at all.
        if (prefabs == nullptr)
        {
            return;
        }
        if (prefabs->IsLevelInstanceContainerEntity(entityId))
        {
            // The level's root is shown as the level, not as a container that opens and closes.
            if (ui)
            {
                ui->RegisterEntity(entityId, m_levelRootUiHandler.GetHandlerId());
            }
            // Leaving here keeps the level root out of the container system;
            // OnPrefabComponentDeactivate makes the matching exception.
            return;
        }
        // The cast gives both branches the type const PrefabUiHandler as lvalues, so the reference
        // binds to the member itself and no sliced copy is made.
        const PrefabUiHandler& handler = prefabs->IsOwnedByProceduralPrefabInstance(entityId)
            ? static_cast<const PrefabUiHandler&>(m_proceduralPrefabUiHandler)
            : m_prefabUiHandler;
        if (ui)
        {
            ui->RegisterEntity(entityId, handler.GetHandlerId());
        }
        if (ContainerEntityInterface* containers = ContainerEntities())
        {
            containers->RegisterEntityAsContainer(entityId);
        }
    }

    void PrefabIntegrationManager::OnPrefabComponentDeactivate(VQ::EntityId entityId)
    {
        PrefabPublicInterface* prefabs = PrefabPublic();
        ContainerEntityInterface* containers = ContainerEntities();
        // The level root was never made a container, so it is skipped. With no prefab service the
        // question cannot be asked, and the entity is unregistered whichever it is, so that an
        // ordinary container does not stay listed.
        if (containers && !(prefabs && prefabs->IsLevelInstanceContainerEntity(entityId)))
        {
            containers->UnregisterEntityAsContainer(entityId);
        }
        // Not tied to the container branch: the level root and the prefab containers both got a UI
        // handler on activation, so both give it up here.
        if (EditorEntityUiInterface* ui = EntityUi())
        {
            ui->UnregisterEntity(entityId);
        }
    }

    void PrefabIntegrationManager::OnStartPlayInEditorBegin()
    {
        // The game starts from the whole level.
        if (PrefabFocusPublicInterface* focus = FocusPublic())
        {
            focus->FocusOnOwningPrefab(VQ::EntityId());
        }
    }

    // The zero timer lets the handling of the stop event return to the event loop before the
    // containers are refreshed.
    void PrefabIntegrationManager::OnStopPlayInEditor()
    {
        // The service is looked up when the step runs: the one found at construction may be gone by then.
        QTimer::singleShot(0, &m_deferredWork,
            []()
            {
                if (auto* containers = VQ::Interface<ContainerEntityInterface>::Get())
                {
                    containers->RefreshAllContainerEntities(s_editorEntityContextId);
                }
            });
    }

    void PrefabIntegrationManager::OnComponentSelectionChanged(
        EntityPropertyEditor* /*entityPropertyEditor*/, const VQStd::unordered_set<VQ::EntityComponentIdPair>& /*selectedEntityComponentIds*/)
    {
        // The arguments are not passed on: the updater only signals that the selection changed,
        // and the actions bound to it must read the selection themselves.
        TriggerUpdater(ComponentSelectionChangedUpdater);
    }

    void PrefabIntegrationManager::OnPrefabFocusChanged(VQ::EntityId /*previousContainerEntityId*/, VQ::EntityId /*newContainerEntityId*/)
    {
        TriggerUpdater(FocusChangedUpdater);
    }

    void PrefabIntegrationManager::OnPrefabFocusRefreshed()
    {
        // A refresh fires the same updater as a change, so actions bound to it cannot tell the two
        // apart.
        TriggerUpdater(FocusChangedUpdater);
    }

    VQ::EntityId PrefabIntegrationManager::CreateNewEntityAtPosition(const VQ::Vector3& position, VQ::EntityId parentId)
    {
        auto* prefabPublic = VQ::Interface<PrefabPublicInterface>::Get();
        if (!prefabPublic)
        {
            // The invalid id has two sources: a missing service, where nothing is shown, and a
            // failed creation, where the user has already seen the reason.
            return VQ::EntityId();
        }
        const PrefabEntityResult created = prefabPublic->CreateEntity(parentId, position);
        if (!created.IsSuccess())
        {
            // The text belongs to the local result, so the pointer passed here stays valid for as
            // long as the dialog is open.
            ShowPrefabWarningDialog("Entity Creation Error", created.GetError().c_str());
            return VQ::EntityId();
        }
        return created.GetValue();
    }

    VQ::EntityId PrefabIntegrationManager::CreateNewEntityAtPositionWithComponent(
        const VQ::Vector3& position, VQ::EntityId parentId, const VQStd::function<void(VQ::Entity*)>& initializer)
    {
        auto* prefabPublic = VQ::Interface<PrefabPublicInterface>::Get();
        if (!prefabPublic)
        {
            // Without the service the initializer is never called, so a caller must not count on
            // its side effects unless a valid id comes back.
            return VQ::EntityId();
        }
        const PrefabEntityResult created = prefabPublic->CreateEntityWithComponent(parentId, position, initializer);
        if (!created.IsSuccess())
        {
            ShowPrefabWarningDialog("Entity Creation Error", created.GetError().c_str());
            return VQ::EntityId();
        }
        return created.GetValue();
    }

    int PrefabIntegrationManager::HandleRootPrefabClosure(TemplateId templateId)
    {
        return m_prefabSaveHandler.ExecuteClosePrefabDialog(templateId);
    }

    void PrefabIntegrationManager::SaveCurrentPrefab()
    {
        // The template is taken from the focus and not from the selection, so what gets saved is
        // the prefab being edited, even when an entity elsewhere is selected. Without the focus
        // service no dialog opens.
        if (FocusService())
        {
            m_prefabSaveHandler.ExecuteSavePrefabDialog(FocusService()->GetFocusedPrefabTemplateId(s_editorEntityContextId), true);
        }
    }

    void PrefabIntegrationManager::OnRootPrefabInstanceLoaded()
    {
        // Fires at once, before the deferred step below, so actions re-evaluated by it still see
        // the focus as it stood when the load was announced.
        TriggerUpdater(LevelLoadedUpdater);
        m_prefabSaveHandler.InitializePrefabToastNotificationsView();
        // After every other handler of the load has run: the focus moves to the root prefab.
        // Looked up when the step runs, as the focus service found at construction may be gone by then.
        QTimer::singleShot(0, &m_deferredWork,
            []()
            {
                if (auto* focus = VQ::Interface<PrefabFocusInterface>::Get())
                {
                    // The invalid id is no error here: it names no entity and so asks for the root
                    // prefab, as OnStartPlayInEditorBegin does through the public focus service.
                    focus->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId());
                }
            });
    }

    void PrefabIntegrationManager::OnPrefabTemplateDirtyFlagUpdated(TemplateId /*templateId*/, bool /*status*/)
    {
        // Fires whichever template is concerned and whether its flag was set or cleared, so both
        // an edit and a save lead to a new look at the actions bound to it.
        TriggerUpdater(UnsavedStateChangedUpdater);
    }

    void PrefabIntegrationManager::OnPrefabInstancePropagationEnd()
    {
        // A separate updater from the dirty-flag one, so an action can follow the end of
        // propagation without being re-evaluated on each flag change.
        TriggerUpdater(PropagationEndUpdater);
    }
} // namespace VqToolsFramework::Prefab
