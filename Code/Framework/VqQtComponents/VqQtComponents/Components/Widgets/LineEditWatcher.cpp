/*
 * Keeps polished line edits up to date while they are used, as one object that is both event
 * filter and signal receiver for all of them. Text signals and events lead to updateErrorState()
 * and updateClearButtonState(), which set properties and button visibility and then call
 * layoutIcons() to place what is visible. Select-all on click spans several events: a focus-in by
 * mouse marks the field, the press that follows selects the text, and a double click right after
 * is turned back into a press.
 */
#include <VqQtComponents/Components/Widgets/LineEditWatcher.h>

#include <QAction>
#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace VqQtComponents
{
    namespace
    {
        const char* const HasErrorProperty = "HasError";
        const char* const HasExternalErrorProperty = "HasExternalError";
        const char* const ErrorMessageProperty = "_errorMessage";
        const char* const ClearWhenReadOnlyProperty = "EnableClearButtonWhenReadOnly";
        const char* const ErrorButtonName = "ErrorToolButton";
        const char* const QtClearActionName = "_q_qlineeditclearaction";

        QToolButton* namedButton(const QLineEdit* lineEdit, const char* name)
        {
            return lineEdit->findChild<QToolButton*>(QLatin1String(name));
        }

        QAction* qtClearAction(const QLineEdit* lineEdit)
        {
            return lineEdit->findChild<QAction*>(QLatin1String(QtClearActionName));
        }
    } // namespace

    // sender() is set only while a signal is being delivered. Called directly, this slot finds no
    // line edit and does nothing.
    void LineEditWatcher::refreshClearButtonOfSender()
    {
        if (auto* lineEdit = qobject_cast<QLineEdit*>(sender()))
        {
            updateClearButtonState(lineEdit);
        }
    }

    void LineEditWatcher::refreshErrorStateOfSender()
    {
        if (auto* lineEdit = qobject_cast<QLineEdit*>(sender()))
        {
            updateErrorState(lineEdit);
            layoutIcons(lineEdit);
        }
    }

    bool LineEditWatcher::hasError(const QLineEdit* lineEdit)
    {
        // A field with neither validator nor input mask has acceptable input whatever its text, so
        // only the external flag can put it in error.
        return !lineEdit->hasAcceptableInput() || lineEdit->property(HasExternalErrorProperty).toBool();
    }

    void LineEditWatcher::updateErrorState(QLineEdit* lineEdit)
    {
        const bool hasError = LineEditWatcher::hasError(lineEdit);
        // Writing only on a change avoids needless change events and repaints. An unset property
        // reads as false, so a new field with accepted text passes without a write.
        if (lineEdit->property(HasErrorProperty).toBool() != hasError)
        {
            lineEdit->setProperty(HasErrorProperty, hasError);
        }
        QToolButton* errorButton = namedButton(lineEdit, ErrorButtonName);
        if (errorButton && LineEdit::errorIconEnabled(lineEdit))
        {
            errorButton->setVisible(hasError);
            layoutIcons(lineEdit);
        }
    }

    void LineEditWatcher::updateClearButtonState(QLineEdit* lineEdit)
    {
        QAction* clear = qtClearAction(lineEdit);
        if (!clear)
        {
            return;
        }
        const bool hasText = !lineEdit->text().isEmpty();
        // An empty field has nothing to clear, so the icon goes and layoutIcons() gives its place
        // to the error icon.
        clear->setVisible(hasText);
        if (lineEdit->isReadOnly())
        {
            // Qt disables the button only as the field turns read-only: a button once enabled here would go on
            // clearing a read-only field after the permission is taken back.
            if (QToolButton* button = LineEdit::getClearButton(lineEdit))
            {
                button->setEnabled(lineEdit->property(ClearWhenReadOnlyProperty).toBool());
            }
        }
        layoutIcons(lineEdit);
    }

    // Places the visible trailing buttons from the right edge inwards, the clear button first.
    // With width 200, margin 2, no spacing and 20-pixel buttons, the clear button's right edge is
    // at 197 and the error button's at 177. A hidden button takes no space.
    void LineEditWatcher::layoutIcons(QLineEdit* lineEdit)
    {
        const int width = lineEdit->width();
        const int height = lineEdit->height();
        int offset = m_config.iconMargin;
        for (QToolButton* button : { LineEdit::getClearButton(lineEdit), namedButton(lineEdit, ErrorButtonName) })
        {
            if (button && button->isVisible())
            {
                QRect geometry = button->geometry();
                geometry.moveRight(width - 1 - offset);
                button->setGeometry(geometry);
                offset += geometry.width() + m_config.iconSpacing;
            }
        }
        // Every tool button is centred vertically, the leading search icon and hidden ones
        // included: a 16-pixel button in a 24-pixel field sits at y = 4.
        for (QToolButton* button : lineEdit->findChildren<QToolButton*>())
        {
            button->move(button->x(), (height - button->height()) / 2);
        }
    }

    bool LineEditWatcher::eventFilter(QObject* watched, QEvent* event)
    {
        auto* lineEdit = qobject_cast<QLineEdit*>(watched);
        if (!lineEdit)
        {
            return QObject::eventFilter(watched, event);
        }
        switch (event->type())
        {
        case QEvent::MouseButtonPress:
            if (m_config.autoSelectAllOnClickFocus)
            {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // Qt moves focus before it delivers the press, so the mark set in FocusIn is
                // already there for the click that gave focus. A later click in the focused field
                // finds no mark and places the cursor as usual.
                if (mouse->button() == Qt::LeftButton && lineEdit == m_focusedByClick && !lineEdit->isReadOnly())
                {
                    lineEdit->selectAll();
                    m_focusedByClick = nullptr;
                    m_selectAllByClick = lineEdit;
                    // The press is consumed, since QLineEdit would otherwise place the cursor and
                    // drop the selection just made.
                    return true;
                }
                m_focusedByClick = nullptr;
            }
            break;
        case QEvent::MouseButtonDblClick:
            if (m_config.autoSelectAllOnClickFocus)
            {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton && lineEdit == m_selectAllByClick)
                {
                    // The second click of the select-all click is a plain press, not a word selection.
                    QMouseEvent press(QEvent::MouseButtonPress, mouse->localPos(), Qt::LeftButton, mouse->buttons(),
                                      mouse->modifiers());
                    // Reset before sending, because the new press passes through this filter
                    // again. It finds no focus mark either, so it reaches the field as a normal
                    // click.
                    m_selectAllByClick = nullptr;
                    QCoreApplication::sendEvent(lineEdit, &press);
                    return true;
                }
                m_selectAllByClick = nullptr;
            }
            break;
        case QEvent::KeyPress:
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
            {
                // QLineEdit does not emit returnPressed for input its validator refuses, so the
                // key itself is the occasion to check.
                updateErrorState(lineEdit);
            }
            break;
        }
        case QEvent::FocusIn:
            if (m_config.autoSelectAllOnClickFocus && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            {
                m_focusedByClick = lineEdit;
            }
            updateClearButtonState(lineEdit);
            break;
        case QEvent::FocusOut:
            updateClearButtonState(lineEdit);
            break;
        case QEvent::Resize:
        case QEvent::LayoutDirectionChange:
            if (QObject::eventFilter(watched, event))
            {
                return true;
            }
            // Qt lays its side buttons out on these events; ours follow right after.
            static_cast<QObject*>(lineEdit)->event(event);
            layoutIcons(lineEdit);
            // The field has already handled the event through the direct event() call; passing it
            // on would deliver it twice.
            return true;
        case QEvent::Show:
            // Buttons do not count as visible until the field is shown, so earlier layouts left
            // them out.
            layoutIcons(lineEdit);
            break;
        case QEvent::Paint:
            // Qt tells nobody when a validator is set or replaced, so a text the new validator refuses would keep
            // the look of accepted input until it is edited. Drawing is the first moment the look matters; the
            // state is put right after this paint, since the change re-polishes the field and moves its icons.
            if (lineEdit->property(HasErrorProperty).toBool() != hasError(lineEdit))
            {
                // The timer is bound to the line edit and is dropped with it; the guarded pointer
                // covers the watcher going away first.
                const QPointer<LineEditWatcher> self(this);
                QTimer::singleShot(0, lineEdit, [self, lineEdit] {
                    if (self)
                    {
                        self->updateErrorState(lineEdit);
                    }
                });
            }
            break;
        case QEvent::ToolTip:
            if (lineEdit->property(HasErrorProperty).toBool())
            {
                QString message = lineEdit->property(ErrorMessageProperty).toString();
                if (message.isEmpty())
                {
                    message = QLineEdit::tr("Invalid input");
                }
                // The tip stays for up to 10000 milliseconds. Returning true keeps the field's
                // ordinary tool tip from replacing it.
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), message, lineEdit, QRect(), 10000);
                return true;
            }
            break;
        case QEvent::DynamicPropertyChange:
            if (static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == ClearWhenReadOnlyProperty)
            {
                updateClearButtonState(lineEdit);
            }
            // Painting depends on dynamic properties such as HasError, so any change of one asks
            // for a repaint.
            lineEdit->update();
            break;
        case QEvent::ReadOnlyChange:
            // Sent after Qt has set the clear button's state for the new mode.
            updateClearButtonState(lineEdit);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
} // namespace VqQtComponents
