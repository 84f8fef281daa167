#include <VqQtComponents/Components/Widgets/ExtendedLabel.h>

#include <QVariant>
#include <QWidget>

namespace VqQtComponents
{
    ExtendedLabel::ExtendedLabel(QWidget* parent)
        : QLabel(parent)
    {
    }

    double ExtendedLabel::aspectRatio(int width, int height)
    {
        return double(width) / double(height);
    }

    void ExtendedLabel::setPixmap(const QPixmap& p)
    {
        m_keepAspectRatio = false;
        m_pixmap = p;
        rescale();
    }

    void ExtendedLabel::setPixmapKeepAspectRatio(const QPixmap& pixmap)
    {
        m_keepAspectRatio = true;
        m_pixmap = pixmap;
        const QSize room = contentsRect().size();
        if (room.width() >= pixmap.width() && room.height() >= pixmap.height())
        {
            rescale();
        }
        else
        {
            QLabel::setPixmap(pixmap);
        }
    }

    void ExtendedLabel::setText(const QString& text)
    {
        m_pixmap = QPixmap();
        QLabel::setText(text);
    }

    void ExtendedLabel::resizeEvent(QResizeEvent*)
    {
        rescale();
    }

    int ExtendedLabel::heightForWidth(int width) const
    {
        if (m_pixmap.isNull())
        {
            return QLabel::heightForWidth(width);
        }
        // A tall, thin picture in a wide label can need more than an int holds; converting that is
        // undefined (it came out as INT_MIN). No widget is taller than QWIDGETSIZE_MAX anyway.
        const double height = double(width) * m_pixmap.height() / m_pixmap.width();
        return height >= double(QWIDGETSIZE_MAX) ? QWIDGETSIZE_MAX : int(height);
    }

    QSize ExtendedLabel::minimumSizeHint() const
    {
        if (m_pixmap.isNull())
        {
            return QLabel::minimumSizeHint();
        }
        // The pixmap shown is a copy scaled to the label: as a minimum it would keep a label
        // that grew with its window from ever shrinking again. Any size fits the source.
        return size() - contentsRect().size();
    }

    void ExtendedLabel::mousePressEvent(QMouseEvent*)
    {
        Q_EMIT clicked();
    }

    void ExtendedLabel::rescale()
    {
        if (m_pixmap.isNull())
        {
            // An empty pixmap takes the picture away: the scaled copy of the last one must not stay shown.
            if (!QLabel::pixmap(Qt::ReturnByValue).isNull())
            {
                QLabel::setPixmap(QPixmap());
            }
            return;
        }
        if (m_keepAspectRatio)
        {
            QLabel::setPixmap(m_pixmap.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            return;
        }
        setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        const QVariant property = this->property("pixmapSize");
        m_pixmapSize = property.isValid() ? property.toSize() : QSize(-1, -1);
        QSize target = size();
        if (m_pixmapSize.width() >= 0 && m_pixmapSize.height() >= 0)
        {
            target = QSize(std::min(m_pixmapSize.width(), width()), std::min(m_pixmapSize.height(), height()));
        }
        if (aspectRatio(target.width(), target.height()) > aspectRatio(m_pixmap.width(), m_pixmap.height()))
        {
            QLabel::setPixmap(m_pixmap.scaledToHeight(target.height(), Qt::FastTransformation));
        }
        else
        {
            QLabel::setPixmap(m_pixmap.scaledToWidth(target.width(), Qt::FastTransformation));
        }
    }
} // namespace VqQtComponents
