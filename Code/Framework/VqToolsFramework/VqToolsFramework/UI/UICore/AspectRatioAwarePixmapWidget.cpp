#include <VqToolsFramework/UI/UICore/AspectRatioAwarePixmapWidget.h>

#include <QPainter>

#include <algorithm>

namespace VqToolsFramework
{
    AspectRatioAwarePixmapWidget::AspectRatioAwarePixmapWidget(QWidget* parent)
        : QWidget(parent)
    {
    }

    void AspectRatioAwarePixmapWidget::setPixmap(const QPixmap& pixmap)
    {
        m_pixmap = pixmap;
        m_scaledPixmap = pixmap;
        repaint();
    }

    bool AspectRatioAwarePixmapWidget::hasHeightForWidth() const
    {
        return true;
    }

    int AspectRatioAwarePixmapWidget::heightForWidth(int width) const
    {
        if (m_pixmap.width() <= 0 || m_pixmap.height() <= 0)
        {
            return -1;
        }
        const float ratio = static_cast<float>(m_pixmap.width()) / static_cast<float>(m_pixmap.height());
        // A tall picture at a wide width gives more than an int holds, and converting that is undefined;
        // no widget is taller than the largest size Qt allows, nor less than empty.
        const float height = static_cast<float>(width) * (1.0f / ratio);
        return static_cast<int>(std::clamp(height, 0.0f, static_cast<float>(QWIDGETSIZE_MAX)));
    }

    void AspectRatioAwarePixmapWidget::paintEvent(QPaintEvent* event)
    {
        if (!m_pixmap.isNull())
        {
            const QSize target = m_pixmap.size().scaled(size(), Qt::KeepAspectRatio);
            if (m_scaledPixmap.size() != target)
            {
                m_scaledPixmap = m_pixmap.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            }
            QPainter painter(this);
            painter.drawPixmap(QRect(QPoint((width() - target.width()) / 2, (height() - target.height()) / 2), target), m_scaledPixmap);
        }
        QWidget::paintEvent(event);
    }
} // namespace VqToolsFramework
