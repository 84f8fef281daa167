// How the entity outliner's list model turns the editor's entity notifications
// into Qt signals: each notification records what changed, and one deferred
// pass per event-loop turn announces it.

#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Prefab/PrefabSettings.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerModelNotificationBus.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>

#include <QTimer>

namespace VqToolsFramework
{
    // The first call in a turn starts the timer and later ones just join the queue, where an
    // entity is held once. In this model only this method schedules ProcessEntityUpdates, so code
    // that fills m_entitySelectQueue or sets m_entityLayoutQueued has to call it as well.
    void EntityOutlinerListModel::QueueEntityUpdate(VQ::EntityId entityId)
    {
        // The views reread everything after a reset, and ProcessEntityInfoResetEnd empties the
        // queue, so updates in between are dropped.
        if (m_entityInfoResetPending)
        {
            return;
        }
        if (!m_entityChangeQueued)
        {
            m_entityChangeQueued = true;
            QTimer::singleShot(0, this, &EntityOutlinerListModel::ProcessEntityUpdates);
        }
        m_entityChangeQueue.insert(entityId);
    }

    // Queues the parents above the entity but not the entity itself; callers that need both queue
    // it separately.
    void EntityOutlinerListModel::QueueAncestorUpdate(VQ::EntityId entityId)
    {
        VisitParentChain(GetModelParentId(entityId), GetModelParentId,
            [this](const VQ::EntityId& parentId)
            {
                QueueEntityUpdate(parentId);
                return true;
            });
    }

    // The expansion is recorded even when a pending reset makes QueueEntityUpdate drop the
    // announcement.
    void EntityOutlinerListModel::QueueEntityToExpand(VQ::EntityId entityId, bool expand)
    {
        m_entityExpansionState[entityId] = expand;
        QueueEntityUpdate(entityId);
    }

    // Announces selection first, then changed rows, then layout, and refilters last. Whatever is
    // queued during the pass goes into the next one.
    void EntityOutlinerListModel::ProcessEntityUpdates()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::ProcessEntityUpdates");
        // ProcessEntityInfoResetEnd can lower the flag while a timer is still under way. That late
        // call then finds nothing to do and leaves here.
        if (!m_entityChangeQueued)
        {
            return;
        }
        // Lowered before any signal goes out, so that a slot which queues an update starts a new
        // timer.
        m_entityChangeQueued = false;
        if (m_entityInfoResetPending)
        {
            return;
        }
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::ProcessEntityUpdates:SelectQueue");
            // Slots may add to the queue while it is being announced, so the loop runs over a list
            // moved out of the member. The clear is needed because a moved-from container need not
            // be empty.
            const auto selectQueue = std::move(m_entitySelectQueue);
            m_entitySelectQueue.clear();
            for (const VQ::EntityId& entityId : selectQueue)
            {
                // Sends the selection as it is now, not as it was when the entity was queued.
                emit SelectEntity(entityId, IsSelected(entityId));
            }
        }
        if (!m_entityChangeQueue.empty())
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::ProcessEntityUpdates:ChangeQueue");
            const auto changeQueue = std::move(m_entityChangeQueue);
            m_entityChangeQueue.clear();
            for (const VQ::EntityId& entityId : changeQueue)
            {
                const QModelIndex first = GetIndexFromEntity(entityId, ColumnName);
                // An entity that has gone since it was queued has no index and is passed over.
                if (first.isValid())
                {
                    emit dataChanged(first, GetIndexFromEntity(entityId, ColumnSpacing));
                }
            }
        }
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::ProcessEntityUpdates:LayoutChanged");
            if (m_entityLayoutQueued)
            {
                emit layoutAboutToBeChanged();
                emit layoutChanged();
            }
            m_entityLayoutQueued = false;
        }
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::ProcessEntityUpdates:InvalidateFilter");
            // Refiltering can queue updates for matching entities and so cause one more pass. That
            // pass finds the flag lowered by InvalidateFilter, so the two do not keep each other
            // going.
            if (m_isFilterDirty)
            {
                InvalidateFilter();
            }
        }
    }

    // Expands what lies above the entity and leaves the entity's own expansion as it was.
    void EntityOutlinerListModel::ExpandAncestors(const VQ::EntityId& entityId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::ExpandAncestors");
        if (!entityId.IsValid())
        {
            return;
        }
        VisitParentChain(GetModelParentId(entityId), GetModelParentId,
            [this](const VQ::EntityId& parentId)
            {
                QueueEntityToExpand(parentId, true);
                return true;
            });
        // The root above the top level, which the chain does not visit.
        QueueEntityToExpand(VQ::EntityId(), true);
    }

    void EntityOutlinerListModel::RestoreDescendantSelection(const VQ::EntityId& entityId)
    {
        if (!entityId.IsValid())
        {
            return;
        }
        const auto restore = [this](const VQ::EntityId& id)
        {
            m_entitySelectQueue.insert(id);
            QueueEntityUpdate(id);
            // False tells AnyDescendant that nothing has been found yet, which keeps it going
            // through the entire subtree.
            return false;
        };
        restore(entityId);
        AnyDescendant(entityId, restore);
    }

    void EntityOutlinerListModel::RestoreDescendantExpansion(const VQ::EntityId& entityId)
    {
        if (!entityId.IsValid())
        {
            return;
        }
        const auto restore = [this](const VQ::EntityId& id)
        {
            // Writes the remembered state back unchanged; the point is to queue the row, so that a
            // view with fresh rows hears of it again.
            QueueEntityToExpand(id, IsExpanded(id));
            return false;
        };
        restore(entityId);
        AnyDescendant(entityId, restore);
    }

    void EntityOutlinerListModel::OnEntityExpanded(const VQ::EntityId& entityId)
    {
        // Set before the update is queued, so the pass that announces the row also refilters.
        // Collapsing does the same.
        m_isFilterDirty = true;
        m_entityExpansionState[entityId] = true;
        QueueEntityUpdate(entityId);
    }

    void EntityOutlinerListModel::OnEntityCollapsed(const VQ::EntityId& entityId)
    {
        m_isFilterDirty = true;
        m_entityExpansionState[entityId] = false;
        QueueEntityUpdate(entityId);
    }

    void EntityOutlinerListModel::OnEditorEntityDuplicated(const VQ::EntityId& oldEntity, const VQ::EntityId& newEntity)
    {
        QueueEntityToExpand(newEntity, IsExpanded(oldEntity));
    }

    void EntityOutlinerListModel::OnEditorFocusChanged(VQ::EntityId, VQ::EntityId newFocusEntityId)
    {
        ExpandAncestors(newFocusEntityId);
    }

    void EntityOutlinerListModel::OnEntityInfoResetBegin()
    {
        // Selection updates stay off past the end of the reset itself, until
        // ProcessEntityInfoResetEnd turns them on a turn later.
        emit EnableSelectionUpdates(false);
        beginResetModel();
    }

    void EntityOutlinerListModel::OnEntityInfoResetEnd()
    {
        // Raised before endResetModel, because slots that answer the reset may queue updates that
        // would be dropped anyway.
        m_entityInfoResetPending = true;
        endResetModel();
        QTimer::singleShot(0, this, &EntityOutlinerListModel::ProcessEntityInfoResetEnd);
    }

    // Starts over after a reset. The pending flag has to fall first, or QueueEntityUpdate would
    // ignore the calls below.
    void EntityOutlinerListModel::ProcessEntityInfoResetEnd()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::ProcessEntityInfoResetEnd");
        m_entityInfoResetPending = false;
        // Without this, a flag left over from before the reset would keep QueueEntityUpdate from
        // starting a new timer.
        m_entityChangeQueued = false;
        m_entityChangeQueue.clear();
        QueueEntityUpdate(VQ::EntityId());
        emit EnableSelectionUpdates(true);
        const int topLevelRows = rowCount(QModelIndex());
        for (int row = 0; row < topLevelRows; ++row)
        {
            // Top-level rows open after each reset, whatever their earlier state. Deeper entities
            // keep what m_entityExpansionState holds.
            QueueEntityToExpand(GetEntityFromIndex(index(row, ColumnName)), true);
        }
    }

    void EntityOutlinerListModel::OnEntityInfoUpdatedAddChildBegin(VQ::EntityId parentId, VQ::EntityId childId)
    {
        emit EnableSelectionUpdates(false);
        // The child must already have its place among the siblings, since its own index supplies
        // the row that is about to be inserted.
        const int row = GetIndexFromEntity(childId, ColumnName).row();
        beginInsertRows(GetIndexFromEntity(parentId, ColumnName), row, row);
    }

    void EntityOutlinerListModel::OnEntityInfoUpdatedAddChildEnd(VQ::EntityId, VQ::EntityId childId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::OnEntityInfoUpdatedAddChildEnd");
        endInsertRows();
        // During a drop operation the new rows do not get their selection and expansion restored
        // here; the filter and the ancestors are still brought up to date.
        if (!m_dropOperationInProgress)
        {
            // A selected entity, or one with a selection somewhere below it, should not arrive
            // inside a collapsed parent.
            if (IsSelected(childId) || HasSelectedDescendant(childId))
            {
                ExpandAncestors(childId);
            }
            RestoreDescendantSelection(childId);
            RestoreDescendantExpansion(childId);
        }
        m_isFilterDirty = true;
        QueueAncestorUpdate(childId);
        emit EnableSelectionUpdates(true);
    }

    void EntityOutlinerListModel::OnEntityInfoUpdatedRemoveChildBegin(VQ::EntityId parentId, VQ::EntityId childId)
    {
        emit EnableSelectionUpdates(false);
        // Read while the child still has a row; by the time of the matching end call it can no
        // longer be looked up.
        const int row = GetIndexFromEntity(childId, ColumnName).row();
        beginRemoveRows(GetIndexFromEntity(parentId, ColumnName), row, row);
    }

    void EntityOutlinerListModel::OnEntityInfoUpdatedRemoveChildEnd(VQ::EntityId parentId, VQ::EntityId childId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::OnEntityInfoUpdatedRemoveChildEnd");
        endRemoveRows();
        m_isFilterDirty = true;
        QueueAncestorUpdate(parentId);
        emit EnableSelectionUpdates(true);
        // The removed entity needs no announcement, though a parent queued just above does.
        m_entityChangeQueue.erase(childId);
    }

    // Nothing to prepare: both layout signals go out together in the deferred pass, not around the
    // change.
    void EntityOutlinerListModel::OnEntityInfoUpdatedOrderBegin(VQ::EntityId, VQ::EntityId, VQ::u64) {}

    void EntityOutlinerListModel::OnEntityInfoUpdatedOrderEnd(VQ::EntityId parentId, VQ::EntityId childId, VQ::u64)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerListModel::OnEntityInfoUpdatedOrderEnd");
        // A flag, not a count, so ten reorderings in one turn lead to a single layout change.
        m_entityLayoutQueued = true;
        QueueEntityUpdate(parentId);
        QueueEntityUpdate(childId);
    }

    // SelectEntity goes out at once here, unlike the queued selection that ProcessEntityUpdates
    // announces.
    void EntityOutlinerListModel::OnEntityInfoUpdatedSelection(VQ::EntityId entityId, bool selected)
    {
        QueueAncestorUpdate(entityId);
        if (selected && m_autoExpandEnabled)
        {
            ExpandAncestors(entityId);
        }
        if (!m_suppressNextSelectEntity)
        {
            emit SelectEntity(entityId, selected);
        }
        // Lowered whether or not a signal was held back, so a lock or visibility change silences
        // at most the next selection notification. The one after it is emitted as usual.
        m_suppressNextSelectEntity = false;
    }

    void EntityOutlinerListModel::OnEntityInfoUpdatedLocked(VQ::EntityId entityId, bool)
    {
        // Read by OnEntityInfoUpdatedSelection, which then skips one SelectEntity signal. The
        // ancestors are queued as well as the entity, since their rows are refreshed along with
        // it.
        m_suppressNextSelectEntity = true;
        QueueEntityUpdate(entityId);
        QueueAncestorUpdate(entityId);
    }

    void EntityOutlinerListModel::OnEntityInfoUpdatedVisibility(VQ::EntityId entityId, bool)
    {
        m_suppressNextSelectEntity = true;
        QueueEntityUpdate(entityId);
        QueueAncestorUpdate(entityId);
    }

    void EntityOutlinerListModel::OnEntityInfoUpdatedName(VQ::EntityId entityId, const VQStd::string&)
    {
        QueueEntityUpdate(entityId);
        bool selected = false;
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::IsSelected, entityId);
        // A renamed entity may move in a sorted list, so the outliner is asked to scroll to it,
        // but only if it is selected.
        if (selected)
        {
            EntityOutlinerModelNotificationBus::Broadcast(&EntityOutlinerModelNotifications::QueueScrollToNewContent, entityId);
        }
    }

    void EntityOutlinerListModel::OnEntityInfoUpdatedUnsavedChanges(VQ::EntityId entityId)
    {
        QueueEntityUpdate(entityId);
    }

    void EntityOutlinerListModel::OnEntityRuntimeActivationChanged(VQ::EntityId entityId, bool)
    {
        QueueEntityUpdate(entityId);
    }

    // Refreshes the rows below the container in one of two ways. With override management on, a
    // single signal covers the direct children at once. Otherwise the entity and its children go
    // through the queue and the container is expanded.
    void EntityOutlinerListModel::OnContainerEntityStatusChanged(VQ::EntityId entityId, bool)
    {
        if (Prefab::IsOutlinerOverrideManagementEnabled())
        {
            const QModelIndex parentIndex = GetIndexFromEntity(entityId, ColumnName);
            const int rows = rowCount(parentIndex);
            // With no children the last row would be -1, which names no index.
            if (rows > 0)
            {
                emit dataChanged(index(0, ColumnName, parentIndex), index(rows - 1, ColumnSortIndex, parentIndex));
            }
        }
        else
        {
            QueueEntityUpdate(entityId);
            EntityIdList children;
            EditorEntityInfoRequestBus::EventResult(children, entityId, &EditorEntityInfoRequests::GetChildren);
            for (const VQ::EntityId& child : children)
            {
                QueueEntityUpdate(child);
            }
            QueueEntityToExpand(entityId, true);
        }
        QueueReapplyFilter();
    }

    // Has a flag of its own, apart from the update queue, so twenty containers that change in one
    // turn lead to one ReapplyFilter.
    void EntityOutlinerListModel::QueueReapplyFilter()
    {
        if (m_containerStatusRefreshQueued)
        {
            return;
        }
        m_containerStatusRefreshQueued = true;
        QTimer::singleShot(0, this,
            [this]()
            {
                // Lowered before the signal, so that a status change caused by a slot can schedule
                // another round.
                m_containerStatusRefreshQueued = false;
                emit ReapplyFilter();
            });
    }

    void EntityOutlinerListModel::OnEntityInitialized(const VQ::EntityId& entityId)
    {
        bool isEditorEntity = false;
        EditorEntityContextRequestBus::BroadcastResult(isEditorEntity, &EditorEntityContextRequests::IsEditorEntity, entityId);
        // Entities initialized between OnStartPlayInEditorBegin and OnStartPlayInEditor do not
        // trigger a refilter, which would otherwise run once for each of them.
        if (isEditorEntity && !m_beginStartPlayInEditor && HasActiveFilter())
        {
            m_isFilterDirty = true;
            emit ReapplyFilter();
        }
    }

    void EntityOutlinerListModel::OnEntityCompositionChanged(const EntityIdList&)
    {
        // A text search looks at names and ids, which a change of components leaves alone, so just
        // the picked filters matter here.
        if (!m_componentFilters.empty())
        {
            m_isFilterDirty = true;
            emit ReapplyFilter();
        }
    }

    void EntityOutlinerListModel::OnPrepareForContextReset()
    {
        // Asks for the filter to be reset, not reapplied, because the entities it was judged on
        // are about to go.
        if (HasActiveFilter())
        {
            m_isFilterDirty = true;
            emit ResetFilter();
        }
    }

    void EntityOutlinerListModel::OnStartPlayInEditorBegin()
    {
        m_beginStartPlayInEditor = true;
    }

    void EntityOutlinerListModel::OnStartPlayInEditor()
    {
        m_beginStartPlayInEditor = false;
    }
} // namespace VqToolsFramework
