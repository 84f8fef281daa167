// Snapping of the ghost window to floating windows, screen edges and the main window.
#include <VqQtComponents/Components/Docking/FancyDocking.h>

#include <VqQtComponents/Components/Docking/DockChildren.h>
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/FancyDockingGhostWidget.h>

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

namespace VqQtComponents
{
    namespace
    {
        // Largest gap in pixels that still snaps. The comparison includes it, so a gap of 15 snaps
        // and one of 16 does not.
        constexpr int SnapDistance = 15;
        // Bits of m_dragState.snappedSides, so that a horizontal and a vertical snap can be held
        // together: left and top give 1 | 4 = 5.
        enum SnappedSide
        {
            SnappedLeft = 1,
            SnappedRight = 2,
            SnappedTop = 4,
            SnappedBottom = 8,
        };

        // The first column and row outside a rectangle.
        int outerRight(const QRect& rect)
        {
            // QRect::right() is left + width - 1: a rectangle at 100 with width 50 has right() 149
            // and gives 150 here.
            return rect.right() + 1;
        }
        int outerBottom(const QRect& rect)
        {
            return rect.bottom() + 1;
        }
        bool near(int a, int b)
        {
            return std::abs(a - b) <= SnapDistance;
        }
        // Moves the rectangle so that its last column is the given one.
        void setRightKeepingSize(QRect& rect, int right)
        {
            rect.moveRight(right);
        }
        void setBottomKeepingSize(QRect& rect, int bottom)
        {
            rect.moveBottom(bottom);
        }
    } // namespace

    void FancyDocking::AdjustForSnapping(QRect& rect, QScreen* screen)
    {
        m_dragState.snappedSides = 0;
        // Docking goes before snapping: while a drop zone is present the rectangle stays as it was
        // passed in. Control turns snapping off too, and queryKeyboardModifiers() asks for the
        // current key state, not that of the last event. The reset above comes first so that this
        // exit leaves no stale sides.
        if (!m_dropZoneState.dropZones().isEmpty() || m_dropZoneState.absoluteDropZoneRect().isValid() ||
            (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier))
        {
            return;
        }
        // The rectangle is carried from one dock to the next, so a later dock works on the
        // position an earlier one produced and can add its own side.
        for (QDockWidget* dock : directDockWidgets(m_mainWindow))
        {
            if (dock->isHidden() || !dock->windowHandle() || !dock->isWindow())
            {
                continue;
            }
            AdjustForSnappingToFloatingWindow(rect, dock->windowHandle()->frameGeometry());
        }
        // Floating windows take precedence over screens, and screens over the main window. Past
        // this exit no side is set, so a true result below speaks for the one screen tested.
        if (m_dragState.snappedSides != 0)
        {
            return;
        }
        if (AdjustForSnappingToScreenEdges(rect, screen))
        {
            return;
        }
        for (QScreen* other : QGuiApplication::screens())
        {
            if (other != screen && AdjustForSnappingToScreenEdges(rect, other))
            {
                return;
            }
        }
        if (QWindow* handle = m_mainWindow->window()->windowHandle())
        {
            AdjustForSnappingToFloatingWindow(rect, handle->frameGeometry());
        }
    }

    // Takes at most one horizontal and one vertical snap, the first that matches. With other at
    // (100, 100) sized 200x100 and rect at (310, 120) sized 80x50, the gap to column 300 is 10 and
    // the rows overlap, so rect moves to x = 300 and SnappedLeft is set.
    bool FancyDocking::AdjustForSnappingToFloatingWindow(QRect& rect, const QRect& other)
    {
        const QRect prev = m_dragState.floatingRect;
        // Lining up equal edges requires contact already, judged by exact equality on the stored
        // floatingRect, not on rect. These equalities name the positions the snaps below produce,
        // so the two have to change together.
        const bool stacked = prev.top() == outerBottom(other) || prev.bottom() == other.top();
        const bool beside = prev.left() == outerRight(other) || prev.right() == other.left();
        // Both rectangles span the same columns here, so the intersection depends on the rows
        // alone.
        const bool rowsOverlap = QRect(QPoint(other.left(), rect.top()), QPoint(other.right(), rect.bottom())).intersects(other);
        const int leftBefore = rect.left();

        if (near(rect.left(), other.left()) && stacked)
        {
            rect.moveLeft(other.left());
            m_dragState.snappedSides |= SnappedLeft;
        }
        else if (near(rect.left(), outerRight(other)) && rowsOverlap)
        {
            rect.moveLeft(outerRight(other));
            m_dragState.snappedSides |= SnappedLeft;
        }
        else if (near(outerRight(rect), other.left()) && rowsOverlap)
        {
            setRightKeepingSize(rect, other.left());
            m_dragState.snappedSides |= SnappedRight;
        }
        else if (near(outerRight(rect), outerRight(other)) && stacked)
        {
            setRightKeepingSize(rect, outerRight(other));
            m_dragState.snappedSides |= SnappedRight;
        }

        // Built from the left edge before the horizontal step, so that a snap made above does not
        // change whether the columns count as overlapping.
        const bool columnsOverlap = QRect(QPoint(leftBefore, other.top()), QSize(rect.width(), other.height())).intersects(other);
        if (near(rect.top(), other.top()) && beside)
        {
            rect.moveTop(other.top());
            m_dragState.snappedSides |= SnappedTop;
            return true;
        }
        if (near(rect.top(), outerBottom(other)) && columnsOverlap)
        {
            rect.moveTop(outerBottom(other));
            m_dragState.snappedSides |= SnappedTop;
            return true;
        }
        if (near(outerBottom(rect), other.top()) && columnsOverlap)
        {
            setBottomKeepingSize(rect, other.top());
            m_dragState.snappedSides |= SnappedBottom;
            return true;
        }
        if (near(outerBottom(rect), outerBottom(other)) && beside)
        {
            setBottomKeepingSize(rect, outerBottom(other));
            m_dragState.snappedSides |= SnappedBottom;
            return true;
        }
        return m_dragState.snappedSides != 0;
    }

    bool FancyDocking::AdjustForSnappingToScreenEdges(QRect& rect, QScreen* screen)
    {
        const QRect g = screen ? screen->geometry() : QRect();
        // A null screen yields a null rectangle and leaves here, which is why the screen can be
        // dereferenced below.
        if (g.isNull())
        {
            return false;
        }
        const int right = outerRight(g);
        // The bottom edge comes from the available area, which leaves out a task bar there; the
        // other three edges come from the full screen geometry.
        const int bottom = outerBottom(screen->availableGeometry());
        if (near(rect.left(), g.left()))
        {
            rect.moveLeft(g.left());
            m_dragState.snappedSides |= SnappedLeft;
        }
        else if (near(rect.right(), right))
        {
            rect.moveRight(right);
            m_dragState.snappedSides |= SnappedRight;
        }
        if (near(rect.top(), g.top()))
        {
            rect.moveTop(g.top());
            m_dragState.snappedSides |= SnappedTop;
            return true;
        }
        if (near(rect.bottom(), bottom))
        {
            rect.moveBottom(bottom);
            m_dragState.snappedSides |= SnappedBottom;
            return true;
        }
        return m_dragState.snappedSides != 0;
    }

    void FancyDocking::SetFloatingPixmapClipping(QWidget* dropTarget, Qt::DockWidgetArea area)
    {
        // The window is found through the drop zone state: the target itself or its direct parent.
        // The dropTarget argument only tells whether there is a target at all.
        QMainWindow* window = qobject_cast<QMainWindow*>(m_dropZoneState.dropTarget());
        if (!window && m_dropZoneState.dropTarget())
        {
            window = qobject_cast<QMainWindow*>(m_dropZoneState.dropTarget()->parentWidget());
        }
        if (dropTarget && area != Qt::NoDockWidgetArea && window == m_mainWindow)
        {
            m_ghostWidget->EnableClippingToDockWidgets();
        }
        else
        {
            m_ghostWidget->DisableClippingToDockWidgets();
        }
    }
} // namespace VqQtComponents
