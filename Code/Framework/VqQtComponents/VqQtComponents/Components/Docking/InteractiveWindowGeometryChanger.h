#pragma once
// Keyboard-and-mouse move and resize modes of a window, as a desktop system
// menu offers them: after the command the arrow keys move the window (or resize
// it from a chosen side or corner) in 10-pixel steps and the mouse drags it
// along, until a click, Escape, Return or Enter ends the mode.
//
// The object owns the whole interaction: it pushes one override cursor (and
// pops only that one, even from under cursors other code pushed since), grabs
// the window's mouse and filters every event of the application; it deletes
// itself (deferred) when the interaction ends, and its destructor undoes the
// start. Callers keep only a guarded pointer. A destroyed window ends the
// interaction at the next key press; nothing touches it afterwards.
//
// GUI thread only.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWindow>

class QKeyEvent;
class QMouseEvent;

namespace VqQtComponents
{
    class InteractiveWindowGeometryChanger : public QObject
    {
    public:
        //! A null window warns and schedules the object's deletion; nothing else happens.
        InteractiveWindowGeometryChanger(QWindow* target, QObject* parent);
        ~InteractiveWindowGeometryChanger() override;

        bool eventFilter(QObject* watched, QEvent* event) override;

    protected:
        static constexpr int Step = 10;

        virtual void handleKeyPress(QKeyEvent* event) = 0;
        virtual void handleMouseMove(QMouseEvent* event) = 0;
        //! Moves the cursor to the grab point relative to the window, when asked to restore it.
        void restoreCursorPosition();
        //! The rectangle kept below the top of its screen, set as the window's geometry.
        void applyGeometry(QRect geometry);

        QPointer<QWindow> m_target;
        QPoint m_grabPoint;
        bool m_restoreCursor = true;

        //! Gives this interaction's override cursor the shape, wherever other code's cursors lie above it.
        void setOwnCursor(Qt::CursorShape shape);

    private:
        bool m_cursorPushed = false;
        //! The shape of this interaction's entry on the override cursor stack.
        Qt::CursorShape m_ownCursor = Qt::SizeAllCursor;
    };

    class InteractiveWindowResizer : public InteractiveWindowGeometryChanger
    {
    public:
        enum SideToResizeFlag
        {
            Left = 1,
            Right = 2,
            Top = 4,
            Bottom = 8,
        };
        Q_DECLARE_FLAGS(SideToResize, SideToResizeFlag)

        InteractiveWindowResizer(QWindow* target, QObject* parent);

        static SideToResize keyToSide(int key);
        static bool sideIsHorizontal(SideToResize side);
        static bool sideIsVertical(SideToResize side);
        static bool sideIsCorner(SideToResize side);

        SideToResize side() const { return m_side; }
        //! Replaces the override cursor with the one of the side and puts the pointer on that side.
        void updateCursor();

    protected:
        void handleKeyPress(QKeyEvent* event) override;
        void handleMouseMove(QMouseEvent* event) override;

    private:
        //! False (and nothing applied) when the rectangle breaks the window's size limits.
        bool resizeTo(const QRect& geometry);

        SideToResize m_side;
    };

    class InteractiveWindowMover : public InteractiveWindowGeometryChanger
    {
    public:
        InteractiveWindowMover(QWindow* target, QObject* parent);

    protected:
        void handleKeyPress(QKeyEvent* event) override;
        void handleMouseMove(QMouseEvent* event) override;

    private:
        bool m_arrowPressed = false;
    };
} // namespace VqQtComponents

Q_DECLARE_OPERATORS_FOR_FLAGS(VqQtComponents::InteractiveWindowResizer::SideToResize)
