/*
 * Builds one grid row of buttons in an exclusive group, so checking one, by click or through
 * setCurrent, unchecks the one before. The order of m_buttons decides the column of a new button,
 * the index sent with buttonClicked and the index setCurrent takes.
 */
#include <VqQtComponents/Components/Widgets/ButtonStripe.h>

#include <QButtonGroup>
#include <QGridLayout>
#include <QPushButton>
#include <QVariant>

namespace VqQtComponents
{
    ButtonStripe::ButtonStripe(QWidget* parent)
        : QWidget(parent)
        , m_layout(new QGridLayout(this))
        , m_group(new QButtonGroup(this))
    {
        m_layout->setSpacing(0);
        m_group->setExclusive(true);
    }

    void ButtonStripe::addButtons(const QStringList& names, int current)
    {
        for (int i = 0; i < names.size(); ++i)
        {
            auto* button = new QPushButton(names[i], this);
            button->setCheckable(true);
            // Three names get First, Center and Last; a single name gets First, because that test
            // runs before the one for the last position.
            const char* buttonClass = i == 0 ? "ButtonStripeButtonFirst"
                : i == names.size() - 1    ? "ButtonStripeButtonLast"
                                           : "ButtonStripeButtonCenter";
            button->setProperty("class", QString::fromLatin1(buttonClass));
            m_group->addButton(button, i);
            m_layout->addWidget(button, 0, m_buttons.size());
            m_buttons.append(button);
            connect(button, &QPushButton::clicked, this, [this, button] {
                Q_EMIT buttonClicked(m_buttons.indexOf(button));
            });
        }
        // The index counts over the whole row, including buttons from earlier calls.
        setCurrent(current);
    }

    void ButtonStripe::setCurrent(int index)
    {
        if (index >= 0 && index < m_buttons.size())
        {
            m_buttons[index]->setChecked(true);
        }
    }

    ButtonDivider::ButtonDivider(QWidget* parent)
        : QFrame(parent)
    {
    }
} // namespace VqQtComponents
