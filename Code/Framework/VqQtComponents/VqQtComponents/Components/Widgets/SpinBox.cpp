#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/NumberFormatting.h>
#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Utilities/SharedWatcher.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>
#include <VqQtComponents/Components/Widgets/SpinBoxWatcher.h>

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QPainter>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QSettings>
#include <QStyleOptionSpinBox>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace VqQtComponents
{
    namespace
    {
        SharedWatcher<SpinBoxWatcher> s_spinBoxWatcher;

        const char* const InitializedProperty = "SpinBoxInitializedValue";

        QCursor centredCursor(const QString& path)
        {
            Style::initializeResources();
            return QCursor(QPixmap(path), -1, -1);
        }

        // Replaces the cursor only when the configured image loads.
        void readCursor(QSettings& settings, const QString& key, QCursor& cursor)
        {
            QPixmap pixmap;
            readConfigValue(settings, key, pixmap);
            if (!pixmap.isNull())
            {
                cursor = QCursor(pixmap, -1, -1);
            }
        }

        const QStyle* baseOf(const QProxyStyle* style)
        {
            return style->baseStyle() ? style->baseStyle() : static_cast<const QStyle*>(style);
        }

        // Holds a deferred delete of the box it watches while a call its line edit started is under way.
        class DeleteHeldInCall : public QObject
        {
        public:
            explicit DeleteHeldInCall(QWidget* box)
                : QObject(box)
                , m_box(box)
            {
                box->installEventFilter(this);
            }

            bool eventFilter(QObject* watched, QEvent* event) override
            {
                return watched == m_box && ClosedInCall::hold(m_box, event);
            }

        private:
            QWidget* m_box;
        };

        // The parts both number boxes share: the line edit's wiring, the suffix hidden while
        // focused and the context menu.
        template<class Box>
        void wireLineEdit(Box* box, internal::SpinBoxLineEdit* lineEdit)
        {
            lineEdit->setAttribute(Qt::WA_MouseTracking);
            // An undo or redo passed on from the field's key press may close the box (an editor rebuilding its rows
            // in a question's event loop) while the box and its field are still handling the key.
            new DeleteHeldInCall(box);
            ClosedInCall::passOn(lineEdit, &internal::SpinBoxLineEdit::globalUndoTriggered, box, &Box::globalUndoTriggered);
            ClosedInCall::passOn(lineEdit, &internal::SpinBoxLineEdit::globalRedoTriggered, box, &Box::globalRedoTriggered);
            QObject::connect(box, &Box::cutTriggered, lineEdit, [lineEdit]() {
                lineEdit->setProperty(InitializedProperty, true);
                lineEdit->cut();
            });
            QObject::connect(box, &Box::copyTriggered, lineEdit, &QLineEdit::copy);
            QObject::connect(box, &Box::pasteTriggered, lineEdit, [lineEdit]() {
                lineEdit->setProperty(InitializedProperty, true);
                // A paste replaces the whole number.
                lineEdit->setText(QString());
                lineEdit->paste();
            });
            QObject::connect(box, &Box::deleteTriggered, lineEdit, [lineEdit]() {
                lineEdit->setProperty(InitializedProperty, true);
                lineEdit->del();
            });
            // The size asked for follows the text shown (shownTextSizeHint).
            QObject::connect(lineEdit, &QLineEdit::textChanged, box, [box]() { box->updateGeometry(); });
        }

        // Qt asks room for the longest text of the range: 150 px for the +-3.4e38 range and 7 decimals
        // of a reflected float, which no row of three boxes in a narrow panel can give. The boxes ask
        // for the text they show instead (at least a few digits), measured the way Qt measures.
        template<class Box>
        QSize shownTextSizeHint(const Box* box, const QSize& rangeHint, const QString& minimumText, const QString& maximumText)
        {
            const QFontMetrics metrics = box->fontMetrics();
            const QString fixed = box->prefix() + box->suffix() + QLatin1Char(' ');
            const auto advance = [&metrics, &fixed](QString text) {
                text.truncate(18);
                return metrics.horizontalAdvance(text + fixed);
            };
            int range = std::max(advance(minimumText), advance(maximumText));
            if (!box->specialValueText().isEmpty())
            {
                range = std::max(range, metrics.horizontalAdvance(box->specialValueText()));
            }
            const int shown = std::max(advance(box->cleanText()), advance(QStringLiteral("0.00")));
            return QSize(rangeHint.width() - std::max(range - shown, 0), rangeHint.height());
        }

        // The Qt class whose setSuffix really changes the text: the boxes' own setSuffix only records a suffix
        // given while it is put away.
        template<class Box>
        using QtBox = std::conditional_t<std::is_base_of_v<QSpinBox, Box>, QSpinBox, QDoubleSpinBox>;

        template<class Box>
        void hideSuffixOnFocus(Box* box, QFocusEvent* event, QString& lastSuffix, QSize& lastMinimumSize)
        {
            // Back from a context menu the suffix is still away: the size remembered then would be the pinned
            // one, and the field could never shrink again.
            if (box->suffix().isEmpty())
            {
                return;
            }
            if (event->reason() != Qt::PopupFocusReason)
            {
                lastSuffix = box->suffix();
            }
            if (!lastSuffix.isEmpty())
            {
                lastMinimumSize = box->minimumSize();
                // The field keeps its width while the suffix is away.
                box->setMinimumSize(box->width(), box->height());
                box->QtBox<Box>::setSuffix(QString());
            }
        }

        template<class Box>
        void restoreSuffixOnBlur(Box* box, QFocusEvent* event, QString& lastSuffix, QSize& lastMinimumSize)
        {
            // The pinned size tells that the suffix is away: the remembered suffix may have been taken away meanwhile.
            if (event->reason() == Qt::PopupFocusReason || !lastMinimumSize.isValid())
            {
                return;
            }
            // A suffix given while the field had focus (a refresh changing the unit) is the current one: the
            // one put away at the focus is stale by now.
            if (box->suffix().isEmpty())
            {
                box->QtBox<Box>::setSuffix(lastSuffix);
            }
            box->setMinimumSize(lastMinimumSize);
            lastSuffix.clear();
            lastMinimumSize = QSize(-1, -1);
        }

        template<class Box>
        void recordOrSetSuffix(Box* box, const QString& suffix, QString& lastSuffix, const QSize& lastMinimumSize)
        {
            // While the field has the suffix away, a suffix given (or taken away, empty) is the one the blur puts
            // back; setting it now would show it in the middle of the edit.
            if (lastMinimumSize.isValid())
            {
                lastSuffix = suffix;
                return;
            }
            box->QtBox<Box>::setSuffix(suffix);
        }

        QAction* findAction(QMenu* menu, const char* text)
        {
            const QString wanted = QObject::tr(text);
            for (QAction* action : menu->actions())
            {
                if (action->text().contains(wanted))
                {
                    return action;
                }
            }
            return nullptr;
        }

        template<class Box>
        void showContextMenu(Box* box, QLineEdit* lineEdit, QContextMenuEvent* event, QAbstractSpinBox::StepEnabled flags)
        {
            const bool globalUndo = !lineEdit->isUndoAvailable() && !lineEdit->isRedoAvailable() && !lineEdit->isReadOnly();
            QMenu* menu = lineEdit->createStandardContextMenu();
            if (!menu)
            {
                return;
            }
            QAction* undo = findAction(menu, "&Undo");
            QAction* redo = findAction(menu, "&Redo");
            if (globalUndo)
            {
                if (undo)
                {
                    QObject::connect(undo, &QAction::triggered, box, &Box::globalUndoTriggered);
                }
                if (redo)
                {
                    QObject::connect(redo, &QAction::triggered, box, &Box::globalRedoTriggered);
                }
            }
            if (QAction* selectAll = findAction(menu, "Select All"))
            {
                QObject::connect(selectAll, &QAction::triggered, box, &QAbstractSpinBox::selectAll);
            }
            if (QAction* cut = findAction(menu, "Cu&t"))
            {
                QObject::connect(cut, &QAction::triggered, box, &Box::cutTriggered);
            }
            if (QAction* copy = findAction(menu, "&Copy"))
            {
                QObject::connect(copy, &QAction::triggered, box, &Box::copyTriggered);
            }
            if (QAction* paste = findAction(menu, "&Paste"))
            {
                QObject::connect(paste, &QAction::triggered, box, &Box::pasteTriggered);
            }
            if (QAction* remove = findAction(menu, "Delete"))
            {
                QObject::connect(remove, &QAction::triggered, box, &Box::deleteTriggered);
            }
            menu->addSeparator();
            QAction* up = menu->addAction(QObject::tr("&Step up"));
            up->setEnabled(flags & QAbstractSpinBox::StepUpEnabled);
            QObject::connect(up, &QAction::triggered, box, [box, lineEdit]() {
                lineEdit->setProperty(InitializedProperty, true);
                box->stepBy(1);
            });
            QAction* down = menu->addAction(QObject::tr("Step &down"));
            down->setEnabled(flags & QAbstractSpinBox::StepDownEnabled);
            QObject::connect(down, &QAction::triggered, box, [box, lineEdit]() {
                lineEdit->setProperty(InitializedProperty, true);
                box->stepBy(-1);
            });
            // A listener may close the field (and the menu with its text) or the menu itself.
            const QPointer<Box> boxAlive(box);
            const QPointer<QMenu> menuAlive(menu);
            Q_EMIT box->contextMenuAboutToShow(menu, undo, redo);
            if (!boxAlive || !menuAlive)
            {
                event->accept();
                return;
            }
            const QPoint position = event->reason() == QContextMenuEvent::Mouse
                ? event->globalPos()
                : box->mapToGlobal(QPoint(event->pos().x(), 0)) + QPoint(box->width() / 2, box->height() / 2);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(position);
            event->accept();
        }

        // A step made while no gesture of the watcher runs is a gesture of its own.
        template<class Box, class Base>
        void stepAsGesture(Box* box, int steps)
        {
            const bool own = !SpinBoxWatcher::gestureInProgress();
            if (own)
            {
                Q_EMIT box->valueChangeBegan();
            }
            box->Base::stepBy(steps);
            if (own)
            {
                Q_EMIT box->valueChangeEnded();
            }
        }
    } // namespace

    namespace internal
    {
        SpinBoxLineEdit::SpinBoxLineEdit(QWidget* parent)
            : QLineEdit(parent)
        {
        }

        bool SpinBoxLineEdit::event(QEvent* event)
        {
            if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            {
                setText(text());
            }
            return QLineEdit::event(event);
        }

        void SpinBoxLineEdit::keyPressEvent(QKeyEvent* event)
        {
            if (!isUndoAvailable() && !isRedoAvailable() && !isReadOnly())
            {
                if (event->matches(QKeySequence::Undo))
                {
                    Q_EMIT globalUndoTriggered();
                    event->accept();
                    return;
                }
                if (event->matches(QKeySequence::Redo))
                {
                    Q_EMIT globalRedoTriggered();
                    event->accept();
                    return;
                }
                if (event->matches(QKeySequence::SelectAll))
                {
                    Q_EMIT selectAllTriggered();
                    event->accept();
                    return;
                }
            }
            if (event->matches(QKeySequence::Cut))
            {
                Q_EMIT cutTriggered();
            }
            if (event->matches(QKeySequence::Copy))
            {
                Q_EMIT copyTriggered();
            }
            if (event->matches(QKeySequence::Paste))
            {
                Q_EMIT pasteTriggered();
            }
            if (event->matches(QKeySequence::Delete))
            {
                Q_EMIT deleteTriggered();
            }
            QLineEdit::keyPressEvent(event);
        }

        void SpinBoxLineEdit::paintEvent(QPaintEvent* event)
        {
            const auto* box = qobject_cast<const QAbstractSpinBox*>(parentWidget());
            int suffixLength = 0;
            if (const auto* spin = qobject_cast<const QSpinBox*>(box))
            {
                suffixLength = spin->suffix().size();
            }
            else if (const auto* real = qobject_cast<const QDoubleSpinBox*>(box))
            {
                suffixLength = real->suffix().size();
            }
            // An idle field shows the start of its text.
            const bool moveToStart = box && !box->property("hovered").toBool() && !hasFocus();
            const int cursor = cursorPosition();
            if (moveToStart)
            {
                setCursorPosition(0);
            }
            if (suffixLength > 0)
            {
                QTextCharFormat grey;
                grey.setForeground(QBrush(QColor(136, 136, 136)));
                const QList<QInputMethodEvent::Attribute> attributes{ QInputMethodEvent::Attribute(
                    QInputMethodEvent::TextFormat, text().size() - suffixLength - cursorPosition(), suffixLength, grey) };
                QInputMethodEvent format(QString(), attributes);
                QLineEdit::inputMethodEvent(&format);
            }
            QLineEdit::paintEvent(event);
            if (suffixLength > 0)
            {
                QInputMethodEvent clear(QString(), {});
                QLineEdit::inputMethodEvent(&clear);
            }
            if (moveToStart)
            {
                setCursorPosition(cursor);
            }
        }
    } // namespace internal

    SpinBox::Config SpinBox::defaultConfig()
    {
        Config config;
        config.scrollCursor = centredCursor(QStringLiteral(":/SpinBox/scrollIconDefault.svg"));
        config.scrollCursorLeft = centredCursor(QStringLiteral(":/SpinBox/scrollIconLeft.svg"));
        config.scrollCursorLeftMax = centredCursor(QStringLiteral(":/SpinBox/scrollIconLeftMaxed.svg"));
        config.scrollCursorRight = centredCursor(QStringLiteral(":/SpinBox/scrollIconRight.svg"));
        config.scrollCursorRightMax = centredCursor(QStringLiteral(":/SpinBox/scrollIconRightMaxed.svg"));
        return config;
    }

    SpinBox::Config SpinBox::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        readConfigValue(settings, QStringLiteral("PixelsPerStep"), config.pixelsPerStep);
        readCursor(settings, QStringLiteral("ScrollCursor"), config.scrollCursor);
        readCursor(settings, QStringLiteral("ScrollCursorLeft"), config.scrollCursorLeft);
        readCursor(settings, QStringLiteral("ScrollCursorLeftMax"), config.scrollCursorLeftMax);
        readCursor(settings, QStringLiteral("ScrollCursorRight"), config.scrollCursorRight);
        readCursor(settings, QStringLiteral("ScrollCursorRightMax"), config.scrollCursorRightMax);
        readConfigValue(settings, QStringLiteral("LabelSize"), config.labelSize);
        readConfigValue(settings, QStringLiteral("AutoSelectAllOnClickFocus"), config.autoSelectAllOnClickFocus);
        return config;
    }

    void SpinBox::initializeWatcher()
    {
        s_spinBoxWatcher.acquire();
    }

    void SpinBox::uninitializeWatcher()
    {
        s_spinBoxWatcher.release();
    }

    bool SpinBox::polish(QProxyStyle* style, QWidget* widget, const Config& config)
    {
        auto* box = qobject_cast<QAbstractSpinBox*>(widget);
        SpinBoxWatcher* watcher = s_spinBoxWatcher.get();
        if (!box || !(qobject_cast<QSpinBox*>(widget) || qobject_cast<QDoubleSpinBox*>(widget)) || !watcher)
        {
            return false;
        }
        Style::repolishOnSettingsChange(style, box);
        watcher->m_config = config;
        if (!box->property("PropertyInitFlag").toBool())
        {
            for (const char* name : { "SpinBoxUpButtonPressed", "SpinBoxDownButtonPressed", "SpinBoxValueIncreasing",
                                      "SpinBoxValueDecreasing", "SpinBoxScrollIncreasing", "SpinBoxScrollDecreasing",
                                      "SpinBoxInitializedValue", "SpinBoxMinReached", "SpinBoxMaxReached", "SpinBoxFocused",
                                      "SpinBoxDragging" })
            {
                box->setProperty(name, false);
            }
            box->setProperty("PropertyInitFlag", true);
        }
        box->installEventFilter(watcher);
        setButtonSymbolsForStyle(box);
        if (auto* lineEdit = box->findChild<QLineEdit*>())
        {
            lineEdit->installEventFilter(watcher);
            LineEdit::setErrorIconEnabled(lineEdit, false);
        }
        return true;
    }

    bool SpinBox::unpolish(QProxyStyle*, QWidget* widget, const Config&)
    {
        auto* box = qobject_cast<QAbstractSpinBox*>(widget);
        if (!box || !(qobject_cast<QSpinBox*>(widget) || qobject_cast<QDoubleSpinBox*>(widget)))
        {
            return false;
        }
        box->removeEventFilter(s_spinBoxWatcher.get());
        if (auto* lineEdit = box->findChild<QLineEdit*>())
        {
            lineEdit->removeEventFilter(s_spinBoxWatcher.get());
        }
        setButtonSymbolsForStyle(box);
        return true;
    }

    QRect SpinBox::restingArrowStrip(const QRect& up, const QRect& down)
    {
        // The arrows at rest keep to a narrow strip along the field's right edge, so the number keeps its room.
        const QRect buttons = up.united(down);
        return QRect(buttons.right() - RestingArrowWidth - 2, buttons.top(), RestingArrowWidth + 2, buttons.height());
    }

    void SpinBox::drawStepArrow(QPainter* painter, const QRect& strip, bool up, bool enabled, const QPalette& palette)
    {
        // A triangle pointing the way the value steps, in the upper or the lower half of the strip.
        const qreal width = RestingArrowWidth;
        const qreal height = (RestingArrowWidth + 1) / 2;
        const QRectF half = up ? QRectF(strip.left(), strip.top(), strip.width(), strip.height() / 2.0)
                               : QRectF(strip.left(), strip.top() + strip.height() / 2.0, strip.width(), strip.height() / 2.0);
        const QPointF centre(half.center().x(), up ? half.bottom() - height : half.top() + height);
        const qreal tip = up ? centre.y() - height / 2.0 : centre.y() + height / 2.0;
        const qreal foot = up ? centre.y() + height / 2.0 : centre.y() - height / 2.0;
        const QPointF corners[3] = { QPointF(centre.x() - width / 2.0, foot), QPointF(centre.x() + width / 2.0, foot), QPointF(centre.x(), tip) };
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        painter->drawPolygon(corners, 3);
        painter->restore();
    }

    bool SpinBox::drawSpinBox(const QProxyStyle* style, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget, const Config&)
    {
        const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
        if (!spin)
        {
            return false;
        }
        const QStyle* base = baseOf(style);
        const bool hovered = (spin->state & QStyle::State_Enabled) && (spin->state & QStyle::State_MouseOver);
        if (!hovered)
        {
            // At rest the buttons' panels stay away, but their arrows show what the field does.
            QStyleOptionSpinBox copy(*spin);
            copy.subControls &= ~(QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown);
            base->drawComplexControl(QStyle::CC_SpinBox, &copy, painter, widget);
            if (spin->buttonSymbols != QAbstractSpinBox::NoButtons && (spin->subControls & QStyle::SC_SpinBoxUp))
            {
                const QRect up = base->subControlRect(QStyle::CC_SpinBox, spin, QStyle::SC_SpinBoxUp, widget);
                const QRect down = base->subControlRect(QStyle::CC_SpinBox, spin, QStyle::SC_SpinBoxDown, widget);
                // The frame's drawing leaves the edges of the buttons' panels behind: the field's own colour covers them.
                painter->fillRect(up.united(down).adjusted(0, -1, 0, 1), spin->palette.brush(QPalette::Base));
                const QRect strip = restingArrowStrip(up, down);
                drawStepArrow(painter, strip, true, spin->stepEnabled & QAbstractSpinBox::StepUpEnabled, spin->palette);
                drawStepArrow(painter, strip, false, spin->stepEnabled & QAbstractSpinBox::StepDownEnabled, spin->palette);
            }
            return true;
        }
        const bool increasing = widget && widget->property("SpinBoxValueIncreasing").toBool();
        const bool decreasing = widget && widget->property("SpinBoxValueDecreasing").toBool();
        if (increasing || decreasing)
        {
            QStyleOptionSpinBox copy(*spin);
            copy.activeSubControls = increasing ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
            copy.state |= QStyle::State_Sunken;
            base->drawComplexControl(QStyle::CC_SpinBox, &copy, painter, widget);
            return true;
        }
        return false;
    }

    QRect SpinBox::editFieldRect(const QProxyStyle* style, const QStyleOptionComplex* option, const QWidget* widget,
                                 const Config&)
    {
        const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
        if (!spin)
        {
            return QRect();
        }
        const QStyle* base = baseOf(style);
        const QRect edit = base->subControlRect(QStyle::CC_SpinBox, option, QStyle::SC_SpinBoxEditField, widget);
        const QRect up = base->subControlRect(QStyle::CC_SpinBox, option, QStyle::SC_SpinBoxUp, widget);
        const bool hovered = (spin->state & QStyle::State_Enabled) && (spin->state & QStyle::State_MouseOver);
        QRect result = edit;
        // At rest the text runs under where the buttons' panels would be, up to the arrows' strip.
        const QRect down = base->subControlRect(QStyle::CC_SpinBox, option, QStyle::SC_SpinBoxDown, widget);
        result.setRight(hovered ? 2 * up.left() - up.right() - 2 : restingArrowStrip(up, down).left() - 1);
        return result;
    }

    void SpinBox::setHasError(QAbstractSpinBox* spinBox, bool hasError)
    {
        if (spinBox->property("HasError").toBool() != hasError)
        {
            spinBox->setProperty("HasError", hasError);
        }
    }

    void SpinBox::setButtonSymbolsForStyle(QAbstractSpinBox* spinBox)
    {
        if (spinBox)
        {
            spinBox->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        }
    }

    SpinBox::SpinBox(QWidget* parent)
        : QSpinBox(parent)
        , m_lineEdit(new internal::SpinBoxLineEdit(this))
    {
        wireLineEdit(this, m_lineEdit);
        connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this, &SpinBox::setLastValue);
        setLineEdit(m_lineEdit);
        setButtonSymbols(UpDownArrows);
        setRange(0, 100);
    }

    void SpinBox::setValue(int value)
    {
        QSpinBox::setValue(value);
        // What the box holds, clamped to its range: Escape goes back to the last value, which must be one it shows.
        setLastValue(this->value());
    }

    void SpinBox::setSuffix(const QString& suffix)
    {
        recordOrSetSuffix(this, suffix, m_lastSuffix, m_lastMinimumSize);
    }

    void SpinBox::setLastValue(int value)
    {
        m_lastValue = value;
    }

    int SpinBox::lastValue() const
    {
        return m_lastValue;
    }

    void SpinBox::setInitialValueWasSetting(bool set)
    {
        m_lineEdit->setProperty(InitializedProperty, set);
    }

    bool SpinBox::isUndoAvailable() const
    {
        return m_lineEdit->isUndoAvailable();
    }

    bool SpinBox::isRedoAvailable() const
    {
        return m_lineEdit->isRedoAvailable();
    }

    QSize SpinBox::sizeHint() const
    {
        return shownTextSizeHint(this, QSpinBox::sizeHint(), textFromValue(minimum()), textFromValue(maximum()));
    }

    QSize SpinBox::minimumSizeHint() const
    {
        // Narrower than its text, the box would cut the number it shows.
        return QSize(std::max(minimumSize().width(), sizeHint().width()), sizeHint().height());
    }

    void SpinBox::stepBy(int steps)
    {
        stepAsGesture<SpinBox, QSpinBox>(this, steps);
    }

    void SpinBox::focusInEvent(QFocusEvent* event)
    {
        hideSuffixOnFocus(this, event, m_lastSuffix, m_lastMinimumSize);
        QAbstractSpinBox::focusInEvent(event);
        if (event->reason() == Qt::MouseFocusReason)
        {
            m_lineEdit->deselect();
        }
    }

    void SpinBox::focusOutEvent(QFocusEvent* event)
    {
        QAbstractSpinBox::focusOutEvent(event);
        restoreSuffixOnBlur(this, event, m_lastSuffix, m_lastMinimumSize);
    }

    void SpinBox::contextMenuEvent(QContextMenuEvent* event)
    {
        showContextMenu(this, m_lineEdit, event, stepEnabled());
    }

    DoubleSpinBox::DoubleSpinBox(QWidget* parent)
        : QDoubleSpinBox(parent)
        , m_lineEdit(new internal::SpinBoxLineEdit(this))
    {
        wireLineEdit(this, m_lineEdit);
        setLineEdit(m_lineEdit);
        setButtonSymbols(UpDownArrows);
        setRange(0.0, 100.0);
        setDecimals(7);
        connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &DoubleSpinBox::updateToolTip);
        connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &DoubleSpinBox::setLastValue);
        // What the user types replaces a value the box could only show.
        connect(m_lineEdit, &QLineEdit::textEdited, this, [this]() { m_nonFinite.reset(); });
        setToolTip(stringValue(value()));
    }

    void DoubleSpinBox::setSuffix(const QString& suffix)
    {
        recordOrSetSuffix(this, suffix, m_lastSuffix, m_lastMinimumSize);
    }

    void DoubleSpinBox::setValue(double value)
    {
        // Qt holds no value that is not finite (it takes a NaN for its maximum): such a value is shown as itself
        // rather than as a figure the data does not hold, and stays the last value, so that Escape comes back to it.
        if (std::isfinite(value))
        {
            m_nonFinite.reset();
        }
        else
        {
            m_nonFinite = value;
        }
        QDoubleSpinBox::setValue(value);
        // The box clamps and rounds what it is given: the last value and the tip follow what it holds, not the
        // figure it refused.
        const double held = this->value();
        setLastValue(m_nonFinite.value_or(held));
        setToolTip(stringValue(m_nonFinite.value_or(held)));
    }

    void DoubleSpinBox::setLastValue(double value)
    {
        m_lastValue = value;
    }

    double DoubleSpinBox::lastValue() const
    {
        return m_lastValue;
    }

    void DoubleSpinBox::setInitialValueWasSetting(bool set)
    {
        m_lineEdit->setProperty(InitializedProperty, set);
    }

    int DoubleSpinBox::displayDecimals() const
    {
        return m_displayDecimals;
    }

    void DoubleSpinBox::setDisplayDecimals(int decimals)
    {
        m_displayDecimals = decimals;
        refreshText();
    }

    DoubleSpinBox::Options DoubleSpinBox::options() const
    {
        return m_options;
    }

    void DoubleSpinBox::setOptions(Options options)
    {
        m_options = options;
    }

    QString DoubleSpinBox::stringValue(double value, bool truncated) const
    {
        int shown = decimals();
        if (truncated && m_displayDecimals < shown)
        {
            shown = m_displayDecimals;
        }
        else if (std::floor(value) == value && int(m_options) != 0)
        {
            shown = 0;
        }
        return VqQtComponents::toString(value, shown, locale(), isGroupSeparatorShown(), true);
    }

    QString DoubleSpinBox::textFromValue(double value) const
    {
        if (m_nonFinite && value == this->value())
        {
            return stringValue(*m_nonFinite, !hasFocus());
        }
        return stringValue(value, !hasFocus());
    }

    void DoubleSpinBox::updateToolTip(double value)
    {
        setToolTip(stringValue(m_nonFinite.value_or(value)));
    }

    bool DoubleSpinBox::isEditing() const
    {
        return hasFocus();
    }

    bool DoubleSpinBox::isUndoAvailable() const
    {
        return m_lineEdit->isUndoAvailable();
    }

    bool DoubleSpinBox::isRedoAvailable() const
    {
        return m_lineEdit->isRedoAvailable();
    }

    QSize DoubleSpinBox::sizeHint() const
    {
        return shownTextSizeHint(this, QDoubleSpinBox::sizeHint(), textFromValue(minimum()), textFromValue(maximum()));
    }

    QSize DoubleSpinBox::minimumSizeHint() const
    {
        // Narrower than its text, the box would cut the number it shows.
        return QSize(std::max(minimumSize().width(), sizeHint().width()), sizeHint().height());
    }

    void DoubleSpinBox::stepBy(int steps)
    {
        // A step goes from the value the box holds, and what it showed in its place is left behind; a step that
        // cannot move (the held value is at the end of the range) changes nothing, so the value stays shown.
        const std::optional<double> shown = std::exchange(m_nonFinite, std::nullopt);
        const double before = value();
        stepAsGesture<DoubleSpinBox, QDoubleSpinBox>(this, steps);
        if (shown && value() == before)
        {
            m_nonFinite = shown;
            refreshText();
            setToolTip(stringValue(*shown));
        }
    }

    void DoubleSpinBox::focusInEvent(QFocusEvent* event)
    {
        setSpecialValueText(QString());
        hideSuffixOnFocus(this, event, m_lastSuffix, m_lastMinimumSize);
        QAbstractSpinBox::focusInEvent(event);
        if (event->reason() == Qt::MouseFocusReason)
        {
            m_lineEdit->deselect();
        }
        refreshText();
    }

    void DoubleSpinBox::focusOutEvent(QFocusEvent* event)
    {
        QAbstractSpinBox::focusOutEvent(event);
        restoreSuffixOnBlur(this, event, m_lastSuffix, m_lastMinimumSize);
        refreshText();
    }

    void DoubleSpinBox::contextMenuEvent(QContextMenuEvent* event)
    {
        showContextMenu(this, m_lineEdit, event, stepEnabled());
    }

    void DoubleSpinBox::refreshText()
    {
        // The text depends on the focus while the value stays; setting the special-value
        // text again is the public way to have the box render its text anew.
        setSpecialValueText(specialValueText());
    }
} // namespace VqQtComponents
