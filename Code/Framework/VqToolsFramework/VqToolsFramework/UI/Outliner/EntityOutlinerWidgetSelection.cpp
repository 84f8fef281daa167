// The outliner keeps one selection with the editor without echoing either
// side's change back: tree changes go to the tools application as one undo
// step, editor changes reach the tree in one deferred update per event-loop
// turn. Also the status line, the highlights other tools request, and the
// deferred scrolling to new, selected or focused entities.

#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidget.h>

#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSortFilterProxyModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerTreeView.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidgetUI.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

namespace VqToolsFramework
{
    namespace
    {
        //! Above this many pending deselections the tree selection is rebuilt in one step.
        constexpr std::size_t MaxRowByRowDeselections = 999;
    } // namespace

    QModelIndex EntityOutlinerWidget::GetIndexFromEntityId(const VQ::EntityId& entityId) const
    {
        if (!entityId.IsValid())
        {
            return {};
        }
        const QModelIndex source = m_listModel->GetIndexFromEntity(entityId, 0);
        return source.isValid() ? m_proxyModel->mapFromSource(source) : QModelIndex();
    }

    VQ::EntityId EntityOutlinerWidget::GetEntityIdFromIndex(const QModelIndex& index) const
    {
        return index.isValid() ? m_listModel->GetEntityFromIndex(m_proxyModel->mapToSource(index)) : VQ::EntityId();
    }

    void EntityOutlinerWidget::ExtractEntityIdsFromSelection(const QItemSelection& selection, EntityIdList& entityIds) const
    {
        const QModelIndexList indexes = selection.indexes();
        entityIds.reserve(entityIds.size() + indexes.size());
        for (const QModelIndex& index : indexes)
        {
            if (index.isValid() && index.column() == 0)
            {
                const VQ::EntityId entityId = GetEntityIdFromIndex(index);
                if (entityId.IsValid())
                {
                    entityIds.push_back(entityId);
                }
            }
        }
    }

    void EntityOutlinerWidget::SetIndexAsCurrentAndSelected(const QModelIndex& index)
    {
        m_gui->m_objectTree->setCurrentIndex(index);
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, EntityIdList{ GetEntityIdFromIndex(index) });
    }

    void EntityOutlinerWidget::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
    {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->parent() == this)
        {
            menu->close();
        }
        if (m_selectionChangeInProgress || !m_selectionUpdatesEnabled || (selected.isEmpty() && deselected.isEmpty()))
        {
            return;
        }
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerWidget::OnSelectionChanged");
        EntityIdList newlySelected;
        EntityIdList newlyDeselected;
        ExtractEntityIdsFromSelection(selected, newlySelected);
        ExtractEntityIdsFromSelection(deselected, newlyDeselected);

        std::unique_ptr<ScopedUndoBatch> undo;
        SelectionCommand* command = nullptr;
        if (!m_undoRedoInProgress)
        {
            undo = std::make_unique<ScopedUndoBatch>("Select Entity");
            command = new SelectionCommand(EntityIdList(), "");
        }

        m_entitiesSelectedByOutliner.insert(newlySelected.begin(), newlySelected.end());
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::MarkEntitiesSelected, newlySelected);
        m_entitiesDeselectedByOutliner.insert(newlyDeselected.begin(), newlyDeselected.end());
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::MarkEntitiesDeselected, newlyDeselected);

        EntityIdList selection;
        ToolsApplicationRequestBus::BroadcastResult(selection, &ToolsApplicationRequests::GetSelectedEntities);
        if (command)
        {
            command->UpdateSelection(selection);
            const auto unownedCommand = UndoSystem::AttachToBatch(command, undo->GetUndoBatch());
        }
        m_entitiesSelectedByOutliner.clear();
        m_entitiesDeselectedByOutliner.clear();
        UpdateStatusBar(int(selection.size()));
    }

    void EntityOutlinerWidget::OnSelectEntity(const VQ::EntityId& entityId, bool selected)
    {
        if (selected)
        {
            if (!m_entitiesSelectedByOutliner.contains(entityId))
            {
                m_entitiesToSelect.insert(entityId);
                m_entitiesToDeselect.erase(entityId);
            }
        }
        else if (!m_entitiesDeselectedByOutliner.contains(entityId))
        {
            m_entitiesToSelect.erase(entityId);
            m_entitiesToDeselect.insert(entityId);
        }
        QueueUpdateSelection();
    }

    void EntityOutlinerWidget::QueueUpdateSelection()
    {
        if (!m_selectionUpdateQueued)
        {
            m_selectionUpdateQueued = true;
            QTimer::singleShot(0, this, &EntityOutlinerWidget::UpdateSelection);
        }
    }

    void EntityOutlinerWidget::UpdateSelection()
    {
        if (!m_selectionUpdateQueued)
        {
            return;
        }
        m_selectionChangeInProgress = true;
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerWidget::UpdateSelection");

        // Whole rows, one range per entity that has a row.
        const auto rows = [this](const auto& entities)
        {
            QItemSelection selection;
            for (const VQ::EntityId& entityId : entities)
            {
                const QModelIndex index = GetIndexFromEntityId(entityId);
                if (index.isValid())
                {
                    selection.select(index, index.sibling(index.row(), m_proxyModel->columnCount(index.parent()) - 1));
                }
            }
            return selection;
        };
        QItemSelectionModel* selectionModel = m_gui->m_objectTree->selectionModel();
        if (m_entitiesToDeselect.size() <= MaxRowByRowDeselections)
        {
            selectionModel->select(rows(m_entitiesToDeselect), QItemSelectionModel::Deselect);
            selectionModel->select(rows(m_entitiesToSelect), QItemSelectionModel::Select);
        }
        else
        {
            EntityIdList selection;
            ToolsApplicationRequestBus::BroadcastResult(selection, &ToolsApplicationRequests::GetSelectedEntities);
            selectionModel->select(rows(selection), QItemSelectionModel::ClearAndSelect);
        }
        if (!m_entitiesToSelect.empty() && m_scrollToSelectedEnabled)
        {
            QueueScrollToNewContent(*m_entitiesToSelect.begin());
        }
        m_gui->m_objectTree->update();
        m_entitiesToSelect.clear();
        m_entitiesToDeselect.clear();
        m_selectionUpdateQueued = false;
        m_selectionChangeInProgress = false;
    }

    void EntityOutlinerWidget::UpdateStatusBar(int count)
    {
        m_listSelectionLabel->setText(QString("Selected Entities: %1").arg(count));
    }

    void EntityOutlinerWidget::EntityHighlightRequested(VQ::EntityId entityId)
    {
        const QModelIndex index = GetIndexFromEntityId(entityId);
        if (!index.isValid())
        {
            return;
        }
        EntityOutlinerTreeView* tree = m_gui->m_objectTree;
        tree->scrollTo(index, QAbstractItemView::EnsureVisible);

        // Its look comes from the panel's style sheet, selected by the property.
        auto* pulse = new QWidget(tree);
        pulse->setProperty("PulseHighlight", true);
        auto* effect = new QGraphicsOpacityEffect(pulse);
        effect->setOpacity(0.5);
        pulse->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", pulse);
        fade->setDuration(500);
        fade->setStartValue(effect->opacity());
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::OutQuad);
        QPointer<QWidget> pulseGuard(pulse);
        connect(fade, &QObject::destroyed, this,
            [this, entityId, pulseGuard]()
            {
                // Only the pulse's own row loses its index widget; a replaced row keeps its new one.
                const QModelIndex current = GetIndexFromEntityId(entityId);
                if (current.isValid() && pulseGuard && m_gui->m_objectTree->indexWidget(current) == pulseGuard.data())
                {
                    m_gui->m_objectTree->setIndexWidget(current, nullptr);
                }
            });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        tree->setIndexWidget(index, pulse);
    }

    void EntityOutlinerWidget::EntityStrongHighlightRequested(VQ::EntityId entityId)
    {
        QTimer::singleShot(0, this,
            [this, entityId]()
            {
                const QModelIndex index = GetIndexFromEntityId(entityId);
                if (index.isValid())
                {
                    m_gui->m_objectTree->scrollTo(index, QAbstractItemView::EnsureVisible);
                    m_gui->m_objectTree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
                }
            });
    }

    namespace
    {
        // The list model adds a new entity's row on its next zero-delay update, so a row that is coming is there
        // after one or two tries. A target whose row is filtered out, under a closed container or never made
        // cannot be told from one that is late, so the tries end after about a second (64 tries of 16 ms),
        // which leaves room for a slow frame and stops a request that would otherwise repeat for good.
        constexpr int MaxScrollRetries = 64;
    } // namespace

    void EntityOutlinerWidget::QueueScrollToNewContent(VQ::EntityId entityId)
    {
        if (m_dropOperationInProgress)
        {
            // What a drag and drop produced is not scrolled to.
            m_dropOperationInProgress = false;
            m_listModel->SetDropOperationInProgress(false);
            return;
        }
        if (!entityId.IsValid())
        {
            return;
        }
        m_scrollToEntity = entityId;
        m_scrollRetries = 0;
        if (!m_scrollToNewContentQueued)
        {
            m_scrollToNewContentQueued = true;
            QTimer::singleShot(16, this, &EntityOutlinerWidget::ScrollToNewContent);
        }
    }

    void EntityOutlinerWidget::ScrollToNewContent()
    {
        m_scrollToNewContentQueued = false;
        if (!m_scrollToEntity.IsValid())
        {
            return; // the target was deleted while the scroll waited
        }
        if (!m_expandSelectedEnabled && !m_focusInEntityOutliner)
        {
            for (;;)
            {
                VQ::EntityId parentId;
                EditorEntityInfoRequestBus::EventResult(parentId, m_scrollToEntity, &EditorEntityInfoRequests::GetParent);
                if (!parentId.IsValid())
                {
                    break;
                }
                m_scrollToEntity = parentId;
            }
        }
        const QModelIndex index = GetIndexFromEntityId(m_scrollToEntity);
        if (index.isValid())
        {
            m_gui->m_objectTree->scrollTo(index, QAbstractItemView::PositionAtTop);
            m_focusInEntityOutliner = false;
        }
        else if (m_scrollRetries < MaxScrollRetries)
        {
            const int retries = m_scrollRetries + 1;
            QueueScrollToNewContent(m_scrollToEntity); // the row may not exist yet
            m_scrollRetries = retries;
        }
        else
        {
            m_scrollToEntity.SetInvalid();
            m_scrollRetries = 0;
        }
    }

    void EntityOutlinerWidget::OnEditorEntityDeleted(const VQ::EntityId& entityId)
    {
        if (entityId.IsValid() && entityId == m_scrollToEntity)
        {
            m_scrollToEntity.SetInvalid();
            m_scrollRetries = 0;
        }
    }

    void EntityOutlinerWidget::OnFocusInEntityOutliner(const EntityIdList& entityIdList)
    {
        if (entityIdList.empty())
        {
            VQ_Assert(false, "VQStd::vector<>::front - container is empty!");
            return;
        }
        // Entities without a row (filtered out, not added yet) have nowhere to scroll to: the first row of the
        // others is taken. The focus scroll is marked only when one is queued, since only a scroll clears it and
        // while it is marked new content is scrolled to itself instead of its top-level ancestor.
        QModelIndex first;
        for (const VQ::EntityId& entityId : entityIdList)
        {
            const QModelIndex index = GetIndexFromEntityId(entityId);
            if (index.isValid() && (!first.isValid() || index < first))
            {
                first = index;
            }
        }
        if (!first.isValid())
        {
            return;
        }
        // A request right after a drop is taken by the drop and scrolls nowhere.
        m_focusInEntityOutliner = !m_dropOperationInProgress;
        QueueScrollToNewContent(GetEntityIdFromIndex(first));
    }
} // namespace VqToolsFramework
