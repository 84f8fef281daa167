#pragma once
// Window and screen helpers shared by the editor's windows and the docking
// widgets: pixmaps sized for a screen's device pixel ratio, Qt's plug-in search
// path, keeping windows and rectangles on the screens, clipping around floating
// dock widgets, moving the cursor, raising a window, greying a widget out while
// it is disabled and a per-thread random generator.
//
// None of them reports errors: a missing screen, a null screen geometry or a
// point on no screen makes the placement functions do nothing. GUI thread only,
// except GetRandomGenerator, which serves any thread.

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QMainWindow;
class QPainter;
class QRandomGenerator;
class QScreen;
class QWidget;

namespace VqQtComponents
{
    namespace Utilities
    {
        enum class DpiAwareness
        {
            Unaware,
            SystemDpiAware,
            PerScreenDpiAware,
        };

        //! Nothing to do on this platform; the application calls it with its chosen awareness.
        void HandleDpiAwareness(DpiAwareness dpiLevel);
    } // namespace Utilities

    //! The pixmap, its device pixel ratio set to the screen's, scaled by that ratio (sizes truncated).
    QPixmap ScalePixmapForScreenDpi(
        QPixmap pixmap, QScreen* screen, QSize size, Qt::AspectRatioMode aspectRatioMode,
        Qt::TransformationMode transformationMode);
    //! The part of the pixmap under the rectangle scaled by the screen's device pixel ratio (truncated).
    QPixmap CropPixmapForScreenDpi(QPixmap pixmap, QScreen* screen, QRect rect);

    //! Adds the executable's folder to Qt's library search path; "." when it cannot be found.
    void PrepareQtPaths();

    //! The union of the geometries of all screens; a null rectangle without screens.
    QRect GetTotalScreenGeometry();
    //! Moves the rectangle down so that its top is not above its screen's top (nothing else).
    void EnsureGeometryWithinScreenTop(QRect& geometry);
    //! The screen at the global point, else the primary screen.
    QScreen* GetScreenAtPointOrPrimary(const QPoint& globalPos);
    //! Keeps at least the 40-pixel top-left corner of the widget's window on its screen's
    //! available area; never resizes.
    void EnsureWindowWithinAvailableScreenGeometry(QWidget* widget);
    //! Moves the widget's window inside the union of all screens when it is not strictly inside.
    void EnsureWindowWithinScreenGeometry(QWidget* widget);
    //! Clips the painter to the widget minus every visible floating dock widget of the main window.
    void SetClipRegionForDockingWidgets(QWidget* widget, QPainter& painter, QMainWindow* mainWindow);

    //! Moves the cursor when the point lies on a screen (edges included); else nothing.
    void SetCursorPos(const QPoint& point);
    void SetCursorPos(int x, int y);

    //! Restores the widget's window from minimised, shows and raises it, then activates it.
    void bringWindowToTop(QWidget* widget);

    //! Enables or disables the widget; a disabled widget without a graphics effect of its own
    //! is drawn at 40 % opacity until it is enabled again. A hidden widget stays hidden.
    void SetWidgetInteractEnabled(QWidget* widget, bool enabled);

    //! The calling thread's generator, seeded once from the system's on the thread's first call.
    QRandomGenerator* GetRandomGenerator();
} // namespace VqQtComponents
