/*
 * Turns raw mouse input on the outliner's rows into clicks, entity drags and rectangle selections,
 * and paints the extra fills around them. A press is only stored in m_queuedMouseEvent; the next
 * move, release, double click, leave or loss of focus decides its fate, and ClearQueuedMouseEvent
 * ends it together with any rectangle. m_mousePosition, refreshed by each move, serves both the
 * rectangle and the hover fill. Expansion is pulled from the model's ExpandedRole whenever rows
 * change or arrive, while a timer restarted by drag moves opens the row under a resting cursor.
 */
#include <VqToolsFramework/UI/Outliner/EntityOutlinerTreeView.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // Shared by dragging and branch painting, so that both turn an index into an entity in the
        // same way.
        VQ::EntityId EntityOf(const QModelIndex& index)
        {
            return EditorEntityUiHandlerBase::GetEntityIdFromIndex(index);
        }
    } // namespace

    EntityOutlinerTreeView::EntityOutlinerTreeView(QWidget* parent)
        : StyledTreeView(parent)
    {
        // Makes Qt ask for the height of each row instead of taking the first row's height for
        // all.
        setUniformRowHeights(false);
        setHeaderHidden(true);

        VQ_Assert(VQ::Interface<EditorEntityUiInterface>::Get(), "EntityOutlinerTreeView requires a EditorEntityUiInterface instance on Construction.");
        // Checked here for early notice only: StartEntityDrag looks the service up again and copes
        // with a null.
        VQ_Assert(VQ::Interface<ReadOnlyEntityPublicInterface>::Get(), "EntityOutlinerTreeView requires a ReadOnlyEntityPublicInterface instance on Construction.");

        VqFramework::EntityContextId contextId;
        EditorEntityContextRequestBus::BroadcastResult(contextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        // Connected by context id, so focus changes of other entity contexts do not repaint this
        // view.
        FocusModeNotificationBus::Handler::BusConnect(contextId);

        // Delivers moves without a pressed button too. The hover fill needs them, and they are why
        // mouseMoveEvent has to check the buttons before it treats a move as a drag.
        viewport()->setAttribute(Qt::WA_MouseTracking);
    }

    EntityOutlinerTreeView::~EntityOutlinerTreeView()
    {
        // Disconnected first, so that no focus change asks for a repaint while the view is being
        // taken apart.
        FocusModeNotificationBus::Handler::BusDisconnect();
        ClearQueuedMouseEvent();
        m_expandTimer.stop();
    }

    // Ends the held press whatever it has become so far. Calling it with nothing held is harmless,
    // and a repaint is asked for only if a rectangle was showing.
    void EntityOutlinerTreeView::ClearQueuedMouseEvent()
    {
        m_queuedMouseEvent.reset();
        // A rectangle lives on its press: left standing without it, the next press on a row would go on with the
        // rectangle instead of dragging that row.
        if (m_isDragSelectActive)
        {
            m_isDragSelectActive = false;
            update();
        }
    }

    void EntityOutlinerTreeView::mousePressEvent(QMouseEvent* event)
    {
        // Held back until a move or the release tells whether this is a click, an entity drag or a rectangle. A
        // press begins anew: a rectangle of an earlier press never goes on with this one.
        if (m_isDragSelectActive)
        {
            m_isDragSelectActive = false;
            update();
        }
        // A copy, because Qt's event is gone once this handler returns. The base class is not
        // called, so nothing is selected, made current or put into editing until the press is
        // replayed.
        m_queuedMouseEvent = std::make_unique<QMouseEvent>(*event);
    }

    // Decides in a fixed order: no held press means plain hovering, no button means a stale press,
    // an active rectangle goes on, and only then does the pressed spot choose between a drag and a
    // new rectangle.
    void EntityOutlinerTreeView::mouseMoveEvent(QMouseEvent* event)
    {
        // Stored ahead of every return, since drawBranches needs the position for hovering even
        // when no press is held.
        m_mousePosition = event->pos();
        if (!m_queuedMouseEvent)
        {
            return;
        }
        if (event->buttons() == Qt::NoButton)
        {
            // The release went elsewhere (a modal window that came up took it): the held press is spent, or
            // hovering would drag the pressed row or go on with the rectangle.
            ClearQueuedMouseEvent();
            return;
        }
        if (m_isDragSelectActive)
        {
            SelectAllEntitiesInSelectionRect();
            update();
            return;
        }
        // Looks at where the button went down, not where the cursor is now: a quick move that has
        // already left the row still drags that row.
        const QModelIndex pressed = indexAt(m_queuedMouseEvent->pos());
        if (pressed.isValid() && pressed.column() != EntityOutlinerListModel::ColumnSpacing)
        {
            // No minimum distance is asked for: the first move with the button down starts the
            // drag.
            StartEntityDrag();
            return;
        }
        // This move only opens the rectangle. Rows are selected from the next move on, or at the
        // release if no other move comes.
        m_isDragSelectActive = true;
        update();
    }

    void EntityOutlinerTreeView::mouseReleaseEvent(QMouseEvent* event)
    {
        if (m_isDragSelectActive)
        {
            SelectAllEntitiesInSelectionRect();
            update();
        }
        else if (m_queuedMouseEvent)
        {
            // Neither a drag nor a rectangle came of the press, so it was a click.
            ProcessQueuedMousePressedEvent(m_queuedMouseEvent.get());
        }
        ClearQueuedMouseEvent();
        m_isDragSelectActive = false;
        // Comes after the replay: Qt compares the released row with the one its press handler
        // noted, and reports a click only if they match.
        QTreeView::mouseReleaseEvent(event);
    }

    // Gives Qt the press it was denied earlier. A press on the spacer column is swallowed, so a
    // click there changes no selection; one on empty space has an invalid index and is still
    // replayed.
    void EntityOutlinerTreeView::ProcessQueuedMousePressedEvent(QMouseEvent* event)
    {
        const QModelIndex pressed = indexAt(event->pos());
        if (pressed.isValid() && pressed.column() == EntityOutlinerListModel::ColumnSpacing)
        {
            return;
        }
        // Position, buttons and modifiers are those of the original press: Ctrl held at the press
        // counts even if it was let go before the release.
        QMouseEvent replay(QEvent::MouseButtonPress, event->localPos(), event->windowPos(), event->screenPos(), event->button(),
            event->buttons(), event->modifiers(), event->source());
        // Goes straight to QTreeView, as this class's own mousePressEvent would only queue the
        // event again.
        QTreeView::mousePressEvent(&replay);
    }

    void EntityOutlinerTreeView::mouseDoubleClickEvent(QMouseEvent* event)
    {
        // Qt sends press, release, double click, release. The double click stands in for the
        // second press, so with nothing held the last release replays no extra click.
        ClearQueuedMouseEvent();
        QTreeView::mouseDoubleClickEvent(event);
    }

    void EntityOutlinerTreeView::focusInEvent(QFocusEvent* event)
    {
        // The focus comes back after a press when that very press activates the window (the window system activates
        // it once the press is delivered): the press is kept, or the click would be lost. A press that went stale
        // when the focus went away was dropped then.
        QTreeView::focusInEvent(event);
    }

    void EntityOutlinerTreeView::focusOutEvent(QFocusEvent* event)
    {
        ClearQueuedMouseEvent();
        QTreeView::focusOutEvent(event);
    }

    void EntityOutlinerTreeView::leaveEvent(QEvent*)
    {
        ClearQueuedMouseEvent();
        if (viewport()->rect().contains(m_mousePosition))
        {
            // A point outside the viewport, so that the row hovered last does not keep its hover
            // fill in drawBranches.
            m_mousePosition = QPoint(-1, -1);
        }
        update();
    }

    // Must be called with a press held over a valid row; mouseMoveEvent has checked both. The drag
    // runs inside this call.
    void EntityOutlinerTreeView::StartEntityDrag()
    {
        const QModelIndex pressed = indexAt(m_queuedMouseEvent->pos());
        // Selection test and single-row drag work on column 0, whichever cell of the row was
        // pressed.
        const QModelIndex index = pressed.sibling(pressed.row(), 0);
        const VQ::EntityId entityId = EntityOf(index);
        VQ::EntityId parentId;
        EditorEntityInfoRequestBus::EventResult(parentId, entityId, &EditorEntityInfoRequests::GetParent);
        // Children of read-only entities stay where they are. The service is asked for now: it may have been
        // deactivated or replaced since the view was built.
        auto* readOnly = VQ::Interface<ReadOnlyEntityPublicInterface>::Get();
        if (readOnly && readOnly->IsReadOnly(parentId))
        {
            // The press stays held: further moves are refused in the same way, and the release
            // still replays it as a click on the row.
            return;
        }
        if (selectionModel() && selectionModel()->isSelected(index))
        {
            // Pressing a selected row takes the whole selection along. An unselected row, below,
            // is dragged alone and leaves the selection as it is.
            StartCustomDrag(selectionModel()->selectedIndexes(), defaultDropAction());
        }
        else
        {
            StartCustomDrag({ index }, defaultDropAction());
        }
        // The drag ran until the button came up and took that release for itself: the press is spent, and
        // kept it would start a drag again at the next hover or turn a later release into a click.
        ClearQueuedMouseEvent();
    }

    // Sorts by rank: the distinct entities are put in hierarchy order, each gets its position as
    // rank, and the indexes are then sorted by the rank of their entity.
    void EntityOutlinerTreeView::StartCustomDrag(const QModelIndexList& indexList, Qt::DropActions supportedActions)
    {
        // Parents before their children, siblings in outliner order.
        EntityIdList order;
        for (const QModelIndex& index : indexList)
        {
            const VQ::EntityId entityId = EntityOf(index);
            // A selected row contributes an index for each selected column, so the same entity can
            // come up several times but must be ranked once. Two rows of three columns give six
            // indexes and the ranks 0 and 1.
            if (std::find(order.begin(), order.end(), entityId) == order.end())
            {
                order.push_back(entityId);
            }
        }
        SortEntitiesByLocationInHierarchy(order);
        QHash<VQ::u64, int> rank;
        for (int i = 0; i < int(order.size()); ++i)
        {
            rank.insert(VQ::u64(order[i]), i);
        }
        QModelIndexList sorted = indexList;
        // A stable sort, as cells of one row share a rank and must keep their column order.
        std::stable_sort(sorted.begin(), sorted.end(),
            [&rank](const QModelIndex& left, const QModelIndex& right) { return rank.value(VQ::u64(EntityOf(left))) < rank.value(VQ::u64(EntityOf(right))); });
        StyledTreeView::StartCustomDrag(sorted, supportedActions);
    }

    // Only the vertical extent counts: any row between the press and the cursor is selected,
    // however narrow the rectangle is.
    void EntityOutlinerTreeView::SelectAllEntitiesInSelectionRect()
    {
        if (!m_queuedMouseEvent || !selectionModel())
        {
            return;
        }
        const int top = std::min(m_queuedMouseEvent->pos().y(), m_mousePosition.y());
        const int bottom = std::max(m_queuedMouseEvent->pos().y(), m_mousePosition.y());
        // Both ends are probed at the middle of the viewport, for instance at x = 150 in a width
        // of 301, so that the cursor's sideways position has no influence.
        const int x = (viewport()->width() - 1) / 2;
        QModelIndex first = indexAt(QPoint(x, top));
        const QModelIndex last = indexAt(QPoint(x, bottom));
        const QModelIndex fallback = indexAt(QPoint(x, 10));
        if (top <= 9 && !first.isValid())
        {
            first = fallback; // dragging above the first row starts at the first row
        }
        if (!first.isValid())
        {
            // Still no first row: the rectangle lies wholly in empty space, and an earlier
            // selection is dropped.
            selectionModel()->clear();
            return;
        }
        QItemSelection selection;
        selection.select(first, first);
        // Walks down the visible rows, skipping children of collapsed ones. If the rectangle ends
        // below the last row, last is invalid and the walk stops when indexBelow runs out.
        for (QModelIndex current = first; current.isValid() && current != last;)
        {
            current = indexBelow(current);
            if (current.isValid())
            {
                selection.select(current, current);
            }
        }
        // Applied in one step, which announces one change instead of one for each row.
        // ClearAndSelect also deselects rows that a shrinking rectangle has left.
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    void EntityOutlinerTreeView::paintEvent(QPaintEvent* event)
    {
        StyledTreeView::paintEvent(event);
        if (m_isDragSelectActive && m_queuedMouseEvent)
        {
            const QPoint start = m_queuedMouseEvent->pos();
            // Orders the corners, as the drag may go up or left: a press at (80, 60) and a cursor
            // at (20, 10) give a rectangle from (20, 10) to (80, 60).
            const QRect rect(QPoint(std::min(start.x(), m_mousePosition.x()), std::min(start.y(), m_mousePosition.y())),
                QPoint(std::max(start.x(), m_mousePosition.x()), std::max(start.y(), m_mousePosition.y())));
            QPainter painter(viewport());
            painter.setPen(m_selectionRectBorderColor);
            painter.setBrush(m_selectionRectColor);
            painter.drawRect(rect);
        }
    }

    void EntityOutlinerTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
    {
        const bool enabled = model() && (model()->flags(index) & Qt::ItemIsEnabled);
        const bool selected = selectionModel() && selectionModel()->isSelected(index);
        const QModelIndex hoveredIndex = indexAt(m_mousePosition);
        // Hovering any column lights the branch area. With no row under the cursor the sibling is
        // invalid and matches nothing.
        const bool hovered = index == hoveredIndex.sibling(hoveredIndex.row(), 0);

        if (selected || (hovered && enabled))
        {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, false);
            // Selection wins over hover, and a disabled row can show the selection fill but not
            // the hover fill.
            painter->fillRect(QRectF(rect), selected ? m_selectedColor : m_hoverColor);
            painter->restore();
        }

        QVector<QModelIndex> ancestors;
        for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent())
        {
            // Prepending turns the walk from the parent upwards into an order from the outermost
            // ancestor inwards, so a nearer container paints over a farther one.
            ancestors.prepend(ancestor);
        }
        for (const QModelIndex& ancestor : ancestors)
        {
            if (const auto* handler = FindEditorEntityUiHandler(EntityOf(ancestor)))
            {
                handler->PaintDescendantBranchBackground(painter, this, rect, ancestor, index);
            }
        }
        // Last, so that Qt's own branch drawing ends up on top of the fills.
        QTreeView::drawBranches(painter, rect, index);
    }

    void EntityOutlinerTreeView::CheckExpandedState(const QModelIndex& index)
    {
        // A role without data reads as false and collapses the row. Qt ignores the call if the row
        // is already in the wanted state.
        setExpanded(index, index.data(EntityOutlinerListModel::ExpandedRole).toBool());
    }

    // Handles a row before its children and goes through the whole subtree, since an insertion is
    // reported only for its topmost rows.
    void EntityOutlinerTreeView::RecursiveCheckExpandedStates(const QModelIndex& index)
    {
        CheckExpandedState(index);
        for (int row = 0; row < model()->rowCount(index); ++row)
        {
            const QModelIndex child = model()->index(row, 0, index);
            if (child.isValid())
            {
                RecursiveCheckExpandedStates(child);
            }
        }
    }

    void EntityOutlinerTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles)
    {
        StyledTreeView::dataChanged(topLeft, bottomRight, roles);
        if (topLeft.isValid() && topLeft.parent() == bottomRight.parent() && bottomRight.row() >= topLeft.row() &&
            bottomRight.column() >= topLeft.column())
        {
            for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            {
                // The roles are not looked at, so any change to a row reads its state anew.
                // Expansion belongs to column 0, whatever columns changed.
                CheckExpandedState(topLeft.sibling(row, 0));
            }
        }
    }

    void EntityOutlinerTreeView::rowsInserted(const QModelIndex& parent, int start, int end)
    {
        // Top-level rows are left alone here. For the others the stored states are applied before
        // the base class handles the insertion.
        if (parent.isValid() && end >= start)
        {
            for (int row = start; row <= end; ++row)
            {
                const QModelIndex index = model()->index(row, 0, parent);
                if (index.isValid())
                {
                    RecursiveCheckExpandedStates(index);
                }
            }
        }
        StyledTreeView::rowsInserted(parent, start, end);
    }

    void EntityOutlinerTreeView::dragMoveEvent(QDragMoveEvent* event)
    {
        if (m_expandOnlyDelay >= 0)
        {
            // Each move restarts the countdown, so it runs out only while the cursor rests.
            m_expandTimer.start(m_expandOnlyDelay, this);
        }
        StyledTreeView::dragMoveEvent(event);
    }

    void EntityOutlinerTreeView::timerEvent(QTimerEvent* event)
    {
        if (event->timerId() == m_expandTimer.timerId())
        {
            // A timer event carries no position, so the cursor is asked for its own.
            const QPoint position = viewport()->mapFromGlobal(QCursor::pos());
            if (state() == QAbstractItemView::DraggingState && QRect(0, 0, width(), height()).contains(position))
            {
                const QModelIndex index = indexAt(position);
                if (!isExpanded(index))
                {
                    expand(index);
                }
            }
            // QBasicTimer repeats until stopped; without this it would fire again at the same
            // interval.
            m_expandTimer.stop();
        }
        StyledTreeView::timerEvent(event);
    }

    void EntityOutlinerTreeView::dropEvent(QDropEvent* event)
    {
        // Emitted before the base class handles the drop, so that listeners are prepared when the
        // model starts to change.
        emit ItemDropped();
        StyledTreeView::dropEvent(event);
        ClearQueuedMouseEvent();
        // A drop the model did not take made nothing: what was told of its start is told that it is over.
        if (!event->isAccepted())
        {
            emit ItemDropRefused();
        }
    }

    void EntityOutlinerTreeView::OnEditorFocusChanged(VQ::EntityId, VQ::EntityId)
    {
        // Repaints at once rather than at the next pass of the event loop.
        viewport()->repaint();
    }
} // namespace VqToolsFramework
