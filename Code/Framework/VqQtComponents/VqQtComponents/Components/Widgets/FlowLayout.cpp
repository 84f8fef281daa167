/*
 * Arranges items in rows for a given width, with one routine, doLayout, serving both to measure
 * and to place. heightForWidth runs it as a dry run and setGeometry runs it for real, so the
 * height promised to the parent and the rows produced follow the same rules. Spacing is resolved
 * for each item through gap, which tries the stored value, then the parent, then a style.
 */
#include <VqQtComponents/Components/Widgets/FlowLayout.h>

#include <QApplication>
#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop. The layout owns its items,
    // so each is deleted here.
    while (QLayoutItem* item = takeAt(0))
    {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_itemList.append(item);
}

int FlowLayout::horizontalSpacing() const
{
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

int FlowLayout::count() const
{
    return m_itemList.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // value() gives null for an index outside the list, which tells Qt's walks over a layout where
    // to stop.
    return m_itemList.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_itemList.size())
    {
        return nullptr;
    }
    return m_itemList.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    // The widest and the tallest minimum may come from different items; together they leave room
    // for each item alone in a row.
    QSize size(-1, -1);
    for (const QLayoutItem* item : m_itemList)
    {
        size = size.expandedTo(item->minimumSize());
    }
    // margin() is -1 when the four margins differ, which would take room away instead of adding it.
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject* parent = this->parent();
    if (!parent)
    {
        return -1;
    }
    if (parent->isWidgetType())
    {
        auto* widget = static_cast<QWidget*>(parent);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // A layout's parent is either a widget or another layout, so this cast holds once widgets are
    // ruled out.
    return static_cast<QLayout*>(parent)->spacing();
}

int FlowLayout::gap(QLayoutItem* item, int stored, QStyle::PixelMetric metric, Qt::Orientation orientation) const
{
    const int spacing = stored >= 0 ? stored : smartSpacing(metric);
    if (spacing != -1)
    {
        return spacing;
    }
    // An item without a widget (a spacer) has no style to ask; the application's answers.
    const QStyle* style = item->widget() ? item->widget()->style() : QApplication::style();
    return style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, orientation);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const
{
    int left, top, right, bottom;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect effective = rect.adjusted(+left, +top, -right, -bottom);
    int x = effective.x();
    int y = effective.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_itemList)
    {
        const int spaceX = gap(item, m_hSpace, QStyle::PM_LayoutHorizontalSpacing, Qt::Horizontal);
        const int spaceY = gap(item, m_vSpace, QStyle::PM_LayoutVerticalSpacing, Qt::Vertical);
        const QSize hint = item->sizeHint();
        // right() is the last column inside: an item ending there still fits.
        if (x + hint.width() > effective.right() + 1 && lineHeight > 0)
        {
            // With 100 pixels inside, spacing 6 and items 40 wide, x goes 0, 46, 92; the third
            // would end at 132 and moves down. The gap above a new row is that of the item
            // starting it.
            y += lineHeight + spaceY;
            x = effective.x();
            lineHeight = 0;
        }
        if (!testOnly)
        {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x += hint.width() + spaceX;
        // A non-zero height also marks the row as begun, which the wrap test relies on to leave a
        // row's first item in place.
        lineHeight = std::max(lineHeight, hint.height());
    }
    // y already includes the top margin, so only the last row and the bottom margin are added;
    // taking off rect.y() turns the position into a height.
    return y + lineHeight - rect.y() + bottom;
}
