/*
 * Edits a 32-bit checksum as hexadecimal text. Typing runs through onLineEditChange, which updates
 * the stored value and emits valueChanged, while finishedEditing waits until the line edit loses
 * focus. The stored number is the authority and the text only a view of it, so incomplete input
 * never reaches the value and is replaced on leaving the field. Values set from outside go through
 * setValue, which emits nothing.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyCRCCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace VqToolsFramework
{
    namespace
    {
        const QRegularExpression& HexPattern()
        {
            // Group 1 is the optional prefix and group 2 the digits. Eight digits at most keep the
            // number within 32 bits. The validator and the parser share this pattern, so both
            // accept the same text.
            static const QRegularExpression s_pattern(QStringLiteral("(0x)?([0-9a-fA-F]{1,8})"), QRegularExpression::CaseInsensitiveOption);
            return s_pattern;
        }
    } // namespace

    PropertyCRCCtrl::PropertyCRCCtrl(QWidget* parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        auto* validator = new QRegularExpressionValidator(HexPattern(), this);
        m_lineEdit = new QLineEdit(this);
        m_lineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_lineEdit->setMinimumWidth(30);
        m_lineEdit->setFixedHeight(18);
        m_lineEdit->setFocusPolicy(Qt::StrongFocus);
        m_lineEdit->setValidator(validator);
        connect(m_lineEdit, &QLineEdit::textChanged, this, &PropertyCRCCtrl::onLineEditChange);
        auto* layout = new QHBoxLayout(this);
        layout->setSpacing(4);
        layout->setContentsMargins(1, 0, 1, 0);
        layout->addWidget(m_lineEdit);
        setLayout(layout);
        setFocusProxy(m_lineEdit);
        m_lineEdit->installEventFilter(this);
    }

    void PropertyCRCCtrl::UpdateValueText()
    {
        // Pads to eight digits: 255 becomes "0x000000ff".
        m_lineEdit->setText(QStringLiteral("0x%1").arg(m_currentValue, 8, 16, QLatin1Char('0')));
    }

    void PropertyCRCCtrl::onLineEditChange(const QString& text)
    {
        const QRegularExpressionMatch match = HexPattern().match(text);
        // The pattern isn't anchored, so a match may cover just part of the text. For "0x" it
        // matches only the "0", one character out of two, and the stored value stays; "12" matches
        // in full without a prefix and gives 0x12.
        if (!match.hasMatch() || match.capturedLength(0) != text.size() || match.lastCapturedIndex() <= 1)
        {
            return;
        }
        bool parsed = false;
        const VQ::u32 number = match.captured(2).toUInt(&parsed, 16);
        // Compares numbers, not spelling: going from "0x12" to "0x012" emits nothing. The value is
        // stored before the signal, so a listener calling value() sees the new one.
        if (parsed && number != m_currentValue)
        {
            m_currentValue = number;
            emit valueChanged(m_currentValue);
        }
    }

    PropertyCRCCtrl::~PropertyCRCCtrl()
    {
        // This body runs before QWidget's destructor deletes the children, so ClosedInCall deals
        // with the line edit first.
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_lineEdit);
    }

    bool PropertyCRCCtrl::event(QEvent* event)
    {
        // ClosedInCall sees each event first; one it reports as held doesn't reach QWidget.
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    bool PropertyCRCCtrl::eventFilter(QObject* watched, QEvent* event)
    {
        if (watched == m_lineEdit)
        {
            if (event->type() == QEvent::FocusOut)
            {
                // Rewriting the text below forgets that it was typed in.
                m_editedByUser = m_lineEdit->isModified();
                {
                    const QSignalBlocker blocker(m_lineEdit);
                    // Leftover partial text gives way to the last valid value: clearing the whole
                    // field in one step and leaving it brings the old checksum back.
                    UpdateValueText();
                }
                // The editor may rebuild its rows when an edit ends, in the event loop of a question even, while the
                // line's focus change is still being delivered: the line outlives this control until it is.
                const VQ::u32 value = m_currentValue;
                VqQtComponents::ClosedInCall::run(this, m_lineEdit, [this, value] { emit finishedEditing(value); });
                // Returning false lets the line edit handle the focus loss itself. No member is
                // touched after the call above, since a listener may have destroyed this control.
                return false;
            }
            else if (event->type() == QEvent::FocusIn)
            {
                m_lineEdit->selectAll();
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void PropertyCRCCtrl::setValue(VQ::u32 value)
    {
        // Without the blocker, onLineEditChange would run on text that came from the property and
        // not from the user.
        const QSignalBlocker blocker(m_lineEdit);
        m_currentValue = value;
        UpdateValueText();
    }

    QWidget* PropertyCRCCtrl::GetFirstInTabOrder()
    {
        return m_lineEdit;
    }

    QWidget* PropertyCRCCtrl::GetLastInTabOrder()
    {
        return m_lineEdit;
    }

    void RegisterCrcHandler()
    {
        BuiltInPropertyHandlers::Register(new U32CRCHandler());
        BuiltInPropertyHandlers::Register(new CRC32Handler());
    }
} // namespace VqToolsFramework
