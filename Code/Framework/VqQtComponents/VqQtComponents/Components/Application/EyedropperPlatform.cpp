/*
 * Implements the eyedropper's platform layer without any sampling: the hider and the grabber
 * become children of the eyedropper and are destroyed with it, and callers have to cope with a
 * null image.
 */
#include <VqQtComponents/Components/Application/EyedropperPlatform.h>

#include <QCursor>

namespace VqQtComponents
{
    MouseHider::MouseHider(QWidget* eyedropper)
        : QObject(eyedropper)
    {
    }

    ScreenGrabber::ScreenGrabber(const QSize& sampleSize, QWidget* eyedropper)
        : QObject(eyedropper)
        , m_sampleSize(sampleSize)
        , m_eyedropper(eyedropper)
    {
    }

    QImage ScreenGrabber::grab(const QPoint&) const
    {
        return QImage();
    }

    std::pair<QPoint, QPoint> MappedCursorPosition()
    {
        const QPoint position = QCursor::pos();
        return { position, position };
    }
} // namespace VqQtComponents
