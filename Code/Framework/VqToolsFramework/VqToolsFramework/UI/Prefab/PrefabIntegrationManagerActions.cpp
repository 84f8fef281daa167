// What the prefab integration registers with the action manager: its
// updaters, the prefab actions of the editor's main window with their
// conditions, the focus-path widget, the inspector's component context menu
// and the places of the actions in the context menus. Every condition and
// trigger asks the editor afresh; nothing is remembered between evaluations.
// The outcomes of the managers are not checked: some registrations are
// expected to be refused (a menu registered twice, bindings of actions that
// are switched off or registered by nobody) and that changes nothing here.

#include <VqToolsFramework/UI/Prefab/PrefabIntegrationManager.h>

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/EditorActionIdentifiers.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverrideTypes.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabSettings.h>
#include <VqToolsFramework/UI/Prefab/PrefabActionUpdaterIdentifiers.h>
#include <VqToolsFramework/UI/Prefab/PrefabFocusPathWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>

#include <VqCore/Component/Component.h>

#include <QPointer>

#include <functional>
#include <optional>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        const char* const MainWindowContext = VqToolsFramework::EditorIdentifiers::MainWindowActionContext;
        const char* const DefaultMode = "default";

        // Updaters that other editor parts register.
        const char* const EntitySelectionChangedUpdater = VqToolsFramework::EditorIdentifiers::EntitySelectionChangedUpdater;
        const char* const ContainerStatesChangedUpdater = "zeno.updater.onContainerEntityStatesChanged";
        const char* const ComponentModeChangedUpdater = VqToolsFramework::EditorIdentifiers::ComponentModeChangedUpdater;

        const char* const InspectorComponentContextMenu = "zeno.menu.editor.inspector.component.context";
        const char* const OutlinerContextMenu = "zeno.menu.editor.entityOutliner.context";
        const char* const ViewportContextMenu = "zeno.menu.editor.viewport.context";

        const char* const FocusPathWidgetAction = "zeno.widgetAction.prefab.focusPath";

        //! One prefab action as it is registered; conditions and triggers are filled in by the hook.
        struct PrefabAction
        {
            const char* m_identifier;
            const char* m_name;
            const char* m_description;
            const char* m_category;
            VQStd::vector<const char*> m_updaters;
            bool m_defaultMode;
            const char* m_hotKey; //!< null for none
            const char* m_iconPath; //!< null for none
            std::function<bool()> m_enabled;
            std::function<void()> m_trigger;
        };

        //! What an action reaches: the condition and trigger of the integration that heard the hooks last.
        struct LiveAction
        {
            QPointer<QObject> m_alive;
            std::function<bool()> m_enabled;
            std::function<void()> m_trigger;
        };

        //! The action manager keeps an action after the integration that registered it is gone, and refuses it to a
        //! later one: every integration's actions are reached through this table, which the later one fills anew.
        VQStd::unordered_map<VQStd::string, LiveAction>& LiveActions()
        {
            static VQStd::unordered_map<VQStd::string, LiveAction> actions;
            return actions;
        }

        //! The entry of a live integration, copied: what it runs may hear the hooks again and refill the table.
        std::optional<LiveAction> FindLiveAction(const VQStd::string& identifier)
        {
            const auto found = LiveActions().find(identifier);
            if (found == LiveActions().end() || !found->second.m_alive)
            {
                return std::nullopt;
            }
            return found->second;
        }

        //! A trigger that runs the operation only while the condition still holds.
        std::function<void()> WhenEnabled(std::function<bool()> condition, std::function<void()> operation)
        {
            return [condition = std::move(condition), operation = std::move(operation)]()
            {
                if (condition())
                {
                    operation();
                }
            };
        }

        //! The one selected entity, or the invalid id unless exactly one is selected.
        VQ::EntityId SingleSelected(const EntityIdList& selection)
        {
            return selection.size() == 1 ? selection.front() : VQ::EntityId();
        }

        struct MenuEntry
        {
            const char* m_action;
            int m_sortKey;
        };

        // The same entries go into the outliner's and the viewport's context menus.
        const MenuEntry ContextMenuEntries[] = {
            { "zeno.action.prefabs.edit", 10500 },
            { "zeno.action.prefabs.procedural.inspect", 10600 },
            { "zeno.action.prefabs.close", 10700 },
            { "zeno.action.prefabs.openInstance", 10800 },
            { "zeno.action.prefabs.closeInstance", 10900 },
            { "zeno.action.prefabs.create", 20100 },
            { "zeno.action.prefabs.detach", 20200 },
            { "zeno.action.prefabs.detach_and_keep_container_entities", 20210 },
            { "zeno.action.prefabs.instantiate", 20300 },
            { "zeno.action.prefabs.procedural.instantiate", 20400 },
            { "zeno.action.prefabs.batch.instantiate", 20500 },
            { "zeno.action.prefabs.save", 30100 },
            { "zeno.action.prefabs.revertInstanceOverrides", 30200 },
        };

        const MenuEntry InspectorMenuEntries[] = {
            { "zeno.action.prefabs.applyComponentOverrides", 10000 },
            { "zeno.action.prefabs.revertComponentOverrides", 10100 },
        };
    } // namespace

    void PrefabIntegrationManager::OnActionUpdaterRegistrationHook()
    {
        // The hooks are a broadcast that may be heard while no action manager is published: nothing is registered then.
        ActionManagerInterface* actionManager = Actions();
        if (!actionManager)
        {
            return;
        }
        for (const char* updater :
             { LevelLoadedUpdater, ComponentSelectionChangedUpdater, FocusChangedUpdater, PropagationEndUpdater, UnsavedStateChangedUpdater })
        {
            actionManager->RegisterActionUpdater(updater);
        }
    }

    void PrefabIntegrationManager::OnMenuRegistrationHook()
    {
        if (!Menus())
        {
            return;
        }
        MenuProperties componentMenu;
        componentMenu.m_name = "Inspector Entity Component Context Menu";
        Menus()->RegisterMenu(InspectorComponentContextMenu, componentMenu);
        // The property menu shares the component menu's identifier and is refused as a duplicate;
        // nothing opens or fills a menu by that name.
        MenuProperties propertyMenu;
        propertyMenu.m_name = "Inspector Entity Property Context Menu";
        Menus()->RegisterMenu(InspectorComponentContextMenu, propertyMenu);
    }

    void PrefabIntegrationManager::OnActionRegistrationHook()
    {
        const auto focusPathLength = []()
        {
            PrefabFocusPublicInterface* focus = FocusPublic();
            return focus ? focus->GetPrefabFocusPathLength(s_editorEntityContextId) : 0;
        };
        // A single selected container and the tests the focus and open-state actions make on it. Between a service's
        // going and its return there is none to ask, and no condition holds.
        const auto container = [](const VQ::EntityId& entity)
        {
            return entity.IsValid() && PrefabPublic() && PrefabPublic()->IsInstanceContainerEntity(entity);
        };
        const auto canEdit = [container]()
        {
            const VQ::EntityId e = SingleSelected(GetSelection());
            return container(e) && !IsFocused(e) && !PrefabPublic()->IsOwnedByProceduralPrefabInstance(e);
        };
        const auto canInspect = [container]()
        {
            const VQ::EntityId e = SingleSelected(GetSelection());
            return container(e) && !IsFocused(e) && PrefabPublic()->IsOwnedByProceduralPrefabInstance(e);
        };
        const auto focusOnSelected = []()
        {
            if (PrefabFocusPublicInterface* focus = FocusPublic())
            {
                focus->FocusOnOwningPrefab(SingleSelected(GetSelection()));
            }
        };
        const auto canClose = [container]()
        {
            const VQ::EntityId e = SingleSelected(GetSelection());
            return container(e) && IsFocused(e) && e != PrefabPublic()->GetLevelInstanceContainerEntityId();
        };
        const auto instanceOpenStateIs = [container](bool open)
        {
            return [container, open]()
            {
                const VQ::EntityId e = SingleSelected(GetSelection());
                return container(e) && !IsFocused(e) && ContainerEntities() && ContainerEntities()->IsContainerOpen(e) == open;
            };
        };
        const auto setSelectedInstanceOpen = [](bool open)
        {
            return [open]()
            {
                if (PrefabFocusPublicInterface* focus = FocusPublic())
                {
                    focus->SetOwningPrefabInstanceOpenState(SingleSelected(GetSelection()), open);
                }
            };
        };
        const auto canCreate = [this]() { return CanCreatePrefabWithCurrentSelection(GetSelection()); };
        const auto canDetach = [this]() { return CanDetachPrefabWithCurrentSelection(GetSelection()); };
        const auto canInstantiate = [this]() { return CanInstantiatePrefabWithCurrentSelection(GetSelection()); };
        const auto canSave = [this]() { return CanSaveUnsavedPrefabChangedInCurrentSelection(GetSelection()); };
        const auto canRevertInstance = [this]()
        {
            const VQ::EntityId e = SingleSelected(GetSelection());
            if (!e.IsValid() || !PrefabPublic() || !PrefabPublic()->IsOwnedByPrefabInstance(e) || PrefabPublic()->IsInstanceContainerEntity(e) ||
                !Overrides() || !Overrides()->AreOverridesPresent(e, {}))
            {
                return false;
            }
            // An entity the override itself added has nothing in the prefab to go back to.
            const std::optional<OverrideType> type = Overrides()->GetEntityOverrideType(e);
            return !type || *type != OverrideType::AddEntity;
        };
        const auto oneSelectedComponentWithOverrides = [this]()
        {
            VQStd::unordered_set<VQ::EntityComponentIdPair> selected;
            EntityPropertyEditorRequestBus::Broadcast(&EntityPropertyEditorRequests::GetSelectedComponents, selected);
            return selected.size() == 1 && Overrides() &&
                Overrides()->AreComponentOverridesPresent(*selected.begin());
        };

        PrefabAction actions[] = {
            { "zeno.action.prefabs.edit", "Open/Edit Prefab", "Edit the prefab in focus mode.", "Prefabs", { EntitySelectionChangedUpdater },
              true, "+", nullptr, canEdit, WhenEnabled(canEdit, focusOnSelected) },
            { "zeno.action.prefabs.procedural.inspect", "Inspect Procedural Prefab", "See the procedural prefab contents in focus mode.",
              "Procedural Prefabs", { EntitySelectionChangedUpdater }, true, "+", nullptr, canInspect, WhenEnabled(canInspect, focusOnSelected) },
            { "zeno.action.prefabs.close", "Close Prefab", "Close focus mode for this prefab and move one level up.", "Prefabs",
              { EntitySelectionChangedUpdater }, true, "-", nullptr, canClose,
              WhenEnabled(canClose, [this]() { ContextMenu_ClosePrefab(); }) },
            { "zeno.action.prefabs.openInstance", "打开预制体实例", "Open the prefab instance to apply overrides.", "Prefabs",
              { EntitySelectionChangedUpdater, ContainerStatesChangedUpdater }, true, nullptr, nullptr, instanceOpenStateIs(false),
              WhenEnabled(instanceOpenStateIs(false), setSelectedInstanceOpen(true)) },
            { "zeno.action.prefabs.closeInstance", "关闭预制体实例", "Close this prefab instance.", "Prefabs",
              { EntitySelectionChangedUpdater, ContainerStatesChangedUpdater }, true, nullptr, nullptr, instanceOpenStateIs(true),
              WhenEnabled(instanceOpenStateIs(true), setSelectedInstanceOpen(false)) },
            { "zeno.action.prefabs.create", "创建预制体...", "Creates a prefab out of the currently selected entities.", "Prefabs",
              { EntitySelectionChangedUpdater, PropagationEndUpdater }, true, nullptr, nullptr, canCreate,
              WhenEnabled(canCreate, [this]() { ContextMenu_CreatePrefab(GetSelection()); }) },
            { "zeno.action.prefabs.detach", "Detach Prefab",
              "Selected prefab is detached from its prefab file and becomes normal entities instead. You can change whether or not this "
              "action keeps the container entity in the editor settings panel.",
              "Prefabs", { EntitySelectionChangedUpdater }, true, nullptr, nullptr, canDetach,
              WhenEnabled(canDetach, [this]() { ContextMenu_DetachPrefab(GetSelection().front()); }) },
            { "zeno.action.prefabs.instantiate", "实例化预制体", "Instantiates a prefab file in the scene.", "Prefabs",
              { EntitySelectionChangedUpdater, PropagationEndUpdater }, true, nullptr, nullptr, canInstantiate,
              WhenEnabled(canInstantiate, [this]() { ContextMenu_InstantiatePrefab(); }) },
            { "zeno.action.prefabs.batch.instantiate", "批量实例化预制体", "Batch instantiates a prefab file in the scene.", "Prefabs",
              { EntitySelectionChangedUpdater, PropagationEndUpdater }, true, nullptr, nullptr, canInstantiate,
              WhenEnabled(canInstantiate, [this]() { ContextMenu_BatchInstantiatePrefab(); }) },
            { "zeno.action.prefabs.procedural.instantiate", "实例化过程预制体", "Instantiates a procedural prefab file in a prefab.", "Prefabs",
              { EntitySelectionChangedUpdater, PropagationEndUpdater }, true, nullptr, nullptr, canInstantiate,
              WhenEnabled(canInstantiate, [this]() { ContextMenu_InstantiateProceduralPrefab(); }) },
            { "zeno.action.prefabs.save", "Save Prefab to file", "Save the changes to the prefab to disk.", "Prefabs",
              { EntitySelectionChangedUpdater, UnsavedStateChangedUpdater }, true, nullptr, nullptr, canSave,
              WhenEnabled(canSave, [this]() { ContextMenu_SavePrefab(GetSelection().front()); }) },
            { "zeno.action.prefabs.focusOnLevel", "Focus on top level", "Move the Prefab Focus to the top level.", "Prefabs",
              { FocusChangedUpdater }, true, "Esc", nullptr, [focusPathLength]() { return focusPathLength() >= 2; },
              []()
              {
                  if (PrefabFocusPublicInterface* focus = FocusPublic())
                  {
                      focus->FocusOnOwningPrefab(VQ::EntityId());
                  }
              } },
            { "zeno.action.prefabs.focusUpOneLevel", "Focus up one level", "Move the Prefab Focus up one level.", "Prefabs",
              { ComponentModeChangedUpdater, FocusChangedUpdater }, false, nullptr, ":/Breadcrumb/img/UI20/Breadcrumb/arrow_left-default.svg",
              [focusPathLength]() { return !ComponentModeFramework::InComponentMode() && focusPathLength() >= 2; },
              []()
              {
                  if (PrefabFocusPublicInterface* focus = FocusPublic())
                  {
                      focus->FocusOnParentOfFocusedPrefab(s_editorEntityContextId);
                  }
              } },
            { "zeno.action.prefabs.revertInstanceOverrides", "Revert overrides", "Revert all overrides on this entity.", "Prefabs",
              { EntitySelectionChangedUpdater, PropagationEndUpdater }, false, nullptr, nullptr, canRevertInstance,
              WhenEnabled(canRevertInstance, [this]() { ContextMenu_RevertOverrides(GetSelection().front()); }) },
            { "zeno.action.prefabs.revertComponentOverrides", "Revert overrides", "Revert all overrides on this component.", "Prefabs",
              { ComponentSelectionChangedUpdater, EntitySelectionChangedUpdater, PropagationEndUpdater }, false, nullptr, nullptr,
              oneSelectedComponentWithOverrides,
              [this]() { VisitSelectedComponentEditors(&PrefabOverridePublicInterface::RevertComponentOverrides); } },
            { "zeno.action.prefabs.applyComponentOverrides", "Apply overrides", "Apply all overrides on this component.", "Prefabs",
              { ComponentSelectionChangedUpdater, EntitySelectionChangedUpdater, PropagationEndUpdater }, false, nullptr, nullptr,
              oneSelectedComponentWithOverrides,
              [this]() { VisitSelectedComponentEditors(&PrefabOverridePublicInterface::ApplyComponentOverrides); } },
        };

        // The open-state actions and the instance revert exist only while the outliner manages overrides.
        const VQStd::string openInstance = "zeno.action.prefabs.openInstance";
        const VQStd::string closeInstance = "zeno.action.prefabs.closeInstance";
        const VQStd::string revertInstance = "zeno.action.prefabs.revertInstanceOverrides";
        bool openStateActionsEnabled = true;
        for (PrefabAction& action : actions)
        {
            // Asked for each action: the conditions run while an action is set up are outside code.
            ActionManagerInterface* actionManager = Actions();
            if (!actionManager)
            {
                return;
            }
            if (action.m_identifier == openInstance)
            {
                openStateActionsEnabled = IsOutlinerOverrideManagementEnabled();
            }
            if ((action.m_identifier == openInstance || action.m_identifier == closeInstance) && !openStateActionsEnabled)
            {
                continue;
            }
            if (action.m_identifier == revertInstance && !IsOutlinerOverrideManagementEnabled())
            {
                continue;
            }

            ActionProperties properties;
            properties.m_name = action.m_name;
            properties.m_description = action.m_description;
            properties.m_category = action.m_category;
            if (action.m_iconPath)
            {
                properties.m_iconPath = action.m_iconPath;
            }
            // The action manager keeps the actions after this manager is gone: until another hears the hooks they
            // are disabled and do nothing, and then they work on that one.
            const VQStd::string identifier = action.m_identifier;
            LiveActions()[identifier] = LiveAction{ &m_deferredWork, std::move(action.m_enabled), std::move(action.m_trigger) };
            const bool registered = actionManager
                                        ->RegisterAction(MainWindowContext, identifier, properties,
                                            [identifier]()
                                            {
                                                if (const std::optional<LiveAction> live = FindLiveAction(identifier))
                                                {
                                                    live->m_trigger();
                                                }
                                            })
                                        .IsSuccess();
            // An action registered before already asks the table; a second condition would only repeat the first.
            if (registered)
            {
                actionManager->InstallEnabledStateCallback(identifier,
                    [identifier]()
                    {
                        const std::optional<LiveAction> live = FindLiveAction(identifier);
                        return live && live->m_enabled();
                    });
            }
            for (const char* updater : action.m_updaters)
            {
                actionManager->AddActionToUpdater(updater, action.m_identifier);
            }
            if (action.m_defaultMode)
            {
                actionManager->AssignModeToAction(DefaultMode, action.m_identifier);
            }
            if (action.m_hotKey && HotKeys())
            {
                HotKeys()->SetActionHotKey(action.m_identifier, action.m_hotKey);
            }
        }
    }

    void PrefabIntegrationManager::VisitSelectedComponentEditors(
        bool (PrefabOverridePublicInterface::*operation)(const VQ::EntityComponentIdPair&))
    {
        PrefabOverridePublicInterface* overrides = Overrides();
        if (!overrides)
        {
            return;
        }
        EntityPropertyEditorRequestBus::Broadcast(&EntityPropertyEditorRequests::VisitComponentEditors,
            [overrides, operation](const ComponentEditor* editor)
            {
                if (!editor->IsSelected())
                {
                    return true;
                }
                const VQStd::vector<VQ::Component*>& components = editor->GetComponents();
                if (components.size() > 1)
                {
                    // An editor across several entities ends this inspector's visit.
                    return false;
                }
                if (components.size() == 1 && components.front())
                {
                    (overrides->*operation)(VQ::EntityComponentIdPair(components.front()->GetEntityId(), components.front()->GetId()));
                }
                return true;
            });
    }

    void PrefabIntegrationManager::OnWidgetActionRegistrationHook()
    {
        ActionManagerInterface* actionManager = Actions();
        if (!actionManager)
        {
            return;
        }
        WidgetActionProperties properties;
        properties.m_name = "Prefab Focus Path";
        properties.m_category = "Prefabs";
        // Each call makes a widget of its own; whoever asked for it owns it.
        actionManager->RegisterWidgetAction(FocusPathWidgetAction, properties, []() -> QWidget* { return new PrefabFocusPathWidget(); });
    }

    void PrefabIntegrationManager::OnMenuBindingHook()
    {
        if (!Menus())
        {
            return;
        }
        for (const char* menu : { OutlinerContextMenu, ViewportContextMenu })
        {
            for (const MenuEntry& entry : ContextMenuEntries)
            {
                Menus()->AddActionToMenu(menu, entry.m_action, entry.m_sortKey);
            }
        }
        for (const MenuEntry& entry : InspectorMenuEntries)
        {
            Menus()->AddActionToMenu(InspectorComponentContextMenu, entry.m_action, entry.m_sortKey);
        }
    }

    void PrefabIntegrationManager::OnToolBarBindingHook()
    {
    }

    void PrefabIntegrationManager::OnPostActionManagerRegistrationHook()
    {
        // Deleting and duplicating stay inside one prefab instance, and the focused prefab's own container is not deleted.
        // The actions are the viewport selection's and outlive this manager, and the prefab services it reaches them
        // through may go with it: once it is gone these conditions hold nothing back and ask nothing.
        ActionManagerInterface* actionManager = Actions();
        if (!actionManager)
        {
            return;
        }
        const QPointer<QObject> alive(&m_deferredWork);
        actionManager->InstallEnabledStateCallback("zeno.action.edit.delete",
            [alive]()
            {
                if (!alive)
                {
                    return true;
                }
                const EntityIdList selection = GetSelection();
                if (!PrefabPublic() || !FocusPublic())
                {
                    return false;
                }
                if (selection.size() == 1 &&
                    selection.front() == FocusPublic()->GetFocusedPrefabContainerEntityId(s_editorEntityContextId))
                {
                    return false;
                }
                return PrefabPublic()->EntitiesBelongToSameInstance(selection);
            });
        actionManager->InstallEnabledStateCallback("zeno.action.edit.duplicate",
            [alive]()
            {
                if (!alive)
                {
                    return true;
                }
                const EntityIdList selection = GetSelection();
                if (!PrefabPublic() || !PrefabPublic()->EntitiesBelongToSameInstance(selection) || selection.empty())
                {
                    return false;
                }
                return IsInFocusedPrefab(selection.front());
            });
        for (const char* action : { "zeno.action.edit.duplicate", "zeno.action.entitySorting.moveUp", "zeno.action.entitySorting.moveDown" })
        {
            actionManager->AddActionToUpdater(PropagationEndUpdater, action);
        }
    }
} // namespace VqToolsFramework::Prefab
