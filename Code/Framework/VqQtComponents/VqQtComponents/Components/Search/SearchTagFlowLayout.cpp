/*
 * Both measuring and placing run through arrange, so the height reported for a width matches the
 * rows that setGeometry then produces at that width. The measuring pass moves nothing, and neither
 * pass stores a result. Items enter through addItem and belong to the layout until takeAt hands
 * them out.
 */
#include <VqQtComponents/Components/Search/SearchTagFlowLayout.h>

#include <QWidget>

namespace VqQtComponents
{
    SearchTagFlowLayout::SearchTagFlowLayout(int margin, int horizontalSpacing, int verticalSpacing)
        : m_horizontalSpacing(horizontalSpacing)
        , m_verticalSpacing(verticalSpacing)
    {
        if (margin >= 0)
        {
            setContentsMargins(margin, margin, margin, margin);
        }
    }

    SearchTagFlowLayout::~SearchTagFlowLayout()
    {
        // Ends when takeAt returns null for the empty list. Deleting a layout item does not delete
        // the widget it manages.
        while (QLayoutItem* item = takeAt(0))
        {
            delete item;
        }
    }

    void SearchTagFlowLayout::addItem(QLayoutItem* item)
    {
        m_items.append(item);
    }

    QLayoutItem* SearchTagFlowLayout::takeAt(int index)
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }

    QSize SearchTagFlowLayout::minimumSize() const
    {
        QSize size;
        for (const QLayoutItem* item : m_items)
        {
            // Takes the largest width and height separately, not a row's total: items of 80x20 and
            // 60x30 give 80x30 plus margins.
            size = size.expandedTo(item->minimumSize());
        }
        const QMargins margins = contentsMargins();
        return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }

    void SearchTagFlowLayout::setGeometry(const QRect& rect)
    {
        QLayout::setGeometry(rect);
        arrange(rect, false);
    }

    int SearchTagFlowLayout::spacing(int requested, QStyle::PixelMetric metric) const
    {
        if (requested >= 0)
        {
            return requested;
        }
        QObject* parentObject = parent();
        if (auto* widget = qobject_cast<QWidget*>(parentObject))
        {
            return widget->style()->pixelMetric(metric, nullptr, widget);
        }
        if (auto* layout = qobject_cast<QLayout*>(parentObject))
        {
            return layout->spacing();
        }
        // Without a parent the result stays -1, which sends arrange to the style of the item's
        // widget.
        return -1;
    }

    int SearchTagFlowLayout::arrange(const QRect& rect, bool measureOnly) const
    {
        const QMargins margins = contentsMargins();
        const QRect area = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
        int x = area.x();
        int y = area.y();
        int lineHeight = 0;
        for (QLayoutItem* item : m_items)
        {
            const QWidget* widget = item->widget();
            int spaceX = spacing(m_horizontalSpacing, QStyle::PM_LayoutHorizontalSpacing);
            if (spaceX == -1 && widget)
            {
                spaceX = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
            }
            int spaceY = spacing(m_verticalSpacing, QStyle::PM_LayoutVerticalSpacing);
            if (spaceY == -1 && widget)
            {
                spaceY = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
            }
            const QSize hint = item->sizeHint();
            // A spacing that is still negative counts as 0, so items never overlap through it.
            int nextX = x + hint.width() + qMax(spaceX, 0);
            // The gap after the item is left out of the test, and right() is the last column
            // inside the area, hence the + 1. With a width of 100, no margins and a gap of 5,
            // items 50 and 45 wide end at exactly 100 and share a row; 50 and 46 wrap. A
            // lineHeight of 0 marks a fresh row, so an item wider than the area stays there
            // instead of wrapping again.
            if (nextX - qMax(spaceX, 0) > area.right() + 1 && lineHeight > 0)
            {
                x = area.x();
                y = y + lineHeight + qMax(spaceY, 0);
                nextX = x + hint.width() + qMax(spaceX, 0);
                lineHeight = 0;
            }
            if (!measureOnly)
            {
                item->setGeometry(QRect(QPoint(x, y), hint));
            }
            x = nextX;
            lineHeight = qMax(lineHeight, hint.height());
        }
        // y already includes the top margin: two rows 20 high with a gap of 5 and margins of 4
        // give 29 + 20 + 4 = 53.
        return y + lineHeight - rect.y() + margins.bottom();
    }
} // namespace VqQtComponents
