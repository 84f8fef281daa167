/*
 * Places the items of a log panel on top of each other, with the last one added treated as the
 * corner item. The order of addItem calls therefore decides the roles, and an item added later
 * takes over the corner. The layout owns its items until takeAt hands one out.
 */
#include <VqToolsFramework/UI/Logging/LogPanelLayout.h>

#include <QWidget>

#include <algorithm>

namespace VqToolsFramework::LogPanel
{
    LogPanelLayout::LogPanelLayout(QWidget* parent)
        : QLayout(parent)
    {
    }

    LogPanelLayout::~LogPanelLayout()
    {
        for (QLayoutItem* item : m_items)
        {
            delete item;
        }
    }

    void LogPanelLayout::addItem(QLayoutItem* item) { m_items.push_back(item); }

    QLayoutItem* LogPanelLayout::itemAt(int index) const
    {
        if (index < 0 || index >= count())
        {
            return nullptr;
        }
        return m_items[static_cast<std::size_t>(index)];
    }

    // Ownership passes to the caller: the item leaves the list, so the destructor no longer
    // deletes it. Later items move down by one, and taking the last makes the one before it the
    // corner item.
    QLayoutItem* LogPanelLayout::takeAt(int index)
    {
        if (index < 0 || index >= count())
        {
            return nullptr;
        }
        QLayoutItem* item = m_items[static_cast<std::size_t>(index)];
        m_items.erase(m_items.begin() + index);
        return item;
    }

    int LogPanelLayout::count() const { return static_cast<int>(m_items.size()); }

    void LogPanelLayout::setGeometry(const QRect& rect)
    {
        // The base class records the rectangle, which geometry() then reports.
        QLayout::setGeometry(rect);
        if (m_items.empty())
        {
            return;
        }
        const QRect content = rect.marginsRemoved(contentsMargins());
        // Stops before the last item, so a lone item is treated as the corner and not stretched.
        for (std::size_t i = 0; i + 1 < m_items.size(); ++i)
        {
            if (QWidget* widget = m_items[i]->widget())
            {
                // Goes to the widget directly, since a widget item's own setGeometry would apply
                // its alignment and pass over a hidden widget.
                widget->setGeometry(content);
            }
            else
            {
                m_items[i]->setGeometry(content);
            }
        }
        QLayoutItem* corner = m_items.back();
        const QSize size = corner->minimumSize();
        QRect place;
        // QRect's right edge is inclusive. With content from 0 to 99 and a width of 30, the corner
        // spans 69 to 98, which is 30 pixels with one left free at the edge.
        place.setLeft(content.right() - size.width());
        place.setRight(content.right() - 1);
        place.setTop(content.top());
        place.setBottom(content.top() + size.height() - 1);
        corner->setGeometry(place);
    }

    Qt::Orientations LogPanelLayout::expandingDirections() const { return {}; }

    QSize LogPanelLayout::sizeHint() const { return minimumSize(); }

    // The items overlap, so the largest width and the largest height count, not their sums: 200 by
    // 50 and 80 by 60 give 200 by 60 plus margins. Without items the start value of -1 remains,
    // plus margins.
    QSize LogPanelLayout::minimumSize() const
    {
        int width = -1;
        int height = -1;
        for (const QLayoutItem* item : m_items)
        {
            const QSize size = item->minimumSize();
            width = std::max(width, size.width());
            height = std::max(height, size.height());
        }
        const QMargins margins = contentsMargins();
        return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
    }
} // namespace VqToolsFramework::LogPanel
