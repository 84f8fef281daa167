#pragma once
// What the colour picker's eyedropper needs of the platform: hiding the mouse
// while it samples, grabbing a sample of the screen and the cursor position it
// samples at. This platform offers no screen sampling: the grabber returns a
// null image, the hider does nothing, and both positions are the cursor's.
//
// GUI thread only.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <utility>

namespace VqQtComponents
{
    class MouseHider : public QObject
    {
        Q_OBJECT
    public:
        explicit MouseHider(QWidget* eyedropper);
    };

    class ScreenGrabber : public QObject
    {
        Q_OBJECT
    public:
        ScreenGrabber(const QSize& sampleSize, QWidget* eyedropper);

        //! The sample around the point; a null image on this platform.
        QImage grab(const QPoint& point) const;

    private:
        QSize m_sampleSize;
        QWidget* m_eyedropper;
    };

    //! The point the screen is sampled at and the point the eyedropper window follows.
    std::pair<QPoint, QPoint> MappedCursorPosition();
} // namespace VqQtComponents
