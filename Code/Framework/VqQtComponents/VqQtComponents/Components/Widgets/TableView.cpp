/*
 * Grows the selected row of a table until its word-wrapped text fits, and supplies the style's
 * hooks for drawing and measuring the header. A selection change or a resize of the view or a
 * column leads to selectRow, which maps the index down to the innermost model, has the delegate
 * measure the cells there and stores the height in the model. The model announces the change with
 * dataChanged and answers the size-hint role with that height when the view lays its rows out
 * again. The row number lives in the model, in its own numbering, so sorting or filtering in a
 * proxy does not disturb it.
 */
#include <VqQtComponents/Components/Widgets/TableView.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleManager.h>

#include <QHeaderView>
#include <QPainter>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStyleOptionHeader>
#include <QTextLayout>
#include <QTimer>

namespace VqQtComponents
{
    namespace
    {
        // Steps through QSortFilterProxyModel layers only; another kind of proxy ends the walk and
        // is returned itself. A null model returns null, because qobject_cast of null is null.
        const QAbstractItemModel* innermost(const QAbstractItemModel* model)
        {
            while (const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(model))
            {
                model = proxy->sourceModel();
            }
            return model;
        }

        // The text laid out word-wrapped in lines of `lineWidth`; the heights of its lines.
        QVector<qreal> wrappedLineHeights(const QString& text, const QFont& font, qreal lineWidth)
        {
            QTextLayout layout(text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            QVector<qreal> heights;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            {
                // The width has to be set before the next createLine, since it decides how much
                // text this line takes and where the following one starts.
                line.setLineWidth(lineWidth);
                heights.append(line.height());
            }
            layout.endLayout();
            return heights;
        }

        // Prefers the style manager's base style for the widget and falls back to the widget's own
        // style when there is no manager or no base style.
        const QStyle* styleFor(const QWidget* widget)
        {
            QStyle* base = StyleManager::instance() ? StyleManager::baseStyle(widget) : nullptr;
            return base ? base : widget->style();
        }
    } // namespace

    TableView::TableView(QWidget* parent)
        : QTreeView(parent)
        , m_previousSelectionMode(selectionMode())
    {
        setAlternatingRowColors(false);
        setSelectionBehavior(SelectRows);
        setAllColumnsShowFocus(true);
        header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // setItemDelegate takes no ownership; the delegate is deleted with the view because the
        // view is its parent.
        setItemDelegate(new TableViewItemDelegate(this));
        // Wrapped text depends on the column width, so a resized section means the expanded row
        // must be measured again.
        connect(header(), &QHeaderView::sectionResized, this, &TableView::handleResize);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(DragDrop);
        setDropIndicatorShown(true);
        // Drops overwrite the item they land on instead of being inserted between rows.
        setDragDropOverwriteMode(true);
    }

    bool TableView::expandOnSelection() const
    {
        return m_expandOnSelection;
    }

    void TableView::setExpandOnSelection(bool expand)
    {
        // The early return protects the saved mode: a second call with true would otherwise store
        // SingleSelection as the previous mode, and turning expansion off could no longer restore,
        // say, ExtendedSelection.
        if (expand == m_expandOnSelection)
        {
            return;
        }
        if (expand)
        {
            m_previousSelectionMode = selectionMode();
            setSelectionMode(SingleSelection);
        }
        else
        {
            setSelectionMode(m_previousSelectionMode);
        }
        m_expandOnSelection = expand;
        if (!expand)
        {
            // Turned off, the expanded row goes back to one line.
            selectRow(QModelIndex());
        }
        else if (selectionModel() && !selectionModel()->selectedRows(0).isEmpty())
        {
            selectRow(selectionModel()->selectedRows(0).first());
        }
    }

    // Does nothing unless the view has both a TableViewItemDelegate and a TableViewModel at the
    // bottom of its proxies. An invalid index collapses the expanded row.
    void TableView::selectRow(const QModelIndex& index)
    {
        auto* delegate = qobject_cast<TableViewItemDelegate*>(itemDelegate());
        TableViewModel* model = getTableViewModel();
        if (!delegate || !model)
        {
            return;
        }
        // The one-line height is cached across calls, so it is dropped first; otherwise a changed
        // font or style would still be measured with the old value.
        delegate->clearCachedValues();
        if (!index.isValid())
        {
            model->setSelectedRowHeight(-1, -1);
            return;
        }
        // Both the measuring and the stored row use the innermost model's numbering. If a proxy
        // shows source row 5 at row 0, selecting row 0 stores 5.
        const QModelIndex source = mapToTableViewModel(index);
        const int height = delegate->sizeHintForSelectedRow(source, this);
        model->setSelectedRowHeight(source.row(), height);
    }

    void TableView::handleResize()
    {
        // Re-measures an expanded row; without expansion there is none, and measuring would make one.
        if (!m_expandOnSelection || !getTableViewModel() || !selectionModel())
        {
            return;
        }
        const QModelIndexList rows = selectionModel()->selectedRows(0);
        if (!rows.isEmpty())
        {
            selectRow(rows.first());
        }
    }

    bool TableView::dataModelSupportsIsSelectedRole() const
    {
        return getTableViewModel() != nullptr;
    }

    TableViewModel* TableView::getTableViewModel() const
    {
        // The const_cast only removes the const that innermost added; model() handed out a
        // non-const pointer.
        return qobject_cast<TableViewModel*>(const_cast<QAbstractItemModel*>(innermost(model())));
    }

    // Walks the same proxies as innermost, translating the index at each layer. An invalid index
    // stays invalid all the way down.
    QModelIndex TableView::mapToTableViewModel(QModelIndex index) const
    {
        const QAbstractItemModel* current = model();
        while (const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(current))
        {
            index = proxy->mapToSource(index);
            current = proxy->sourceModel();
        }
        return qobject_cast<const TableViewModel*>(current) ? index : QModelIndex();
    }

    void TableView::resizeEvent(QResizeEvent* event)
    {
        QTreeView::resizeEvent(event);
        handleResize();
    }

    void TableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
    {
        QTreeView::selectionChanged(selected, deselected);
        // The expansion runs once control is back in the event loop, so the row's dataChanged is
        // not emitted in the middle of the selection change. It therefore reads the flag and the
        // selection as they are by then, not the arguments of this call. With the view as context
        // object, the call is dropped if the view is destroyed first.
        QTimer::singleShot(0, this, [this]() {
            if (m_expandOnSelection)
            {
                const QModelIndexList indexes = selectedIndexes();
                selectRow(indexes.isEmpty() ? QModelIndex() : indexes.first());
            }
        });
    }

    void TableView::updateGeometries()
    {
        if (auto* delegate = qobject_cast<TableViewItemDelegate*>(itemDelegate()))
        {
            // Called before the base class computes the geometries, so that a derived delegate can
            // still influence them.
            delegate->geometriesUpdating(this);
        }
        QTreeView::updateGeometries();
    }

    TableView::Config TableView::defaultConfig()
    {
        // The last colour is in #AARRGGBB form: white with an alpha of 16 out of 255.
        return Config{ 1, QColor(QStringLiteral("#dddddd")), 1.0, QColor(QStringLiteral("#94D2FF")),
                       QColor(QStringLiteral("#10ffffff")) };
    }

    TableView::Config TableView::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        settings.beginGroup(QStringLiteral("HeaderView"));
        readConfigValue(settings, QStringLiteral("BorderWidth"), config.borderWidth);
        readConfigValue(settings, QStringLiteral("BorderColor"), config.borderColor);
        readConfigValue(settings, QStringLiteral("FocusBorderWidth"), config.focusBorderWidth);
        readConfigValue(settings, QStringLiteral("FocusBorderColor"), config.focusBorderColor);
        readConfigValue(settings, QStringLiteral("FocusFillColor"), config.focusFillColor);
        // Closes the group opened above; left open, it would prefix every later key read from the
        // same settings object.
        settings.endGroup();
        return config;
    }

    bool TableView::polish(Style* style, QWidget* widget, const ScrollBar::Config& scrollBarConfig, const Config&)
    {
        if (!qobject_cast<TableView*>(widget))
        {
            return false;
        }
        ScrollBar::polish(style, widget, scrollBarConfig);
        return true;
    }

    bool TableView::unpolish(Style* style, QWidget* widget, const ScrollBar::Config& scrollBarConfig, const Config&)
    {
        auto* view = qobject_cast<TableView*>(widget);
        if (!view)
        {
            return false;
        }
        ScrollBar::unpolish(style, widget, scrollBarConfig);
        // Puts the indentation back to the style's default. The cached row height is dropped below
        // as well, because it was measured with the style being removed.
        view->resetIndentation();
        if (auto* delegate = qobject_cast<TableViewItemDelegate*>(view->itemDelegate()))
        {
            delegate->clearCachedValues();
        }
        return true;
    }

    // Returns true only when it has painted the section: the header must be enabled and the
    // pointer over the widget. Otherwise it returns false and leaves the painter untouched.
    bool TableView::drawHeader(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                               const Config& config)
    {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (!header || !(header->state & QStyle::State_Enabled) || !widget || !widget->testAttribute(Qt::WA_UnderMouse))
        {
            return false;
        }
        painter->save();
        // The qualified call goes straight to QProxyStyle's drawing without virtual dispatch, so
        // an override in Style is not entered again from here.
        style->QProxyStyle::drawControl(QStyle::CE_Header, option, painter, widget);
        painter->restore();
        if (header->section != 0)
        {
            const QRect& r = option->rect;
            painter->save();
            painter->setPen(Qt::NoPen);
            painter->setBrush(config.borderColor);
            // QRect built from two points includes both corners, hence the -1. With left 100, top
            // 0, bottom 23 and a border width of 1, the separator covers x 100 to 100 and y 1 to
            // 22.
            painter->drawRect(QRect(QPoint(r.left(), r.top() + 1), QPoint(r.left() + config.borderWidth - 1, r.bottom() - 1)));
            painter->restore();
        }
        return true;
    }

    bool TableView::drawFrameFocusRect(const Style*, const QStyleOption*, QPainter*, const Config&)
    {
        return true;
    }

    // Leaves the answer to the view's delegate, so a derived delegate can place the parts of an
    // item. Without a TableView or a TableViewItemDelegate the result is a null rectangle.
    QRect TableView::itemViewItemRect(const Style* style, QStyle::SubElement element, const QStyleOptionViewItem* option,
                                      const QWidget* widget, const Config& config)
    {
        const auto* view = qobject_cast<const TableView*>(widget);
        const auto* delegate = view ? qobject_cast<const TableViewItemDelegate*>(view->itemDelegate()) : nullptr;
        return delegate ? delegate->itemViewItemRect(style, element, option, widget, config) : QRect();
    }

    QSize TableView::sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                      const QSize&, const QWidget* widget, const Config&)
    {
        const auto* headerView = qobject_cast<const QHeaderView*>(widget);
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (type != QStyle::CT_HeaderSection || !headerView || headerView->orientation() != Qt::Horizontal || !header)
        {
            return QSize(-1, -1);
        }
        const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, option, widget);
        const bool hasIcon = !header->icon.isNull();
        const int iconSize = hasIcon ? style->pixelMetric(QStyle::PM_SmallIconSize, option, widget) : 0;
        const int iconMargin = hasIcon ? margin : 0;
        // Without Qt::TextSingleLine in the flags, newlines in the header text count as line
        // breaks and add to the height.
        const QSize text = header->fontMetrics.size(0, header->text);
        // With a margin of 4, no icon and text of 50 by 14, the width is 4 + 4 + 50 + 16 = 74 and
        // the height 14 + 8 = 22. A sort indicator then adds the height plus a margin, 22 + 4, for
        // a width of 100.
        QSize size(iconMargin + iconSize + margin + (header->text.isNull() ? 0 : margin) + text.width() + 16,
                   qMax(iconSize, text.height()) + 2 * margin);
        if (header->sortIndicator != QStyleOptionHeader::None)
        {
            if (header->orientation == Qt::Horizontal)
            {
                size.rwidth() += size.height() + margin;
            }
            else
            {
                size.rheight() += size.width() + margin;
            }
        }
        return size;
    }

    TableViewModel::TableViewModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
        // The expanded row is kept as a row number, which rows that come or go before it would hand to another item.
        connect(this, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid() && m_selectedRow != -1 && first <= m_selectedRow)
            {
                m_selectedRow += last - first + 1;
            }
        });
        connect(this, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
            if (parent.isValid() || m_selectedRow == -1 || m_selectedRow < first)
            {
                return;
            }
            // A removed expanded row takes the expansion with it. A row below the removed block
            // moves up: with rows 1 to 2 gone, row 5 becomes 3.
            if (m_selectedRow <= last)
            {
                m_selectedRow = -1;
                m_selectedRowHeight = -1;
            }
            else
            {
                m_selectedRow -= last - first + 1;
            }
        });
        connect(this, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex& source, int start, int end, const QModelIndex& destination, int row) {
                    if (source.isValid() || destination.isValid() || m_selectedRow == -1)
                    {
                        return;
                    }
                    // Rows start to end went to before row, counted before the move.
                    const int count = end - start + 1;
                    // The destination is turned into a row counted after the block was taken out.
                    // Moving rows 1 to 2 before row 5 gives count 2 and target 3, so an expanded
                    // row 1 ends at 3.
                    const int target = row > end ? row - count : row;
                    if (m_selectedRow >= start && m_selectedRow <= end)
                    {
                        m_selectedRow = target + (m_selectedRow - start);
                        return;
                    }
                    // A row outside the block is first renumbered as if the block were gone, then
                    // pushed down if the block lands at or before it. In the same move, row 4
                    // becomes 2, which is less than target 3, and stays 2. Moving rows 3 to 4
                    // before row 1 sends row 1 to 3.
                    const int withoutBlock = m_selectedRow > end ? m_selectedRow - count : m_selectedRow;
                    m_selectedRow = withoutBlock >= target ? withoutBlock + count : withoutBlock;
                });
        // A layout change (a model sorting itself) may put any item at any row: the item is followed instead.
        connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, [this]() {
            m_followingLayoutChange = m_selectedRow != -1;
            // A persistent index is updated by the model during the layout change, so afterwards
            // it tells the item's new row. The flag separates "no row was expanded" from "the
            // expanded item is gone", since the index is invalid in both cases.
            m_selectedBeforeLayout = m_followingLayoutChange ? QPersistentModelIndex(index(m_selectedRow, 0)) : QPersistentModelIndex();
        });
        connect(this, &QAbstractItemModel::layoutChanged, this, [this]() {
            if (!m_followingLayoutChange)
            {
                return;
            }
            m_followingLayoutChange = false;
            if (m_selectedBeforeLayout.isValid())
            {
                m_selectedRow = m_selectedBeforeLayout.row();
            }
            else
            {
                m_selectedRow = -1;
                m_selectedRowHeight = -1;
            }
            // Released so that the model does not go on tracking an index nobody reads.
            m_selectedBeforeLayout = QPersistentModelIndex();
        });
    }

    void TableViewModel::setSelectedRowHeight(int row, int height)
    {
        const int oldRow = m_selectedRow;
        const int oldHeight = m_selectedRowHeight;
        // With 5 rows, row 7 becomes 4. In an empty model the limit is -1, so whatever row is
        // given, none is stored.
        row = qMin(row, rowCount() - 1);
        if (row < 0)
        {
            m_selectedRow = -1;
            m_selectedRowHeight = -1;
        }
        else
        {
            m_selectedRow = row;
            m_selectedRowHeight = height;
        }
        // The new state is stored before either signal, because receivers may call data() at once:
        // the old row must already answer without a height and the new one with it.
        const int lastColumn = columnCount() - 1;
        if (oldRow != -1 && oldRow != m_selectedRow)
        {
            Q_EMIT dataChanged(index(oldRow, 0), index(oldRow, lastColumn), { Qt::SizeHintRole });
        }
        // Storing the same row and height again emits nothing, which spares the views a needless
        // layout.
        if (m_selectedRow != -1 && (m_selectedRow != oldRow || m_selectedRowHeight != oldHeight))
        {
            Q_EMIT dataChanged(index(m_selectedRow, 0), index(m_selectedRow, lastColumn), { Qt::SizeHintRole });
        }
    }

    int TableViewModel::selectedRowHeight() const
    {
        return m_selectedRowHeight;
    }

    QVariant TableViewModel::data(const QModelIndex& index, int role) const
    {
        // Once hasIndex has passed, the row is 0 or more, so the comparisons below cannot match
        // the -1 that stands for no expanded row.
        if (!hasIndex(index.row(), index.column(), index.parent()))
        {
            return QVariant();
        }
        if (role == IsSelectedRole)
        {
            return m_selectedRow == index.row();
        }
        if (role == Qt::SizeHintRole && index.row() == m_selectedRow)
        {
            // Only the height is prescribed; the width of -1 leaves that dimension unset.
            return QSize(-1, m_selectedRowHeight);
        }
        return QVariant();
    }

    // Belongs to Qt's model reset, after which the old row number no longer refers to a known
    // item. No dataChanged is needed, as the reset itself makes views start afresh.
    void TableViewModel::resetInternalData()
    {
        m_selectedRow = -1;
        m_selectedRowHeight = -1;
    }

    TableViewItemDelegate::TableViewItemDelegate(TableView* view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    void TableViewItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
    {
        {
            // Icons made while filling the option are the table's, not some other widget's.
            Style::DrawWidgetSentinel sentinel(option->widget ? option->widget : m_view.data());
            QStyledItemDelegate::initStyleOption(option, index);
        }
        if (option->state & QStyle::State_Selected)
        {
            // Wrapping is tied to the selected state, so measuring code chooses between one line
            // and wrapped text by setting or clearing State_Selected before calling this.
            option->features |= QStyleOptionViewItem::WrapText;
        }
        if (m_view)
        {
            // Set after the base call, so the view's font wins over a font the model supplies
            // through Qt::FontRole.
            option->font = m_view->font();
        }
    }

    void TableViewItemDelegate::clearCachedValues()
    {
        m_unexpandedRowHeight = -1;
    }

    // Measures the first index it is asked about and returns that height for every later index
    // until clearCachedValues. The widget must not be null.
    int TableViewItemDelegate::unexpandedRowHeight(const QModelIndex& index, const QWidget* widget) const
    {
        if (m_unexpandedRowHeight >= 0)
        {
            return m_unexpandedRowHeight;
        }
        QStyleOptionViewItem option;
        option.initFrom(widget);
        option.state &= ~QStyle::State_Selected;
        option.widget = widget;
        initStyleOption(&option, index);
        m_unexpandedRowHeight = widget->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(-1, -1), widget).height();
        return m_unexpandedRowHeight;
    }

    // The row is as tall as its tallest visible cell: heights of 20, 54 and 37 give 54. An invalid
    // index gives -1, and a row whose columns are all hidden gives 0.
    int TableViewItemDelegate::sizeHintForSelectedRow(const QModelIndex& index, const TableView* view) const
    {
        if (!index.isValid())
        {
            return -1;
        }
        int height = 0;
        for (int column = 0; column < view->header()->count(); ++column)
        {
            // A hidden column has no width: its text measured at none would wrap at every word and stretch
            // the row for a cell nobody sees.
            if (view->header()->isSectionHidden(column))
            {
                continue;
            }
            const QModelIndex cell = column == index.column() ? index : index.sibling(index.row(), column);
            height = qMax(height, sizeHintForSelectedIndex(cell, view));
        }
        return height;
    }

    int TableViewItemDelegate::sizeHintForSelectedIndex(const QModelIndex& index, const TableView* view) const
    {
        const QStyle* style = styleFor(view);
        const int width = view->header()->sectionSize(index.column());
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.state |= QStyle::State_Selected;
        option.widget = view;
        // The column width goes into the option before the style is asked, so that the contents
        // are measured against the cell's real width.
        option.rect = QRect(0, 0, width, 1);
        initStyleOption(&option, index);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, view);

        // Only the first line's height is used, as the height of a single line of text; the font
        // metrics stand in when the layout yields no line.
        const QVector<qreal> oneLine = wrappedLineHeights(option.text, option.font, width - 2 * margin - 2);
        const int lineHeight = oneLine.isEmpty() ? QFontMetrics(option.font).height() : int(oneLine.first());
        const int unexpanded = unexpandedRowHeight(index, view);
        const int contents = style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(-1, -1), view).height();

        qreal wrapped = 0;
        for (qreal line : wrappedLineHeights(option.text, option.font, width - 2 * margin - 6))
        {
            wrapped += line;
        }
        // The padding is what a one-line row has beyond its text, rounded to an even number so
        // that it can be split equally above and below.
        int pad = unexpanded - lineHeight;
        pad -= pad % 2;
        // With an unexpanded height of 24 and a line height of 15, the padding is 9, rounded to 8.
        // Three wrapped lines need 45, more than 24, so the row becomes 8 + 45 = 53. Text that
        // fits within 24 takes the other branch and never gets less than the unexpanded height.
        if (unexpanded >= wrapped)
        {
            return qMax(contents + pad, unexpanded);
        }
        return int(pad + wrapped);
    }

    // The model type is checked first because the role is just Qt::UserRole + 1, a number another
    // model may use for something else. A proxy's index works too, as sorting proxies pass data
    // requests on to their source.
    bool TableViewItemDelegate::isSelected(const QModelIndex& index) const
    {
        return m_view && m_view->dataModelSupportsIsSelectedRole() && index.data(TableViewModel::IsSelectedRole).toBool();
    }

    // The default has no placement of its own and returns a null rectangle; derived delegates
    // override it.
    QRect TableViewItemDelegate::itemViewItemRect(const Style*, QStyle::SubElement, const QStyleOptionViewItem*, const QWidget*,
                                                  const TableView::Config&) const
    {
        return QRect();
    }

    // An empty hook for derived delegates, called by TableView::updateGeometries each time the
    // view recomputes its geometries.
    void TableViewItemDelegate::geometriesUpdating(TableView*)
    {
    }
} // namespace VqQtComponents
