#pragma once
// The ghost window of a dock drag: the dragged dock widget's picture under the
// cursor. When the ghost's centre lies on another screen than the one asked
// for, the window is doubled in size towards the cursor's screen and the
// picture drawn in its lower left or right quarter, so that it stays on the
// cursor's screen. Mouse input passes through; the window system cannot close it.
//
// GUI thread only.

#include <QPixmap>
#include <QWidget>

class QMainWindow;
class QScreen;

namespace VqQtComponents
{
    class FancyDockingGhostWidget : public QWidget
    {
    public:
        enum Placement
        {
            OnScreen = 0,
            WidenedRight = 1,
            WidenedLeft = 2,
        };

        FancyDockingGhostWidget(QMainWindow* mainWindow, QWidget* parent = nullptr);

        //! A null pixmap, screen or rectangle hides the picture.
        void setPixmap(const QPixmap& pixmap, const QRect& globalRect, QScreen* screen);
        void setPixmapVisible(bool visible);
        bool isPixmapVisible() const { return m_visible; }
        int placement() const { return m_placement; }
        void EnableClippingToDockWidgets();
        void DisableClippingToDockWidgets();

    protected:
        void paintEvent(QPaintEvent* event) override;
        void closeEvent(QCloseEvent* event) override;

    private:
        QMainWindow* m_mainWindow;
        QPixmap m_pixmap;
        bool m_visible = false;
        bool m_clipToDockWidgets = false;
        int m_placement = OnScreen;
    };
} // namespace VqQtComponents
