/*
 * Filters the events of styled spin boxes and of the line edits inside them, and turns presses,
 * drags, arrow keys, typing and wheel runs into gestures with one begin and one end. eventFilter()
 * sorts each event to spinBoxEvent() or lineEditEvent(); the handlers drive begin(), which claims
 * the shared gesture slot, and end(), which frees it. The mouse state and the gesture box are
 * shared by all the boxes watched, so one gesture runs at a time and handlers must check whose it
 * is. What the style needs to draw and to pick cursors is left on the box as dynamic properties,
 * and styleOption() and updateHover() read part of it back. Most handlers return false, so that
 * Qt's own handling still runs after them.
 */
#include <VqQtComponents/Components/Widgets/SpinBoxWatcher.h>

#include <VqQtComponents/Components/StyleManager.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

namespace VqQtComponents
{
    // The box whose gesture is running, or null. Being a QPointer it turns null when that box is
    // destroyed, so a deleted box can't block later gestures; no end is announced then.
    QPointer<QAbstractSpinBox> SpinBoxWatcher::s_gestureBox;

    namespace
    {
        // Set on the line edit, not on the box. Absent or true means the text is painted as usual;
        // false means the field stays blank until markInitialized() flips it.
        const char* const InitializedProperty = "SpinBoxInitializedValue";

        // Only these two classes have the valueChangeBegan() and valueChangeEnded() signals, so a
        // plain Qt spin box never becomes the gesture box.
        bool isLibraryBox(const QAbstractSpinBox* box)
        {
            return qobject_cast<const SpinBox*>(box) || qobject_cast<const DoubleSpinBox*>(box);
        }

        // May return null, so callers test the result. The search goes through all descendants of
        // the box and takes the first line edit found.
        QLineEdit* lineEditOf(const QAbstractSpinBox* box)
        {
            return box->findChild<QLineEdit*>();
        }

        // Qt sends DynamicPropertyChange from inside this call when the value differs from the
        // stored one. For a watched box that leads to onDynamicPropertyChange() and a restyle
        // before the call returns; writing the same value again costs nothing.
        void setFlag(QObject* object, const char* name, bool value)
        {
            object->setProperty(name, value);
        }

        // At most one of the two is passed as true; both false means that no step is under way.
        void setDirection(QAbstractSpinBox* box, bool increasing, bool decreasing)
        {
            setFlag(box, "SpinBoxValueIncreasing", increasing);
            setFlag(box, "SpinBoxValueDecreasing", decreasing);
        }
    } // namespace

    // Asks about the gesture of whichever box has one, not of a given box.
    bool SpinBoxWatcher::gestureInProgress()
    {
        return !s_gestureBox.isNull();
    }

    // Returning true keeps the event from its receiver. A line edit counts only when its direct
    // parent is a spin box; other line edits pass through untouched.
    bool SpinBoxWatcher::eventFilter(QObject* watched, QEvent* event)
    {
        if (auto* box = qobject_cast<QAbstractSpinBox*>(watched))
        {
            if (spinBoxEvent(box, event))
            {
                return true;
            }
        }
        else if (auto* lineEdit = qobject_cast<QLineEdit*>(watched))
        {
            auto* box = qobject_cast<QAbstractSpinBox*>(lineEdit->parentWidget());
            if (box && lineEditEvent(lineEdit, box, event))
            {
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

    // Besides answering which steps are possible, this refreshes the two bound properties on the
    // box. stepEnabled() is protected in Qt and reachable here only because SpinBox and
    // DoubleSpinBox name the watcher a friend, hence the casts; other boxes are taken to step both
    // ways unless read-only.
    QAbstractSpinBox::StepEnabled SpinBoxWatcher::stepFlags(QAbstractSpinBox* box)
    {
        QAbstractSpinBox::StepEnabled flags;
        if (auto* spin = qobject_cast<SpinBox*>(box))
        {
            flags = spin->stepEnabled();
        }
        else if (auto* real = qobject_cast<DoubleSpinBox*>(box))
        {
            flags = real->stepEnabled();
        }
        else if (box->isReadOnly())
        {
            return QAbstractSpinBox::StepNone;
        }
        else
        {
            flags = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        }
        // For example, a box without wrapping at 100 in a range of 0 to 100 can only step down:
        // SpinBoxMinReached becomes false and SpinBoxMaxReached true.
        setFlag(box, "SpinBoxMinReached", !(flags & QAbstractSpinBox::StepDownEnabled));
        setFlag(box, "SpinBoxMaxReached", !(flags & QAbstractSpinBox::StepUpEnabled));
        return flags;
    }

    // Describes the box as it is now, pressed and hovered arrows included, so that hit tests and
    // the edit field's rectangle are computed for the state on show.
    QStyleOptionSpinBox SpinBoxWatcher::styleOption(QAbstractSpinBox* box)
    {
        QStyleOptionSpinBox option;
        option.initFrom(box);
        option.frame = box->hasFrame();
        option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
        const bool buttons = box->buttonSymbols() != QAbstractSpinBox::NoButtons;
        if (buttons)
        {
            option.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        }
        option.buttonSymbols = box->buttonSymbols();
        // Other kinds of QAbstractSpinBox stop here, with no active arrow and with the option's
        // default of no step enabled.
        if (!qobject_cast<QSpinBox*>(box) && !qobject_cast<QDoubleSpinBox*>(box))
        {
            return option;
        }
        const bool up = box->property("SpinBoxUpButtonPressed").toBool();
        const bool down = box->property("SpinBoxDownButtonPressed").toBool();
        if (up || down)
        {
            option.state |= QStyle::State_Sunken;
            if (buttons)
            {
                option.activeSubControls = up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
            }
        }
        else
        {
            // updateHover() stored this number. A box never hovered has no such property, which
            // reads as 0, the value of SC_None.
            option.activeSubControls = QStyle::SubControl(box->property("HoverControl").toUInt());
        }
        // Arrows are greyed at the bounds only if the style asks for it; otherwise both count as
        // enabled whatever the value is.
        option.stepEnabled = box->style()->styleHint(QStyle::SH_SpinControls_DisableOnBounds, nullptr, box)
            ? stepFlags(box)
            : (QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled);
        return option;
    }

    // The first caller wins: while any gesture runs, further calls do nothing, so handlers may
    // call this on each event of a run.
    void SpinBoxWatcher::begin(QAbstractSpinBox* box)
    {
        if (gestureInProgress() || !isLibraryBox(box))
        {
            return;
        }
        // Stored before the signal goes out, so a listener that steps a box or starts a gesture
        // finds this one already running.
        s_gestureBox = box;
        if (auto* spin = qobject_cast<SpinBox*>(box))
        {
            Q_EMIT spin->valueChangeBegan();
        }
        else if (auto* real = qobject_cast<DoubleSpinBox*>(box))
        {
            Q_EMIT real->valueChangeBegan();
        }
    }

    // Does nothing when no gesture runs, so several ends for one gesture, such as a key release
    // followed by the loss of focus, announce it once.
    void SpinBoxWatcher::end(QAbstractSpinBox* box)
    {
        if (!gestureInProgress())
        {
            return;
        }
        // These go out even if the gesture belongs to another box, since the box passed in has
        // stopped moving in either case.
        setDirection(box, false, false);
        setFlag(box, "SpinBoxScrollIncreasing", false);
        setFlag(box, "SpinBoxScrollDecreasing", false);
        // Only the box whose gesture it is ends it: a late end from another box (the pause timer of a wheel run
        // whose box has lost the focus since) would close this gesture under the wrong name and leave it unended.
        if (!isLibraryBox(box) || s_gestureBox != box)
        {
            return;
        }
        // Freed before the signal, so a listener already sees no gesture in progress and a new one
        // can begin from there.
        s_gestureBox = nullptr;
        if (auto* spin = qobject_cast<SpinBox*>(box))
        {
            Q_EMIT spin->valueChangeEnded();
        }
        else if (auto* real = qobject_cast<DoubleSpinBox*>(box))
        {
            Q_EMIT real->valueChangeEnded();
        }
    }

    // Ends the blank state of a field, once; a field never put into that state is left alone. With
    // clearText the number that was hidden is removed too, so that a first typed digit isn't added
    // to text the user never saw.
    void SpinBoxWatcher::markInitialized(QAbstractSpinBox* box, bool clearText)
    {
        QLineEdit* lineEdit = lineEditOf(box);
        if (!lineEdit)
        {
            return;
        }
        const QVariant initialized = lineEdit->property(InitializedProperty);
        if (initialized.isValid() && !initialized.toBool())
        {
            // Set before the text changes, because lineEditEvent() swallows the paint events of
            // the line edit as long as this reads false.
            lineEdit->setProperty(InitializedProperty, true);
            if (clearText)
            {
                lineEdit->setText(QString());
            }
        }
    }

    // Works from the pointer's present position instead of an event's, so it can be called from
    // any handler, including a release caused by hiding the box.
    void SpinBoxWatcher::updateHover(QAbstractSpinBox* box)
    {
        const QStyleOptionSpinBox option = styleOption(box);
        const QStyle::SubControl hit =
            box->style()->hitTestComplexControl(QStyle::CC_SpinBox, &option, box->mapFromGlobal(QCursor::pos()), box);
        // A drag may cross the arrows without lighting them up or losing its scroll cursor.
        if ((hit == QStyle::SC_SpinBoxUp || hit == QStyle::SC_SpinBoxDown) && m_mouseState != Dragging)
        {
            box->setProperty("HoverControl", uint(hit));
            box->setCursor(Qt::ArrowCursor);
            return;
        }
        const QAbstractSpinBox::StepEnabled flags = stepFlags(box);
        // The direction of the last drag step picks the cursor, and the bound picks its variant:
        // dragging right at the maximum gives scrollCursorRightMax, and below it
        // scrollCursorRight.
        QCursor cursor = m_config.scrollCursor;
        if (box->property("SpinBoxScrollIncreasing").toBool())
        {
            cursor = (flags & QAbstractSpinBox::StepUpEnabled) ? m_config.scrollCursorRight : m_config.scrollCursorRightMax;
        }
        else if (box->property("SpinBoxScrollDecreasing").toBool())
        {
            cursor = (flags & QAbstractSpinBox::StepDownEnabled) ? m_config.scrollCursorLeft : m_config.scrollCursorLeftMax;
        }
        box->setCursor(cursor);
        if (QLineEdit* lineEdit = lineEditOf(box))
        {
            // The line edit lies over the box and has a cursor of its own, so the drag cursor must
            // be set on both; outside a drag the text keeps the I-beam.
            lineEdit->setCursor(m_mouseState == Dragging ? cursor : QCursor(Qt::IBeamCursor));
        }
        box->setProperty("HoverControl", uint(QStyle::SC_None));
    }

    // Turns horizontal movement into steps. Movement below the threshold isn't lost, since m_lastX
    // moves on only when a step is made and slow moves add up.
    void SpinBoxWatcher::dragMove(QAbstractSpinBox* box, QMouseEvent* event)
    {
        const int x = qRound(event->localPos().x());
        const int delta = x - m_lastX;
        // The distance must be exceeded, not just reached. With 10 pixels per step and the last
        // step at x = 50, x = 60 does nothing and x = 61 steps once.
        if (qAbs(delta) <= qAbs(m_config.pixelsPerStep))
        {
            return;
        }
        m_lastX = x;
        // Only the sign of the movement counts: one event gives one step however far the pointer
        // jumped, or ten with Shift.
        int step = delta > 0 ? 1 : -1;
        if (event->modifiers() & Qt::ShiftModifier)
        {
            step *= 10;
        }
        // The direction is in place before stepBy(), so whatever reacts to the value change can
        // already read it.
        setDirection(box, step > 0, step < 0);
        setFlag(box, "SpinBoxScrollIncreasing", step > 0);
        setFlag(box, "SpinBoxScrollDecreasing", step < 0);
        box->stepBy(step);

        // Lets a drag go on past the edge of the screen by moving the pointer to the opposite
        // side. There is no screen to wrap on if the press was on none.
        if (m_dragScreen)
        {
            const int hotSpot = box->cursor().hotSpot().x();
            const QRect geometry = m_dragScreen->geometry();
            const int globalX = qRound(event->screenPos().x());
            int wrapped = globalX;
            // Example with a screen from 0 to 1919 and a hot spot at 8: reaching 1911 sends the
            // pointer to 9, and reaching 8 sends it to 1910. Both targets lie one pixel inside the
            // limits, so the landing doesn't trigger a jump back. In the first case m_lastX shifts
            // by 9 - 1911 = -1902.
            if (globalX >= geometry.right() - hotSpot)
            {
                wrapped = geometry.left() + hotSpot + 1;
            }
            else if (globalX <= geometry.left() + hotSpot)
            {
                wrapped = geometry.right() - hotSpot - 1;
            }
            if (wrapped != globalX)
            {
                // The jump of the pointer is no movement of the drag.
                m_lastX += wrapped - globalX;
                QCursor::setPos(m_dragScreen, wrapped, qRound(event->screenPos().y()));
            }
        }
        // The text is kept here, because stepBy() has just written the new number into it.
        markInitialized(box, false);
    }

    // Also called by lineEditEvent() for mouse events that the line edit received but that belong
    // to a drag of the box.
    bool SpinBoxWatcher::spinBoxEvent(QAbstractSpinBox* box, QEvent* event)
    {
        // A box hidden or disabled in the middle of a pointer gesture never sees its release: the gesture
        // ends here as the release would end it, or the box would keep the mouse grabbed and every other
        // box's gesture would wait for it.
        const bool cut = event->type() == QEvent::Hide || (event->type() == QEvent::EnabledChange && !box->isEnabled());
        // The mouse state is shared, so hiding some other box must not end this gesture. The grab
        // is tested as well because a plain Qt box can be dragged without ever being the gesture
        // box.
        if (cut && m_mouseState != Idle && (s_gestureBox == box || QWidget::mouseGrabber() == box))
        {
            return onMouseRelease(box);
        }
        // Must come after the test above: when EnabledChange arrives the box is already disabled,
        // and its drag would be left open.
        if (!box->isEnabled())
        {
            return false;
        }
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return onMousePress(box, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return onMouseMove(box, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            return onMouseRelease(box);
        case QEvent::KeyPress:
            return onKeyPress(box, static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            return onKeyRelease(box, static_cast<QKeyEvent*>(event));
        case QEvent::ShortcutOverride:
            return onShortcutOverride(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            return onFocusIn(box, static_cast<QFocusEvent*>(event));
        case QEvent::FocusOut:
            return onFocusOut(box);
        case QEvent::Wheel:
            return onWheel(box, static_cast<QWheelEvent*>(event));
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
            return onHover(box);
        case QEvent::Enter:
        case QEvent::Leave:
            return onEnterOrLeave(box, event->type() == QEvent::Enter);
        case QEvent::Paint:
            return onPaint(box);
        case QEvent::DynamicPropertyChange:
            return onDynamicPropertyChange(box);
        default:
            return false;
        }
    }

    // Decides between a drag and an arrow press. The event then goes on to the box, whose own
    // handling makes the step of a pressed arrow.
    bool SpinBoxWatcher::onMousePress(QAbstractSpinBox* box, QMouseEvent* mouse)
    {
        // A press on the box itself (an arrow, the frame) spends the click that focused it: a later click into
        // the text is no focusing click.
        if (m_pendingClickFocus == box)
        {
            m_pendingClickFocus = nullptr;
        }
        if (mouse->button() == Qt::MiddleButton)
        {
            m_mouseState = Dragging;
        }
        else if (mouse->button() == Qt::LeftButton)
        {
            const QStyleOptionSpinBox option = styleOption(box);
            const QStyle::SubControl hit = box->style()->hitTestComplexControl(QStyle::CC_SpinBox, &option, mouse->pos(), box);
            const QAbstractSpinBox::StepEnabled flags = stepFlags(box);
            const bool up = hit == QStyle::SC_SpinBoxUp && (flags & QAbstractSpinBox::StepUpEnabled);
            const bool down = hit == QStyle::SC_SpinBoxDown && (flags & QAbstractSpinBox::StepDownEnabled);
            // An arrow that can't step counts as part of the box: pressing the up arrow at the
            // maximum starts a drag.
            if (!up && !down)
            {
                m_mouseState = Dragging;
            }
            else
            {
                setFlag(box, "SpinBoxUpButtonPressed", up);
                setFlag(box, "SpinBoxDownButtonPressed", down);
                m_mouseState = ArrowPressed;
            }
        }
        if (m_mouseState == Dragging)
        {
            m_dragScreen = QGuiApplication::screenAt(mouse->globalPos());
            m_lastX = qRound(mouse->localPos().x());
            // With the mouse grabbed, moves and the release reach the box even when the pointer is
            // far outside it. onMouseRelease() gives the grab back.
            box->grabMouse();
        }
        setFlag(box, "SpinBoxDragging", m_mouseState == Dragging);
        // The gesture opens at the press, before any value has changed, so a press and release
        // without movement still announces a beginning and an end.
        begin(box);
        return false;
    }

    bool SpinBoxWatcher::onMouseMove(QAbstractSpinBox* box, QMouseEvent* mouse)
    {
        if ((mouse->buttons() & (Qt::LeftButton | Qt::MiddleButton)) && m_mouseState == Dragging)
        {
            dragMove(box, mouse);
        }
        else
        {
            markInitialized(box, false);
        }
        return false;
    }

    // Takes no event, because a box hidden or disabled in the middle of a gesture is ended through
    // here too.
    bool SpinBoxWatcher::onMouseRelease(QAbstractSpinBox* box)
    {
        end(box);
        // Idle must be set before updateHover() below, which would otherwise treat the pointer as
        // still dragging and not light an arrow under it.
        m_mouseState = Idle;
        // The direction is cleared here as well as in end(), which returns early for a plain Qt
        // box because that never has a gesture.
        for (const char* name : { "SpinBoxDragging", "SpinBoxUpButtonPressed", "SpinBoxDownButtonPressed", "SpinBoxValueDecreasing",
                                  "SpinBoxValueIncreasing" })
        {
            setFlag(box, name, false);
        }
        updateHover(box);
        box->releaseMouse();
        box->update();
        return false;
    }

    // Runs before the box handles the key, so the gesture is open and a blank field is emptied by
    // the time the value changes.
    bool SpinBoxWatcher::onKeyPress(QAbstractSpinBox* box, QKeyEvent* key)
    {
        // With keyboard tracking on, each typed change has already become the value, so Escape
        // takes back an edit only when tracking is off.
        if (key->key() == Qt::Key_Escape && !box->keyboardTracking() && box->hasFocus())
        {
            revertEdit(box);
        }
        else if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
        {
            // Holding the key is one gesture. Should that gesture end while the key is still down,
            // the repeats don't open another.
            if (!key->isAutoRepeat())
            {
                begin(box);
            }
            setDirection(box, key->key() == Qt::Key_Up, key->key() == Qt::Key_Down);
        }
        else if ((key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) || key->key() == Qt::Key_Backspace ||
                 (key->key() == Qt::Key_Period && qobject_cast<QDoubleSpinBox*>(box)))
        {
            // Further digits find the gesture open and add nothing to it; releasing Return or
            // Enter, or losing the focus, ends it.
            begin(box);
        }
        markInitialized(box, true);
        return false;
    }

    // Puts the last recorded value back with signals blocked, so listeners to the value hear
    // nothing of the discarded text. A plain Qt box has no recorded value and only gets its text
    // selected.
    void SpinBoxWatcher::revertEdit(QAbstractSpinBox* box)
    {
        if (auto* spin = qobject_cast<SpinBox*>(box))
        {
            const QSignalBlocker blocker(spin);
            // Calls the base class directly and records the value in a separate step; for the real
            // box setValue() does both.
            spin->QSpinBox::setValue(spin->lastValue());
            spin->setLastValue(spin->lastValue());
        }
        else if (auto* real = qobject_cast<DoubleSpinBox*>(box))
        {
            const QSignalBlocker blocker(real);
            real->setValue(real->lastValue());
        }
        box->selectAll();
    }

    bool SpinBoxWatcher::onKeyRelease(QAbstractSpinBox* box, QKeyEvent* key)
    {
        const int k = key->key();
        // A held key may deliver releases marked as repeats, and those must not split its gesture.
        // Digits aren't listed, since typing goes on after each of them.
        if (gestureInProgress() && !key->isAutoRepeat() && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Up || k == Qt::Key_Down))
        {
            end(box);
            setDirection(box, false, false);
            box->update();
        }
        return false;
    }

    bool SpinBoxWatcher::onShortcutOverride(QKeyEvent* key)
    {
        // The arrow keys step a focused box before any shortcut of the window sees them.
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
        {
            // Qt delivers a key whose ShortcutOverride was accepted as an ordinary key press, and
            // that one reaches onKeyPress().
            key->accept();
            return true;
        }
        return false;
    }

    bool SpinBoxWatcher::onFocusIn(QAbstractSpinBox* box, QFocusEvent* focus)
    {
        setFlag(box, "SpinBoxFocused", true);
        if (m_config.autoSelectAllOnClickFocus && focus->reason() == Qt::MouseFocusReason)
        {
            // Qt moves the focus before it delivers the click, so the press that follows on the
            // line edit finds this mark and selects the whole text.
            m_pendingClickFocus = box;
        }
        return false;
    }

    bool SpinBoxWatcher::onFocusOut(QAbstractSpinBox* box)
    {
        // Focused again later by the keyboard, the box has no focusing click to spend.
        if (m_pendingClickFocus == box)
        {
            m_pendingClickFocus = nullptr;
        }
        // Closes a typing gesture that no Return ended. If another box owns the gesture, end()
        // leaves it running.
        end(box);
        setFlag(box, "SpinBoxFocused", false);
        return false;
    }

    bool SpinBoxWatcher::onWheel(QAbstractSpinBox* box, QWheelEvent* wheel)
    {
        // Accepting the event keeps it from travelling to a parent, and returning true keeps it
        // from the box.
        if (!box->hasFocus())
        {
            // Neither the value nor a surrounding panel moves.
            wheel->accept();
            return true;
        }
        // Wheel events synthesized by the system start no timer here; the ScrollEnd phase below
        // ends their gesture.
        if (wheel->source() != Qt::MouseEventSynthesizedBySystem)
        {
            restartScrollTimer(box);
        }
        markInitialized(box, true);
        if (wheel->phase() == Qt::ScrollEnd)
        {
            end(box);
            return false;
        }
        const QPoint angle = wheel->angleDelta();
        // The first event of a run opens the gesture and the later ones only step. Purely
        // horizontal scrolling opens none.
        if (angle.y() == 0 || gestureInProgress())
        {
            return false;
        }
        // No gesture opens towards a bound already reached: scrolling up at the maximum announces
        // nothing.
        const QAbstractSpinBox::StepEnabled flags = stepFlags(box);
        if (angle.y() > 0 && (flags & QAbstractSpinBox::StepUpEnabled))
        {
            begin(box);
            setDirection(box, true, false);
        }
        else if (angle.y() < 0 && (flags & QAbstractSpinBox::StepDownEnabled))
        {
            begin(box);
            setDirection(box, false, true);
        }
        return false;
    }

    // Each box has at most one such timer as its child, found again by object name.
    void SpinBoxWatcher::restartScrollTimer(QAbstractSpinBox* box)
    {
        // A wheel has no end of its own: a pause ends its gesture.
        auto* timer = box->findChild<QTimer*>(QStringLiteral("SpinBoxScrollTimer"));
        if (!timer)
        {
            timer = new QTimer(box);
            timer->setObjectName(QStringLiteral("SpinBoxScrollTimer"));
            timer->setSingleShot(true);
            timer->setInterval(100);
            connect(timer, &QTimer::timeout, this, [this, box, timer]() {
                // Out of the box first: the end is announced, and a listener may delete the box (and so its
                // children) in answer.
                timer->setParent(nullptr);
                // Deleted later because its own timeout is still being delivered. As it's no
                // longer a child of the box, the next wheel event makes a new one.
                timer->deleteLater();
                end(box);
            });
        }
        // Starting a running timer begins its 100 ms anew: events at 0, 60 and 120 ms make one
        // gesture that ends at about 220 ms.
        timer->start();
    }

    bool SpinBoxWatcher::onHover(QAbstractSpinBox* box)
    {
        // While an arrow is held down the hover state stays frozen, so moving the pointer doesn't
        // light up the other arrow.
        if (!box->property("SpinBoxUpButtonPressed").toBool() && !box->property("SpinBoxDownButtonPressed").toBool())
        {
            updateHover(box);
        }
        return false;
    }

    bool SpinBoxWatcher::onEnterOrLeave(QAbstractSpinBox* box, bool entered)
    {
        // Set before the box is polished again, so the style already sees the new state when it's
        // applied.
        box->setProperty("hovered", entered);
        // The edit field changes width with hover.
        box->style()->unpolish(box);
        box->style()->polish(box);
        if (QLineEdit* lineEdit = lineEditOf(box))
        {
            // The field is computed again after the polish and applied only if it differs, which
            // spares the line edit a needless layout and repaint.
            const QStyleOptionSpinBox option = styleOption(box);
            const QRect field = box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, box);
            if (lineEdit->geometry() != field)
            {
                lineEdit->setGeometry(field);
            }
        }
        return false;
    }

    bool SpinBoxWatcher::onPaint(QAbstractSpinBox* box)
    {
        // The value may change under a resting pointer, which sends no hover event, so the hover
        // and bound properties are brought up to date when the box repaints. During a press or
        // drag other handlers look after them.
        if (m_mouseState == Idle && box->rect().contains(box->mapFromGlobal(QCursor::pos())))
        {
            updateHover(box);
        }
        return false;
    }

    bool SpinBoxWatcher::onDynamicPropertyChange(QAbstractSpinBox* box)
    {
        // Style sheets select on the watcher's properties: a changed one must restyle the box.
        if (StyleManager::instance() && StyleManager::styleSheetStyle(box))
        {
            StyleManager::repolishStyleSheet(box);
        }
        return false;
    }

    // Sees the events of the text area before the line edit does. Most go through unchanged; the
    // ones handled here are a middle-button drag, the click that gave the focus, double clicks,
    // and painting while the field is blank.
    bool SpinBoxWatcher::lineEditEvent(QLineEdit* lineEdit, QAbstractSpinBox* box, QEvent* event)
    {
        if (!lineEdit->isEnabled() || !box->isEnabled())
        {
            return false;
        }
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::MiddleButton)
            {
                spinBoxEvent(box, event);
                updateHover(box);
                return false;
            }
            if (m_config.autoSelectAllOnClickFocus)
            {
                if (mouse->button() == Qt::LeftButton && m_pendingClickFocus == box)
                {
                    // The press is consumed after this, because the line edit would answer it by
                    // placing the caret and dropping the selection.
                    lineEdit->selectAll();
                    m_pendingClickFocus = nullptr;
                    m_selectAllBox = box;
                    return true;
                }
                m_pendingClickFocus = nullptr;
            }
            return false;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            // Outside a drag these belong to the line edit, so selecting text with the left button
            // works as usual.
            if (m_mouseState == Dragging)
            {
                spinBoxEvent(box, event);
            }
            return false;
        case QEvent::MouseButtonDblClick:
        {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_config.autoSelectAllOnClickFocus)
            {
                // The first click was used up for selecting everything, so the second, which Qt
                // reports as a double click, is passed on as a single press and places the caret.
                // That press goes through this filter again and gets past it, as
                // m_pendingClickFocus has been cleared by then.
                if (mouse->button() == Qt::LeftButton && m_selectAllBox == box)
                {
                    m_selectAllBox = nullptr;
                    QMouseEvent press(QEvent::MouseButtonPress, mouse->localPos(), Qt::LeftButton, mouse->buttons(),
                                      mouse->modifiers());
                    QCoreApplication::sendEvent(lineEdit, &press);
                    return true;
                }
                m_selectAllBox = nullptr;
            }
            if (mouse->button() == Qt::LeftButton && qobject_cast<QDoubleSpinBox*>(box))
            {
                // The whole number, not one part of it.
                event->accept();
                lineEdit->selectAll();
                return true;
            }
            return false;
        }
        case QEvent::Paint:
        {
            const QVariant initialized = lineEdit->property(InitializedProperty);
            // Swallowing the paint event leaves the field empty on screen while the box still
            // holds a value.
            return initialized.isValid() && !initialized.toBool();
        }
        default:
            return false;
        }
    }
} // namespace VqQtComponents
