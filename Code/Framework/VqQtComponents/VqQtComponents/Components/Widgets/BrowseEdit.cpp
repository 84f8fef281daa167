/*
 * A frame that holds a line edit and a button, and passes the field's and the button's signals on
 * as its own. The constructor wires the children's signals through one shared ClosedInCall object
 * in Data, so a listener may close the control from inside a key press, click or loss of focus.
 * Text changes go through onTextChanged, which compares the field's acceptability with the value
 * last told and announces a flip before the text. The static polish, unpolish and drawFrame work
 * from outside on a widget they first cast to this type, and the frame's look follows from the
 * field's validity and the drop-target classes set on the control.
 */
#include <VqQtComponents/Components/Widgets/BrowseEdit.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Utilities/ClosedInCall.h>

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace VqQtComponents
{
    namespace
    {
        // These two names are style classes set on the control. drawFrame reads them back as its
        // sole record of a drag in progress, so both sides must use the same constants.
        const char* const ValidDropTargetClass = "ValidDropTarget";
        const char* const InvalidDropTargetClass = "InvalidDropTarget";
        const char* const QtClearActionName = "_q_qlineeditclearaction";

        // Does nothing while there is no StyleManager. The classes are still set or removed then,
        // and drawFrame sees them at the next paint.
        void repolishSheet(QWidget* widget)
        {
            if (StyleManager::instance())
            {
                StyleManager::repolishStyleSheet(widget);
            }
        }

        // Qt gives no public access to the clear button's action, so it is looked up by the object
        // name Qt sets inside QLineEdit. The action exists only while the clear button is enabled,
        // so the result can be null and callers must test it.
        QAction* clearAction(QLineEdit* lineEdit)
        {
            return lineEdit->findChild<QAction*>(QLatin1String(QtClearActionName));
        }
    } // namespace

    struct BrowseEdit::Data
    {
        QLineEdit* lineEdit = nullptr;
        QPushButton* attachedButton = nullptr;
        QString errorToolTip;
        // The value listeners were last told, not a live answer: hasAcceptableInput() asks the
        // field itself. It starts as true because a new line edit, with no validator or mask,
        // accepts any text.
        bool hasAcceptableInput = true;
        //! Counts the field's text changes, so that one told from inside another's signal is not followed by the older.
        quint64 textChanges = 0;
        //! The field or the button whose input is being told on.
        ClosedInCall::FromChild telling;
    };

    BrowseEdit::BrowseEdit(QWidget* parent)
        : QFrame(parent)
        , m_data(std::make_unique<Data>())
    {
        Style::addClass(this, QStringLiteral("VqQtComponentsBrowseEdit"));
        setObjectName(QStringLiteral("browse-edit"));
        setToolTipDuration(10000);
        // Entering and leaving with the mouse then repaints the control, whose frame is drawn from
        // its hover state.
        setAttribute(Qt::WA_Hover);

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        m_data->lineEdit = new QLineEdit(this);
        Style::flagToIgnore(m_data->lineEdit);
        // Focus given to the control lands in the field, so callers can use setFocus() on the
        // control itself.
        setFocusProxy(m_data->lineEdit);
        m_data->lineEdit->setObjectName(QStringLiteral("line-edit"));
        // Lets eventFilter see the field's focus changes and double clicks.
        m_data->lineEdit->installEventFilter(this);
        LineEdit::setEnableClearButtonWhenReadOnly(m_data->lineEdit, true);
        layout->addWidget(m_data->lineEdit);

        // The field's text, Return and end of an edit are told from inside its own key press or loss of focus, and
        // whoever hears them may close the dialog or row this edit sits in: the field outlives the edit until its
        // input is done with it.
        connect(m_data->lineEdit, &QLineEdit::returnPressed, this, [this] { m_data->telling.run(this, m_data->lineEdit, [this] { Q_EMIT returnPressed(); }); });
        connect(m_data->lineEdit, &QLineEdit::editingFinished, this,
            [this] { m_data->telling.run(this, m_data->lineEdit, [this] { Q_EMIT editingFinished(); }); });
        connect(m_data->lineEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_data->telling.run(this, m_data->lineEdit, [this, &text] { onTextChanged(text); }); });
        connect(m_data->lineEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_data->telling.run(this, m_data->lineEdit, [this, &text] { Q_EMIT textEdited(text); }); });

        m_data->attachedButton = new QPushButton(this);
        m_data->attachedButton->setObjectName(QStringLiteral("attached-button"));
        layout->addWidget(m_data->attachedButton);
        connect(m_data->attachedButton, &QPushButton::clicked, this,
            [this] { m_data->telling.run(this, m_data->attachedButton, [this] { Q_EMIT attachedButtonTriggered(); }); });

        // Must come before the icon below, whose path lies in the compiled-in resources.
        Style::initializeResources();
        setAttachedButtonIcon(QIcon(QStringLiteral(":/stylesheet/img/UI20/browse-edit.svg")));
    }

    BrowseEdit::~BrowseEdit()
    {
        // The line edit and button go after this destructor, in QWidget's, and the line edit finishes
        // its edit as it loses the focus: that may not reach this control, whose own part is gone by then.
        m_data->lineEdit->disconnect(this);
        m_data->attachedButton->disconnect(this);
        // Done in the body, while m_data is still whole: telling is part of it, and it goes as
        // soon as this body ends.
        m_data->telling.releaseWithOwner(this);
    }

    // A null icon hides the button, which leaves a plain edit; setting a real icon later shows it
    // again.
    void BrowseEdit::setAttachedButtonIcon(const QIcon& icon)
    {
        m_data->attachedButton->setIcon(icon);
        m_data->attachedButton->setVisible(!icon.isNull());
    }

    QIcon BrowseEdit::attachedButtonIcon() const
    {
        return m_data->attachedButton->icon();
    }

    void BrowseEdit::setClearButtonEnabled(bool enable)
    {
        if (m_data->lineEdit->isClearButtonEnabled() != enable)
        {
            m_data->lineEdit->setClearButtonEnabled(enable);
        }
    }

    bool BrowseEdit::isClearButtonEnabled() const
    {
        return m_data->lineEdit->isClearButtonEnabled();
    }

    void BrowseEdit::setLineEditReadOnly(bool readOnly)
    {
        m_data->lineEdit->setReadOnly(readOnly);
    }

    bool BrowseEdit::isLineEditReadOnly() const
    {
        return m_data->lineEdit->isReadOnly();
    }

    void BrowseEdit::setPlaceholderText(const QString& text)
    {
        m_data->lineEdit->setPlaceholderText(text);
    }

    QString BrowseEdit::placeholderText() const
    {
        return m_data->lineEdit->placeholderText();
    }

    // Takes the same path as typing: if the text differs, the field's textChanged signal leads to
    // onTextChanged before this returns. Setting the text it already has tells nobody, and
    // textEdited is not sent for text set from code.
    void BrowseEdit::setText(const QString& text)
    {
        m_data->lineEdit->setText(text);
    }

    QString BrowseEdit::text() const
    {
        return m_data->lineEdit->text();
    }

    // The text is kept here for this control's own tool tip and handed to the field as well. It
    // does not by itself mark the input as wrong; that is decided by the validator or mask.
    void BrowseEdit::setErrorToolTip(const QString& text)
    {
        if (text == m_data->errorToolTip)
        {
            return;
        }
        m_data->errorToolTip = text;
        LineEdit::setErrorMessage(m_data->lineEdit, text);
    }

    QString BrowseEdit::errorToolTip() const
    {
        return m_data->errorToolTip;
    }

    // The field does not take ownership of the validator, and null removes it. With "abc" in the
    // field, setting an integer validator turns the state from true to false and emits once;
    // setting null again turns it back and emits once more.
    void BrowseEdit::setValidator(const QValidator* validator)
    {
        m_data->lineEdit->setValidator(validator);
        // A new validator can accept or refuse the text already there: listeners and the error frame hear of it
        // now, as no text change will tell them while the text stays.
        const bool acceptable = m_data->lineEdit->hasAcceptableInput();
        if (acceptable != m_data->hasAcceptableInput)
        {
            // Stored before the signal, so that a listener which changes the text or validator
            // again is compared with the new value and not told the same thing twice.
            m_data->hasAcceptableInput = acceptable;
            // A listener may close the row or dialog this edit sits in.
            const QPointer<BrowseEdit> alive(this);
            Q_EMIT hasAcceptableInputChanged(acceptable);
            if (alive)
            {
                update();
            }
        }
    }

    const QValidator* BrowseEdit::validator() const
    {
        return m_data->lineEdit->validator();
    }

    bool BrowseEdit::hasAcceptableInput() const
    {
        return m_data->lineEdit->hasAcceptableInput();
    }

    QLineEdit* BrowseEdit::lineEdit() const
    {
        return m_data->lineEdit;
    }

    // Tells a change of acceptability first, then the text. Say an integer validator is set and
    // "x" arrives as change 1: the state turns false and a listener answers by setting "5". That
    // nested call is change 2, turns the state true and emits textChanged("5"). Back in the outer
    // call 2 differs from 1, so "x" is never told after "5".
    void BrowseEdit::onTextChanged(const QString& text)
    {
        const quint64 change = ++m_data->textChanges;
        const bool acceptable = m_data->lineEdit->hasAcceptableInput();
        if (acceptable != m_data->hasAcceptableInput)
        {
            m_data->hasAcceptableInput = acceptable;
            const QPointer<BrowseEdit> alive(this);
            Q_EMIT hasAcceptableInputChanged(acceptable);
            if (!alive)
            {
                // The control and m_data are gone at this point, so the counter below may not be
                // read.
                return;
            }
            update();
            // A listener that set other text has had it told already: this older text is no longer the field's.
            if (m_data->textChanges != change)
            {
                return;
            }
        }
        // Last on purpose: a listener may delete the control, and no member is touched after it.
        Q_EMIT textChanged(text);
    }

    bool BrowseEdit::event(QEvent* event)
    {
        // Asked before anything else, so that an event it holds back reaches neither the tool tip
        // code nor QFrame.
        if (ClosedInCall::hold(this, event))
        {
            return true;
        }
        if (event->type() == QEvent::ToolTip)
        {
            // While the input is refused, the error text takes the place of the normal tool tip.
            // If the chosen text is empty, Qt shows no tip and hides one already on screen.
            const QString text = m_data->lineEdit->hasAcceptableInput() ? toolTip() : m_data->errorToolTip;
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, this, QRect(), toolTipDuration());
            return true;
        }
        return QFrame::event(event);
    }

    // Watches the field for what the control must react to itself. While the control is disabled
    // the events just pass through.
    bool BrowseEdit::eventFilter(QObject* watched, QEvent* event)
    {
        if (isEnabled() && watched == m_data->lineEdit)
        {
            switch (event->type())
            {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                // The frame is painted by this control, not by the field, so a focus change inside
                // the field has to ask for the repaint. The event still goes on to the field.
                update();
                break;
            case QEvent::MouseButtonDblClick:
                // In a read-only field a double click acts as a press of the attached button, even
                // if that button is hidden for lack of an icon. The event is then consumed, so the
                // field does not select a word; an editable field keeps its usual double click.
                if (m_data->lineEdit->isReadOnly())
                {
                    m_data->telling.run(this, m_data->lineEdit, [this] { Q_EMIT attachedButtonTriggered(); });
                    return true;
                }
                break;
            default:
                break;
            }
        }
        return QFrame::eventFilter(watched, event);
    }

    void BrowseEdit::applyDropTargetStyle(BrowseEdit* edit, bool valid)
    {
        // Clears both classes first, so that going from valid to invalid during one drag does not
        // leave the two set together.
        removeDropTargetStyle(edit);
        Style::addClass(edit, QLatin1String(valid ? ValidDropTargetClass : InvalidDropTargetClass));
        repolishSheet(edit);
    }

    void BrowseEdit::removeDropTargetStyle(BrowseEdit* edit)
    {
        Style::removeClass(edit, QLatin1String(ValidDropTargetClass));
        Style::removeClass(edit, QLatin1String(InvalidDropTargetClass));
        repolishSheet(edit);
    }

    LineEdit::Config BrowseEdit::loadConfig(QSettings& settings)
    {
        return LineEdit::loadConfig(settings);
    }

    LineEdit::Config BrowseEdit::defaultConfig()
    {
        return LineEdit::defaultConfig();
    }

    // Returns false for any other widget, without touching it. The control has no settings of its
    // own here: the first config is ignored and the line edit's is applied to the inner field.
    bool BrowseEdit::polish(Style* style, QWidget* widget, const LineEdit::Config&, const LineEdit::Config& lineEditConfig)
    {
        auto* edit = qobject_cast<BrowseEdit*>(widget);
        if (!edit)
        {
            return false;
        }
        if (style)
        {
            style->repolishOnSettingsChange(edit);
        }
        QLineEdit* lineEdit = edit->lineEdit();
        LineEdit::polish(style, lineEdit, lineEditConfig);
        // The icon is set on the action that exists now; with the clear button disabled there is
        // none, and this step is skipped.
        if (QAction* clear = clearAction(lineEdit))
        {
            QStyleOptionFrame option;
            option.initFrom(lineEdit);
            clear->setIcon(LineEdit::clearButtonIcon(&option, lineEdit, lineEditConfig));
        }
        return true;
    }

    bool BrowseEdit::unpolish(Style* style, QWidget* widget, const LineEdit::Config&, const LineEdit::Config& lineEditConfig)
    {
        auto* edit = qobject_cast<BrowseEdit*>(widget);
        if (!edit)
        {
            return false;
        }
        QLineEdit* lineEdit = edit->lineEdit();
        LineEdit::unpolish(style, lineEdit, lineEditConfig);
        if (QAction* clear = clearAction(lineEdit))
        {
            QStyleOptionFrame option;
            option.initFrom(lineEdit);
            // Puts the standard icon of the field's current style back in place of the one polish
            // set.
            clear->setIcon(lineEdit->style()->standardIcon(QStyle::SP_LineEditClearButton, &option, lineEdit));
        }
        return true;
    }

    // Draws the frame in up to two layers: the border, or a backing for the button when the border
    // has no width, and then the outline of a valid drop target. False means that nothing was
    // drawn.
    bool BrowseEdit::drawFrame(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                               const LineEdit::Config& config)
    {
        const auto* edit = qobject_cast<const BrowseEdit*>(widget);
        if (!edit || !style)
        {
            return false;
        }
        const bool valid = Style::hasClass(edit, QLatin1String(ValidDropTargetClass));
        // An invalid target counts as a drop target too, so it changes the width and colour of the
        // border, but it does not get the white outline below.
        const bool dropTarget = valid || Style::hasClass(edit, QLatin1String(InvalidDropTargetClass));
        const bool error = !edit->lineEdit()->hasAcceptableInput();
        const int r = config.borderRadius;
        const int lineWidth = config.getLineWidth(option, error, dropTarget);

        const int w = edit->width() - 1;
        const int h = edit->height() - 1;
        const QPushButton* button = edit->m_data->attachedButton;
        const int bw = button->width() - 1;
        const int bh = button->height() - 1;
        // Centres the button's height in the frame. With an edit 200 by 24, a button 24 by 20 and
        // a radius of 2: w is 199, h 23, bw 23 and bh 19, so top is 11 - 9 = 2 and x0, the left
        // edge of the button's part, is 199 - 23 - 2 = 174.
        const int top = h / 2 - bh / 2;
        const int x0 = w - bw - r;

        if (lineWidth > 0)
        {
            Style::drawFrame(painter, style->borderLineEditRect(edit->rect(), lineWidth, r), QPen(Qt::NoPen),
                             QBrush(config.getBorderColor(option, error, dropTarget)));
        }
        else
        {
            // With no border, just the area behind the button is filled: square on the left at x0,
            // rounded at the two right corners. The path is left open, as filling closes it along
            // x0. Each arc turns clockwise by 90 degrees, the first from the top to the right
            // side, the second from the right side to the bottom.
            QPainterPath shape;
            shape.moveTo(x0, top - r + 1);
            shape.lineTo(w - r - 4, top - r + 1);
            shape.arcTo(QRectF(w - r - 4, top - r + 1, 2 * r + 2, 2 * r + 2), 90, -90);
            shape.lineTo(w + r - 2, top + bh - 4);
            shape.arcTo(QRectF(w - r - 4, top + bh - 4, 2 * r + 2, 2 * r + 2), 0, -90);
            shape.lineTo(x0, top + bh + r);
            Style::drawFrame(painter, shape, QPen(Qt::NoPen), QBrush(config.hoverBorderColor));
        }

        if (valid)
        {
            const int inset = config.dropFrameOffset;
            QPainterPath outline =
                style->lineEditRect(option->rect.adjusted(inset, inset, -inset, -inset), lineWidth, config.dropFrameRadius);
            // Adds a vertical line at x0 to the same path, so that the white outline also divides
            // the field from the button.
            outline.moveTo(x0, top + 1);
            outline.lineTo(x0, top + bh);
            Style::drawFrame(painter, outline, QPen(Qt::white), QBrush(Qt::NoBrush));
        }
        return true;
    }
} // namespace VqQtComponents
