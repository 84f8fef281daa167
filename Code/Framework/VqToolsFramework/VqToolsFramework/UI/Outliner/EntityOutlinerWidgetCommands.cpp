// What the outliner does to entities rather than to its view: renaming and
// reordering the selection, what clicks, double clicks, expanding and
// collapsing do, and the pick mode in which a click picks an entity for
// another tool.

#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidget.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSortFilterProxyModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerTreeView.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidgetUI.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>

namespace VqToolsFramework
{
    // Every command here starts from the tools application's selection, not the tree's. The two
    // can differ: a change made in the editor reaches the tree only on a later event-loop turn,
    // and a selected entity that is filtered out has no row at all.
    EntityIdList EntityOutlinerWidget::PrepareSelection()
    {
        EntityIdList selection;
        ToolsApplicationRequestBus::BroadcastResult(selection, &ToolsApplicationRequests::GetSelectedEntities);
        return selection;
    }

    namespace
    {
        // The byte array is held in a local so that the pointer from constData() stays valid while
        // the string is built. The length is passed explicitly, so the conversion does not depend
        // on a terminating null.
        VQStd::string Utf8(const QString& text)
        {
            const QByteArray bytes = text.toUtf8();
            return VQStd::string(bytes.constData(), std::size_t(bytes.size()));
        }

        // An empty selection yields the invalid id, which the create commands pass on as the
        // parent to mean the top level.
        VQ::EntityId FirstOf(const EntityIdList& selection)
        {
            return selection.empty() ? VQ::EntityId() : selection.front();
        }
    } // namespace

    VQ::EntityId EntityOutlinerWidget::DoCreateEntity()
    {
        const EntityIdList selection = PrepareSelection();
        // Two or more selected entities name no single parent, so the caller gets the invalid id
        // back and no request is sent. The preset commands below have no such check.
        if (selection.size() > 1)
        {
            return VQ::EntityId();
        }
        return DoCreateEntityWithParent(FirstOf(selection));
    }

    // The parent comes from the caller, so this also works while several entities are selected.
    // DoCreateEntity relies on it for both of its cases, and an invalid parent id asks for a
    // top-level entity.
    VQ::EntityId EntityOutlinerWidget::DoCreateEntityWithParent(const VQ::EntityId& parentId)
    {
        PrepareSelection();
        VQ::EntityId entityId;
        EditorRequestBus::BroadcastResult(entityId, &EditorRequests::CreateNewEntity, parentId);
        return entityId;
    }

    // With three entities selected the new one goes under whichever the tools application lists
    // first, where DoCreateEntity would refuse.
    VQ::EntityId EntityOutlinerWidget::DoCreateEntityWithGeometry(const QString& presetName)
    {
        const VQ::EntityId parentId = FirstOf(PrepareSelection());
        VQ::EntityId entityId;
        EditorRequestBus::BroadcastResult(entityId, &EditorRequests::CreateNewEntityWithGeometry, Utf8(presetName), parentId);
        return entityId;
    }

    VQ::EntityId EntityOutlinerWidget::DoCreateEntityWithLighting(const QString& presetName)
    {
        const VQ::EntityId parentId = FirstOf(PrepareSelection());
        VQ::EntityId entityId;
        EditorRequestBus::BroadcastResult(entityId, &EditorRequests::CreateNewEntityWithLighting, Utf8(presetName), parentId);
        return entityId;
    }

    VQ::EntityId EntityOutlinerWidget::DoCreatePostProcessingEntity()
    {
        const VQ::EntityId parentId = FirstOf(PrepareSelection());
        VQ::EntityId entityId;
        EditorRequestBus::BroadcastResult(entityId, &EditorRequests::CreateNewPostProcessingEntity, parentId);
        return entityId;
    }

    void EntityOutlinerWidget::DoDuplicateSelection()
    {
        // The check comes before the batch is opened, so duplicating nothing starts no undo step.
        if (!PrepareSelection().empty())
        {
            // The batch lasts until the end of this block, so it has to be opened before the clone
            // request for the copies to fall inside it.
            ScopedUndoBatch undo("Duplicate Entity(s)");
            bool handled = false;
            EditorRequestBus::Broadcast(&EditorRequests::CloneSelection, handled);
        }
    }

    void EntityOutlinerWidget::DoDeleteSelection()
    {
        PrepareSelection();
        EditorRequestBus::Broadcast(&EditorRequests::DeleteSelectedEntities, false);
        PrepareSelection();
    }

    // Differs from DoDeleteSelection just in the flag passed to the request: true takes the
    // descendants along, false asks for the selected entities alone.
    void EntityOutlinerWidget::DoDeleteSelectionAndDescendants()
    {
        PrepareSelection();
        EditorRequestBus::Broadcast(&EditorRequests::DeleteSelectedEntities, true);
        PrepareSelection();
    }

    void EntityOutlinerWidget::GoToEntitiesInViewport()
    {
        EditorRequestBus::Broadcast(&EditorRequests::GoToSelectedEntitiesInViewports);
    }

    VQ::Uuid EntityOutlinerWidget::GetPickModeEntityContextId()
    {
        VQ::Uuid contextId;
        EditorRequestBus::BroadcastResult(contextId, &EditorRequests::GetPickModeEntityContextId);
        return contextId;
    }

    void EntityOutlinerWidget::OnOpenTreeContextMenu(const QPoint& pos)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerWidget::OnOpenTreeContextMenu");
        // Starts as false, so the menu opens only when the host answers yes.
        bool allowed = false;
        EditorRequestBus::BroadcastResult(allowed, &EditorRequests::CanShowEntityOutlinerContextMenu);
        if (!allowed)
        {
            return;
        }
        const QModelIndex index = m_gui->m_objectTree->indexAt(pos);
        // A click on the empty area gives an invalid index and still gets the menu. It is held
        // back just for a row that its model reports as not selectable.
        if (index.isValid() && !(index.model()->flags(index) & Qt::ItemIsSelectable))
        {
            return;
        }
        if (auto* menus = VQ::Interface<MenuManagerInterface>::Get())
        {
            // A host that never registered the menu would otherwise see right clicks do nothing.
            const MenuManagerOperationResult shown = menus->DisplayMenuUnderCursor("zeno.menu.editor.entityOutliner.context");
            if (!shown.IsSuccess())
            {
                VQ_Warning("EntityOutliner", false, "%s", shown.GetError().c_str());
            }
        }
    }

    void EntityOutlinerWidget::DoRenameSelection()
    {
        const EntityIdList selection = PrepareSelection();
        // The in-place editor works on one row, so an empty or multiple selection is ignored.
        if (selection.size() == 1)
        {
            TriggerRenameEntityUi(selection.front());
        }
    }

    // Also reached through the outliner's request bus, so the entity need not be the selected one.
    void EntityOutlinerWidget::TriggerRenameEntityUi(const VQ::EntityId& entityId)
    {
        const EditorEntityUiHandlerBase* handler = FindEditorEntityUiHandler(entityId);
        // The read-only service is asked for now: it may have been deactivated or replaced since the panel was built.
        auto* readOnly = VQ::Interface<ReadOnlyEntityPublicInterface>::Get();
        // Either side can veto the rename. An entity without a handler, or an editor without the
        // read-only service, raises no objection.
        if ((handler && !handler->CanRename(entityId)) || (readOnly && readOnly->IsReadOnly(entityId)))
        {
            return;
        }
        const QModelIndex index = GetIndexFromEntityId(entityId);
        // An entity without a row, such as one that is filtered out, has no place to open the
        // editor.
        if (!index.isValid())
        {
            return;
        }
        // edit() does not move the current index itself, so the row is made current first. Opening
        // the editor this way does not depend on the tree's edit triggers.
        m_gui->m_objectTree->setCurrentIndex(index);
        m_gui->m_objectTree->edit(index);
    }

    void EntityOutlinerWidget::DoMoveEntityUp()
    {
        MoveSelectedEntity(true);
    }

    void EntityOutlinerWidget::DoMoveEntityDown()
    {
        MoveSelectedEntity(false);
    }

    void EntityOutlinerWidget::MoveSelectedEntity(bool up)
    {
        const EntityIdList selection = PrepareSelection();
        if (selection.size() != 1)
        {
            return;
        }
        const VQ::EntityId entityId = selection.front();
        if (!entityId.IsValid())
        {
            VQ_Assert(false, up ? "Invalid entity selected to move up" : "Invalid entity selected to move down");
            return;
        }
        // Stays invalid for an entity without a parent, and the child order is then read and
        // written under that invalid id.
        VQ::EntityId parentId;
        EditorEntityInfoRequestBus::EventResult(parentId, entityId, &EditorEntityInfoRequests::GetParent);
        EntityIdList order = GetEntityChildOrder(parentId);
        const auto found = std::find(order.begin(), order.end(), entityId);
        // With the order A, B, C, moving A up or C down stops here, as does an entity missing from
        // the list. Testing for end() first keeps the neighbour arithmetic inside the list, and
        // returning before the batch opens means a move that cannot happen starts no undo step.
        if (found == order.end() || (up && found == order.begin()) || (!up && found + 1 == order.end()))
        {
            return;
        }
        ScopedUndoBatch undo(up ? "Move Entity Up" : "Move Entity Down");
        // What changes is the parent's child order, so the entity marked is the one holding that
        // sort information, not the one being moved.
        ScopedUndoBatch::MarkEntityDirty(GetEntityIdForSortInfo(parentId));
        // Swaps in the local copy: with A, B, C, moving B up gives B, A, C and moving it down
        // gives A, C, B. The checks above guarantee the neighbour exists. Nothing takes effect
        // until the list is written back on the next line.
        std::iter_swap(found, up ? found - 1 : found + 1);
        SetEntityChildOrder(parentId, order);
    }

    void EntityOutlinerWidget::OnTreeItemClicked(const QModelIndex& index)
    {
        // While picking, a click is an answer for the other tool, so the return below also keeps
        // it from switching a visibility or lock toggle.
        if (m_inObjectPickMode)
        {
            const VQ::EntityId entityId = GetEntityIdFromIndex(index);
            // A click that hits no entity sends no pick but still ends the mode.
            if (entityId.IsValid())
            {
                EditorPickModeRequestBus::Broadcast(&EditorPickModeRequests::PickModeSelectEntity, entityId);
            }
            // Sent after the pick, so the chosen entity is delivered while the mode is still
            // running.
            EditorPickModeRequestBus::Broadcast(&EditorPickModeRequests::StopEntityPickMode);
            return;
        }
        // The toggles switch on a click; the model turns any check-state write into a toggle.
        if (index.column() == EntityOutlinerListModel::ColumnVisibilityToggle || index.column() == EntityOutlinerListModel::ColumnLockToggle)
        {
            // The index belongs to the tree's own model, the proxy, so the write goes through that
            // and not straight to the list model. The value 0 carries no meaning.
            m_gui->m_objectTree->model()->setData(index, 0, Qt::CheckStateRole);
        }
    }

    void EntityOutlinerWidget::OnTreeItemDoubleClicked(const QModelIndex& index)
    {
        // Goes by the editor's selection, not by the index that was clicked.
        GoToEntitiesInViewport();
        const VQ::EntityId entityId = GetEntityIdFromIndex(index);
        if (const auto* handler = FindEditorEntityUiHandler(entityId))
        {
            handler->OnOutlinerItemDoubleClick(index);
        }
    }

    // The handler gets the tree's index, the list model the entity id, because the index is one of
    // the proxy's. The list model is told whether or not the entity has a handler.
    void EntityOutlinerWidget::OnTreeItemExpanded(const QModelIndex& index)
    {
        const VQ::EntityId entityId = GetEntityIdFromIndex(index);
        if (const auto* handler = FindEditorEntityUiHandler(entityId))
        {
            handler->OnOutlinerItemExpand(index);
        }
        m_listModel->OnEntityExpanded(entityId);
    }

    void EntityOutlinerWidget::OnTreeItemCollapsed(const QModelIndex& index)
    {
        const VQ::EntityId entityId = GetEntityIdFromIndex(index);
        if (const auto* handler = FindEditorEntityUiHandler(entityId))
        {
            handler->OnOutlinerItemCollapse(index);
        }
        m_listModel->OnEntityCollapsed(entityId);
    }

    void EntityOutlinerWidget::OnEntityPickModeStarted()
    {
        // Picking needs a tree that takes clicks, so a disabled panel is opened for the duration.
        // Nothing is remembered about it here: the stop works out afresh whether the panel must
        // close again.
        if (!isEnabled())
        {
            bool inComponentMode = false;
            ComponentModeFramework::ComponentModeSystemRequestBus::BroadcastResult(
                inComponentMode, &ComponentModeFramework::ComponentModeSystemRequests::InComponentMode);
            VQ_Assert(inComponentMode,
                "Unexpectedly starting pick mode with a disabled UI while not in component mode. This likely means that the outliner will "
                "not re-disable itself after pick mode correctly. Fix the code in OnEntityPickModeStarted/Stopped to account for this new case.");
            EnableUi(true);
        }
        EntityOutlinerTreeView* tree = m_gui->m_objectTree;
        tree->setDragEnabled(false);
        // With selection, dragging and editing off, a click still reaches OnTreeItemClicked but
        // leaves the selection alone, so picking an entity does not replace what the user had
        // selected.
        tree->setSelectionMode(QAbstractItemView::NoSelection);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_inObjectPickMode = true;
    }

    void EntityOutlinerWidget::OnEntityPickModeStopped()
    {
        m_inObjectPickMode = false;
        // Asked again instead of being carried over from the start, since component mode may have
        // begun or ended while the user was picking.
        bool inComponentMode = false;
        ComponentModeFramework::ComponentModeSystemRequestBus::BroadcastResult(
            inComponentMode, &ComponentModeFramework::ComponentModeSystemRequests::InComponentMode);
        if (inComponentMode)
        {
            EnableUi(false);
        }
        else
        {
            // The start enabled the panel whatever had disabled it; a game still running, or the host's lock, keeps it
            // out of reach again.
            ApplyUiLocks();
        }
        EntityOutlinerTreeView* tree = m_gui->m_objectTree;
        // Undoes the three settings made at the start with fixed values, not saved ones, so a
        // change to the tree's normal drag, selection or edit behaviour has to be repeated here.
        // This also runs when the panel was just disabled, which leaves the tree ready for when it
        // is enabled again.
        tree->setDragEnabled(true);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    }
} // namespace VqToolsFramework
