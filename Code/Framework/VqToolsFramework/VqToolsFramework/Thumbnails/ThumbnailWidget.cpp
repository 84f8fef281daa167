#include <VqToolsFramework/Thumbnails/ThumbnailWidget.h>

#include <QPainter>

namespace VqToolsFramework::Thumbnailer
{
    ThumbnailWidget::ThumbnailWidget(QWidget* parent)
        : QWidget(parent)
    {
    }

    ThumbnailWidget::~ThumbnailWidget()
    {
        QObject::disconnect(m_updated);
    }

    void ThumbnailWidget::SetThumbnailKey(VQStd::shared_ptr<ThumbnailKey> key)
    {
        QObject::disconnect(m_updated);
        m_key = std::move(key);
        if (m_key)
        {
            m_updated = connect(m_key.get(), &ThumbnailKey::ThumbnailUpdated, this, qOverload<>(&QWidget::update));
        }
        update();
    }

    void ThumbnailWidget::ClearThumbnail()
    {
        QObject::disconnect(m_updated);
        m_key.reset();
        update();
    }

    QSize ThumbnailWidget::sizeHint() const
    {
        return QSize(width(), width());
    }

    void ThumbnailWidget::paintEvent(QPaintEvent*)
    {
        if (!m_key)
        {
            return;
        }
        const QPixmap pixmap = m_key->GetPixmap();
        if (!pixmap.isNull())
        {
            QPainter painter(this);
            painter.drawPixmap(rect(), pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
} // namespace VqToolsFramework::Thumbnailer
