/*
 * Lays out one property row as columns of widgets, with indentation and an optional expander box
 * in front. The row layout owns the items, while a set of DOM indexes says which widgets open a
 * column. On each setGeometry pass it computes the column widths, then walks its items and lends
 * them to a temporary box per column, which places them and is emptied again before it is
 * destroyed. The row widget supplies DOM order and attributes, so its child list and the column
 * starts must stay in step, for which ShiftColumnStarts exists. Size hints are cached until
 * invalidate or Clear.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPELayout.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>

#include <VqQtComponents/Components/Widgets/CheckBox.h>

#include <VqCore/Debug/Report.h>

#include <QCheckBox>
#include <QSpacerItem>

#include <algorithm>
#include <memory>
#include <vector>

namespace VqToolsFramework
{
    namespace
    {
        //! The row's DOM index of the widget, -1 when the row does not list it.
        int DomIndexInRow(const DPERowWidget* row, const QWidget* widget)
        {
            if (!row)
            {
                return -1;
            }
            const auto& children = row->GetDomOrderedChildren();
            const auto found = std::find(children.begin(), children.end(), widget);
            return found == children.end() ? -1 : static_cast<int>(found - children.begin());
        }

        //! Empties a column box without deleting the row's items; what the box added itself (its spacers) goes.
        void ReleaseColumnBox(QHBoxLayout* box, const QLayout& rowLayout)
        {
            // Must run before the box is destroyed: a QHBoxLayout deletes the items it still
            // holds, and here those belong to the row's layout as well. An item the row layout
            // doesn't know is one of the box's spacers and has no other owner.
            while (box->count() > 0)
            {
                QLayoutItem* item = box->takeAt(0);
                if (rowLayout.indexOf(item) < 0)
                {
                    delete item;
                }
            }
        }
    } // namespace

    DPELayout::DPELayout(QWidget* parent)
        : QHBoxLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }

    DPELayout::~DPELayout()
    {
        // The expander is a child of the row widget and not an item of this layout, so the item
        // handling never reaches it.
        delete m_expander;
    }

    void DPELayout::Init(int depth, bool enforceMinWidth, QWidget* /*parent*/)
    {
        m_depth = depth;
        m_enforceMinWidth = enforceMinWidth;
    }

    void DPELayout::Clear()
    {
        // Sets the flags directly instead of through SetExpanded, so returning to the expanded
        // default emits no expanderChanged.
        m_showExpander = false;
        m_expanded = true;
        delete m_expander;
        m_expander = nullptr;
        m_columnStarts.clear();
        m_cachedLayoutSize = QSize(-1, -1);
        m_cachedMinLayoutSize = QSize(-1, -1);
        // Goes from the back so that removing an item doesn't shift those still to come. Widgets
        // are only scheduled for deletion, which lets one that is handling an event finish it; the
        // layout items can go at once.
        for (int index = count() - 1; index >= 0; --index)
        {
            QLayoutItem* item = takeAt(index);
            if (QWidget* widget = item->widget())
            {
                widget->deleteLater();
            }
            delete item;
        }
    }

    void DPELayout::SetExpanderShown(bool shown)
    {
        if (m_showExpander == shown)
        {
            return;
        }
        // Showing creates nothing here: the box is made by the next setGeometry, which knows its
        // place, and update() asks for that pass. Hiding deletes it at once.
        m_showExpander = shown;
        if (!shown && m_expander)
        {
            delete m_expander;
            m_expander = nullptr;
        }
        update();
    }

    void DPELayout::SetExpanded(bool expanded)
    {
        if (m_expanded == expanded)
        {
            return;
        }
        // Stored before the box is changed. The box's stateChanged then comes back through
        // onCheckstateChanged, finds the flag equal and returns, so expanderChanged is emitted
        // once per change, whether it began with a click or with a call.
        m_expanded = expanded;
        const Qt::CheckState wanted = expanded ? Qt::Checked : Qt::Unchecked;
        // Brought into line before the signal: its own notification re-enters with an unchanged flag.
        if (m_expander && m_expander->checkState() != wanted)
        {
            m_expander->setCheckState(wanted);
        }
        emit expanderChanged(expanded);
    }

    void DPELayout::onCheckstateChanged(int expanderState)
    {
        SetExpanded(expanderState == Qt::Checked);
    }

    void DPELayout::SetAsStartOfNewColumn(std::size_t domIndex)
    {
        m_columnStarts.insert(domIndex);
    }

    void DPELayout::ShiftColumnStarts(std::size_t domIndex, bool inserted)
    {
        // Keeps the starts on the same widgets when a child enters or leaves the row's DOM list.
        // With starts {0, 2}, an insertion at 1 gives {0, 3} and a removal at 1 gives {0, 1}. A
        // removal at 2 drops that start, leaving {0}, and the widgets behind it join the column
        // before.
        std::unordered_set<std::size_t> shifted;
        for (const std::size_t start : m_columnStarts)
        {
            if (start < domIndex)
            {
                shifted.insert(start);
            }
            else if (inserted)
            {
                shifted.insert(start + 1);
            }
            else if (start > domIndex)
            {
                shifted.insert(start - 1);
            }
        }
        m_columnStarts = std::move(shifted);
    }

    QWidget* DPELayout::GetRow() const
    {
        return parentWidget();
    }

    void DPELayout::CreateExpanderWidget()
    {
        // One box per row: a second would replace the first in the layout's hands and leave it on the row for
        // good, where hiding the expander no longer reaches it.
        if (m_expander)
        {
            return;
        }
        m_expander = new QCheckBox(GetRow());
        // Set before the signal is connected, so giving the new box its initial state doesn't call
        // back into this layout.
        m_expander->setCheckState(m_expanded ? Qt::Checked : Qt::Unchecked);
        VqQtComponents::CheckBox::applyExpanderStyle(m_expander);
        connect(m_expander, &QCheckBox::stateChanged, this, &DPELayout::onCheckstateChanged);
    }

    QSize DPELayout::sizeHint() const
    {
        // An invalid size (-1, -1) marks an empty cache. The 0 by 0 result of a row without items
        // is valid and is cached like any other.
        if (!m_cachedLayoutSize.isValid())
        {
            int width = 0;
            int height = 0;
            for (int index = 0; index < count(); ++index)
            {
                const QSize hint = itemAt(index)->sizeHint();
                width += hint.width();
                height = std::max(height, hint.height());
            }
            m_cachedLayoutSize = QSize(width, height);
        }
        return m_cachedLayoutSize;
    }

    QSize DPELayout::minimumSize() const
    {
        if (!m_cachedMinLayoutSize.isValid())
        {
            int width = 0;
            int height = 0;
            for (int index = 0; index < count(); ++index)
            {
                if (QWidget* widget = itemAt(index)->widget())
                {
                    const int minimumWidth = widget->minimumSizeHint().width();
                    // Qt returns -1 for a widget without a minimum hint; adding it would shrink
                    // the sum.
                    if (minimumWidth > 0)
                    {
                        width += minimumWidth;
                    }
                    // The height comes from the preferred size, not the minimum, so a row is not
                    // squeezed below its tallest widget's hint.
                    height = std::max(height, widget->sizeHint().height());
                }
            }
            m_cachedMinLayoutSize = QSize(width, height);
        }
        // The cache holds the real width and the flag is applied on return, so a changed flag
        // takes effect without invalidating. Without enforcement the row may be narrowed to
        // nothing, but it keeps its height.
        return QSize(m_enforceMinWidth ? m_cachedMinLayoutSize.width() : 0, m_cachedMinLayoutSize.height());
    }

    Qt::Orientations DPELayout::expandingDirections() const
    {
        return Qt::Horizontal | Qt::Vertical;
    }

    void DPELayout::invalidate()
    {
        // Each cached size depends on the items, so both are dropped together with the base
        // class's own layout data.
        QBoxLayout::invalidate();
        m_cachedLayoutSize = QSize(-1, -1);
        m_cachedMinLayoutSize = QSize(-1, -1);
    }

    int DPELayout::LaterColumnsMinimumWidth() const
    {
        // Null when the parent is not a DPERowWidget; no widget then has a DOM index, all of them
        // count as the first column and the result is 0.
        const auto* row = qobject_cast<const DPERowWidget*>(GetRow());
        int column = -1;
        int width = 0;
        for (int itemIndex = 0; itemIndex < count(); ++itemIndex)
        {
            QLayoutItem* item = itemAt(itemIndex);
            if (const QWidget* widget = item->widget())
            {
                const int domIndex = DomIndexInRow(row, widget);
                // Must split columns as setGeometry does: the first widget opens column 0 even if
                // it is not a listed start. With starts {0, 1} and minimum widths 80, 60, 60 and
                // 60, the label's 80 is left out and the result is 180.
                if (column < 0 || (domIndex >= 0 && m_columnStarts.count(static_cast<std::size_t>(domIndex)) != 0))
                {
                    ++column;
                }
            }
            if (column >= 1)
            {
                width += std::max(0, item->minimumSize().width());
            }
        }
        return width;
    }

    void DPELayout::CloseColumn(QHBoxLayout* columnBox, QRect& workingRect, int& columnIndex, int columnWidth, bool allMinimumWidth,
        bool spacerBefore, bool spacerAfter)
    {
        // With only minimum-width widgets nothing in the box stretches, so expanding spacers take
        // the spare room and produce the alignment. If even one widget stretches, it fills the
        // column and spacers would only take room from it.
        if (allMinimumWidth)
        {
            if (spacerBefore)
            {
                columnBox->insertSpacerItem(0, new QSpacerItem(columnWidth, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
            }
            if (spacerAfter)
            {
                columnBox->addSpacerItem(new QSpacerItem(columnWidth, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
            }
        }
        // The first column uses the rectangle as setGeometry prepared it; each later one is
        // derived from the right edge of the column before, so columns must be closed from left to
        // right. QRect's right edge is inclusive, hence the + 1.
        if (columnIndex > 0)
        {
            // The later column keeps its right edge and gives up the gap at its left.
            const int previousRight = workingRect.right();
            workingRect.setLeft(previousRight + 1 + ColumnGap);
            // Each column's width rounds up, so the last would end a pixel or two past the row, under the
            // view's edge, where its widget's end is never seen.
            workingRect.setRight(std::min(previousRight + 1 + columnWidth, m_passRight));
        }
        columnBox->setGeometry(workingRect);
        ++columnIndex;
    }

    void DPELayout::setGeometry(const QRect& rect)
    {
        // Calls QLayout's version, not the box layout's, which would spread all items over one
        // line; the column boxes do the placing instead.
        QLayout::setGeometry(rect);
        const int columnCount = static_cast<int>(m_columnStarts.size());
        if (columnCount == 0)
        {
            return;
        }

        const int left = rect.left();
        const int right = rect.right();
        m_passRight = right;
        const int width = right - left + 1;
        int columnWidth = 0;
        int firstRight = 0;
        if (columnCount == 2)
        {
            // The later column of a two-column row takes three fifths, and more where its widgets need more
            // side by side (a vector's numbers): squeezed, they would be cut or run past the row's edge. The
            // room comes from the label, which elides; the indentation and the expander's place stay.
            columnWidth = (3 * (right - left) + 3) / 5;
            // For a row from 0 to 299, columnWidth is (3 * 299 + 3) / 5 = 180 and the first column
            // ends at 120. The later one would then end at 120 + 1 + 180 = 301 and is cut back to
            // 299 by CloseColumn.
            firstRight = width - columnWidth;
            const int laterLeast = right - ColumnGap - LaterColumnsMinimumWidth();
            if (laterLeast < firstRight)
            {
                // The floor wins over the later column's need: the label may shrink to nothing,
                // but the first column never ends before its indentation and expander place.
                // columnWidth is then recomputed so that the later column reaches the row's right
                // edge.
                firstRight = std::max(laterLeast, left + IndentationPerLevel * m_depth + ExpanderWidth);
                columnWidth = right - firstRight;
            }
        }
        else
        {
            // Equal shares: 300 pixels and three columns give 100 each. A single column gets the
            // full width.
            columnWidth = width / columnCount;
            firstRight = columnWidth;
        }

        QRect working = rect;
        // Only the first column is indented, so nesting depth alone doesn't move the later columns
        // and they line up between rows.
        working.setLeft(left + IndentationPerLevel * m_depth);
        working.setRight(firstRight);

        if (m_showExpander)
        {
            if (!m_expander)
            {
                CreateExpanderWidget();
            }
            m_expander->move(working.left(), rect.top());
            // A child created after its parent was shown stays hidden until show() is called. In a
            // row that is not visible yet, the box appears together with the row.
            if (GetRow() && GetRow()->isVisible())
            {
                m_expander->show();
            }
        }
        // The expander's width is reserved even without an expander, so labels of one depth start
        // at the same place.
        working.setLeft(working.left() + ExpanderWidth);

        const auto* row = qobject_cast<const DPERowWidget*>(GetRow());
        std::unique_ptr<QHBoxLayout> columnBox;
        bool firstColumnPending = true;
        bool spacerBefore = false;
        bool spacerAfter = false;
        int widgetCount = 0;
        int minimumWidthCount = 0;
        int columnIndex = 0;

        auto closeOpenColumn = [&]()
        {
            // Compares the counts of the column just ended, so this must run before they are reset
            // for the next one.
            CloseColumn(columnBox.get(), working, columnIndex, columnWidth, widgetCount == minimumWidthCount, spacerBefore, spacerAfter);
            ReleaseColumnBox(columnBox.get(), *this);
        };

        for (int itemIndex = 0; itemIndex < count(); ++itemIndex)
        {
            QLayoutItem* item = itemAt(itemIndex);
            QWidget* widget = item->widget();
            if (!widget)
            {
                // An item without a widget joins the open column; before the first widget there is
                // none, and the item is left unplaced.
                if (columnBox)
                {
                    columnBox->addItem(item);
                }
                continue;
            }

            const int domIndex = DomIndexInRow(row, widget);
            VQ_Assert(domIndex != -1, "widget in layout was not found in row's dom list!");
            // The first widget opens a column even when its index is not a listed start, so
            // columnBox is set whenever a widget is added below.
            if ((domIndex >= 0 && m_columnStarts.count(static_cast<std::size_t>(domIndex)) != 0) || firstColumnPending)
            {
                if (columnBox)
                {
                    closeOpenColumn();
                }
                columnBox = std::make_unique<QHBoxLayout>();
                columnBox->setContentsMargins(0, 0, 0, 0);
                columnBox->setSpacing(0);
                firstColumnPending = false;
                spacerBefore = false;
                spacerAfter = false;
                widgetCount = 0;
                minimumWidthCount = 0;
            }

            const DPERowWidget::AttributeInfo* attributes =
                (row && domIndex >= 0) ? row->GetCachedAttributes(static_cast<std::size_t>(domIndex)) : nullptr;
            if (attributes)
            {
                // A spacer after the widgets packs them to the left, one before them to the right,
                // and both centre them. The flags add up over a column: one widget with 1 and
                // another with 2 give both spacers.
                switch (static_cast<int>(attributes->m_alignment))
                {
                case 1:
                    spacerAfter = true;
                    break;
                case 2:
                    spacerBefore = true;
                    break;
                case 3:
                    spacerBefore = true;
                    spacerAfter = true;
                    break;
                default:
                    break;
                }
            }

            columnBox->addItem(item);
            if (!attributes || !attributes->m_minimumWidth)
            {
                // Stretch 1 lets the widget share the column's spare width equally with others
                // like it; a minimum-width widget keeps stretch 0. Missing attributes count as
                // stretching.
                columnBox->setStretch(columnBox->count() - 1, 1);
            }
            else
            {
                ++minimumWidthCount;
            }
            ++widgetCount;
        }

        // A column is otherwise closed by the start of the next, so the last one is closed here. A
        // row without widgets has none.
        if (columnBox)
        {
            closeOpenColumn();
        }
    }
} // namespace VqToolsFramework
