#pragma once
// A row of checkable push buttons of which one is current; clicks are reported
// by the button's position in the row. The first, middle and last buttons of
// each added set carry the classes the style sheet rounds them by.
//
// GUI thread only.

#include <QList>
#include <QStringList>
#include <QFrame>
#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QPushButton;

namespace VqQtComponents
{
    class ButtonStripe : public QWidget
    {
        Q_OBJECT
    public:
        explicit ButtonStripe(QWidget* parent = nullptr);

        //! Appends one button per name; checks the button at current when it is in range.
        void addButtons(const QStringList& names, int current);
        //! Checks the button at the index; out of range does nothing.
        void setCurrent(int index);

    Q_SIGNALS:
        void buttonClicked(int index);

    private:
        QGridLayout* m_layout;
        QButtonGroup* m_group;
        QList<QPushButton*> m_buttons;
    };

    //! The empty frame title bars put between their buttons; the style sheet draws it.
    class ButtonDivider : public QFrame
    {
        Q_OBJECT
    public:
        explicit ButtonDivider(QWidget* parent = nullptr);
    };
} // namespace VqQtComponents
