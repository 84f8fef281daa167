// The palette view's editing commands: the context menu and its shortcuts, the
// clipboard, and drag and drop of swatches.

#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteView.h>

#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteModel.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

namespace VqQtComponents
{
    namespace
    {
        // One user command is one undo step, and a command that changed nothing leaves no step behind: a drag
        // dropped nowhere, say, would otherwise offer an undo that does nothing.
        class CommandMacro
        {
        public:
            // The index taken before the macro opens is also the position its command will have in
            // the stack, which is how the destructor finds it again.
            CommandMacro(QUndoStack* stack, const QString& text)
                : m_stack(stack)
                , m_indexBefore(stack->index())
            {
                m_stack->beginMacro(text);
            }
            // Runs on every way out of the command's scope, so an early return cannot leave the
            // macro open.
            ~CommandMacro()
            {
                m_stack->endMacro();
                // Only a macro of its own (not one nested in a caller's) moved the index on by one.
                if (m_stack->index() != m_indexBefore + 1)
                {
                    return;
                }
                const QUndoCommand* macro = m_stack->command(m_indexBefore);
                if (macro && macro->childCount() == 0)
                {
                    // Stepping back over an obsolete command drops it without undoing anything.
                    const_cast<QUndoCommand*>(macro)->setObsolete(true);
                    // With an index of 4 before the command, the empty macro sits at position 4
                    // and the index is 5; this step takes the index back to 4 and deletes the
                    // macro.
                    m_stack->undo();
                }
            }
            // A copy would end the same macro a second time.
            CommandMacro(const CommandMacro&) = delete;
            CommandMacro& operator=(const CommandMacro&) = delete;

        private:
            QUndoStack* m_stack;
            int m_indexBefore;
        };
    } // namespace

    // Needs the selection model and the model in place, because it connects to both.
    void PaletteView::buildContextMenu()
    {
        m_menu = new QMenu(this);
        const auto add = [this](const QString& text, const QKeySequence& shortcut, auto slot) {
            QAction* action = m_menu->addAction(text);
            // "Update to current" passes an empty sequence and so stays a menu entry without a
            // key.
            if (!shortcut.isEmpty())
            {
                action->setShortcut(shortcut);
            }
            // With this context a key works only while a widget owning the action has the focus,
            // so several views in one window do not compete for the same keys. The menu alone
            // would not do as owner, hence the action is added to the view as well.
            action->setShortcutContext(Qt::WidgetShortcut);
            addAction(action);
            connect(action, &QAction::triggered, this, slot);
            return action;
        };
        m_cutAction = add(tr("Cut"), QKeySequence::Cut, [this] { cut(); });
        m_copyAction = add(tr("Copy"), QKeySequence::Copy, [this] { copy(); });
        m_pasteAction = add(tr("Paste"), QKeySequence::Paste, [this] { paste(); });
        m_removeAction = add(tr("Remove"), QKeySequence::Delete, [this] { removeSelection(); });
        m_updateToCurrentAction = add(tr("Update to current"), QKeySequence(), [this] { updateToCurrent(); });

        // A new view has no selection; handleSelectionChanged enables the first three once there
        // is one.
        m_cutAction->setEnabled(false);
        m_copyAction->setEnabled(false);
        m_removeAction->setEnabled(false);
        m_updateToCurrentAction->setEnabled(false);
        // The clipboard may already hold colours, and its signal reports later changes only.
        testPaste();

        connect(QApplication::clipboard(), &QClipboard::changed, this, &PaletteView::testPaste);
        connect(m_controller, &Internal::ColorController::colorChanged, this, &PaletteView::testUpdateToCurrent);
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &PaletteView::testUpdateToCurrent);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &PaletteView::testUpdateToCurrent);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &PaletteView::testUpdateToCurrent);
        connect(m_model, &QAbstractItemModel::dataChanged, this, &PaletteView::testUpdateToCurrent);
    }

    void PaletteView::testPaste()
    {
        Palette clipboard;
        if (const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard))
        {
            clipboard.load(data);
        }
        m_pasteAction->setEnabled(m_model->hasNewColors(clipboard));
    }

    void PaletteView::testUpdateToCurrent()
    {
        // Exactly one swatch must be selected, and a colour the palette already holds is ruled out
        // because setting it would make a duplicate.
        m_updateToCurrentAction->setEnabled(
            selectionModel()->selectedIndexes().size() == 1 && !contains(m_controller->color()));
    }

    void PaletteView::updateToCurrent()
    {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
        {
            return;
        }
        m_model->setColor(current.row(), m_controller->color());
    }

    void PaletteView::copy() const
    {
        // The clipboard takes ownership of the data, so it is not deleted here.
        auto* data = new QMimeData;
        Palette(colorsFromIndexes(selectionModel()->selectedIndexes())).save(data);
        QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }

    void PaletteView::cut()
    {
        const CommandMacro macro(m_undoStack, tr("Cut swatches"));
        // The copy has to come first, as the removal takes the selected swatches, and the
        // selection with them, away.
        copy();
        removeSelection();
    }

    void PaletteView::removeSelection()
    {
        // A copy of the ranges, because each removal changes the selection model's own list during
        // the loop.
        QList<QItemSelectionRange> ranges = selectionModel()->selection();
        // Highest first: with rows 2 to 3 and row 6 selected, removing row 6 leaves rows 2 to 3
        // where they were.
        std::sort(ranges.begin(), ranges.end(), [](const QItemSelectionRange& a, const QItemSelectionRange& b) {
            return a.top() > b.top();
        });
        for (const QItemSelectionRange& range : ranges)
        {
            m_model->removeColors(range.top(), range.height());
        }
    }

    // The clipboard's colours are first sorted into those to place and those to reselect, while
    // the palette is still unchanged; then swatches are overwritten, inserted or removed, and the
    // selection is set last.
    void PaletteView::paste()
    {
        const CommandMacro macro(m_undoStack, tr("Paste swatches"));

        Palette pasted;
        if (const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard))
        {
            pasted.load(data);
        }
        // Taken before any change: the steps below work through this list, not through the live
        // selection.
        const QModelIndexList selected = selectionModel()->selectedIndexes();
        const Palette selectedColors(colorsFromIndexes(selected));

        QVector<VQ::Color> toPlace;
        Palette placed;
        QVector<VQ::Color> toReselect;
        for (const VQ::Color& color : pasted.colors())
        {
            // A colour held only by a selected swatch may be placed, since that swatch is itself
            // about to be overwritten. Take A, B, C with B selected and a clipboard of A, B, E, E:
            // A is reselected, B and one E are placed, so B goes onto its own swatch and E is left
            // to insert after it.
            if (contains(color) && !selectedColors.containsColor(color))
            {
                toReselect.append(color);
            }
            else if (placed.tryAppendColor(color))
            {
                // Once only: the clipboard may name a colour twice, and the palette keeps its colours distinct.
                toPlace.append(color);
            }
        }

        // Persistent, so that the removals below keep the chosen swatches in place.
        QVector<QPersistentModelIndex> newSelection;
        // The smaller count uses up at least one of the two lists, so a paste either inserts
        // leftover colours or removes leftover swatches, not both.
        const int placedOnSwatches = std::min(toPlace.size(), selected.size());
        for (int k = 0; k < placedOnSwatches; ++k)
        {
            m_model->setColor(selected[k].row(), toPlace[k]);
            newSelection.append(QPersistentModelIndex(selected[k]));
        }
        if (toPlace.size() > placedOnSwatches)
        {
            // With nothing selected the colours are appended.
            const int row = selected.isEmpty() ? m_model->rowCount() : selected.last().row() + 1;
            m_model->insertColors(row, toPlace.cbegin() + placedOnSwatches, toPlace.cend());
            for (int i = row; i < m_model->rowCount(); ++i)
            {
                newSelection.append(QPersistentModelIndex(m_model->index(i)));
            }
        }
        if (selected.size() > placedOnSwatches)
        {
            // No insertion has happened when swatches are left over, so the row numbers in the
            // list still hold here.
            QVector<int> rows;
            for (int k = placedOnSwatches; k < selected.size(); ++k)
            {
                rows.append(selected[k].row());
            }
            // Removing from the highest row down keeps the remaining numbers valid: of rows 2 and
            // 5, taking out 2 first would move the other to 4.
            std::sort(rows.begin(), rows.end(), std::greater<int>());
            for (int row : rows)
            {
                m_model->removeColors(row, 1);
            }
        }
        for (const VQ::Color& color : toReselect)
        {
            // The row is looked up only now, because the insertions and removals above may have
            // moved the swatch.
            const int row = m_palette->indexOfColor(color);
            if (row >= 0)
            {
                newSelection.append(QPersistentModelIndex(m_model->index(row)));
            }
        }

        QItemSelection selection;
        for (const QPersistentModelIndex& index : newSelection)
        {
            // An index whose swatch has been removed in the meantime turns invalid and is passed
            // over.
            if (index.isValid())
            {
                selection.select(index, index);
            }
        }
        // Select adds to what is already selected, and one call for the whole set avoids a
        // selection change for each swatch.
        selectionModel()->select(selection, QItemSelectionModel::Select);
    }

    void PaletteView::mousePressEvent(QMouseEvent* event)
    {
        if (event->button() == Qt::RightButton)
        {
            // Set before the base class handles the press, because that may change the selection
            // and handleSelectionChanged looks at this flag.
            m_rightButtonDown = true;
        }
        QAbstractItemView::mousePressEvent(event);
    }

    void PaletteView::mouseReleaseEvent(QMouseEvent* event)
    {
        if (event->button() == Qt::RightButton)
        {
            // Events already queued still belong to the right press.
            QTimer::singleShot(0, this, [this] { m_rightButtonDown = false; });
        }
        QAbstractItemView::mouseReleaseEvent(event);
    }

    void PaletteView::contextMenuEvent(QContextMenuEvent* event)
    {
        // Either menu runs its own event loop, inside which the picker holding the view may close.
        const QPointer<PaletteView> alive(this);
        if (indexAt(event->pos()).isValid())
        {
            // Returns once the menu has closed, after the chosen action has run.
            m_menu->exec(event->globalPos());
        }
        else
        {
            Q_EMIT unselectedContextMenuRequested(event->globalPos());
        }
        if (alive)
        {
            // The open menu may have received the button's release instead of the view, so the
            // flag is cleared here as well.
            m_rightButtonDown = false;
        }
    }

    // Turns a point that is not on a swatch into the row to insert at, so that a drop in a gap
    // lands before the swatch to its right.
    int PaletteView::getRootRow(const QPoint& point, const QModelIndex& index) const
    {
        if (index.isValid())
        {
            return -1;
        }
        const int hs = m_itemHorizontalSpacing;
        const int vs = m_itemVerticalSpacing;
        const int count = m_model->rowCount();
        for (int i = 0; i < count; ++i)
        {
            const QPoint p = itemPosition(i);
            // The corners are inclusive, hence the - 1. For 16 x 16 cells, spacings of 4 and no
            // margins, swatch 1 at (20, 0) covers x 16 to 35 and y -4 to 19. Zones of neighbouring
            // rows overlap in the gap between them, where the lower index, the upper row, wins.
            const QRect zone(QPoint(p.x() - hs, p.y() - vs), QPoint(p.x() + m_itemSize.width() - 1, p.y() + m_itemSize.height() + vs - 1));
            if (zone.contains(point))
            {
                return i;
            }
        }
        // The add button's cell and the space beyond it mean appending.
        return count;
    }

    QRect PaletteView::getDropIndicatorRect(const QModelIndex& index, int row) const
    {
        if (index.isValid())
        {
            return visualRect(index);
        }
        if (row == -1)
        {
            return {};
        }
        // A row equal to the number of colours works too and gives the gap before the add button.
        const QPoint p = itemPosition(row);
        return QRect(QPoint(p.x() - m_itemHorizontalSpacing, p.y()), QPoint(p.x(), p.y() + m_itemSize.height() - 1));
    }

    bool PaletteView::canDrop(QDropEvent* event)
    {
        QModelIndex index;
        int row = -1;
        return canDrop(event, index, row);
    }

    // Fills index and row for dropEvent and, as a side effect, sets the feedback that paintEvent
    // draws.
    bool PaletteView::canDrop(QDropEvent* event, QModelIndex& index, int& row)
    {
        const QPoint position = event->posF().toPoint();
        index = indexAt(position);
        row = getRootRow(position, index);
        // Cleared before any decision, so a refused drop, or one that would change nothing, leaves
        // no indicator from the previous position.
        clearDropFeedback();

        if (event->source() == this)
        {
            // Inside one view a drop onto a swatch inserts before it; the model is not asked,
            // since it refuses colours the palette holds, which dragged swatches always are.
            if (index.isValid())
            {
                // Clearing the index turns the drop onto a swatch into an insertion, both for the
                // model and for the indicator, which becomes a line instead of a frame.
                row = index.row();
                index = QModelIndex();
            }
            const QModelIndexList selected = selectionModel()->selectedIndexes();
            if (!selected.isEmpty())
            {
                const int first = selected.first().row();
                // Dropping a single dragged swatch 3 at row 3 or row 4 leaves it where it is, so
                // the drop is accepted without an indicator.
                if (row == first || row == first + 1)
                {
                    return true;
                }
            }
        }
        else if (!m_model->canDropMimeData(event->mimeData(), event->dropAction(), row, -1, index))
        {
            return false;
        }
        // getRootRow gives -1 just for a point on a swatch, and inside one view that has been
        // replaced by a real row above.
        m_dropOnItem = row == -1;
        m_dropIndicatorRect = getDropIndicatorRect(index, row);
        return true;
    }

    void PaletteView::clearDropFeedback()
    {
        m_dropOnItem = false;
        m_dropIndicatorRect = QRect();
        viewport()->update();
    }

    void PaletteView::dragEnterEvent(QDragEnterEvent* event)
    {
        if (canDrop(event))
        {
            event->accept();
            setState(QAbstractItemView::DraggingState);
        }
        else
        {
            event->ignore();
        }
    }

    void PaletteView::dragMoveEvent(QDragMoveEvent* event)
    {
        if (canDrop(event))
        {
            event->setDropAction(event->proposedAction());
            event->accept();
        }
        else
        {
            event->ignore();
        }
    }

    void PaletteView::dragLeaveEvent(QDragLeaveEvent* event)
    {
        QAbstractItemView::dragLeaveEvent(event);
        clearDropFeedback();
    }

    void PaletteView::dropEvent(QDropEvent* event)
    {
        QModelIndex index;
        int row = -1;
        // canDrop is asked again here because the index and row are not kept from the last move
        // event.
        if (canDrop(event, index, row) && m_model->dropMimeData(event->mimeData(), event->dropAction(), row, -1, index))
        {
            event->setDropAction(event->proposedAction());
            event->accept();
        }
        // The base class handler is not called, so the indicator, the auto scroll and the dragging
        // state are reset here, whether the drop succeeded or not.
        m_dropIndicatorRect = QRect();
        stopAutoScroll();
        setState(QAbstractItemView::NoState);
        viewport()->update();
    }

    void PaletteView::startDrag(Qt::DropActions supportedActions)
    {
        // The base call below returns only when the drag has ended, so a drop into a view on the
        // same undo stack and the removal of the moved swatches fall into this one macro. A drag
        // dropped nowhere leaves it empty, and it is discarded.
        const CommandMacro macro(m_undoStack, tr("Drag swatches"));
        QAbstractItemView::startDrag(supportedActions);
    }

    bool PaletteView::drawDropIndicator(
        const QStyle*, const QStyleOption* option, QPainter* painter, const QWidget* widget, const Config& config)
    {
        const auto* view = qobject_cast<const PaletteView*>(widget);
        if (!view)
        {
            // Nothing has been drawn yet, so the caller can still use its own drawing for other
            // widgets.
            return false;
        }
        const QPen pen(config.dropIndicatorColor, config.dropIndicatorWidth);
        painter->setPen(pen);
        const QRect& rect = option->rect;
        if (view->m_dropOnItem)
        {
            painter->setBrush(Qt::NoBrush);
            const qreal w = config.dropIndicatorWidth;
            // The frame lies outside the swatch by the pen's width: for a 16 x 16 swatch at (20,
            // 0) and a width of 1 it starts at (19, -1) and measures 18 x 18.
            painter->drawRoundedRect(
                QRectF(rect.left() - w, rect.top() - w, rect.width() + 2 * w, rect.height() + 2 * w), 2, 2, Qt::AbsoluteSize);
        }
        else
        {
            painter->setBrush(QBrush(config.dropIndicatorColor));
            // The rectangle spans the gap, so its middle is the line's place: edges at 16 and 20
            // put it at 18.
            const int x = (rect.left() + rect.right()) / 2;
            painter->drawLine(x, rect.top(), x, rect.bottom());
        }
        return true;
    }
} // namespace VqQtComponents
