#pragma once
// The screen services of colour picking: a sample of the screen around a point,
// the cursor position in the same coordinates, and an object that keeps the
// cursor out of the way while it lives. Where Qt cannot capture the screen
// (or the point lies on no screen) the sample is an empty image.
// GUI thread only.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

namespace VqQtComponents
{
    //! The global cursor position, in the coordinates ScreenGrabber::grab takes.
    QPoint MappedCursorPosition();

    class ScreenGrabber : public QObject
    {
        Q_OBJECT
    public:
        ScreenGrabber(const QSize& size, QObject* owner);

        //! The screen image of the stored size centred on the global point; pixels outside
        //! every window Qt can read are transparent, and an empty image without a screen.
        QImage grab(const QPoint& point) const;

    private:
        QSize m_size;
    };

    //! Owned by the widget that asks for it; this platform leaves the cursor shown.
    class MouseHider : public QObject
    {
        Q_OBJECT
    public:
        explicit MouseHider(QWidget* owner);
    };
} // namespace VqQtComponents
