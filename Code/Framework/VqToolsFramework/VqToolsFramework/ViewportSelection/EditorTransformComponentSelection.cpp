/*
 * Mirrors the editor's selection in m_selectedEntityIds and keeps the manipulators, the undo
 * records and the transform connections in step with it. A change made here updates the mirror
 * first, records itself in an undo batch and then goes out through SetSelectedEntities, whose mark
 * tells the two selection-changed handlers to neither record nor reload. A change made elsewhere
 * arrives at those handlers unmarked: the first opens a manipulator record, the second closes it
 * and reloads the mirror. Visibility and lock changes only set a flag that CheckDirtyEntityIds
 * works off later. Listeners of a selection change may destroy the object, so code that goes on
 * afterwards asks a DestroyedWhileCalling watch before it touches a member.
 */
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/ViewportSelection/EditorHelpers.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionBoxSelect.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionUndo.h>
#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <algorithm>
#include <vector>

namespace VqToolsFramework
{
    namespace
    {
        // PublishInstance and GetInstance must look up the same name: with two spellings an
        // instance would be published where the lookup never finds it.
        constexpr const char* InstanceVariableName = "EditorTransformComponentSelection";

        //! The handle keeps the variable alive for the module; the instance itself is never owned by it.
        VQ::EnvironmentVariable<EditorTransformComponentSelection*>& InstanceVariable()
        {
            static VQ::EnvironmentVariable<EditorTransformComponentSelection*> s_instance;
            return s_instance;
        }

        //! The instances alive in this module, oldest first: when the published one goes, the newest still alive
        //! takes its place, so that the actions never lose a selection that is still there.
        std::vector<EditorTransformComponentSelection*>& LiveInstances()
        {
            static std::vector<EditorTransformComponentSelection*> s_live;
            return s_live;
        }

        // Makes the instance the one GetInstance returns; null withdraws it. The handle is
        // resolved in three steps: the one this module already holds, then a variable that exists
        // under the name, and only then a new one.
        void PublishInstance(EditorTransformComponentSelection* instance)
        {
            VQ::EnvironmentVariable<EditorTransformComponentSelection*>& variable = InstanceVariable();
            if (!variable.IsConstructed())
            {
                variable = VQ::Environment::FindVariable<EditorTransformComponentSelection*>(InstanceVariableName);
            }
            if (!variable.IsConstructed())
            {
                // Starts out null, so the variable never holds an undefined pointer before the
                // assignment below.
                variable = VQ::Environment::CreateVariable<EditorTransformComponentSelection*>(InstanceVariableName, nullptr);
            }
            *variable = instance;
        }

        std::chrono::milliseconds InputTimeNow()
        {
            // A host without an input clock still gets double-click timing from the steady clock.
            std::chrono::milliseconds now =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
            ViewportInteraction::EditorViewportInputTimeNowRequestBus::BroadcastResult(
                now, &ViewportInteraction::EditorViewportInputTimeNowRequests::EditorViewportInputTimeNow);
            return now;
        }
    } // namespace

    // Safe to call repeatedly: without a group it does nothing, which lets DeselectEntities call
    // it after a notification may already have removed the group.
    void DestroyManipulators(EntityIdManipulators& manipulators)
    {
        if (manipulators.m_manipulators)
        {
            // The lookups go first because unregistering can release a drag under way; whatever
            // that release runs then finds no entities left to act on.
            manipulators.m_lookups.clear();
            manipulators.m_manipulators->Unregister();
            manipulators.m_manipulators.reset();
        }
    }

    // Looks the variable up but never creates it. The result is null both when nothing was ever
    // published and after the last live instance has withdrawn, so callers must check it.
    EditorTransformComponentSelection* EditorTransformComponentSelection::GetInstance()
    {
        VQ::EnvironmentVariable<EditorTransformComponentSelection*>& variable = InstanceVariable();
        if (!variable.IsConstructed())
        {
            variable = VQ::Environment::FindVariable<EditorTransformComponentSelection*>(InstanceVariableName);
        }
        return variable.IsConstructed() ? *variable : nullptr;
    }

    EditorTransformComponentSelection::EditorTransformComponentSelection(const EditorVisibleEntityDataCacheInterface* entityDataCache)
        : m_entityDataCache(entityDataCache)
        , m_editorHelpers(std::make_unique<EditorHelpers>(entityDataCache))
    {
        // The buses that serve one entity context are joined under this id, so requests and
        // notifications for other contexts do not arrive here.
        const VqFramework::EntityContextId entityContextId = GetEntityContextId();

        ActionManagerRegistrationNotificationBus::Handler::BusConnect();
        EditorTransformComponentSelectionRequestBus::Handler::BusConnect(entityContextId);
        ToolsApplicationEventBus::Handler::BusConnect();
        Camera::EditorCameraNotificationBus::Handler::BusConnect();
        ViewportEditorModeNotificationsBus::Handler::BusConnect(entityContextId);
        EditorEntityContextNotificationBus::Handler::BusConnect();
        // The two routers listen to all entities rather than one address, so they need no update
        // when the selection changes. The transform bus is different: RefreshSelectedEntityIds
        // joins it once for each selected entity.
        EditorEntityVisibilityNotificationBus::Router::BusRouterConnect();
        EditorEntityLockComponentNotificationBus::Router::BusRouterConnect();
        EditorManipulatorCommandUndoRedoRequestBus::Handler::BusConnect(entityContextId);
        ViewportInteraction::ViewportSettingNotificationBus::Handler::BusConnect(ViewportUi::DefaultViewportId);
        ReadOnlyEntityPublicNotificationBus::Handler::BusConnect(entityContextId);

        m_actionManagerInterface = VQ::Interface<ActionManagerInterface>::Get();
        VQ_Assert(m_actionManagerInterface, "PrefabCould not get ActionManagerInterface on EditorTransformComponentSelection construction.");
        m_hotKeyManagerInterface = VQ::Interface<HotKeyManagerInterface>::Get();
        VQ_Assert(m_hotKeyManagerInterface, "PrefabCould not get HotKeyManagerInterface on EditorTransformComponentSelection construction.");
        m_menuManagerInterface = VQ::Interface<MenuManagerInterface>::Get();
        VQ_Assert(m_menuManagerInterface, "PrefabCould not get MenuManagerInterface on EditorTransformComponentSelection construction.");

        SetupBoxSelect();
        RefreshSelectedEntityIdsAndRegenerateManipulators();

        m_clickDetector.OverrideTimeNowFn(&InputTimeNow);

        // Published last, when the selection and its manipulators are already set up, so an action
        // that finds the instance does not meet a half-built one. With A built and then B, the
        // list is A, B and B is published; if B goes first, A is published again, and if A goes
        // first, B simply stays.
        LiveInstances().push_back(this);
        PublishInstance(this);
    }

    EditorTransformComponentSelection::~EditorTransformComponentSelection()
    {
        // Comes before any teardown, so that a call still on the stack, such as
        // SetSelectedEntities waiting for its broadcast, learns on return that its members are
        // gone.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        m_selectedEntityIds.clear();
        // A drag the selection's end cuts short is released with its manipulators, but the record of where they
        // stood goes with the selection: undo would put back manipulators that no longer exist.
        m_manipulatorMoveCommand.reset();
        DestroyManipulators(m_entityIdManipulators);

        RemoveClusters();

        ReadOnlyEntityPublicNotificationBus::Handler::BusDisconnect();
        ViewportInteraction::ViewportSettingNotificationBus::Handler::BusDisconnect();
        EditorManipulatorCommandUndoRedoRequestBus::Handler::BusDisconnect();
        EditorEntityLockComponentNotificationBus::Router::BusRouterDisconnect();
        EditorEntityVisibilityNotificationBus::Router::BusRouterDisconnect();
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        ViewportEditorModeNotificationsBus::Handler::BusDisconnect();
        Camera::EditorCameraNotificationBus::Handler::BusDisconnect();
        ToolsApplicationEventBus::Handler::BusDisconnect();
        EditorTransformComponentSelectionRequestBus::Handler::BusDisconnect();
        ActionManagerRegistrationNotificationBus::Handler::BusDisconnect();
        VQ::TransformNotificationBus::MultiHandler::BusDisconnect();

        // Only this instance is withdrawn: a later instance that replaced it stays reachable for the actions, and
        // an earlier one it replaced is reachable again.
        std::vector<EditorTransformComponentSelection*>& live = LiveInstances();
        // Taken out of the list before the back of it is read, otherwise this dying instance could
        // be published again.
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
        if (GetInstance() == this)
        {
            PublishInstance(live.empty() ? nullptr : live.back());
        }
    }

    // The ids must come first, since the manipulators are built for whatever selection the mirror
    // holds at that moment.
    void EditorTransformComponentSelection::RefreshSelectedEntityIdsAndRegenerateManipulators()
    {
        RefreshSelectedEntityIds();
        RegenerateManipulators();
    }

    void EditorTransformComponentSelection::RefreshSelectedEntityIds()
    {
        // Stays empty when no tools application answers, and the selection is then emptied as
        // well.
        EntityIdList selectedEntityIds;
        ToolsApplicationRequestBus::BroadcastResult(selectedEntityIds, &ToolsApplicationRequests::GetSelectedEntities);
        RefreshSelectedEntityIds(selectedEntityIds);
    }

    void EditorTransformComponentSelection::RefreshSelectedEntityIds(const EntityIdList& selectedEntityIds)
    {
        // Leaves all addresses at once instead of comparing old and new ids. This also drops the
        // connections that DeselectEntities left standing, so entities no longer selected stop
        // triggering manipulator refreshes.
        VQ::TransformNotificationBus::MultiHandler::BusDisconnect();
        for (const VQ::EntityId& entityId : selectedEntityIds)
        {
            VQ::TransformNotificationBus::MultiHandler::BusConnect(entityId);
        }
        m_selectedEntityIds.clear();
        m_selectedEntityIds.reserve(selectedEntityIds.size());
        m_selectedEntityIds.insert(selectedEntityIds.begin(), selectedEntityIds.end());
    }

    // Gathers many changes into one rebuild: hiding 50 entities sets the flag 50 times, and the
    // next call here reloads the ids and manipulators once.
    void EditorTransformComponentSelection::CheckDirtyEntityIds()
    {
        if (m_selectedEntityIdsAndManipulatorsDirty)
        {
            RefreshSelectedEntityIds();
            RegenerateManipulators();
            m_selectedEntityIdsAndManipulatorsDirty = false;
        }
    }

    void EditorTransformComponentSelection::AddEntityToSelection(VQ::EntityId entityId)
    {
        m_selectedEntityIds.insert(entityId);
        // An entity can still be connected although it is not in the set, because DeselectEntities
        // clears the ids and keeps the connections. Replacing a selection of A by A itself takes
        // this path, and the check avoids a second connection to the same address.
        if (!VQ::TransformNotificationBus::MultiHandler::BusIsConnectedId(entityId))
        {
            VQ::TransformNotificationBus::MultiHandler::BusConnect(entityId);
        }
    }

    void EditorTransformComponentSelection::RemoveEntityFromSelection(VQ::EntityId entityId)
    {
        m_selectedEntityIds.erase(entityId);
        VQ::TransformNotificationBus::MultiHandler::BusDisconnect(entityId);
    }

    // Callers bring m_selectedEntityIds up to date before calling: the mark makes
    // AfterEntitySelectionChanged skip its reload, so a stale mirror would stay stale. The handler
    // takes the mark off when the change is announced.
    void EditorTransformComponentSelection::SetSelectedEntities(const EntityIdList& entityIds)
    {
        m_didSetSelectedEntities = true;
        // The listeners of the change may end this selection.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, entityIds);
        // From here on a member access would touch freed memory, and that includes resetting the
        // mark.
        if (watch.Destroyed())
        {
            return;
        }
        // A host that announces nothing (the selection did not change) must not leave the mark on for the next
        // change, which would then be taken for this object's own and never reloaded.
        m_didSetSelectedEntities = false;
    }

    // Answers from the mirror, which during a change made here is already ahead of the tools
    // application.
    bool EditorTransformComponentSelection::IsEntitySelected(VQ::EntityId entityId) const
    {
        return m_selectedEntityIds.count(entityId) != 0;
    }

    bool EditorTransformComponentSelection::SelectDeselect(VQ::EntityId entityId)
    {
        if (!entityId.IsValid())
        {
            return false;
        }
        // A replay of undo or redo restores the selection itself. The click still counts as
        // handled, hence true, but changes and records nothing.
        if (UndoRedoOperationInProgress())
        {
            return true;
        }

        if (IsEntitySelected(entityId))
        {
            // Removed before the test below, which asks what is left. With A and B selected,
            // toggling B leaves A and records only the selection; toggling A afterwards leaves
            // nothing, so the manipulators' state is recorded too.
            RemoveEntityFromSelection(entityId);
            ScopedUndoBatch undoBatch(DeselectEntityUndoRedoDesc);
            if (m_entityIdManipulators.m_manipulators && m_selectedEntityIds.empty())
            {
                CreateEntityManipulatorDeselectCommand(undoBatch);
            }
            // Copied into a list of its own, because the request may change or destroy the set
            // while the list is still in use.
            const EntityIdList remaining(m_selectedEntityIds.begin(), m_selectedEntityIds.end());
            ParentToBatch(new SelectionCommand(remaining, DeselectEntityUndoRedoDesc), undoBatch);
            SetSelectedEntities(remaining);
        }
        else
        {
            AddEntityToSelection(entityId);
            ScopedUndoBatch undoBatch(SelectEntityUndoRedoDesc);
            const EntityIdList selection(m_selectedEntityIds.begin(), m_selectedEntityIds.end());
            ParentToBatch(new SelectionCommand(selection, SelectEntityUndoRedoDesc), undoBatch);
            SetSelectedEntities(selection);
        }
        // The request above may have ended this object, so only locals are used after it.
        return true;
    }

    // The order matters: the record is made while the manipulators still stand, then the mirror is
    // emptied, then the change is announced, and the group and the pivot override go last.
    void EditorTransformComponentSelection::DeselectEntities()
    {
        // During a replay nothing is recorded, yet the selection is still emptied.
        if (!UndoRedoOperationInProgress())
        {
            ScopedUndoBatch undoBatch(DeselectAllEntitiesUndoRedoDesc);
            if (m_entityIdManipulators.m_manipulators)
            {
                CreateEntityManipulatorDeselectCommand(undoBatch);
            }
            ParentToBatch(new SelectionCommand(EntityIdList(), DeselectAllEntitiesUndoRedoDesc), undoBatch);
        }

        // A box drag in progress would give back what it had taken out once Ctrl is let go, and keep for good
        // what it had added: after this it goes on from nothing.
        if (m_boxSelectData)
        {
            m_boxSelectData->m_selectedEntityIdsBeforeBoxSelect.clear();
            m_boxSelectData->m_potentialSelectedEntityIds.clear();
            m_boxSelectData->m_potentialDeselectedEntityIds.clear();
        }
        // The transform connections stay until the next refresh.
        m_selectedEntityIds.clear();
        // The listeners of the change may end this selection: nothing of it is left to clear then.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        SetSelectedEntities(EntityIdList());
        if (watch.Destroyed())
        {
            return;
        }
        // Needed even though AfterEntitySelectionChanged rebuilds the manipulators: when the host
        // announces no change, that handler never runs and the group would outlive its selection.
        DestroyManipulators(m_entityIdManipulators);
        m_pivotOverrideFrame.Reset();
    }

    // Ends with exactly this entity selected, even if it was selected before: from A and B, a call
    // with A first empties the set, so SelectDeselect adds A instead of toggling it off. An
    // invalid id leaves the selection empty.
    void EditorTransformComponentSelection::ChangeSelectedEntity(VQ::EntityId entityId)
    {
        VQ_Assert(!UndoRedoOperationInProgress(),
            "ChangeSelectedEntity called from undo/redo operation - this is unexpected and not currently supported");

        // The outer batch encloses those that the two calls below open, so a single undo brings
        // back the former selection.
        ScopedUndoBatch undoBatch(ChangeSelectionUndoRedoDesc);
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        DeselectEntities();
        if (watch.Destroyed())
        {
            return;
        }
        SelectDeselect(entityId);
    }

    void EditorTransformComponentSelection::CreateEntityManipulatorDeselectCommand(ScopedUndoBatch& undoBatch)
    {
        if (!m_entityIdManipulators.m_manipulators)
        {
            return;
        }
        // The state before is the manipulators as they stand now; the state after is a default
        // one, standing for no manipulators. It therefore has to be created before the group is
        // destroyed.
        auto* manipulatorCommand = new EntityManipulatorCommand(ManipulatorState(), ManipulatorUndoRedoName);
        manipulatorCommand->SetManipulatorAfter(EntityManipulatorCommand::State());
        ParentToBatch(manipulatorCommand, undoBatch);
    }

    // Runs ahead of a selection change made elsewhere. The record begun here is closed by
    // AfterEntitySelectionChanged, so both handlers test the same two conditions.
    void EditorTransformComponentSelection::BeforeEntitySelectionChanged()
    {
        // This object's own changes, and replays of undo, record themselves.
        if (m_didSetSelectedEntities || UndoRedoOperationInProgress())
        {
            return;
        }
        // A drag under way ends first, as its release would, so that its record closes in its own batch instead of
        // being replaced by the selection's.
        EndManipulatorDrag();
        // Begun while the pivot override still stands, since the next line drops it and the new
        // selection starts without one.
        BeginRecordManipulatorCommand();
        m_pivotOverrideFrame.Reset();
    }

    // Ends the drag by taking the group out of the manager and putting it back.
    void EditorTransformComponentSelection::EndManipulatorDrag()
    {
        Manipulators* manipulators = m_entityIdManipulators.m_manipulators.get();
        // All three tests count: there may be no group, an unregistered one must not be registered
        // as a side effect, and without a drag there is nothing to end.
        if (manipulators && manipulators->Registered() && manipulators->PerformingAction())
        {
            // The manager releases a manipulator that leaves it in the middle of a drag; the group comes straight back.
            UnregisterManipulator();
            RegisterManipulator();
        }
    }

    void EditorTransformComponentSelection::AfterEntitySelectionChanged(
        const EntityIdList& /*newlySelectedEntities*/, const EntityIdList& /*newlyDeselectedEntities*/)
    {
        // For a change made here the mirror already holds the new ids, so only the mark is taken
        // off; reloading is for changes made elsewhere.
        if (m_didSetSelectedEntities)
        {
            m_didSetSelectedEntities = false;
        }
        else
        {
            // A replay opened no record in BeforeEntitySelectionChanged, so there is none to
            // close, but the ids are still reloaded.
            if (!UndoRedoOperationInProgress())
            {
                EndRecordManipulatorCommand();
            }
            RefreshSelectedEntityIds();
        }
        // Both paths end here, after the ids are settled, because the cluster's visibility depends
        // on whether anything is selected.
        UpdateSnappingClusterVisibility();
        RegenerateManipulators();
    }

    void EditorTransformComponentSelection::OnTransformChanged(const VQ::Transform& /*localTM*/, const VQ::Transform& /*worldTM*/)
    {
        // The transform writers of this class raise the flag around their own writes. Without the
        // test, a drag of 20 entities would refresh the manipulators once for each entity it
        // moves.
        if (!m_transformChangedInternally)
        {
            RefreshManipulators(RefreshType::All);
        }
    }

    // Follows the viewport as it starts or stops looking through an entity. A valid id names the
    // entity now viewed through; an invalid one means the viewport no longer looks through any.
    void EditorTransformComponentSelection::OnViewportViewEntityChanged(const VQ::EntityId& newViewId)
    {
        if (!newViewId.IsValid())
        {
            if (m_viewportViewEntityId.IsValid())
            {
                const VQ::EntityId oldViewId = m_viewportViewEntityId;
                // Cleared before the rebuild, which would otherwise still treat the entity as the
                // one being viewed through. The copy is kept for the selection test.
                m_viewportViewEntityId = VQ::EntityId();
                // Also when that entity was all there was to manipulate: it gets its manipulators back.
                if (IsEntitySelected(oldViewId))
                {
                    RegenerateManipulators();
                }
            }
            return;
        }
        // Asks the lookups rather than the selection: an entity that is selected but not
        // manipulated has no manipulators to change. On the way back the selection is asked
        // instead, because by then the entity may have left the lookups.
        if (m_entityIdManipulators.m_lookups.count(newViewId) != 0)
        {
            m_viewportViewEntityId = newViewId;
            RegenerateManipulators();
        }
    }

    void EditorTransformComponentSelection::OnEntityVisibilityChanged(bool /*visibility*/)
    {
        // Only marked, not rebuilt, as one command can change many entities in a row;
        // CheckDirtyEntityIds does the work. The entity may also be one that is not selected.
        m_selectedEntityIdsAndManipulatorsDirty = true;
    }

    void EditorTransformComponentSelection::OnEntityLockChanged(bool /*locked*/)
    {
        m_selectedEntityIdsAndManipulatorsDirty = true;
    }

    // Component mode takes over the viewport: the clusters are hidden, and selection, visibility
    // and lock changes are not followed until it ends. Other modes leave everything as it is.
    void EditorTransformComponentSelection::OnEditorModeActivated(
        const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode mode)
    {
        if (mode != ViewportEditorMode::Component)
        {
            return;
        }
        SetAllViewportUiVisible(false);
        EditorEntityLockComponentNotificationBus::Router::BusRouterDisconnect();
        EditorEntityVisibilityNotificationBus::Router::BusRouterDisconnect();
        ToolsApplicationEventBus::Handler::BusDisconnect();
    }

    void EditorTransformComponentSelection::OnEditorModeDeactivated(
        const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode mode)
    {
        if (mode != ViewportEditorMode::Component)
        {
            return;
        }
        SetAllViewportUiVisible(true);
        // Must rejoin exactly the three buses that activation left; one forgotten here would stay
        // silent for the rest of this object's life.
        ToolsApplicationEventBus::Handler::BusConnect();
        EditorEntityVisibilityNotificationBus::Router::BusRouterConnect();
        EditorEntityLockComponentNotificationBus::Router::BusRouterConnect();
    }

    void EditorTransformComponentSelection::OnStartPlayInEditor()
    {
        SetAllViewportUiVisible(false);
        // The switcher is hidden separately because SetAllViewportUiVisible covers only the three
        // clusters. Component mode leaves it showing; play in editor does not.
        SetComponentModeSwitcherVisible(false);
    }

    void EditorTransformComponentSelection::OnStopPlayInEditor()
    {
        SetAllViewportUiVisible(true);
        SetComponentModeSwitcherVisible(true);
    }

    void EditorTransformComponentSelection::OnGridSnappingChanged(bool /*enabled*/)
    {
        // The setting is asked again rather than taken from the notification, as every other visibility update does.
        UpdateSnappingClusterVisibility();
    }

    void EditorTransformComponentSelection::OnReadOnlyEntityStatusChanged(const VQ::EntityId& entityId, bool /*readOnly*/)
    {
        // Reloaded at once instead of through the dirty flag, and only for a selected entity; the
        // status of others has no bearing on the manipulators.
        if (IsEntitySelected(entityId))
        {
            RefreshSelectedEntityIds();
            RegenerateManipulators();
        }
    }

    void EditorTransformComponentSelection::OverrideComponentModeSwitcher(
        VQStd::shared_ptr<ComponentModeFramework::ComponentModeSwitcher> componentModeSwitcher)
    {
        // Drops this object's share of the former switcher, which is destroyed here unless someone
        // else still holds it. A null pointer leaves the selection without one.
        m_componentModeSwitcher = std::move(componentModeSwitcher);
    }
} // namespace VqToolsFramework
