/*
 * Connects a key's update signal to a repaint and draws whatever the request bus answers at that
 * moment. Without a key or a thumbnail, nothing is drawn beyond what the base widget does.
 */
#include <VqToolsFramework/Thumbnails/ThumbnailWidget.h>

#include <VqToolsFramework/Thumbnails/ThumbnailerBus.h>

#include <QPainter>

namespace VqToolsFramework::Thumbnailer
{
    ThumbnailWidget::ThumbnailWidget(QWidget* parent)
        : QWidget(parent)
    {
    }

    void ThumbnailWidget::SetThumbnailKey(SharedThumbnailKey key)
    {
        if (m_key)
        {
            // Done before the key is replaced, while the old pointer is still held. It also keeps
            // setting the same key twice from connecting it twice.
            disconnect(m_key.get(), nullptr, this, nullptr);
        }
        m_key = std::move(key);
        if (m_key)
        {
            connect(m_key.get(), &ThumbnailKey::ThumbnailUpdated, this, &ThumbnailWidget::RepaintThumbnail);
        }
        repaint();
    }

    void ThumbnailWidget::ClearThumbnail()
    {
        // Left connected, the key would repaint a widget that no longer shows it, and once given back it would be
        // connected twice and repaint it twice for every update.
        if (m_key)
        {
            disconnect(m_key.get(), nullptr, this, nullptr);
        }
        m_key.reset();
        repaint();
    }

    void ThumbnailWidget::RepaintThumbnail()
    {
        update();
        repaint();
    }

    QSize ThumbnailWidget::sizeHint() const
    {
        // The hint is a square on the current width: a widget 64 wide asks for 64 by 64.
        return QSize(width(), heightForWidth(width()));
    }

    void ThumbnailWidget::paintEvent(QPaintEvent* event)
    {
        if (m_key)
        {
            SharedThumbnail thumbnail;
            ThumbnailerRequestBus::BroadcastResult(thumbnail, &ThumbnailerRequests::GetThumbnail, m_key);
            if (thumbnail)
            {
                QPainter painter(this);
                const QPixmap scaled =
                    thumbnail->GetPixmap().scaled(width(), height(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
                // Centres the picture: a square pixmap in a 100 by 60 widget scales to 60 by 60,
                // giving x = 20 and y = 0.
                const int x = (width() - scaled.width()) / 2;
                const int y = (height() - scaled.height()) / 2;
                painter.drawPixmap(QPointF(x, y), scaled);
            }
        }
        QWidget::paintEvent(event);
    }
} // namespace VqToolsFramework::Thumbnailer
