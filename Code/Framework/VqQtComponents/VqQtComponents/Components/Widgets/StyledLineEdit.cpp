#include <VqQtComponents/Components/Widgets/StyledLineEdit.h>

#include <QPointer>
#include <QValidator>

namespace VqQtComponents
{
    StyledLineEdit::StyledLineEdit(QWidget* parent)
        : QLineEdit(parent)
    {
        connect(this, &QLineEdit::textChanged, this, &StyledLineEdit::validateEntry);
    }

    StyledLineEdit::Flavor StyledLineEdit::flavor() const
    {
        return m_flavor;
    }

    void StyledLineEdit::setFlavor(Flavor flavor)
    {
        if (flavor == m_flavor)
        {
            return;
        }
        m_flavor = flavor;
        Q_EMIT flavorChanged();
    }

    void StyledLineEdit::validateEntry()
    {
        const QValidator* checker = validator();
        if (!checker)
        {
            return;
        }
        QString input = text();
        int position = input.length();
        if (checker->validate(input, position) == QValidator::Acceptable && position > 0)
        {
            setFlavor(Valid);
            return;
        }
        input = text();
        position = input.length();
        setFlavor(checker->validate(input, position) == QValidator::Acceptable ? Plain : Invalid);
    }

    void StyledLineEdit::focusInEvent(QFocusEvent* event)
    {
        Q_EMIT onFocus();
        QLineEdit::focusInEvent(event);
    }

    void StyledLineEdit::focusOutEvent(QFocusEvent* event)
    {
        // A listener may delete the field (an inline editor closing as the focus leaves it): the field's own
        // handling then has nothing left to act on.
        const QPointer<StyledLineEdit> alive(this);
        Q_EMIT onFocusOut();
        if (alive)
        {
            QLineEdit::focusOutEvent(event);
        }
    }
} // namespace VqQtComponents
