/*
 * Lays out a label beside a fixed-width number box and wires up the box's signals. A changed value
 * goes to the subclass, a finished entry drops the box's focus, and a Return or Enter press that
 * reaches this widget stops in event().
 */
#include <VqQtComponents/Components/Widgets/PropertyInputDoubleWidget.h>

#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace VqQtComponents
{
    namespace
    {
        constexpr int SpinBoxWidth = 64;
        constexpr int LabelGap = 8;
        constexpr int SideMargin = 17;
    } // namespace

    PropertyInputDoubleWidget::PropertyInputDoubleWidget()
    {
        m_label = new QLabel(this);
        m_label->setContentsMargins(0, 0, LabelGap, 0);

        m_spinBox = new DoubleSpinBox(this);
        m_spinBox->setFixedWidth(SpinBoxWidth);
        // The handler is pure virtual, so the constructor must not change the box's value after
        // this connection: no subclass exists yet to receive it.
        connect(m_spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this](double value) { onSpinBoxValueChanged(value); });
        // Finishing an entry leaves the box.
        connect(m_spinBox, &QAbstractSpinBox::editingFinished, m_spinBox, [this] { m_spinBox->clearFocus(); },
                Qt::DirectConnection);

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(SideMargin, 0, SideMargin, 0);
        layout->addWidget(m_label);
        layout->addWidget(m_spinBox);
    }

    bool PropertyInputDoubleWidget::event(QEvent* event)
    {
        if (event->type() == QEvent::KeyPress)
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
            {
                // An ignored key event climbs to the parent widget; returning true ends its way
                // here.
                event->accept();
                return true;
            }
        }
        return QWidget::event(event);
    }
} // namespace VqQtComponents
