#pragma once
// A row of a label and a number box that hands every change of the number to
// its subclass. Return and Enter end the entry in the box and go no further, so
// that they never press a dialog's default button.

#include <QWidget>

class QLabel;

namespace VqQtComponents
{
    class DoubleSpinBox;

    class PropertyInputDoubleWidget : public QWidget
    {
    public:
        PropertyInputDoubleWidget();

        //! Receives every new value of the number box.
        virtual void onSpinBoxValueChanged(double value) = 0;

    protected:
        bool event(QEvent* event) override;

        QLabel* m_label = nullptr;
        DoubleSpinBox* m_spinBox = nullptr;
    };
} // namespace VqQtComponents
