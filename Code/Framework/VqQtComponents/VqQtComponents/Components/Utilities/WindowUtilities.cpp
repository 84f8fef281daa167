/*
 * Free functions that read the current screens, windows or widgets on every call and act on them
 * at once; the random generator kept for each thread is the only state held here. The placement
 * functions choose a screen by a rectangle's centre or take the union of all screens, correct a
 * copy of the geometry and write it back. Raising a window finishes in a later event loop turn,
 * and greying a widget out leaves a marked effect on it that the enabling call looks for.
 */
#include <VqQtComponents/Components/Utilities/WindowUtilities.h>

#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <VqCore/Utils/ExecutablePath.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDockWidget>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <memory>

namespace VqQtComponents
{
    namespace
    {
        // Marks the effect that SetWidgetInteractEnabled installed itself, so that enabling
        // removes only that one and never an effect someone else set.
        const char* const DisableEffectProperty = "QtViewPaneManagerDisableEffect";
        // In the same units as Qt's window geometry; measured from the window's top-left corner to
        // the right and bottom edges of the available area.
        constexpr int MinimumVisibleCorner = 40;

        // A null screen gives 1, so the pixmap helpers also work without one and then use the
        // sizes as passed.
        qreal screenScaleFactor(const QScreen* screen)
        {
            // The platform screens of this system report a ratio of 1, so the screen's
            // device pixel ratio is Qt's high-DPI scale factor for it.
            return screen ? screen->devicePixelRatio() : qreal(1);
        }

        // A rectangle across two screens belongs to the one under its centre. With the centre on
        // no screen the primary one stands in, so the result is null only when there is no screen
        // at all.
        QScreen* screenOfCentreOrPrimary(const QRect& rect)
        {
            return GetScreenAtPointOrPrimary(rect.center());
        }
    } // namespace

    void Utilities::HandleDpiAwareness(DpiAwareness)
    {
    }

    QPixmap ScalePixmapForScreenDpi(
        QPixmap pixmap, QScreen* screen, QSize size, Qt::AspectRatioMode aspectRatioMode,
        Qt::TransformationMode transformationMode)
    {
        const qreal factor = screenScaleFactor(screen);
        pixmap.setDevicePixelRatio(factor);
        // Device pixels: a size of 33 by 20 at a ratio of 1.5 becomes 49 by 30, the fraction of
        // 49.5 being dropped.
        const QSize scaled(static_cast<int>(size.width() * factor), static_cast<int>(size.height() * factor));
        return pixmap.scaled(scaled, aspectRatioMode, transformationMode);
    }

    QPixmap CropPixmapForScreenDpi(QPixmap pixmap, QScreen* screen, QRect rect)
    {
        const qreal factor = screenScaleFactor(screen);
        pixmap.setDevicePixelRatio(factor);
        // QPixmap::copy takes device pixels, so position and size are both scaled: x 10 and width
        // 33 at a ratio of 1.5 give x 15 and width 49.
        const QRect scaled(
            static_cast<int>(rect.x() * factor), static_cast<int>(rect.y() * factor),
            static_cast<int>(rect.width() * factor), static_cast<int>(rect.height() * factor));
        return pixmap.copy(scaled);
    }

    void PrepareQtPaths()
    {
        char path[1024] = {};
        const VQ::Utils::GetExecutablePathReturnType result = VQ::Utils::GetExecutablePath(path, sizeof path);
        if (result.m_pathStored != VQ::Utils::ExecutablePathResult::Success)
        {
            QCoreApplication::addLibraryPath(QStringLiteral("."));
            return;
        }
        if (result.m_pathIncludesFilename)
        {
            // Cuts the file name off in place: "/opt/app/editor" becomes "/opt/app", while
            // "/editor" becomes "/", since an empty string would name no folder.
            if (char* slash = std::strrchr(path, '/'))
            {
                // A file in the root folder keeps the root's '/'.
                slash[slash == path ? 1 : 0] = '\0';
            }
        }
        QCoreApplication::addLibraryPath(QString::fromUtf8(path));
    }

    QRect GetTotalScreenGeometry()
    {
        QRect total;
        for (const QScreen* screen : QGuiApplication::screens())
        {
            // Uniting with the null start rectangle gives the other one unchanged, so the first
            // screen sets the result. With screens of different sizes the union can hold areas
            // that no screen shows.
            total = total | screen->geometry();
        }
        return total;
    }

    void EnsureGeometryWithinScreenTop(QRect& geometry)
    {
        const QScreen* screen = screenOfCentreOrPrimary(geometry);
        if (!screen)
        {
            return;
        }
        const QRect screenGeometry = screen->geometry();
        // Tops are compared in global coordinates, so a screen placed above the primary one may
        // have a negative top. Moving keeps the size, and the bottom may end up below the screen.
        if (!screenGeometry.isNull() && geometry.top() < screenGeometry.top())
        {
            geometry.moveTop(screenGeometry.top());
        }
    }

    QScreen* GetScreenAtPointOrPrimary(const QPoint& globalPos)
    {
        if (QScreen* screen = QGuiApplication::screenAt(globalPos))
        {
            return screen;
        }
        return QGuiApplication::primaryScreen();
    }

    void EnsureWindowWithinAvailableScreenGeometry(QWidget* widget)
    {
        QWidget* window = widget->window();
        QRect geometry = window->geometry();
        const QScreen* screen = screenOfCentreOrPrimary(geometry);
        if (!screen)
        {
            return;
        }
        const QRect available = screen->availableGeometry();
        if (available.isNull())
        {
            return;
        }
        if (geometry.top() < available.top())
        {
            geometry.moveTop(available.top());
        }
        // Runs after the top check, so this limit wins if the area is under 40 pixels high. With
        // an available area from 0 to 1039, a window at 1100 moves up to 999. The horizontal
        // checks below work the same way.
        if (geometry.top() > available.bottom() - MinimumVisibleCorner)
        {
            geometry.moveTop(available.bottom() - MinimumVisibleCorner);
        }
        if (geometry.left() < available.left())
        {
            geometry.moveLeft(available.left());
        }
        if (geometry.left() > available.right() - MinimumVisibleCorner)
        {
            geometry.moveLeft(available.right() - MinimumVisibleCorner);
        }
        window->setGeometry(geometry);
    }

    void EnsureWindowWithinScreenGeometry(QWidget* widget)
    {
        QWidget* window = widget->window();
        QRect geometry = window->geometry();
        const QRect total = GetTotalScreenGeometry();
        // The strict test also fails for a window that touches an edge of the union, which is why
        // the right and bottom moves below stop one pixel short of it.
        if (total.contains(geometry, true))
        {
            return;
        }
        // Right before left and bottom before top: a window larger than the union fails both
        // checks, and the later move leaves its top-left corner reachable. With a union from 0 to
        // 1919, a right edge at 2000 moves to 1918.
        if (geometry.right() >= total.right())
        {
            geometry.moveRight(total.right() - 1);
        }
        if (geometry.left() < total.left())
        {
            geometry.moveLeft(total.left());
        }
        if (geometry.bottom() >= total.bottom())
        {
            geometry.moveBottom(total.bottom() - 1);
        }
        if (geometry.top() < total.top())
        {
            geometry.moveTop(total.top());
        }
        window->setGeometry(geometry);
    }

    void SetClipRegionForDockingWidgets(QWidget* widget, QPainter& painter, QMainWindow* mainWindow)
    {
        QRegion region(0, 0, widget->width(), widget->height());
        for (const QDockWidget* dock : mainWindow->findChildren<QDockWidget*>())
        {
            // Docked widgets are children inside the main window and need no hole; only those
            // floating as windows of their own are cut out.
            if (dock->isWindow() && dock->isVisible() && !dock->isMinimized())
            {
                const QRect geometry = dock->geometry();
                // A floating dock's geometry is in global coordinates and the clip region is in
                // the widget's, so the corner is mapped before it is subtracted.
                region -= QRect(widget->mapFromGlobal(geometry.topLeft()), geometry.size());
            }
        }
        painter.setClipRegion(region);
        painter.setClipping(true);
    }

    void SetCursorPos(const QPoint& point)
    {
        for (QScreen* screen : QGuiApplication::screens())
        {
            if (screen->geometry().contains(point))
            {
                QCursor::setPos(screen, point.x(), point.y());
                return;
            }
        }
    }

    void SetCursorPos(int x, int y)
    {
        SetCursorPos(QPoint(x, y));
    }

    void bringWindowToTop(QWidget* widget)
    {
        QWidget* window = widget->window();
        // Read before the state is replaced: setting WindowActive alone clears the minimised flag
        // but the maximised one too, which showMaximized then brings back.
        const bool wasMaximized = window->isMaximized();
        window->setWindowState(Qt::WindowActive);
        if (wasMaximized)
        {
            window->showMaximized();
        }
        else if (auto* wrapper = qobject_cast<WindowDecorationWrapper*>(window))
        {
            wrapper->showFromSettings();
        }
        else
        {
            window->show();
        }
        window->raise();
        // Activation waits for the next event loop turn, after the show and raise requests were
        // made. With the widget as the timer's context, the call is dropped if the widget is
        // destroyed first.
        QTimer::singleShot(0, widget, [widget] {
            widget->activateWindow();
            // The window handle is null until the native window has been created.
            if (QWindow* handle = widget->window()->windowHandle())
            {
                handle->requestActivate();
            }
        });
    }

    void SetWidgetInteractEnabled(QWidget* widget, bool enabled)
    {
        widget->setEnabled(enabled);
        QGraphicsEffect* effect = widget->graphicsEffect();
        if (enabled)
        {
            // Only an effect that carries the marker is removed; setGraphicsEffect(nullptr) also
            // deletes it.
            if (effect && !effect->property(DisableEffectProperty).isNull())
            {
                widget->setGraphicsEffect(nullptr);
            }
            return;
        }
        // Either someone else's effect, which setGraphicsEffect would delete, or the one from an
        // earlier disabling call; both stay, so disabling twice changes nothing more.
        if (effect)
        {
            return;
        }
        auto* opacity = new QGraphicsOpacityEffect(widget);
        opacity->setOpacity(0.4f);
        opacity->setProperty(DisableEffectProperty, true);
        widget->setGraphicsEffect(opacity);
        // The effect takes hold only once the widget is laid out again. A hidden widget (or a window
        // not shown yet) stays hidden: it takes the effect when it is shown.
        if (!widget->isHidden())
        {
            widget->hide();
            widget->resize(widget->size());
            widget->show();
        }
    }

    QRandomGenerator* GetRandomGenerator()
    {
        // The thread owns its generator and destroys it when it ends, so callers must neither
        // delete the pointer nor hand it to another thread.
        thread_local std::unique_ptr<QRandomGenerator> generator;
        if (!generator)
        {
            generator = std::make_unique<QRandomGenerator>(static_cast<quint32>(QRandomGenerator64::system()->generate()));
        }
        return generator.get();
    }
} // namespace VqQtComponents
