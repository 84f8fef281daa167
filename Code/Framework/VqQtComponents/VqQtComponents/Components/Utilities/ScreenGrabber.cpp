#include <VqQtComponents/Components/Utilities/ScreenGrabber.h>

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace VqQtComponents
{
    QPoint MappedCursorPosition()
    {
        return QCursor::pos();
    }

    ScreenGrabber::ScreenGrabber(const QSize& size, QObject* owner)
        : QObject(owner)
        , m_size(size)
    {
    }

    QImage ScreenGrabber::grab(const QPoint& point) const
    {
        QScreen* screen = QGuiApplication::screenAt(point);
        if (!screen || m_size.isEmpty())
        {
            return QImage();
        }
        // Near a screen edge only part of the square lies on the screen: read that part and
        // put it where it belongs, so that the centre pixel stays the one under the point.
        const QRect wanted(point - QPoint(m_size.width() / 2, m_size.height() / 2), m_size);
        const QRect onScreen = wanted.intersected(screen->geometry());
        const QPoint local = onScreen.topLeft() - screen->geometry().topLeft();
        const QImage sample = screen->grabWindow(0, local.x(), local.y(), onScreen.width(), onScreen.height()).toImage();
        if (sample.isNull())
        {
            return QImage();
        }
        if (onScreen == wanted)
        {
            return sample;
        }
        QImage square(m_size, QImage::Format_ARGB32);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(onScreen.topLeft() - wanted.topLeft(), sample);
        painter.end();
        return square;
    }

    MouseHider::MouseHider(QWidget* owner)
        : QObject(owner)
    {
    }
} // namespace VqQtComponents
