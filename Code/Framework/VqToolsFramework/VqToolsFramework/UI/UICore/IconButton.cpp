/*
 * Draws the button as one centred picture that changes under the mouse. The enter and leave
 * handlers only record where the pointer is; paintEvent chooses between two cached pixmaps, after
 * remaking both if an icon key or the button size no longer matches.
 */
#include <VqToolsFramework/UI/UICore/IconButton.h>

#include <QPainter>

#include <cmath>

namespace VqToolsFramework
{
    IconButton::IconButton(QWidget* parent)
        : QPushButton(parent)
    {
        // Hover makes Qt repaint the button when the pointer enters or leaves, so those handlers
        // need no update call.
        setAttribute(Qt::WA_Hover);
    }

    QIcon IconButton::highlightedIcon() const
    {
        return m_highlightedIcon;
    }

    void IconButton::setHighlightedIcon(const QIcon& icon)
    {
        m_highlightedIcon = icon;
        // The pixmaps are left alone here; the next paint notices the new icon's key and remakes
        // them.
        update();
    }

    void IconButton::enterEvent(QEvent* event)
    {
        if (testAttribute(Qt::WA_Disabled))
        {
            m_mouseOver = false;
            return;
        }
        m_mouseOver = true;
        QPushButton::enterEvent(event);
    }

    void IconButton::leaveEvent(QEvent* event)
    {
        m_mouseOver = false;
        QPushButton::leaveEvent(event);
    }

    void IconButton::paintEvent(QPaintEvent*)
    {
        const qint64 iconKey = icon().cacheKey();
        const qint64 highlightedKey = m_highlightedIcon.cacheKey();
        // The cached size starts at -1 by -1, which no widget has, so the first paint always fills
        // the cache.
        if (iconKey != m_iconCacheKey || highlightedKey != m_highlightedIconCacheKey || size() != m_iconCacheSize)
        {
            m_iconCacheKey = iconKey;
            m_highlightedIconCacheKey = highlightedKey;
            m_iconCacheSize = size();
            m_iconPixmap = icon().pixmap(size(), QIcon::Normal, QIcon::Off);
            if (m_highlightedIcon.isNull())
            {
                // SourceAtop lightens the icon's visible pixels and keeps the transparent ones.
                m_highlightedPixmap = m_iconPixmap.copy();
                QPainter lighten(&m_highlightedPixmap);
                lighten.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                // At alpha 180 of 255, an opaque black pixel rises to about 176 per channel.
                lighten.fillRect(m_highlightedPixmap.rect(), QColor(250, 250, 250, 180));
            }
            else
            {
                m_highlightedPixmap = m_highlightedIcon.pixmap(size(), QIcon::Normal, QIcon::Off);
            }
        }

        QRect target = m_iconPixmap.rect();
        // Width is fitted first, then height on the result. A 64x64 pixmap in a 32x20 button
        // becomes 32x32, then 20x20, and is placed at x = 15 - 9 = 6, y = 9 - 9 = 0.
        if (width() < target.width())
        {
            const float ratio = static_cast<float>(width()) / static_cast<float>(target.width());
            target.setSize(QSize(static_cast<int>(std::lround(target.width() * ratio)), static_cast<int>(std::lround(target.height() * ratio))));
        }
        if (height() < target.height())
        {
            const float ratio = static_cast<float>(height()) / static_cast<float>(target.height());
            target.setSize(QSize(static_cast<int>(std::lround(target.width() * ratio)), static_cast<int>(std::lround(target.height() * ratio))));
        }
        target.moveTo((width() - 1) / 2 - (target.width() - 1) / 2, (height() - 1) / 2 - (target.height() - 1) / 2);

        QPainter painter(this);
        // Disabled while the pointer stays over it (its own click may do that), the button hears no leave;
        // it must not look pressable until it is enabled again.
        if (m_mouseOver && isEnabled())
        {
            painter.setCompositionMode(QPainter::CompositionMode_Overlay);
            painter.drawPixmap(target, m_highlightedPixmap);
        }
        else
        {
            painter.drawPixmap(target, m_iconPixmap);
        }
    }
} // namespace VqToolsFramework
