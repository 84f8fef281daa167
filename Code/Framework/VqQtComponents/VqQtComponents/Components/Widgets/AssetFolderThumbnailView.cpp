/*
 * Lays out, paints and handles the mouse for a scrolling grid of tiles. updateGeometries fills a
 * cache of tile and band rectangles through layoutFlow, in content coordinates; painting, hit
 * testing and scrolling read it and apply the scroll offsets themselves. A mouse press is only
 * stored: a move turns it into a drag or a rubber band, otherwise the release carries it out as a
 * click. Opening or closing a tile changes the set of expanded items and schedules a new layout.
 * Selection changes reach listeners that may delete the view, so the release and timer paths test
 * a QPointer before touching members again.
 */
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailView.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailViewDelegate.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace VqQtComponents
{
    namespace
    {
        // The thumbnail settings of an item: large tiles for top-level items.
        const AssetFolderThumbnailViewConfig::Thumbnail& thumbnailOf(const AssetFolderThumbnailViewConfig& config,
                                                                      const QModelIndex& index)
        {
            return index.data(AssetFolderThumbnailRoles::TopLevel).toBool() ? config.rootThumbnail : config.childThumbnail;
        }

        // The item view's own press and release handlers would select again by their own
        // rules (and replace a multiple selection on a click onto one of its items); they
        // run with selection switched off so that only the current index and the
        // click and edit bookkeeping come from them.
        class BaseHandlersSelectNothing
        {
        public:
            explicit BaseHandlersSelectNothing(QAbstractItemView* view)
                : m_view(view)
                , m_mode(view->selectionMode())
            {
                view->setSelectionMode(QAbstractItemView::NoSelection);
            }
            ~BaseHandlersSelectNothing()
            {
                // The handlers emit pressed and clicked, whose listeners may close the view.
                if (m_view)
                {
                    m_view->setSelectionMode(m_mode);
                }
            }

        private:
            QPointer<QAbstractItemView> m_view;
            QAbstractItemView::SelectionMode m_mode;
        };

        // Compares all four modifiers at once, so a combination matches nothing: Ctrl+Shift equals
        // neither Ctrl nor Shift, and the callers then treat the gesture as unmodified. Other
        // bits, such as the keypad flag, are masked off.
        bool onlyModifier(Qt::KeyboardModifiers modifiers, Qt::KeyboardModifier wanted)
        {
            return (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == wanted;
        }
    } // namespace

    AssetFolderThumbnailView::AssetFolderThumbnailView(QWidget* parent)
        : QAbstractItemView(parent)
        , m_delegate(new AssetFolderThumbnailViewDelegate(this))
        , m_config(Config::defaultConfig())
        , m_rubberBandTimer(new QTimer(this))
    {
        setItemDelegate(m_delegate);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(m_delegate, &AssetFolderThumbnailViewDelegate::RenameThumbnail, this,
                [this](const QString& value) { Q_EMIT afterRename(value); });
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDropIndicatorShown(true);
        setDragDropOverwriteMode(true);
        connect(m_rubberBandTimer, &QTimer::timeout, this, [this]() {
            // A listener of the selection may close the view.
            const QPointer<AssetFolderThumbnailView> self(this);
            selectRubberBand();
            if (self)
            {
                update();
            }
        });
    }

    AssetFolderThumbnailView::~AssetFolderThumbnailView() = default;

    void AssetFolderThumbnailView::setThumbnailSize(ThumbnailSize size)
    {
        if (size == m_thumbnailSize)
        {
            return;
        }
        m_thumbnailSize = size;
        // Only marks the layout as due. The pass runs later from the event loop and ends up in
        // updateGeometries, so several changes in a row cost one layout.
        scheduleDelayedItemsLayout();
    }

    AssetFolderThumbnailView::ThumbnailSize AssetFolderThumbnailView::thumbnailSize() const
    {
        return m_thumbnailSize;
    }

    int AssetFolderThumbnailView::rootThumbnailSizeInPixels() const
    {
        return m_config.rootThumbnail.width;
    }

    int AssetFolderThumbnailView::childThumbnailSizeInPixels() const
    {
        return m_config.childThumbnail.width;
    }

    void AssetFolderThumbnailView::SetShowSearchResultsMode(bool searchMode)
    {
        m_searchResultsMode = searchMode;
    }

    bool AssetFolderThumbnailView::InSearchResultsMode() const
    {
        return m_searchResultsMode;
    }

    void AssetFolderThumbnailView::setRootIndex(const QModelIndex& index)
    {
        if (index == rootIndex())
        {
            return;
        }
        QAbstractItemView::setRootIndex(index);
        // Emptied before the signal, so listeners find the tiles under the new root closed.
        // Setting the same root again returns earlier and keeps opened tiles open.
        m_expandedItems.clear();
        Q_EMIT rootIndexChanged(index);
    }

    // The caches are dropped before the base class resets, so no tile of the old contents can be
    // hit or painted. An empty cache also makes the next paintEvent run the layout itself.
    void AssetFolderThumbnailView::reset()
    {
        m_itemGeometries.clear();
        m_expandedItems.clear();
        m_childFrames.clear();
        QAbstractItemView::reset();
    }

    void AssetFolderThumbnailView::rowsInserted(const QModelIndex& parent, int start, int end)
    {
        scheduleDelayedItemsLayout();
        QAbstractItemView::rowsInserted(parent, start, end);
    }

    void AssetFolderThumbnailView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
    {
        // The rows still exist here; the delayed layout runs after they are gone and counts only
        // what is left.
        scheduleDelayedItemsLayout();
        QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    }

    // Asks the model's role, not its child count, so an expandable item without children can be
    // opened but gets no band.
    bool AssetFolderThumbnailView::isExpandable(const QModelIndex& index) const
    {
        return index.data(AssetFolderThumbnailRoles::Expandable).toBool();
    }

    // Adds the scroll offsets to reach content coordinates: with the vertical bar at 300 and the
    // horizontal one at 0, (10, 20) looks up (10, 320).
    QModelIndex AssetFolderThumbnailView::indexAt(const QPoint& point) const
    {
        return indexAtPos(point + QPoint(horizontalOffset(), verticalOffset()));
    }

    QModelIndex AssetFolderThumbnailView::indexAtPos(const QPoint& contentPoint) const
    {
        for (auto it = m_itemGeometries.cbegin(); it != m_itemGeometries.cend(); ++it)
        {
            if (it.value().contains(contentPoint))
            {
                return it.key();
            }
        }
        return QModelIndex();
    }

    // Items without a cached rectangle, such as the children of a closed tile outside search mode,
    // give an empty one.
    QRect AssetFolderThumbnailView::visualRect(const QModelIndex& index) const
    {
        const auto it = m_itemGeometries.constFind(index);
        if (it == m_itemGeometries.cend())
        {
            return QRect();
        }
        return it.value().translated(-horizontalOffset(), -verticalOffset());
    }

    QRegion AssetFolderThumbnailView::visualRegionForSelection(const QItemSelection& selection) const
    {
        QRegion region;
        for (const QModelIndex& index : selection.indexes())
        {
            region += visualRect(index);
        }
        return region;
    }

    // Cached rectangles and scroll bar values share content coordinates, so no offset is applied.
    // An item that is not laid out leaves the view where it is.
    void AssetFolderThumbnailView::scrollTo(const QModelIndex& index, ScrollHint hint)
    {
        const auto it = m_itemGeometries.constFind(index);
        if (!index.isValid() || it == m_itemGeometries.cend())
        {
            return;
        }
        const QRect r = it.value();
        QScrollBar* h = horizontalScrollBar();
        QScrollBar* v = verticalScrollBar();
        const int W = viewport()->width();
        const int H = viewport()->height();
        switch (hint)
        {
        // Moves only when the tile lies wholly outside the viewport; a partly visible one stays.
        // With H 400, the bar at 0 and a tile from 450 to 600, the bar goes to 200 and the tile's
        // bottom meets the lower edge.
        case EnsureVisible:
            if (h->value() > r.right())
            {
                h->setValue(r.left());
            }
            else if (r.left() > h->value() + W)
            {
                h->setValue(r.right() - W);
            }
            if (v->value() > r.bottom())
            {
                v->setValue(r.top());
            }
            else if (r.top() > v->value() + H)
            {
                v->setValue(r.bottom() - H);
            }
            break;
        case PositionAtTop:
            h->setValue(r.left());
            v->setValue(r.top());
            break;
        case PositionAtBottom:
            h->setValue(r.right() - W);
            v->setValue(r.bottom() - H);
            break;
        case PositionAtCenter:
            h->setValue((r.left() + r.right()) / 2 - W / 2);
            v->setValue((r.top() + r.bottom()) / 2 - H / 2);
            break;
        }
    }

    // Steps through the rows under the root and wraps at both ends: with five rows, next after row
    // 4 is row 0 and previous before row 0 is row 4. Arrow and page actions give an invalid index,
    // which the base class takes as no move.
    QModelIndex AssetFolderThumbnailView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
    {
        QAbstractItemModel* itemModel = model();
        const QModelIndex current = currentIndex();
        if (!itemModel || !current.isValid())
        {
            return QModelIndex();
        }
        const int n = itemModel->rowCount(rootIndex());
        if (n == 0)
        {
            return QModelIndex();
        }
        const int c = current.row();
        int row = -1;
        switch (cursorAction)
        {
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = n - 1;
            break;
        case MoveNext:
            row = (c + 1) % n;
            break;
        case MovePrevious:
            row = c == 0 ? n - 1 : c - 1;
            break;
        default:
            return QModelIndex();
        }
        return itemModel->index(row, 0, rootIndex());
    }

    int AssetFolderThumbnailView::horizontalOffset() const
    {
        return horizontalScrollBar()->value();
    }

    int AssetFolderThumbnailView::verticalOffset() const
    {
        return verticalScrollBar()->value();
    }

    bool AssetFolderThumbnailView::isIndexHidden(const QModelIndex&) const
    {
        return false;
    }

    void AssetFolderThumbnailView::setSelection(const QRect&, QItemSelectionModel::SelectionFlags)
    {
        // Selection comes from the mouse handlers, which know about bands and rubber bands.
    }

    void AssetFolderThumbnailView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
    {
        QAbstractItemView::selectionChanged(selected, deselected);
        // Sent last, because a listener may delete the view and nothing may touch it after that.
        Q_EMIT selectionChangedSignal(selected, deselected);
    }

    // Answers from the last layout, so a tile opened a moment ago has no rectangles until the
    // delayed pass has run.
    QVector<QRect> AssetFolderThumbnailView::bandRects(const QModelIndex& parent) const
    {
        for (const ChildFrame& frame : m_childFrames)
        {
            if (frame.parent == parent)
            {
                return frame.rects;
            }
        }
        return {};
    }

    void AssetFolderThumbnailView::updateGeometries()
    {
        m_itemGeometries.clear();
        m_childFrames.clear();
        QAbstractItemModel* itemModel = model();
        if (!itemModel)
        {
            return;
        }
        int x = m_config.viewportPadding;
        int y = m_config.viewportPadding;
        const int h = fontMetrics().height();
        QModelIndex parent = rootIndex();
        // Search results start from the model's first top-level row, whatever the root is; the
        // same row stands in when no root is set. In an empty model that index is invalid and the
        // flow places nothing.
        if (m_searchResultsMode || !parent.isValid())
        {
            parent = itemModel->index(0, 0, QModelIndex());
        }
        layoutFlow(parent, x, y, h);
        QScrollBar* v = verticalScrollBar();
        v->setPageStep(viewport()->height());
        v->setSingleStep(m_config.scrollSpeed);
        // After the flow, y is the top of the last tile row, so that row's height is added before
        // the viewport's is taken off. With y 500, tile height 100, h 15, spacing 10 and a
        // viewport of 400, the maximum is 500 + 100 + 30 + 10 + 8 - 400 = 248. If everything fits,
        // the sum is not positive and the bar stays at 0.
        v->setRange(0, y + m_config.rootThumbnail.height + 2 * h + m_config.topItemsVerticalSpacing + 8 - viewport()->height());
    }

    // Places tiles from left to right and wraps them into rows. x and y come in as the next free
    // position and go out the same way, so nested calls in search mode carry on where the caller
    // stopped.
    void AssetFolderThumbnailView::layoutFlow(const QModelIndex& parent, int& x, int& y, int h)
    {
        QAbstractItemModel* itemModel = model();
        const Config& c = m_config;
        // The limit for a tile's right end: a viewport of 800 with padding 10 gives 780, so a tile
        // 100 wide still fits at x 680 and wraps at 681.
        const int A = viewport()->width() - 2 * c.viewportPadding;
        const int rowStep = c.topItemsVerticalSpacing + c.rootThumbnail.height + 2 * h + 8;
        const int P = c.childFrame.padding;
        const int centre = (c.rootThumbnail.height - c.childThumbnail.height) / 2;
        const int rows = itemModel->rowCount(parent);
        for (int i = 0; i < rows; ++i)
        {
            const QModelIndex row = itemModel->index(i, 0, parent);
            if (m_searchResultsMode && !row.data(AssetFolderThumbnailRoles::ShownInSearchResults).toBool())
            {
                continue;
            }
            // Row 0 does not wrap: in a viewport narrower than a tile that would only leave an
            // empty row above it.
            if (i > 0 && x + c.rootThumbnail.width > A)
            {
                x = c.viewportPadding;
                y += rowStep;
            }
            // QRect corners are inclusive, hence the - 1 and + 7: the tile is as wide as its
            // thumbnail and 2 * h + 8 higher, which is rowStep without the vertical spacing.
            m_itemGeometries.insert(row, QRect(QPoint(x, y), QPoint(x + c.rootThumbnail.width - 1, y + c.rootThumbnail.height + 2 * h + 7)));
            x += c.rootThumbnail.width;
            const int children = itemModel->rowCount(row);
            if (children > 0 && m_expandedItems.contains(row))
            {
                ChildFrame frame{ row, {} };
                int bandLeft = x;
                x += P;
                for (int j = 0; j < children; ++j)
                {
                    if (x + P + c.childThumbnail.width > A)
                    {
                        // When even the first child does not fit, this row gets no band piece and
                        // the band begins on the next one.
                        if (j > 0)
                        {
                            // x already stands one spacing past the last child, so the spacing is
                            // taken back and the padding added. A child from 200 to 259 with
                            // spacing 5 leaves x at 265; with P 8 the piece ends at 265 + 8 - 5 -
                            // 1 = 267, eight pixels past the child.
                            frame.rects.append(QRect(QPoint(bandLeft, y + centre - P),
                                                     QPoint(x + P - c.childrenItemsHorizontalSpacing - 1,
                                                            y + centre + c.childThumbnail.height + P - 1)));
                        }
                        x = c.viewportPadding + P;
                        y += rowStep;
                        bandLeft = c.viewportPadding;
                    }
                    // Reaches 2 * h + 9 pixels below the band's lower edge, so a click there still
                    // hits the child.
                    m_itemGeometries.insert(itemModel->index(j, 0, row),
                                            QRect(QPoint(x, y + centre),
                                                  QPoint(x + c.childThumbnail.width - 1,
                                                         y + centre + c.childThumbnail.height + P + 2 * h + 8)));
                    x += c.childThumbnail.width;
                    if (j < children - 1)
                    {
                        x += c.childrenItemsHorizontalSpacing;
                    }
                }
                // The last piece is wider by closeButtonWidth, to hold the button that closes the
                // band.
                frame.rects.append(QRect(QPoint(bandLeft, y + centre - P),
                                         QPoint(x + c.childFrame.closeButtonWidth + P - 1, y + centre + c.childThumbnail.height + P - 1)));
                m_childFrames.append(frame);
                x += c.topItemsHorizontalSpacing + P;
            }
            x += c.topItemsHorizontalSpacing;
        }
        // Matches directly under parent come before deeper ones. The descent also enters rows that
        // were skipped above, so a match under a row that does not match is still placed.
        if (m_searchResultsMode)
        {
            for (int i = 0; i < rows; ++i)
            {
                layoutFlow(itemModel->index(i, 0, parent), x, y, h);
            }
        }
    }

    // Fills the height of the last band piece at its right end: a piece ending at 299 with a
    // button width of 20 gives 280 to 299. The frame must have a rectangle, since last() needs a
    // non-empty vector.
    QRect AssetFolderThumbnailView::collapseButton(const ChildFrame& frame) const
    {
        const QRect last = frame.rects.last();
        return QRect(QPoint(last.right() - m_config.expandButton.width + 1, last.top()), QPoint(last.right(), last.bottom()));
    }

    void AssetFolderThumbnailView::paintEvent(QPaintEvent* event)
    {
        QAbstractItemView::paintEvent(event);
        // Catches a model that has rows but no layout yet, for example after reset emptied the
        // cache. It must come before the loops below, which draw only what the cache holds.
        if (model() && m_itemGeometries.isEmpty() && model()->rowCount(QModelIndex()) > 0)
        {
            updateGeometries();
        }
        QPainter painter(viewport());
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.fillRect(viewport()->rect(), palette().window());
        painter.setFont(font());
        painter.translate(-horizontalOffset(), -verticalOffset());

        for (const ChildFrame& frame : m_childFrames)
        {
            for (const QRect& band : frame.rects)
            {
                painter.setPen(m_config.childFrame.borderColor);
                painter.setBrush(m_config.childFrame.backgroundColor);
                painter.drawRect(band);
            }
            if (!frame.rects.isEmpty())
            {
                AssetFolderThumbnailViewDelegate::drawExpandButton(&painter, collapseButton(frame), false, m_config.expandButton);
            }
        }

        const QRect visible = viewport()->rect().translated(horizontalOffset(), verticalOffset());
        for (auto it = m_itemGeometries.cbegin(); it != m_itemGeometries.cend(); ++it)
        {
            if (!it.value().intersects(visible))
            {
                continue;
            }
            QStyleOptionViewItem option;
            option.initFrom(this);
            option.palette = palette();
            option.font = font();
            option.fontMetrics = fontMetrics();
            option.rect = it.value();
            option.state = QStyle::State_None;
            if (selectionModel() && selectionModel()->isSelected(it.key()))
            {
                option.state |= QStyle::State_Selected;
            }
            // The arrow flags tell the delegate whether an expandable tile is open (up) or closed
            // (down); other tiles carry neither.
            if (isExpandable(it.key()))
            {
                option.state |= m_expandedItems.contains(it.key()) ? QStyle::State_UpArrow : QStyle::State_DownArrow;
            }
            m_delegate->paint(&painter, option, it.key());
        }

        if (m_rubberBandActive && m_queuedPress)
        {
            // The press and mouse positions are viewport coordinates, so the scroll translation
            // must go first.
            painter.resetTransform();
            painter.setPen(m_rubberBandOutline);
            painter.setBrush(m_rubberBandFill);
            painter.drawRect(QRect(m_queuedPress->pos(), m_mousePosition).normalized());
        }
    }

    // Nothing is selected yet: a click, a drag and a rubber band begin alike, and selecting now
    // could break up a multiple selection about to be dragged. The event is copied because Qt's
    // own object does not outlive its delivery.
    void AssetFolderThumbnailView::mousePressEvent(QMouseEvent* event)
    {
        m_queuedPress = std::make_unique<QMouseEvent>(event->type(), event->localPos(), event->windowPos(), event->screenPos(),
                                                      event->button(), event->buttons(), event->modifiers());
    }

    void AssetFolderThumbnailView::mouseMoveEvent(QMouseEvent* event)
    {
        m_mousePosition = event->pos();
        if (!m_queuedPress || m_rubberBandActive)
        {
            return;
        }
        const QModelIndex pressed = indexAt(m_queuedPress->pos());
        if (pressed.isValid())
        {
            // Only the left button drags, and only past the set distance: if that is 10, a move of
            // 6 right and 4 down just starts it.
            if (m_queuedPress->button() == Qt::LeftButton &&
                (m_mousePosition - m_queuedPress->pos()).manhattanLength() >= QApplication::startDragDistance())
            {
                const QModelIndex item = pressed.sibling(pressed.row(), 0);
                QModelIndexList indexes;
                if (selectionModel()->isSelected(item))
                {
                    indexes = selectionModel()->selectedIndexes();
                }
                else
                {
                    indexes.append(item);
                }
                // The drag uses the press up: its loop takes the release, which this view then never sees.
                const QPointer<AssetFolderThumbnailView> self(this);
                StartCustomDrag(indexes, defaultDropAction());
                if (self)
                {
                    m_queuedPress.reset();
                }
            }
            return;
        }
        // The starting point from which each timer tick computes afresh when Shift or Ctrl is
        // held. A rubber band begins with the first move on free ground, without a minimum
        // distance.
        m_selectionAtPress = selectionModel() ? selectionModel()->selection() : QItemSelection();
        m_rubberBandTimer->start(m_rubberBandInterval);
        m_rubberBandActive = true;
        update();
    }

    // Builds the selection from scratch on each call, so a tile the band has left again returns to
    // its state at the press with Shift or Ctrl, and to unselected otherwise. A listener may
    // delete the view here; the callers check for that.
    void AssetFolderThumbnailView::selectRubberBand()
    {
        if (!m_queuedPress || !selectionModel())
        {
            return;
        }
        const QRect band = QRect(m_queuedPress->pos(), m_mousePosition).normalized();
        QItemSelection selection;
        for (auto it = m_itemGeometries.cbegin(); it != m_itemGeometries.cend(); ++it)
        {
            if (it.value().translated(-horizontalOffset(), -verticalOffset()).intersects(band))
            {
                // One range per tile, because a range cannot span parents and the band may cover
                // top-level items and children together.
                selection.select(it.key(), it.key());
            }
        }
        // Read live, not from the press, so a key pressed or released during the gesture changes
        // the result.
        const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
        if (onlyModifier(modifiers, Qt::ShiftModifier))
        {
            // Adds the band to the old selection: with A and B selected and B and C covered, saved
            // shrinks to A and the result is A, B and C. Removing the overlap first keeps B from
            // being listed twice.
            QItemSelection saved = m_selectionAtPress;
            saved.merge(selection, QItemSelectionModel::Deselect);
            selection.merge(saved, QItemSelectionModel::Select);
        }
        else if (onlyModifier(modifiers, Qt::ControlModifier))
        {
            // Inverts the covered tiles: with A and B selected before and B and C covered, the
            // result is A and C.
            selection.merge(m_selectionAtPress, QItemSelectionModel::Toggle);
        }
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    void AssetFolderThumbnailView::mouseReleaseEvent(QMouseEvent* event)
    {
        // Listeners of the selection changed below may close the view.
        const QPointer<AssetFolderThumbnailView> self(this);
        if (m_rubberBandActive)
        {
            // One more pass, since the mouse may have moved after the last timer tick.
            selectRubberBand();
            if (!self)
            {
                return;
            }
            update();
        }
        else if (m_queuedPress)
        {
            processQueuedPress();
            if (!self)
            {
                return;
            }
        }
        // The gesture ends here whichever way it went; a press left behind would let a later move
        // start a drag from it. The release after a double click on a tile finds no press and
        // comes straight here.
        m_queuedPress.reset();
        m_selectionAtPress.clear();
        m_rubberBandTimer->stop();
        m_rubberBandActive = false;
        const BaseHandlersSelectNothing guard(this);
        QAbstractItemView::mouseReleaseEvent(event);
    }

    // Carries out the stored press as a click, testing in a fixed order: buttons that open a tile,
    // tiles, buttons that close a band, background. Opening buttons come first because they lie
    // inside their tile's own rectangle. The caller makes sure that a press is stored.
    void AssetFolderThumbnailView::processQueuedPress()
    {
        // Taken over: a listener of the selection may drop the queued press meanwhile.
        const std::unique_ptr<QMouseEvent> press = std::move(m_queuedPress);
        const QPointer<AssetFolderThumbnailView> self(this);
        const QPoint p = press->pos() + QPoint(horizontalOffset(), verticalOffset());
        for (auto it = m_itemGeometries.cbegin(); it != m_itemGeometries.cend(); ++it)
        {
            if (!isExpandable(it.key()) || m_expandedItems.contains(it.key()))
            {
                continue;
            }
            const QRect& r = it.value();
            // A strip at the tile's right edge, as high as the tile is wide: a tile at x 10 to 109
            // with top 10 and a button width of 20 gives x 90 to 109 and y 10 to 109.
            const QRect button(QPoint(r.right() - m_config.expandButton.width + 1, r.top()), QPoint(r.right(), r.top() + r.right() - r.left()));
            if (button.contains(p))
            {
                m_expandedItems.insert(it.key());
                scheduleDelayedItemsLayout();
                return;
            }
        }
        QItemSelectionModel* selection = selectionModel();
        const QModelIndex item = indexAtPos(p);
        if (item.isValid())
        {
            if (selection && selectionMode() == QAbstractItemView::ExtendedSelection)
            {
                const Qt::KeyboardModifiers modifiers = press->modifiers();
                const bool right = press->button() == Qt::RightButton;
                const bool wasSelected = selection->isSelected(item);
                if (onlyModifier(modifiers, Qt::ControlModifier))
                {
                    // With the right button Ctrl only adds, so the clicked tile is not taken out
                    // of the selection.
                    selection->select(item, right ? QItemSelectionModel::Select : QItemSelectionModel::Toggle);
                }
                else if (onlyModifier(modifiers, Qt::ShiftModifier))
                {
                    // A range runs among the clicked tile's siblings. The current item anchors it only when it is one of
                    // them: a selection the browser made itself leaves none, and one in an opened tile's band lies under
                    // another parent, whose rows would be taken for the clicked tile's.
                    const QModelIndex current = selection->currentIndex();
                    // Without a usable anchor the range starts at the first sibling: a Shift-click
                    // on row 3 then covers rows 0 to 3.
                    const QModelIndex anchor = selection->hasSelection() && current.isValid() && current.parent() == item.parent()
                        ? current
                        : item.sibling(0, item.column());
                    const QModelIndex from = anchor.row() < item.row() ? anchor : item;
                    const QModelIndex to = anchor.row() < item.row() ? item : anchor;
                    if (anchor.row() != item.row())
                    {
                        // Shift on a tile that is already selected takes the range out: with the
                        // anchor at row 2 and a selected row 5, rows 2 to 5 are deselected. The
                        // right button adds them instead.
                        const QItemSelectionModel::SelectionFlags flag =
                            wasSelected && !right ? QItemSelectionModel::Deselect : QItemSelectionModel::Select;
                        // One change for the whole range: each would reach the listeners, which may close the view.
                        QItemSelection range;
                        for (int row = from.row(); row <= to.row(); ++row)
                        {
                            const QModelIndex index = model()->index(row, 0, from.parent());
                            range.select(index, index);
                        }
                        selection->select(range, flag);
                    }
                }
                else if (!wasSelected)
                {
                    selection->select(item, QItemSelectionModel::ClearAndSelect);
                }
            }
            if (!self)
            {
                return;
            }
            update();
            const BaseHandlersSelectNothing guard(this);
            // The base handler makes the clicked tile the current item. It has to run after the
            // selection code, which needs the previous current item as the anchor of a Shift
            // range.
            QAbstractItemView::mousePressEvent(press.get());
            return;
        }
        for (const ChildFrame& frame : m_childFrames)
        {
            if (frame.rects.isEmpty())
            {
                continue;
            }
            const QRect last = frame.rects.last();
            // The hit area reaches as far down as the button is wide in the other direction.
            const QRect hit(QPoint(last.right() - m_config.expandButton.width + 1, last.top()),
                            QPoint(last.right(), last.top() + last.width()));
            if (hit.contains(p))
            {
                m_expandedItems.remove(frame.parent);
                scheduleDelayedItemsLayout();
                return;
            }
        }
        // A click on free ground clears the selection whatever modifiers are held; deselected is
        // sent only when there was something to clear.
        if (selection && selection->hasSelection())
        {
            selection->clearSelection();
            if (!self)
            {
                return;
            }
            Q_EMIT deselected();
            if (self)
            {
                update();
            }
        }
    }

    void AssetFolderThumbnailView::mouseDoubleClickEvent(QMouseEvent* event)
    {
        const QModelIndex item = indexAt(event->pos());
        if (item.isValid())
        {
            // Replaces the selection and sends doubleClicked itself; the base handler is left out,
            // as it could send the signal a second time.
            selectionModel()->select(item, QItemSelectionModel::ClearAndSelect);
            Q_EMIT doubleClicked(item);
            return;
        }
        QAbstractItemView::mouseDoubleClickEvent(event);
    }

    void AssetFolderThumbnailView::contextMenuEvent(QContextMenuEvent* event)
    {
        Q_EMIT contextMenu(indexAtPos(event->pos() + QPoint(horizontalOffset(), verticalOffset())));
    }

    // exec returns only after the drop or cancel, and the view may be deleted meanwhile, so no
    // member is used after it. The drag offers copying whatever actions are passed in, and does
    // not start when the model supplies no data.
    void AssetFolderThumbnailView::StartCustomDrag(const QModelIndexList& indexes, Qt::DropActions)
    {
        QMimeData* data = model() ? model()->mimeData(indexes) : nullptr;
        if (!data)
        {
            return;
        }
        auto* drag = new QDrag(this);
        drag->setPixmap(QPixmap::fromImage(CreateDragImage(indexes)));
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

    // Draws the first item as a small tile and hints at the others with plates behind it: two
    // items give one plate, three or more give two.
    QImage AssetFolderThumbnailView::CreateDragImage(const QModelIndexList& indexes) const
    {
        if (indexes.isEmpty())
        {
            return QImage();
        }
        const QModelIndex first = indexes.first();
        const auto& t = thumbnailOf(m_config, first);
        QImage image(44, 56, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // A new QImage holds undefined pixels. Source mode overwrites them with transparency; the
        // default mode would blend a transparent colour and leave them as they were.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(image.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const bool selected = selectionModel() && selectionModel()->isSelected(first);
        painter.setPen(QPen(selected ? t.selectedBorderColor : t.borderColor, selected ? t.selectedBorderThickness : t.borderThickness,
                            Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(QColor(QStringLiteral("#555")));
        if (indexes.size() > 2)
        {
            painter.setOpacity(0.5);
            painter.drawRoundedRect(QRectF(7, 16, 36, 36), 1, 1);
        }
        if (indexes.size() > 1)
        {
            painter.setOpacity(1);
            painter.drawRoundedRect(QRectF(3, 12, 36, 36), 1, 1);
        }
        painter.setOpacity(1);
        // Half the pen lies outside an outline, so the tile is inset by half the thicker border:
        // with thickness 2 the rectangle is 34 wide at x 1 and its stroke stays within 0 to 36.
        // Using the larger border keeps the tile's size the same, selected or not.
        const double e = qMax(t.borderThickness, t.selectedBorderThickness) / 2;
        painter.setBrush(t.backgroundColor);
        painter.drawRoundedRect(QRectF(0 + e, 9 + e, 36 - 2 * e, 36 - 2 * e), t.borderRadius, t.borderRadius);
        const QRect imageRect(QPoint(5, 14), QPoint(30, 39));
        const QIcon icon = AssetFolderThumbnailViewDelegate::decorationIcon(first, imageRect.size());
        if (!icon.isNull())
        {
            icon.paint(&painter, imageRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        }
        if (first.data(AssetFolderThumbnailRoles::TopLevel).toBool() && first.data(Qt::StatusTipRole).isValid())
        {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AssetFolderThumbnailViewDelegate::statusBoxColor());
            painter.drawRect(int(35 - t.borderThickness + 1 - 16), int(t.borderThickness + 9), 16, 16);
        }
        return image;
    }

    // Forgets the press, so the coming release no longer acts as a click. During a rubber band,
    // selectRubberBand then returns early and the outline is no longer drawn.
    void AssetFolderThumbnailView::ClearQueuedMouseEvent()
    {
        m_queuedPress.reset();
    }

    void AssetFolderThumbnailView::polish(const Config& config)
    {
        // Tiles are measured here and painted by the delegate, so both must hold the same
        // settings. New sizes count from the next layout.
        m_config = config;
        m_delegate->polish(config);
    }

    bool AssetFolderThumbnailView::polish(Style* style, QWidget* widget, const ScrollBar::Config& scrollBarConfig,
                                          const Config& config)
    {
        // Any other widget is left untouched and reported with false.
        auto* view = qobject_cast<AssetFolderThumbnailView*>(widget);
        if (!view)
        {
            return false;
        }
        ScrollBar::polish(style, view, scrollBarConfig);
        view->polish(config);
        if (style)
        {
            style->repolishOnSettingsChange(view);
        }
        return true;
    }
} // namespace VqQtComponents
