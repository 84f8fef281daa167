#pragma once
// The one event filter of all styled spin boxes and their line edits: values change
// by dragging sideways (one step per PixelsPerStep pixels, ten with Shift) with the
// pointer wrapping at the screen edges, the wheel works only on a focused field,
// Escape reverts an uncommitted edit, and every gesture is bracketed by
// valueChangeBegan and valueChangeEnded. It keeps the dynamic properties the style
// sheets select on ("SpinBoxDragging", "SpinBoxValueIncreasing", "hovered", ...).
// Private to the spin-box module.

#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QStyleOptionSpinBox>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace VqQtComponents
{
    class SpinBoxWatcher : public QObject
    {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override;

        //! Whether a gesture of any styled spin box is in progress.
        static bool gestureInProgress();

        SpinBox::Config m_config = SpinBox::defaultConfig();

    private:
        enum MouseState
        {
            Idle = 0,
            Dragging = 1,
            ArrowPressed = 2,
        };

        //! Hands the box's event to its handler; true when the event stops here.
        bool spinBoxEvent(QAbstractSpinBox* box, QEvent* event);
        bool onMousePress(QAbstractSpinBox* box, QMouseEvent* mouse);
        bool onMouseMove(QAbstractSpinBox* box, QMouseEvent* mouse);
        bool onMouseRelease(QAbstractSpinBox* box);
        bool onKeyPress(QAbstractSpinBox* box, QKeyEvent* key);
        bool onKeyRelease(QAbstractSpinBox* box, QKeyEvent* key);
        bool onShortcutOverride(QKeyEvent* key);
        bool onFocusIn(QAbstractSpinBox* box, QFocusEvent* focus);
        bool onFocusOut(QAbstractSpinBox* box);
        bool onWheel(QAbstractSpinBox* box, QWheelEvent* wheel);
        bool onHover(QAbstractSpinBox* box);
        bool onEnterOrLeave(QAbstractSpinBox* box, bool entered);
        bool onPaint(QAbstractSpinBox* box);
        bool onDynamicPropertyChange(QAbstractSpinBox* box);
        //! Escape: the box's value as it was before the uncommitted edit, all of it selected.
        void revertEdit(QAbstractSpinBox* box);
        void restartScrollTimer(QAbstractSpinBox* box);

        bool lineEditEvent(QLineEdit* lineEdit, QAbstractSpinBox* box, QEvent* event);
        QAbstractSpinBox::StepEnabled stepFlags(QAbstractSpinBox* box);
        QStyleOptionSpinBox styleOption(QAbstractSpinBox* box);
        void begin(QAbstractSpinBox* box);
        void end(QAbstractSpinBox* box);
        void markInitialized(QAbstractSpinBox* box, bool clearText);
        void updateHover(QAbstractSpinBox* box);
        void dragMove(QAbstractSpinBox* box, QMouseEvent* event);

        int m_lastX = 0;
        QPointer<QScreen> m_dragScreen;
        int m_mouseState = Idle;
        QAbstractSpinBox* m_pendingClickFocus = nullptr;
        QAbstractSpinBox* m_selectAllBox = nullptr;

        static QPointer<QAbstractSpinBox> s_gestureBox;
    };
} // namespace VqQtComponents
