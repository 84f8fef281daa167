// The editor actions of the transform-component selection: their
// registration with the action manager, their hot keys and menu places, and
// what each does. The handlers hold no state: each call finds the live
// selection anew, so actions registered by one selection keep working for a
// later one and do nothing while there is none.
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/EditorActionIdentifiers.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/Application/EditorEntityAPI.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Entity/EditorEntitySortBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionUndo.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

namespace VqToolsFramework
{
    namespace
    {
        // Every record in the action table is registered in this one context and assigned to the
        // one mode below, so neither is a field of the record.
        constexpr const char* MainWindowActionContextIdentifier = VqToolsFramework::EditorIdentifiers::MainWindowActionContext;
        constexpr const char* DefaultActionContextMode = "default";
        constexpr const char* EditCategory = "Edit";
        // An action names these updaters in its record when its enabled state depends on what they
        // announce: the selection for duplicate, delete and the two moves, and picking as well for
        // delete.
        constexpr const char* EntitySelectionChangedUpdaterIdentifier = VqToolsFramework::EditorIdentifiers::EntitySelectionChangedUpdater;
        constexpr const char* EntityPickingModeChangedUpdaterIdentifier = VqToolsFramework::EditorIdentifiers::EntityPickingModeChangedUpdater;

        constexpr const char* EditMenuIdentifier = VqToolsFramework::EditorIdentifiers::EditMenu;
        constexpr const char* EditModifyModesMenuIdentifier = "zeno.menu.editor.edit.modify.modes";
        constexpr const char* EntityOutlinerContextMenuIdentifier = "zeno.menu.editor.entityOutliner.context";
        constexpr const char* ViewportContextMenuIdentifier = "zeno.menu.editor.viewport.context";

        // Reads the selection from the application, not from the live viewport selection, so it
        // also works while there is none. If nobody answers the broadcast the list stays empty,
        // which callers can't tell from an empty selection.
        EntityIdList SelectedEntities()
        {
            EntityIdList selectedEntities;
            ToolsApplicationRequestBus::BroadcastResult(selectedEntities, &ToolsApplicationRequests::GetSelectedEntities);
            return selectedEntities;
        }

        //! Whether a listed entity lies directly under a read-only parent: such entities cannot be copied or removed.
        bool AnyParentReadOnly(ReadOnlyEntityPublicInterface& readOnly, const EntityIdList& entityIds)
        {
            // Stops at the first match, so one such entity blocks the whole list. An empty list
            // gives false, which is why DuplicateEnabled tests for emptiness on its own.
            for (const VQ::EntityId& entityId : entityIds)
            {
                // Starts invalid and stays so when the entity has no parent or nothing answers at
                // its id. Such an entity counts as free, so a top-level entity is not blocked by
                // this check.
                VQ::EntityId parentId;
                VQ::TransformBus::EventResult(parentId, entityId, &VQ::TransformInterface::GetParentId);
                if (parentId.IsValid() && readOnly.IsReadOnly(parentId))
                {
                    return true;
                }
            }
            return false;
        }

        // All or nothing: with three entities selected and just one of them under a read-only
        // parent, the action is disabled for all three.
        bool DuplicateEnabled()
        {
            ReadOnlyEntityPublicInterface* readOnly = VQ::Interface<ReadOnlyEntityPublicInterface>::Get();
            // Returns before the selection is read, so without the service the action shows
            // enabled whatever is selected. The Duplicate handler then makes the test for an empty
            // selection itself.
            if (!readOnly)
            {
                return true;
            }
            const EntityIdList selectedEntities = SelectedEntities();
            return !selectedEntities.empty() && !AnyParentReadOnly(*readOnly, selectedEntities);
        }

        // Asks for the modes of the editor entity context. A missing tracker, or no modes for that
        // context, counts as not picking, so that Delete is not blocked by a service that isn't
        // there.
        bool PickModeActive()
        {
            const ViewportEditorModeTrackerInterface* tracker = VQ::Interface<ViewportEditorModeTrackerInterface>::Get();
            if (!tracker)
            {
                return false;
            }
            const ViewportEditorModesInterface* modes = tracker->GetViewportEditorModes(ViewportEditorModeTrackerInfo{ GetEntityContextId() });
            return modes && modes->IsModeActive(ViewportEditorMode::Pick);
        }

        // Deleting follows the same parent rule as duplicating, with picking as a further bar. The
        // delete record lists two updaters because this answer has two inputs that change
        // independently: the selection and the picking mode.
        bool DeleteEnabled()
        {
            return !PickModeActive() && DuplicateEnabled();
        }

        //! The one selected entity and its parent, when exactly one is selected.
        std::optional<std::pair<VQ::EntityId, VQ::EntityId>> SingleSelectedEntityAndParent()
        {
            // None and several are treated alike: the result is empty, and both move actions are
            // disabled and do nothing. The later call to front() relies on this size check.
            const EntityIdList selectedEntities = SelectedEntities();
            if (selectedEntities.size() != 1)
            {
                return std::nullopt;
            }
            // The parent matters because the order of children is asked of and changed at the
            // parent: both move helpers use this id as the address of the sort request and pass
            // the child as its argument.
            VQ::EntityId parentId;
            EditorEntityInfoRequestBus::EventResult(parentId, selectedEntities.front(), &EditorEntityInfoRequests::GetParent);
            return std::make_pair(selectedEntities.front(), parentId);
        }

        // Takes the query as a member pointer, so moving up and moving down share the same
        // selection rule and differ only in the request sent.
        bool CanMoveSelectedEntity(bool (EditorEntitySortRequests::*canMove)(const VQ::EntityId&))
        {
            const auto selected = SingleSelectedEntityAndParent();
            if (!selected)
            {
                return false;
            }
            // Stays false when nothing answers at the parent's id, so the action is then disabled.
            bool canMoveEntity = false;
            EditorEntitySortRequestBus::EventResult(canMoveEntity, selected->second, canMove, selected->first);
            return canMoveEntity;
        }

        // The counterpart of CanMoveSelectedEntity: it finds the entity and parent again when the
        // action runs instead of keeping what the enabled check saw. It does not ask whether the
        // move is possible, and leaves that to the receiver of the request.
        void MoveSelectedEntity(const char* undoName, void (EditorEntitySortRequests::*move)(const VQ::EntityId&))
        {
            const auto selected = SingleSelectedEntityAndParent();
            if (!selected)
            {
                return;
            }
            // Opened only after the selection has proved usable, so a call that does nothing opens
            // no undo batch. It stays open until the function returns and so encloses the move.
            ScopedUndoBatch undoBatch(undoName);
            EditorEntitySortRequestBus::Event(selected->second, move, selected->first);
        }

        //! Calls the function for every entity of the editor entity context.
        void ForEachEditorEntity(const VQStd::function<void(VQ::EntityId)>& entityFn)
        {
            // The application enumerates its entities without regard to context, so each one is
            // put to the editor entity context before the function sees it. Capturing entityFn by
            // reference is enough because the broadcast finishes before this function returns.
            VQ::ComponentApplicationBus::Broadcast(&VQ::ComponentApplicationRequests::EnumerateEntities,
                [&entityFn](VQ::Entity* entity)
                {
                    // An entity counts as foreign unless the context says otherwise, so with no
                    // context to answer, the function is called for nothing.
                    bool editorEntity = false;
                    EditorEntityContextRequestBus::BroadcastResult(editorEntity, &EditorEntityContextRequests::IsEditorEntity, entity->GetId());
                    if (editorEntity)
                    {
                        entityFn(entity->GetId());
                    }
                });
        }

        //! The listeners of a selection, visibility or lock change run outside code, which may have ended the selection a
        //! handler works for (and begun another): the manipulators rebuilt are those of the selection alive now.
        void RegenerateLiveManipulators()
        {
            // Looks the instance up afresh instead of taking a pointer from the caller, whose own
            // pointer may be dangling by now. With no selection alive there is nothing to rebuild.
            if (EditorTransformComponentSelection* live = EditorTransformComponentSelection::GetInstance())
            {
                live->RegenerateManipulators();
            }
        }

        void Duplicate()
        {
            // Without the read-only service nothing is read-only: the action shows enabled then, and must act.
            ReadOnlyEntityPublicInterface* readOnly = VQ::Interface<ReadOnlyEntityPublicInterface>::Get();
            const EntityIdList selectedEntities = SelectedEntities();
            if (readOnly ? AnyParentReadOnly(*readOnly, selectedEntities) : selectedEntities.empty())
            {
                return;
            }
            ScopedUndoBatch undoBatch("创建副本");
            // Goes into the batch ahead of whatever the duplication records, and carries an empty
            // selection. Both bear the same text as the batch, so the step has one name.
            ParentToBatch(new SelectionCommand(EntityIdList(), "创建副本"), undoBatch);
            // The request needs a variable to write its answer to; the value is not read
            // afterwards.
            bool handled = false;
            EditorRequestBus::Broadcast(&EditorRequests::DuplicateSelectedEntities, handled);
        }

        // Tests the picking mode again itself instead of relying on the enabled state. Both early
        // returns come before the undo batch is opened, so a refused delete opens none.
        void Delete()
        {
            if (PickModeActive())
            {
                return;
            }
            EditorTransformComponentSelection* selection = EditorTransformComponentSelection::GetInstance();
            if (!selection)
            {
                return;
            }
            ScopedUndoBatch undoBatch("删除");
            // Has to come before the deletion: DeleteSelectedEntities empties the selected ids and
            // resets the pivot override, so a command made afterwards would no longer find the
            // state it is to record.
            selection->CreateEntityManipulatorDeselectCommand(undoBatch);
            // Keep this the last use of the pointer. The deletion may end the selection, and
            // DeleteSelectedEntities returns early in that case without telling its caller.
            selection->DeleteSelectedEntities();
        }

        //! Select all and invert selection record where the manipulators stood; the new selection gets none.
        void RecordManipulatorsBeforeSelectionChange(EditorTransformComponentSelection& selection, const ScopedUndoBatch& undoBatch)
        {
            // Without a manipulator transform there is nothing to record, and the batch then holds
            // only the selection command. Callers must run this before they touch the selected
            // ids, since it reads the state of the old selection.
            if (const std::optional<VQ::Transform> manipulatorTransform = selection.GetManipulatorTransform())
            {
                VQ::Transform transform = *manipulatorTransform;
                // Only position and orientation are to be recorded, so any scale in the transform
                // is replaced by 1. The change is made on a copy, and the selection's own
                // transform stays as it is.
                transform.SetUniformScale(1.0f);
                const OptionalFrame& overrides = selection.GetPivotOverrideFrame();
                // The flags go with the transform to tell which parts of it were overridden by
                // hand: a moved but unrotated pivot, for instance, is recorded with the
                // translation flag alone.
                ParentToBatch(new EntityManipulatorCommand(
                                  EntityManipulatorCommand::State(
                                      BuildPivotOverride(overrides.HasTranslationOverride(), overrides.HasOrientationOverride()), transform),
                                  ManipulatorUndoRedoName),
                    undoBatch);
            }
        }

        // Adds to the selection and removes nothing. If A is selected but not selectable in the
        // viewport, and B and C are selectable, the result is A, B and C.
        void SelectAll()
        {
            EditorTransformComponentSelection* selection = EditorTransformComponentSelection::GetInstance();
            if (!selection)
            {
                return;
            }
            ScopedUndoBatch undoBatch("选择所有");
            RecordManipulatorsBeforeSelectionChange(*selection, undoBatch);
            ForEachEditorEntity(
                [selection](VQ::EntityId entityId)
                {
                    if (IsSelectableInViewport(entityId))
                    {
                        selection->AddEntityToSelection(entityId);
                    }
                });
            // The ids are read back from the selection, not gathered in the loop, so those
            // selected beforehand are included. They are copied to a list because the container
            // belongs to the selection and may change or vanish while the listeners of the change
            // run.
            const EntityIdContainer& selected = selection->GetSelectedEntityIds();
            const EntityIdList entityIds(selected.begin(), selected.end());
            ParentToBatch(new SelectionCommand(entityIds, "选择所有"), undoBatch);
            selection->SetSelectedEntities(entityIds);
            // After SetSelectedEntities the local pointer must not be used again, so the rebuild
            // goes through a fresh lookup.
            RegenerateLiveManipulators();
        }

        // Example with A, B, C and D, where A and B are selected and D can't be selected in the
        // viewport: A and B drop out, C comes in, D stays out. Inverting a selection of everything
        // selectable gives an empty list, which is passed on like any other.
        void InvertSelection()
        {
            EditorTransformComponentSelection* selection = EditorTransformComponentSelection::GetInstance();
            if (!selection)
            {
                return;
            }
            ScopedUndoBatch undoBatch("反转选择");
            RecordManipulatorsBeforeSelectionChange(*selection, undoBatch);
            // Gathered apart from the live selection because the loop tests each entity against
            // it. Changing the selection during the enumeration would alter the very state being
            // inverted.
            EntityIdContainer inverted;
            ForEachEditorEntity(
                [selection, &inverted](VQ::EntityId entityId)
                {
                    if (!selection->IsEntitySelected(entityId) && IsSelectableInViewport(entityId))
                    {
                        inverted.insert(entityId);
                    }
                });
            const EntityIdList entityIds(inverted.begin(), inverted.end());
            // The selection takes the new ids before the editor's selection is set, as in
            // SelectAll, where they are added during the loop.
            selection->RefreshSelectedEntityIds(entityIds);
            ParentToBatch(new SelectionCommand(entityIds, "反转选择"), undoBatch);
            selection->SetSelectedEntities(entityIds);
            RegenerateLiveManipulators();
        }

        // Resets only the part of the transform that the current mode edits, so in rotation mode
        // the positions and scales are left alone. The same key therefore does different things
        // depending on the mode.
        void ResetEntityTransform()
        {
            EditorTransformComponentSelection* selection = EditorTransformComponentSelection::GetInstance();
            if (!selection)
            {
                return;
            }
            EditorTransformComponentSelection& requests = *selection;
            switch (requests.GetTransformMode())
            {
            case EditorTransformComponentSelectionRequests::Mode::Rotation:
                requests.ResetOrientationForSelectedEntitiesLocal();
                break;
            case EditorTransformComponentSelectionRequests::Mode::Translation:
                requests.ResetTranslationForSelectedEntitiesLocal();
                break;
            case EditorTransformComponentSelectionRequests::Mode::Scale:
                // There is no separate reset for scale: copying 1 to each entity has that effect.
                requests.CopyScaleToSelectedEntitiesIndividualLocal(1.0f);
                break;
            }
        }

        // Follows the mode like ResetEntityTransform, but acts on the manipulator: it drops the
        // override of the orientation or translation.
        void ResetManipulator()
        {
            EditorTransformComponentSelection* selection = EditorTransformComponentSelection::GetInstance();
            if (!selection)
            {
                return;
            }
            switch (selection->GetTransformMode())
            {
            case EditorTransformComponentSelectionRequests::Mode::Rotation:
                selection->ClearManipulatorOrientationOverride();
                break;
            case EditorTransformComponentSelectionRequests::Mode::Translation:
                selection->ClearManipulatorTranslationOverride();
                break;
            case EditorTransformComponentSelectionRequests::Mode::Scale:
                // Scale has no pivot override to clear. What is reset here is the base scale of
                // the manipulator's view, through a free function and not through the selection.
                SetManipulatorViewBaseScale(1.0f);
                break;
            }
        }

        //! Show and hide share one undo name, as lock and unlock do.
        void ChangeSelectedEntities(const char* undoName, void (*change)(const VQ::EntityId&, bool), bool value)
        {
            EditorTransformComponentSelection* selection = EditorTransformComponentSelection::GetInstance();
            if (!selection)
            {
                return;
            }
            ScopedUndoBatch undoBatch(undoName);
            // Recorded before the first entity changes, while the selection and its manipulators
            // are still as the user left them.
            selection->CreateEntityManipulatorDeselectCommand(undoBatch);
            const EntityIdContainer& selected = selection->GetSelectedEntityIds();
            // The loop runs over a copy because each change may call listeners that alter the
            // selection. Iterating the container itself could then use an invalid iterator, or an
            // object that no longer exists.
            const EntityIdList entityIds(selected.begin(), selected.end());
            for (const VQ::EntityId& entityId : entityIds)
            {
                // Marked before the change, while the batch is open, so that the undo step covers
                // the entity.
                ScopedUndoBatch::MarkEntityDirty(entityId);
                change(entityId, value);
            }
            RegenerateLiveManipulators();
        }

        // Unlike ChangeSelectedEntities this needs no live selection: it reaches every entity of
        // the editor context, selected or not. Entities that already have the value are marked and
        // set as well. No deselect command is recorded and no manipulators are rebuilt.
        void ChangeAllEntities(const char* undoName, void (*change)(const VQ::EntityId&, bool), bool value)
        {
            ScopedUndoBatch undoBatch(undoName);
            ForEachEditorEntity(
                [change, value](VQ::EntityId entityId)
                {
                    ScopedUndoBatch::MarkEntityDirty(entityId);
                    change(entityId, value);
                });
        }

        void SetTransformModeOfSelection(EditorTransformComponentSelectionRequests::Mode mode)
        {
            if (EditorTransformComponentSelection* selection = EditorTransformComponentSelection::GetInstance())
            {
                selection->SetTransformMode(mode);
            }
        }

        // With no live selection the answer is false for each mode, so none of move, rotate and
        // scale shows as checked.
        bool TransformModeIs(EditorTransformComponentSelectionRequests::Mode mode)
        {
            EditorTransformComponentSelection* selection = EditorTransformComponentSelection::GetInstance();
            return selection && selection->GetTransformMode() == mode;
        }

        // One row of the action table, read by RegisterActions. The handlers are plain function
        // pointers, so only free functions and lambdas without captures fit; that keeps a handler
        // from holding on to a selection that may end before the action is used.
        struct ActionRecord
        {
            const char* m_identifier;
            const char* m_name;
            const char* m_description;
            // Null leaves the action without a hot key, as for showing the selection or moving an
            // entity up.
            const char* m_hotKey;
            const char* m_iconPath;
            void (*m_handler)();
            // Null means that no callback is installed. The handler must then cope by itself with
            // a missing selection.
            bool (*m_enabledState)();
            //! For the checkable transform modes.
            std::optional<EditorTransformComponentSelectionRequests::Mode> m_checkedMode;
            // Updaters the action is added to. An action whose enabled or checked state can change
            // should name here what announces the change.
            VQStd::vector<const char*> m_updaters;
        };

        // The table is built on the first call and kept for the rest of the program, so later
        // registrations read the same rows.
        const VQStd::vector<ActionRecord>& Actions()
        {
            using Mode = EditorTransformComponentSelectionRequests::Mode;
            // Rows are filled by position, so a new field in the middle of ActionRecord shifts the
            // values of every row; add it at the end or edit them all. The identifiers are
            // repeated as plain strings in the menu table of OnMenuBindingHook, and the compiler
            // won't notice if the two drift apart.
            static const VQStd::vector<ActionRecord> actions = {
                { "zeno.action.edit.duplicate", "创建副本", "Duplicate selected entities", "Ctrl+D", nullptr, &Duplicate, &DuplicateEnabled,
                    std::nullopt, { EntitySelectionChangedUpdaterIdentifier } },
                { "zeno.action.edit.delete", "删除", "Delete selected entities", "Delete", nullptr, &Delete, &DeleteEnabled, std::nullopt,
                    { EntitySelectionChangedUpdaterIdentifier, EntityPickingModeChangedUpdaterIdentifier } },
                { "zeno.action.edit.selectAll", "选择所有", "Select all entities", "Ctrl+A", nullptr, &SelectAll, nullptr, std::nullopt, {} },
                { "zeno.action.edit.deselectAll", "取消所有选择", "Deselect All Entities", "Esc", nullptr,
                    []() { EditorTransformComponentSelectionRequestBus::Event(GetEntityContextId(), &EditorTransformComponentSelectionRequests::DeselectEntities); },
                    nullptr, std::nullopt, {} },
                { "zeno.action.edit.invertSelection", "反转选择", "Invert the current entity selection", "Ctrl+Shift+I", nullptr, &InvertSelection,
                    nullptr, std::nullopt, {} },
                { "zeno.action.edit.togglePivot", "切换枢轴位置", "Toggle pivot location", "P", nullptr,
                    []()
                    {
                        if (EditorTransformComponentSelection* selection = EditorTransformComponentSelection::GetInstance())
                        {
                            selection->ToggleCenterPivotSelection();
                        }
                    },
                    nullptr, std::nullopt, {} },
                { "zeno.action.edit.resetEntityTransform", "重置Transform", "Reset transform based on manipulator mode", "R", nullptr,
                    &ResetEntityTransform, nullptr, std::nullopt, {} },
                { "zeno.action.edit.resetManipulator", "重置Manipulator", "Reset the manipulator to recenter it on the selected entity", "Ctrl+R",
                    nullptr, &ResetManipulator, nullptr, std::nullopt, {} },
                { "zeno.action.edit.showSelection", "显示选择", "Show the selected entities so that they appear in the viewport", nullptr, nullptr,
                    []() { ChangeSelectedEntities("隐藏选择", &SetEntityVisibility, true); }, nullptr, std::nullopt, {} },
                { "zeno.action.edit.hideSelection", "隐藏选择", "Hide the selected entities so that they don't appear in the viewport", "H", nullptr,
                    []() { ChangeSelectedEntities("隐藏选择", &SetEntityVisibility, false); }, nullptr, std::nullopt, {} },
                { "zeno.action.edit.showAll", "显示所有", "Show all entities so that they appear in the viewport", "Ctrl+Shift+H", nullptr,
                    []() { ChangeAllEntities("显示所有", &SetEntityVisibility, true); }, nullptr, std::nullopt, {} },
                { "zeno.action.edit.lockSelection", "锁定选择", "Lock the selected entities so that they can't be selected in the viewport", "L",
                    nullptr, []() { ChangeSelectedEntities("锁定选择", &SetEntityLockState, true); }, nullptr, std::nullopt, {} },
                { "zeno.action.edit.unlockSelection", "解锁选择", "Unlock the selected entities so that they can be selected in the viewport",
                    nullptr, nullptr, []() { ChangeSelectedEntities("锁定选择", &SetEntityLockState, false); }, nullptr, std::nullopt, {} },
                { "zeno.action.edit.unlockAllEntities", "解锁所有", "Unlock all entities the level", "Ctrl+Shift+L", nullptr,
                    []() { ChangeAllEntities("解锁所有", &SetEntityLockState, false); }, nullptr, std::nullopt, {} },
                { "zeno.action.edit.transform.move", "Move", "Select and move selected object(s)", "1", ":/stylesheet/img/UI20/toolbar/Move.svg",
                    []() { SetTransformModeOfSelection(Mode::Translation); }, nullptr, Mode::Translation, { TransformModeChangedUpdaterIdentifier } },
                { "zeno.action.edit.transform.rotate", "Rotate", "Select and rotate selected object(s)", "2",
                    ":/stylesheet/img/UI20/toolbar/Rotate.svg", []() { SetTransformModeOfSelection(Mode::Rotation); }, nullptr, Mode::Rotation,
                    { TransformModeChangedUpdaterIdentifier } },
                { "zeno.action.edit.transform.scale", "Scale", "Select and scale selected object(s)", "3", ":/stylesheet/img/UI20/toolbar/Scale.svg",
                    []() { SetTransformModeOfSelection(Mode::Scale); }, nullptr, Mode::Scale, { TransformModeChangedUpdaterIdentifier } },
                { "zeno.action.entitySorting.moveUp", "Move Up", "Move the current selection up one row.", nullptr, nullptr,
                    []() { MoveSelectedEntity("Move Entity Up", &EditorEntitySortRequests::MoveChildEntityUp); },
                    []() { return CanMoveSelectedEntity(&EditorEntitySortRequests::CanMoveChildEntityUp); }, std::nullopt,
                    { EntitySelectionChangedUpdaterIdentifier } },
                { "zeno.action.entitySorting.moveDown", "Move Down", "Move the current selection down one row.", nullptr, nullptr,
                    []() { MoveSelectedEntity("Move Entity Down", &EditorEntitySortRequests::MoveChildEntityDown); },
                    []() { return CanMoveSelectedEntity(&EditorEntitySortRequests::CanMoveChildEntityDown); }, std::nullopt,
                    { EntitySelectionChangedUpdaterIdentifier } },
            };
            return actions;
        }
    } // namespace

    void EditorTransformComponentSelection::DeleteSelectedEntities()
    {
        // A copy, because the deletion changes the editor's selection, and its listeners may
        // change or destroy the member while the list is still in use.
        const EntityIdList entityIds(m_selectedEntityIds.begin(), m_selectedEntityIds.end());
        if (auto* editorEntityApi = VQ::Interface<EditorEntityAPI>::Get())
        {
            // Deleting takes the entities out of the editor's selection, and its listeners may end this selection.
            const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
            editorEntityApi->DeleteEntities(entityIds);
            // If the object is gone, touching any member would be use after destruction. The watch
            // is a local variable, so it can still be asked.
            if (watch.Destroyed())
            {
                return;
            }
        }
        // Reached only while the object is alive. The ids and the pivot override belonged to the
        // old selection and must not carry over to the next one.
        m_selectedEntityIds.clear();
        m_pivotOverrideFrame.Reset();
    }

    // Turns each record into calls on the action manager. The action itself is registered first,
    // because the calls that follow refer to it by its identifier.
    void EditorTransformComponentSelection::RegisterActions()
    {
        ActionManagerInterface* actionManager = VQ::Interface<ActionManagerInterface>::Get();
        HotKeyManagerInterface* hotKeyManager = VQ::Interface<HotKeyManagerInterface>::Get();
        // Without the action manager there is nothing to register with. A missing hot key manager
        // is tolerated: the actions are still registered, just without their keys.
        if (!actionManager)
        {
            return;
        }

        // The outcomes are not inspected: the action manager reports its own refusals, and the rest still registers.
        for (const ActionRecord& action : Actions())
        {
            ActionProperties properties;
            properties.m_name = action.m_name;
            properties.m_description = action.m_description;
            properties.m_category = EditCategory;
            // The property keeps its default when the record has no icon, so a null pointer is
            // never assigned to it.
            if (action.m_iconPath)
            {
                properties.m_iconPath = action.m_iconPath;
            }

            // Only move, rotate and scale have a mode. Their checked state is not stored anywhere:
            // the callback compares the live selection's mode each time it is asked, so the three
            // can't disagree with each other.
            if (action.m_checkedMode)
            {
                // Copied to a local so that the callback holds the value itself and depends on
                // neither the loop variable nor the record.
                const EditorTransformComponentSelectionRequests::Mode mode = *action.m_checkedMode;
                (void)actionManager->RegisterCheckableAction(MainWindowActionContextIdentifier, action.m_identifier, properties,
                    action.m_handler, [mode]() { return TransformModeIs(mode); });
            }
            else
            {
                (void)actionManager->RegisterAction(MainWindowActionContextIdentifier, action.m_identifier, properties, action.m_handler);
            }
            if (action.m_enabledState)
            {
                (void)actionManager->InstallEnabledStateCallback(action.m_identifier, action.m_enabledState);
            }
            // Does nothing for an empty list. The updaters named must be registered already; the
            // one for the transform mode comes from OnActionUpdaterRegistrationHook.
            for (const char* updater : action.m_updaters)
            {
                (void)actionManager->AddActionToUpdater(updater, action.m_identifier);
            }
            (void)actionManager->AssignModeToAction(DefaultActionContextMode, action.m_identifier);
            if (action.m_hotKey && hotKeyManager)
            {
                (void)hotKeyManager->SetActionHotKey(action.m_identifier, action.m_hotKey);
            }
        }
    }

    // Registers the one updater that belongs to this class. It must exist before RegisterActions
    // adds the three transform modes to it, hence a hook separate from that of the actions.
    void EditorTransformComponentSelection::OnActionUpdaterRegistrationHook()
    {
        if (m_actionManagerInterface)
        {
            (void)m_actionManagerInterface->RegisterActionUpdater(TransformModeChangedUpdaterIdentifier);
        }
    }

    void EditorTransformComponentSelection::OnActionRegistrationHook()
    {
        RegisterActions();
    }

    // Puts the registered actions into the Edit menu, its modes submenu and the two context menus.
    // One action may appear in several menus: duplicate has a place in three of them.
    void EditorTransformComponentSelection::OnMenuBindingHook()
    {
        if (!m_menuManagerInterface)
        {
            return;
        }
        struct MenuItem
        {
            const char* m_menu;
            const char* m_action; //!< null for a separator
            // Sets the place within the menu, with gaps left for later entries: deselect all at
            // 750 falls between select all at 700 and invert selection at 800. Keys count per
            // menu, so duplicate can have 400 in one and 40100 in another.
            int m_sortKey;
        };
        // Static because the rows are constant. The two context menus use equal keys for the
        // actions they share, which keeps those in the same relative order in both.
        static const MenuItem menuItems[] = {
            { EditMenuIdentifier, nullptr, 300 },
            { EditMenuIdentifier, "zeno.action.edit.duplicate", 400 },
            { EditMenuIdentifier, "zeno.action.edit.delete", 500 },
            { EditMenuIdentifier, nullptr, 600 },
            { EditMenuIdentifier, "zeno.action.edit.selectAll", 700 },
            { EditMenuIdentifier, "zeno.action.edit.deselectAll", 750 },
            { EditMenuIdentifier, "zeno.action.edit.invertSelection", 800 },
            { EditMenuIdentifier, nullptr, 900 },
            { EditMenuIdentifier, "zeno.action.edit.togglePivot", 1000 },
            { EditMenuIdentifier, "zeno.action.edit.resetEntityTransform", 1100 },
            { EditMenuIdentifier, "zeno.action.edit.resetManipulator", 1200 },
            { EditMenuIdentifier, "zeno.action.edit.hideSelection", 1300 },
            { EditMenuIdentifier, "zeno.action.edit.showAll", 1400 },
            { EditMenuIdentifier, "zeno.action.edit.lockSelection", 1500 },
            { EditMenuIdentifier, "zeno.action.edit.unlockAllEntities", 1600 },
            { EditMenuIdentifier, nullptr, 1700 },
            { EditModifyModesMenuIdentifier, "zeno.action.edit.transform.move", 100 },
            { EditModifyModesMenuIdentifier, "zeno.action.edit.transform.rotate", 200 },
            { EditModifyModesMenuIdentifier, "zeno.action.edit.transform.scale", 300 },
            { EntityOutlinerContextMenuIdentifier, "zeno.action.edit.duplicate", 40100 },
            { EntityOutlinerContextMenuIdentifier, "zeno.action.edit.delete", 40200 },
            { EntityOutlinerContextMenuIdentifier, "zeno.action.edit.togglePivot", 60200 },
            { EntityOutlinerContextMenuIdentifier, "zeno.action.entitySorting.moveUp", 70200 },
            { EntityOutlinerContextMenuIdentifier, "zeno.action.entitySorting.moveDown", 70300 },
            { ViewportContextMenuIdentifier, "zeno.action.edit.duplicate", 40100 },
            { ViewportContextMenuIdentifier, "zeno.action.edit.delete", 40200 },
            { ViewportContextMenuIdentifier, "zeno.action.edit.togglePivot", 60200 },
        };
        for (const MenuItem& item : menuItems)
        {
            // A separator has no identifier of its own, so the null action selects the other call;
            // its sort key places it among the actions, as 600 puts one between delete and select
            // all.
            if (item.m_action)
            {
                (void)m_menuManagerInterface->AddActionToMenu(item.m_menu, item.m_action, item.m_sortKey);
            }
            else
            {
                (void)m_menuManagerInterface->AddSeparatorToMenu(item.m_menu, item.m_sortKey);
            }
        }
    }
} // namespace VqToolsFramework
