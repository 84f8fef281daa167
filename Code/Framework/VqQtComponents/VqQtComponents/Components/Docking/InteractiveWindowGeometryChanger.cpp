/*
 * Runs a modal-like move or resize of a window from an event filter on the whole application. The
 * base class turns each arrow key into handleKeyPress() and each mouse move into
 * handleMouseMove(), and the subclasses compute a new rectangle that goes to the window through
 * applyGeometry(). The resizer first collects a side or corner from the arrows, while the mover
 * shifts the window at once. Both put the pointer back on a known spot after a key step, so that
 * the next mouse move continues from there without a jump. Ending is always a deferred deletion,
 * and the destructor releases the mouse grab and the cursor.
 */
#include <VqQtComponents/Components/Docking/InteractiveWindowGeometryChanger.h>

#include <VqQtComponents/Components/Utilities/WindowUtilities.h>

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <vector>

namespace VqQtComponents
{
    namespace
    {
        //! Runs change with this interaction's entry on top of the application's override cursor stack: the entries
        //! other code pushed above it since are lifted off and put back in their order. Qt only reaches the top, and
        //! a cursor another part of the application shows while the interaction lasts stays on top of it. An entry
        //! above ours of the same shape cannot be told from ours: taking it for ours may exchange two shapes, but
        //! every part still pops as many entries as it pushed. Nothing runs when our entry is gone (other code
        //! popped more than it pushed).
        template<class Change>
        void WithOwnCursorOnTop(Qt::CursorShape own, Change change)
        {
            // Filled from the top of the stack down, hence the reverse walk when putting entries
            // back. With our SizeAll below a foreign Wait, Wait is lifted, the change acts on
            // SizeAll, and Wait goes back on top.
            std::vector<QCursor> above;
            while (const QCursor* top = QGuiApplication::overrideCursor())
            {
                if (top->shape() == own)
                {
                    break;
                }
                // Copied before the restore, which removes the entry the pointer refers to.
                above.push_back(*top);
                QGuiApplication::restoreOverrideCursor();
            }
            // An empty stack means the search passed every entry without finding ours, so the
            // change is skipped and the lifted cursors still go back.
            if (QGuiApplication::overrideCursor())
            {
                change();
            }
            for (auto cursor = above.rbegin(); cursor != above.rend(); ++cursor)
            {
                QGuiApplication::setOverrideCursor(*cursor);
            }
        }
    } // namespace

    InteractiveWindowGeometryChanger::InteractiveWindowGeometryChanger(QWindow* target, QObject* parent)
        : QObject(parent)
        , m_target(target)
    {
        // The destructor still runs for this half-built object. It finds m_target null and
        // m_cursorPushed false, so it undoes nothing that was not started.
        if (!target)
        {
            qWarning() << "VqQtComponents::InteractiveWindowGeometryChanger::InteractiveWindowGeometryChanger(QWindow *, QObject *)"
                       << "target window is null";
            deleteLater();
            return;
        }
        // Kept in window coordinates, so the same spot can be found again after the window has
        // moved.
        m_grabPoint = target->mapFromGlobal(QCursor::pos());
        QGuiApplication::setOverrideCursor(m_ownCursor);
        m_cursorPushed = true;
        qApp->installEventFilter(this);
        // With the grab, moves and clicks outside the window still arrive, so a drag can go on
        // beyond its edges.
        target->setMouseGrabEnabled(true);
        // Hiding, minimizing or maximizing the window ends the mode. Several deleteLater() calls
        // for one object are harmless, so the ways of ending need no coordination.
        connect(target, &QWindow::visibilityChanged, this, &QObject::deleteLater);
        connect(target, &QWindow::windowStateChanged, this, &QObject::deleteLater);
    }

    InteractiveWindowGeometryChanger::~InteractiveWindowGeometryChanger()
    {
        // The guarded pointer is null once the window has been destroyed; the cursor entry belongs
        // to the application and has to be popped even then.
        if (m_target)
        {
            m_target->setMouseGrabEnabled(false);
        }
        if (m_cursorPushed)
        {
            WithOwnCursorOnTop(m_ownCursor, []() { QGuiApplication::restoreOverrideCursor(); });
        }
        restoreCursorPosition();
    }

    void InteractiveWindowGeometryChanger::setOwnCursor(Qt::CursorShape shape)
    {
        if (!m_cursorPushed || shape == m_ownCursor)
        {
            return;
        }
        // The entry is looked up by its old shape, so m_ownCursor may change only afterwards. Set
        // earlier, the search would look for a shape that is not yet on the stack.
        WithOwnCursorOnTop(m_ownCursor, [shape]() { QGuiApplication::changeOverrideCursor(shape); });
        m_ownCursor = shape;
    }

    void InteractiveWindowGeometryChanger::restoreCursorPosition()
    {
        if (m_target && m_restoreCursor)
        {
            SetCursorPos(m_target->mapToGlobal(m_grabPoint));
        }
    }

    // Takes a copy that can be adjusted before it is set. m_target is not tested here: the
    // handlers that lead here run only after eventFilter() has found the window alive.
    void InteractiveWindowGeometryChanger::applyGeometry(QRect geometry)
    {
        EnsureGeometryWithinScreenTop(geometry);
        m_target->setGeometry(geometry);
    }

    bool InteractiveWindowGeometryChanger::eventFilter(QObject* watched, QEvent* event)
    {
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Deletion is deferred because this object's own filter is still running. The click is
            // not consumed, and clearing m_restoreCursor keeps the destructor from pulling the
            // pointer away from where the user clicked.
            deleteLater();
            m_restoreCursor = false;
            break;
        case QEvent::MouseMove:
            if (m_target)
            {
                handleMouseMove(static_cast<QMouseEvent*>(event));
            }
            break;
        case QEvent::ShortcutOverride:
            // Qt tries a key on the application's shortcuts before it delivers it as a press: the keys of the
            // interaction are claimed here, or an action on an arrow or on Escape would take them from it.
            switch (static_cast<QKeyEvent*>(event)->key())
            {
            case Qt::Key_Left:
            case Qt::Key_Up:
            case Qt::Key_Right:
            case Qt::Key_Down:
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                event->accept();
                return true;
            default:
                break;
            }
            break;
        case QEvent::KeyPress:
        {
            // With the window gone, the first key press only ends the mode and is consumed.
            if (!m_target)
            {
                deleteLater();
                return true;
            }
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            switch (keyEvent->key())
            {
            case Qt::Key_Left:
            case Qt::Key_Up:
            case Qt::Key_Right:
            case Qt::Key_Down:
                handleKeyPress(keyEvent);
                return true;
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // The three keys end the mode alike: the geometry stays as it is, and as
                // m_restoreCursor is still true the destructor moves the pointer back to the grab
                // point.
                deleteLater();
                return true;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

    // ---- resizer

    InteractiveWindowResizer::InteractiveWindowResizer(QWindow* target, QObject* parent)
        : InteractiveWindowGeometryChanger(target, parent)
    {
    }

    InteractiveWindowResizer::SideToResize InteractiveWindowResizer::keyToSide(int key)
    {
        switch (key)
        {
        case Qt::Key_Left:
            return Left;
        case Qt::Key_Up:
            return Top;
        case Qt::Key_Right:
            return Right;
        case Qt::Key_Down:
            return Bottom;
        default:
            return {};
        }
    }

    bool InteractiveWindowResizer::sideIsHorizontal(SideToResize side)
    {
        // Horizontal means that the edge moves along x, so it holds for the left and right sides,
        // and for a corner as well.
        return side & (Left | Right);
    }

    bool InteractiveWindowResizer::sideIsVertical(SideToResize side)
    {
        return side & (Top | Bottom);
    }

    bool InteractiveWindowResizer::sideIsCorner(SideToResize side)
    {
        return sideIsHorizontal(side) && sideIsVertical(side);
    }

    // The first arrow only picks a side, and a perpendicular one then extends it to a corner;
    // other presses resize. Right, Down, Right gives side 2, then corner 2 | 8 = 10, then a right
    // edge 10 pixels further out. A chosen corner stays for the rest of the mode.
    void InteractiveWindowResizer::handleKeyPress(QKeyEvent* event)
    {
        const int key = event->key();
        const bool verticalKey = key == Qt::Key_Up || key == Qt::Key_Down;
        if (!m_side)
        {
            m_side = keyToSide(key);
            updateCursor();
            return;
        }
        if (!sideIsCorner(m_side) && ((sideIsHorizontal(m_side) && verticalKey) || (sideIsVertical(m_side) && !verticalKey)))
        {
            m_side |= keyToSide(key);
            updateCursor();
            return;
        }

        QRect geometry = m_target->geometry();
        switch (key)
        {
        case Qt::Key_Left:
        case Qt::Key_Right:
        {
            const int dx = key == Qt::Key_Left ? -Step : Step;
            // Left and Right are never both set, since the second side is added only by a
            // perpendicular key. The arrow gives the direction of the edge: with the right side
            // chosen, the left arrow makes the window narrower.
            if (m_side & Left)
            {
                geometry.setLeft(geometry.left() + dx);
            }
            else if (m_side & Right)
            {
                geometry.setRight(geometry.right() + dx);
            }
            break;
        }
        default:
        {
            const int dy = key == Qt::Key_Up ? -Step : Step;
            if (m_side & Top)
            {
                geometry.setTop(geometry.top() + dy);
            }
            else if (m_side & Bottom)
            {
                geometry.setBottom(geometry.bottom() + dy);
            }
            break;
        }
        }
        resizeTo(geometry);
    }

    void InteractiveWindowResizer::handleMouseMove(QMouseEvent* event)
    {
        if (!m_side)
        {
            return;
        }
        QRect geometry = m_target->geometry();
        const QPoint pos = event->globalPos();
        if (m_side & Left)
        {
            // Undoes the one-pixel inset updateCursor() uses on the left and top. For a left edge
            // at 100 the pointer is put at 101, and the move event this causes computes 100 again,
            // so placing the pointer does not resize the window.
            geometry.setLeft(pos.x() - 1);
        }
        if (m_side & Right)
        {
            geometry.setRight(pos.x());
        }
        if (m_side & Top)
        {
            geometry.setTop(pos.y() - 1);
        }
        if (m_side & Bottom)
        {
            geometry.setBottom(pos.y());
        }
        resizeTo(geometry);
    }

    bool InteractiveWindowResizer::resizeTo(const QRect& geometry)
    {
        // A rectangle outside the limits is refused whole, not clamped: at width 205 with a
        // minimum of 200, a 10-pixel step inwards changes nothing. Edges dragged past each other
        // give a negative size and are refused here too.
        if (geometry.height() < m_target->minimumHeight() || geometry.width() < m_target->minimumWidth() ||
            geometry.height() > m_target->maximumHeight() || geometry.width() > m_target->maximumWidth())
        {
            return false;
        }
        applyGeometry(geometry);
        // Has to follow applyGeometry(), because it reads the window's geometry to place the
        // pointer on the moved edge.
        updateCursor();
        return true;
    }

    void InteractiveWindowResizer::updateCursor()
    {
        const QRect geometry = m_target->geometry();
        const int left = geometry.left();
        const int top = geometry.top();
        const int w = geometry.width();
        const int h = geometry.height();

        if (sideIsCorner(m_side))
        {
            // The forward diagonal runs from top left to bottom right, so those two corners share
            // one shape.
            const bool forward = (m_side & Left && m_side & Top) || (m_side & Right && m_side & Bottom);
            setOwnCursor(forward ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        }
        else if (sideIsHorizontal(m_side))
        {
            setOwnCursor(Qt::SizeHorCursor);
        }
        else if (sideIsVertical(m_side))
        {
            setOwnCursor(Qt::SizeVerCursor);
        }
        else
        {
            setOwnCursor(Qt::SizeAllCursor);
        }

        if (!m_side)
        {
            SetCursorPos(QPoint(left, top));
            return;
        }
        int x = (m_side & Left) ? left + 1 : left + w - 1;
        int y = (m_side & Top) ? top + 1 : top + h - 1;
        // A single side takes the middle of the other axis. At (100, 50) sized 400x300, the right
        // side puts the pointer at (499, 200) and the bottom right corner at (499, 349).
        if (!sideIsCorner(m_side))
        {
            if (sideIsHorizontal(m_side))
            {
                y = top + h / 2;
            }
            else
            {
                x = left + w / 2;
            }
        }
        SetCursorPos(QPoint(x, y));
    }

    // ---- mover

    InteractiveWindowMover::InteractiveWindowMover(QWindow* target, QObject* parent)
        : InteractiveWindowGeometryChanger(target, parent)
    {
    }

    void InteractiveWindowMover::handleKeyPress(QKeyEvent* event)
    {
        // Stays set for the rest of the mode; until the first arrow, mouse moves leave the window
        // alone.
        m_arrowPressed = true;
        QRect geometry = m_target->geometry();
        switch (event->key())
        {
        case Qt::Key_Left:
            geometry.translate(-Step, 0);
            break;
        case Qt::Key_Up:
            geometry.translate(0, -Step);
            break;
        case Qt::Key_Right:
            geometry.translate(Step, 0);
            break;
        // This is the down arrow, as eventFilter() passes on only the four arrow keys.
        default:
            geometry.translate(0, Step);
            break;
        }
        applyGeometry(geometry);
        // Puts the pointer back on the grab point of the moved window, so the offset in
        // handleMouseMove() starts from zero.
        restoreCursorPosition();
    }

    void InteractiveWindowMover::handleMouseMove(QMouseEvent*)
    {
        if (!m_arrowPressed)
        {
            return;
        }
        // The offset is how far the pointer has left the grab point. With the window at (100,
        // 100), grab point (50, 10) and pointer at (160, 115), it is (10, 5); the window moves to
        // (110, 105) and the offset is zero again.
        const QPoint offset = m_target->mapFromGlobal(QCursor::pos()) - m_grabPoint;
        applyGeometry(m_target->geometry().translated(offset));
    }
} // namespace VqQtComponents
