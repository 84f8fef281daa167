/*
 * Paints a dragged dock's picture into a frameless, translucent window. setPixmap() chooses the
 * window's rectangle and stores how it was enlarged in m_placement; paintEvent() reads that value
 * back to put the picture where the caller asked. The two must therefore agree on the geometry.
 * m_visible governs the picture alone, not whether the widget itself is shown.
 */
#include <VqQtComponents/Components/Docking/FancyDockingGhostWidget.h>

#include <VqQtComponents/Components/Utilities/WindowUtilities.h>

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace VqQtComponents
{
    FancyDockingGhostWidget::FancyDockingGhostWidget(QMainWindow* mainWindow, QWidget* parent)
        : QWidget(parent, Qt::ToolTip | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
        , m_mainWindow(mainWindow)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
    }

    void FancyDockingGhostWidget::setPixmapVisible(bool visible)
    {
        if (visible == m_visible)
        {
            return;
        }
        m_visible = visible;
        if (visible)
        {
            update();
        }
    }

    void FancyDockingGhostWidget::EnableClippingToDockWidgets()
    {
        if (!m_clipToDockWidgets)
        {
            m_clipToDockWidgets = true;
            update();
        }
    }

    void FancyDockingGhostWidget::DisableClippingToDockWidgets()
    {
        if (m_clipToDockWidgets)
        {
            m_clipToDockWidgets = false;
            update();
        }
    }

    void FancyDockingGhostWidget::setPixmap(const QPixmap& pixmap, const QRect& globalRect, QScreen* screen)
    {
        // Taken before the assignment below replaces the old pixmap; copies that share their data
        // have the same key, so an unchanged picture can be recognised.
        const qint64 oldKey = m_pixmap.cacheKey();
        m_pixmap = pixmap;
        if (pixmap.isNull() || !screen || globalRect.isNull())
        {
            m_visible = false;
            return;
        }
        // A widget has no window handle until its native window exists, and the screen is set
        // through that handle.
        if (!windowHandle())
        {
            create();
        }
        if (windowHandle()->screen() != screen)
        {
            windowHandle()->setScreen(screen);
        }

        const QPoint centre(globalRect.left() + globalRect.width() / 2, globalRect.top() + globalRect.height() / 2);
        QRect geometry = globalRect;
        int placement = OnScreen;
        // screenAt() gives null for a point between screens, which also counts as off the
        // requested screen.
        if (QGuiApplication::screenAt(centre) != screen)
        {
            if (centre.x() < QCursor::pos().x())
            {
                geometry.setRight(geometry.right() + globalRect.width());
                placement = WidenedRight;
            }
            else
            {
                geometry.setLeft(geometry.left() - globalRect.width());
                placement = WidenedLeft;
            }
            // The bottom edge stays put, so the height doubles upwards. A 200x100 rectangle at
            // (100,100) widened right becomes 400x200 at (100,0).
            geometry.setTop(geometry.top() - globalRect.height());
        }
        setGeometry(geometry);
        // Compared before m_placement is overwritten, and stored before repaint(), which paints at
        // once using the new value.
        const bool placementChanged = placement != m_placement;
        m_placement = placement;
        if (!m_visible)
        {
            m_visible = true;
            update();
        }
        if (oldKey != pixmap.cacheKey() || placementChanged || m_clipToDockWidgets)
        {
            repaint();
        }
    }

    void FancyDockingGhostWidget::paintEvent(QPaintEvent*)
    {
        QPainter painter(this);
        if (!m_visible || m_pixmap.isNull())
        {
            // Source mode replaces the old pixels; the default mode would blend transparency over
            // them and change nothing.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            return;
        }
        if (m_clipToDockWidgets)
        {
            painter.save();
            SetClipRegionForDockingWidgets(this, painter, m_mainWindow);
        }
        const int w = width();
        const int h = height();
        // Picture height when scaled to the full widget width, keeping its proportions.
        const int ph = m_pixmap.height() * w / qMax(1, m_pixmap.width());
        const int top = h - ph > 0 ? h - ph : 0;
        QRect target;
        switch (m_placement)
        {
        case WidenedRight:
            // Half of the doubled size restores the requested one, aligned to the bottom. With
            // w=400, h=200 and a 200x100 pixmap, ph is 200 and top 0, giving (0,100) 200x100,
            // which is global (100,100).
            target = QRect(0, (top + h) / 2, w / 2, ph / 2);
            break;
        case WidenedLeft:
            target = QRect(w / 2, (top + h) / 2, w / 2, ph / 2);
            break;
        default:
            target = QRect(0, top, w, ph);
            break;
        }
        painter.drawPixmap(target, m_pixmap);
        if (m_clipToDockWidgets)
        {
            painter.restore();
        }
    }

    void FancyDockingGhostWidget::closeEvent(QCloseEvent* event)
    {
        event->ignore();
    }
} // namespace VqQtComponents
