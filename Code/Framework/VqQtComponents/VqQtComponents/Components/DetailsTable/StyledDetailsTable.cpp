/*
 * Shows a table in which the selected row grows to hold a block of details below its cells. The
 * view decides when heights are measured again: at once for rows whose selection changes, and
 * through a zero-interval timer after inserts, layout changes and column resizing. The delegate
 * adds the block to the size hint and, while cells are painted, collects one block per row; the
 * view draws these after the cells and then clears them. The style keeps text and icons of a
 * selected item out of the space that the details take.
 */
#include <VqQtComponents/Components/DetailsTable/StyledDetailsTable.h>

#include <VqQtComponents/Components/DetailsTable/StyledDetailsTableModel.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

namespace VqQtComponents
{
    namespace
    {
        // Pixels left free at the left edge and before the right end of the columns.
        constexpr int DetailsInset = 20;
        // Extra height around the details text; sizeHint also uses it as extra width for cells
        // with a decoration.
        constexpr int DetailsPadding = 40;
        constexpr int DecorationShift = 20;

        // Details are read from column 0, so every cell of a row leads to the same text.
        QVariant detailsOf(const QModelIndex& index)
        {
            return index.sibling(index.row(), 0).data(StyledDetailsTableModel::DetailsRole);
        }

        bool detailsOnly(const QModelIndex& index)
        {
            return index.data(StyledDetailsTableModel::DetailsOnlyRole).toBool();
        }

        // The height the selected row's details take, read from the view of the option.
        int selectedDetailsHeight(const QStyleOption* option, const QWidget* widget)
        {
            // Gives 0 for any other kind of view or delegate and for items that are not selected,
            // so the style leaves their rectangles at full height.
            auto* view = qobject_cast<const StyledDetailsTableView*>(widget);
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            auto* delegate = view ? qobject_cast<StyledDetailsTableDelegate*>(view->itemDelegate()) : nullptr;
            if (!item || !delegate || !(option->state & QStyle::State_Selected))
            {
                return 0;
            }
            QStyleOptionViewItem block;
            return delegate->detailsBlock(*item, item->index, block) ? block.rect.height() : 0;
        }
    } // namespace

    // ---- view

    StyledDetailsTableView::StyledDetailsTableView(QWidget* parent)
        : QTableView(parent)
    {
        // setStyle takes no ownership, so the style is given a parent of its own. The QPointer
        // below becomes null if the application frees the style first, which prevents a second
        // delete.
        setStyle(new StyledTableStyle);
        style()->setParent(qApp);
        // The application frees its children only at exit: with views made per panel or dialog, every view
        // would leave its style (and the base style the proxy made) behind. It goes once its view is gone.
        connect(this, &QObject::destroyed, qApp, [ownStyle = QPointer<QStyle>(style())] { delete ownStyle.data(); });
        setAlternatingRowColors(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setShowGrid(false);
        setItemDelegate(new StyledDetailsTableDelegate(this));
        setSortingEnabled(true);
        verticalHeader()->hide();

        QHeaderView* header = horizontalHeader();
        QFont headerFont = header->font();
        headerFont.setWeight(75);
        headerFont.setPointSize(headerFont.pointSize() + 1);
        header->setFont(headerFont);
        header->setStyle(QApplication::style());
        header->setHighlightSections(false);
        header->setStretchLastSection(true);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

        // One action serves both uses: this policy builds the context menu from the widget's
        // actions, and the shortcut works because the action belongs to the view.
        setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* copy = new QAction(tr("Copy"), this);
        copy->setShortcut(QKeySequence::Copy);
        addAction(copy);
        connect(copy, &QAction::triggered, this, &StyledDetailsTableView::copySelectionToClipboard);

        // Restarting a pending single-shot timer merges requests: ten inserts in one pass of the
        // event loop lead to one measuring of the rows.
        m_layoutTimer.setSingleShot(true);
        m_layoutTimer.setInterval(0);
        connect(&m_layoutTimer, &QTimer::timeout, this, [this] {
            // Heights come first, because the end of the scroll range depends on them; scrolling
            // earlier could stop short of the last row.
            resizeRowsToContents();
            if (m_scrollOnInsert)
            {
                m_scrollOnInsert = false;
                scrollToBottom();
            }
            scheduleDelayedItemsLayout();
        });
        // A new column width wraps the text differently, so row heights have to follow.
        // qOverload<> selects the start() that keeps the interval of 0.
        connect(header, &QHeaderView::geometriesChanged, &m_layoutTimer, qOverload<>(&QTimer::start));
        connect(header, &QHeaderView::sectionResized, &m_layoutTimer, qOverload<>(&QTimer::start));
    }

    void StyledDetailsTableView::setModel(QAbstractItemModel* newModel)
    {
        if (selectionModel())
        {
            disconnect(selectionModel(), nullptr, this, nullptr);
        }
        if (newModel)
        {
            disconnect(newModel, nullptr, this, nullptr);
        }
        // The base class creates the selection model that belongs to the new model here, so
        // selectionChanged can be connected only after this call.
        QTableView::setModel(newModel);
        if (newModel)
        {
            connect(newModel, &QAbstractItemModel::layoutChanged, &m_layoutTimer, qOverload<>(&QTimer::start));
            connect(newModel, &QAbstractItemModel::rowsInserted, &m_layoutTimer, qOverload<>(&QTimer::start));
            // Decided before the rows arrive, while the scroll bar still describes the old
            // content. At 90 of 90 the view follows the new rows; at 40 of 90, or with a row
            // selected, it stays where the user is reading. The timer handler uses the flag once
            // and clears it.
            connect(newModel, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
                m_scrollOnInsert = selectionModel() && selectionModel()->hasSelection()
                    ? false
                    : verticalScrollBar()->value() == verticalScrollBar()->maximum();
            });
            connect(newModel, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex&, const QModelIndex&, const QVector<int>& roles) {
                        // New details text changes the height of an open block, so the selected
                        // rows are measured again without waiting for the timer.
                        if (roles.contains(StyledDetailsTableModel::DetailsRole) && selectionModel())
                        {
                            updateItemSelection(selectionModel()->selection());
                        }
                    });
        }
        if (selectionModel())
        {
            connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    [this](const QItemSelection& selected, const QItemSelection& deselected) {
                        // Both sets need measuring: the deselected row shrinks back to its cells
                        // and the selected one grows by its block.
                        updateItemSelection(deselected);
                        updateItemSelection(selected);
                    });
        }
    }

    void StyledDetailsTableView::updateItemSelection(const QItemSelection& selection)
    {
        for (const QItemSelectionRange& range : selection)
        {
            for (int row = range.top(); row <= range.bottom(); ++row)
            {
                resizeRowToContents(row);
            }
        }
    }

    // Makes a second click on the selected row close its details. The base class would answer with
    // clear and select, which leaves the row selected; this is turned into a deselection of the
    // row. A right press keeps the base command, so the row is still selected when the context
    // menu offers to copy it. Mouse moves are left alone, since otherwise a small drag within the
    // row would toggle it.
    QItemSelectionModel::SelectionFlags StyledDetailsTableView::selectionCommand(const QModelIndex& index, const QEvent* event) const
    {
        const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
        if (!event || !selectionModel() || !selectionModel()->isSelected(index) || event->type() == QEvent::MouseMove)
        {
            return command;
        }
        const bool clearsAndSelects = (command & QItemSelectionModel::Clear) && (command & QItemSelectionModel::Select);
        const bool press = event->type() == QEvent::MouseButtonPress;
        // The cast is reached only when the event is known to be a button press.
        const bool leftPress = press && static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (clearsAndSelects && (!press || leftPress))
        {
            return QItemSelectionModel::Deselect | QItemSelectionModel::Rows;
        }
        return command;
    }

    void StyledDetailsTableView::keyPressEvent(QKeyEvent* event)
    {
        QTableView::keyPressEvent(event);
    }

    void StyledDetailsTableView::paintEvent(QPaintEvent* event)
    {
        // The cells must be painted first: a block spans several columns, and the backgrounds of
        // cells painted after it would cover it. The base class has finished with its own painter
        // when it returns, so a second one can be opened on the viewport.
        QTableView::paintEvent(event);
        if (auto* delegate = qobject_cast<StyledDetailsTableDelegate*>(itemDelegate()))
        {
            QPainter painter(viewport());
            delegate->paintPendingDetails(&painter);
        }
    }

    void StyledDetailsTableView::ResetDelegate()
    {
        if (auto* delegate = qobject_cast<StyledDetailsTableDelegate*>(itemDelegate()))
        {
            delegate->reset();
        }
    }

    void StyledDetailsTableView::copySelectionToClipboard()
    {
        if (!selectionModel() || !selectionModel()->hasSelection())
        {
            return;
        }
        // Only the first row of the first range is copied, which is enough for single selection.
        const QModelIndex first = selectionModel()->selection().first().topLeft();
        const QString details = first.data(StyledDetailsTableModel::DetailsRole).toString();
        QStringList cells;
        // A details-only row contributes no cells, so its copy consists of the details alone.
        if (!detailsOnly(first))
        {
            for (int column = first.column(); column < model()->columnCount(); ++column)
            {
                cells.append(first.sibling(first.row(), column).data(Qt::DisplayRole).toString());
            }
        }
        // With cells "Error" and "Disk full" and details "sda1" the text is "Error", a tab, "Disk
        // full", a line feed and "sda1". Without details, trimmed removes the line feed left at
        // the end. Both values go into one arg call, so a "%2" inside a cell is not taken for a
        // placeholder.
        const QString plain = QStringLiteral("%1\n%2").arg(cells.join(QLatin1Char('\t')), details).trimmed();
        QString htmlCells;
        for (const QString& cell : cells)
        {
            htmlCells += QStringLiteral("<td>%1</td>").arg(cell.toHtmlEscaped());
        }
        // The cells and the details are text (messages, paths): escaped, so the copy reads as the table does.
        const QString html = QStringLiteral("<table><tr>%1</tr><tr colspan=%2>%3</tr></table>")
                                 .arg(htmlCells, QString::number(model()->columnCount()), QStringLiteral("<td>%1</td>").arg(details.toHtmlEscaped()));
        auto* mime = new QMimeData;
        mime->setText(plain);
        mime->setHtml(html);
        // The clipboard takes ownership of the mime data.
        QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    }

    // ---- delegate

    StyledDetailsTableDelegate::StyledDetailsTableDelegate(StyledDetailsTableView* view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    // The caches are keyed by row number and hold for one paint pass. Kept longer, they would
    // describe the wrong rows after an insert or a sort, and the wrong heights after a column was
    // resized.
    void StyledDetailsTableDelegate::reset()
    {
        m_pendingDetails.clear();
        m_measuredCells.clear();
        m_rowTextHeights.clear();
    }

    // Decorations are aligned to the top so that they stay beside the cells when the row grows,
    // and dropping the focus state avoids a focus frame around a single cell.
    void StyledDetailsTableDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationAlignment = Qt::AlignHCenter | Qt::AlignTop;
        option->decorationPosition = QStyleOptionViewItem::Left;
        option->state &= ~QStyle::State_HasFocus;
    }

    // Fills block with a ready-to-draw item for the row's details. Without a table view or valid
    // details it returns false and leaves a null rectangle. The block hangs from the bottom of the
    // row: with the bottom at 199 and a text height of 30, the height is 30 + 40 = 70 and the top
    // is 199 - 70 + 1 = 130.
    bool StyledDetailsTableDelegate::detailsBlock(const QStyleOptionViewItem& option, const QModelIndex& index, QStyleOptionViewItem& block) const
    {
        auto* table = qobject_cast<const QTableView*>(option.widget);
        const QVariant details = detailsOf(index);
        if (!table || !details.isValid())
        {
            block.rect = QRect();
            return false;
        }
        block = option;
        // The sides do not depend on the cell, so whichever cell of the row is painted first gives
        // the same span. With columns 500 wide in total it runs from 20 to 480. They are set
        // before the size is asked for, because the text wraps to this width.
        block.rect.setLeft(DetailsInset);
        block.rect.setRight(table->horizontalHeader()->length() - DetailsInset);
        // U+2028 is the line separator that Qt's text layout breaks at within one paragraph.
        block.text = details.toString().replace(QLatin1Char('\n'), QChar(0x2028));
        // Assigned rather than added, so the alternate-row and decoration features of the cell are
        // dropped and the block paints no background of its own.
        block.features = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasDisplay;
        // If the block counted as selected, subElementRect would shorten its text rectangle by the
        // details height, and the panel would be filled with the highlight colour.
        block.state &= ~QStyle::State_Selected;
        block.icon = QIcon();
        block.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        QStyle* style = table->style();
        const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &block, QSize(), table);
        const int height = size.height() + DetailsPadding;
        const int bottom = option.rect.bottom();
        block.rect.setBottom(bottom);
        block.rect.setTop(bottom - height + 1);
        return true;
    }

    // Finds the tallest text of the row, which paint uses as the height of the part above the
    // details. The first cell painted measures all columns and the others find the row in the
    // cache. Heights of 18 and 36 beside an icon cell give 36.
    void StyledDetailsTableDelegate::measureRow(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const int row = index.row();
        if (m_measuredCells.contains(row))
        {
            return;
        }
        // This entry also marks the row as measured. The reference stays valid because the loop
        // adds to the inner hash and not to the outer one.
        QHash<int, int>& cells = m_measuredCells[row];
        int tallest = 0;
        const QAbstractItemModel* model = index.model();
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        for (int column = 0; column < model->columnCount(); ++column)
        {
            const QModelIndex cell = index.sibling(row, column);
            // Cells with a decoration do not count, so an icon cannot raise the text height.
            if (cell.data(Qt::DecorationRole).isValid())
            {
                continue;
            }
            QStyleOptionViewItem measured = option;
            initStyleOption(&measured, cell);
            measured.state &= ~QStyle::State_Selected;
            measured.features |= QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasDisplay;
            // The option carries the rectangle of the cell being painted, so the width is replaced
            // by that of the column being measured.
            measured.rect.setWidth(m_view ? m_view->columnWidth(column) : option.rect.width());
            const int height = style->sizeFromContents(QStyle::CT_ItemViewItem, &measured, QSize(), option.widget).height();
            cells[column] = height;
            tallest = qMax(tallest, height);
        }
        m_rowTextHeights[row] = tallest;
    }

    void StyledDetailsTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        measureRow(item, index);
        const int textHeight = m_rowTextHeights.value(index.row());
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        // The state is remembered for the details and then cleared: this method limits the text
        // height itself, and with the state still set the style would take the details off a
        // second time.
        const bool selected = item.state & QStyle::State_Selected;
        item.state &= ~QStyle::State_Selected;

        const QVariant decoration = index.data(Qt::DecorationRole);
        if (!decoration.isValid())
        {
            // The first pass has no text and fills the whole cell, including the part beside the
            // details. The second draws the text in the upper part only, so it is centred there
            // and not in the grown row.
            QStyleOptionViewItem background = item;
            background.text.clear();
            style->drawControl(QStyle::CE_ItemViewItem, &background, painter, item.widget);
            QStyleOptionViewItem text = item;
            text.rect.setHeight(textHeight);
            text.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            style->drawControl(QStyle::CE_ItemViewItem, &text, painter, item.widget);
        }
        else
        {
            QStyleOptionViewItem background = item;
            background.icon = QIcon();
            background.features &= ~QStyleOptionViewItem::HasDecoration;
            style->drawControl(QStyle::CE_ItemViewItem, &background, painter, item.widget);
            const QPixmap pixmap = decoration.value<QPixmap>();
            const int x = (item.rect.left() + item.rect.right()) / 2;
            // Centres the pixmap vertically on the text part: with top 100, text height 36 and a
            // pixmap 16 high, y is 100 + 18 - 8 = 110.
            const int y = item.rect.top() + textHeight / 2 - pixmap.height() / 2;
            painter->drawPixmap(x, y, pixmap);
        }

        // The first cell painted stores the block for its row, and later cells skip the work.
        // Details-only rows show their block without being selected.
        if (!m_pendingDetails.contains(index.row()) && (selected || detailsOnly(index)))
        {
            QStyleOptionViewItem block;
            if (detailsBlock(option, index, block))
            {
                m_pendingDetails.insert(index.row(), block);
            }
        }
    }

    void StyledDetailsTableDelegate::paintPendingDetails(QPainter* painter)
    {
        QStyle* style = m_view ? m_view->style() : QApplication::style();
        for (const QStyleOptionViewItem& block : m_pendingDetails)
        {
            style->drawControl(QStyle::CE_ItemViewItem, &block, painter, block.widget);
        }
        // Ends the paint pass; without this the stored blocks would be drawn again after their row
        // was deselected.
        reset();
    }

    // Must agree with detailsBlock about the height, since the block is later placed upwards from
    // the bottom of the row. A cell 20 high with a block of 70 gives 90 while its row is selected
    // and 20 otherwise.
    QSize StyledDetailsTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), item.widget);
        if (item.features & QStyleOptionViewItem::HasDecoration)
        {
            size.rwidth() += DetailsPadding;
        }
        QStyleOptionViewItem block;
        const int detailsHeight = detailsBlock(item, index, block) ? block.rect.height() : 0;
        if (detailsOnly(index))
        {
            // The row's own cells are ignored here; without valid details the height is 0.
            size.setHeight(detailsHeight);
        }
        else if (m_view && m_view->selectionModel() && m_view->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        {
            size.rheight() += detailsHeight;
        }
        return size;
    }

    // ---- style

    void StyledTableStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
    {
        // Only the two item backgrounds are painted here; other elements go to the base style.
        if (element != PE_PanelItemViewItem && element != PE_PanelItemViewRow)
        {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QPalette::ColorGroup group = QPalette::Disabled;
        if (option->state & State_Enabled)
        {
            group = (option->state & State_Active) ? QPalette::Active : QPalette::Inactive;
        }
        // Checked before the alternate colour, so the highlight wins on every row. A row that is
        // neither selected nor alternate is not filled, which leaves the view's background
        // visible.
        if (option->state & State_Selected)
        {
            painter->fillRect(option->rect, option->palette.brush(group, QPalette::Highlight));
            return;
        }
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        if (item && item->version >= 4 && (item->features & QStyleOptionViewItem::Alternate))
        {
            painter->fillRect(option->rect, option->palette.brush(group, QPalette::AlternateBase));
        }
    }

    QRect StyledTableStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
    {
        QRect rect = QProxyStyle::subElementRect(element, option, widget);
        if (element != SE_ItemViewItemCheckIndicator && element != SE_ItemViewItemDecoration && element != SE_ItemViewItemText)
        {
            return rect;
        }
        // This is 0 for items that are not selected, so their text and check rectangles stay as
        // the base style computed them.
        const int details = selectedDetailsHeight(option, widget);
        if (element == SE_ItemViewItemText)
        {
            rect.setBottom(rect.bottom() - details);
            return rect;
        }
        // Raising the top while the bottom stays moves the centre up by half the details height.
        // In a row from 0 to 99 with details of 70, a box from 42 to 57 becomes -28 to 57; its
        // centre moves from 49.5 to 14.5, the middle of the 30 pixels above the details.
        rect.setTop(rect.top() - details);
        if (element == SE_ItemViewItemDecoration)
        {
            rect.translate(DecorationShift, 0);
        }
        return rect;
    }
} // namespace VqQtComponents
