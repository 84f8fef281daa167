#pragma once
// A row with the label "Gamma", a number box for the gamma value (0 to 1, two
// decimals shown) and a toggle switch that enables the box. A gamma set from code
// updates the box without echoing back as the box's own change.

#include <QWidget>

class QCheckBox;

namespace VqQtComponents
{
    class DoubleSpinBox;

    class GammaEdit : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY toggled)
        Q_PROPERTY(double gamma READ gamma WRITE setGamma NOTIFY gammaChanged)
    public:
        explicit GammaEdit(QWidget* parent = nullptr);

        bool isChecked() const;
        double gamma() const;

    Q_SIGNALS:
        void toggled(bool enabled);
        void gammaChanged(double gamma);

    public Q_SLOTS:
        void setChecked(bool enabled);
        void setGamma(double gamma);

    private Q_SLOTS:
        void valueChanged(double gamma);

    private:
        double m_gamma = 1.0;
        DoubleSpinBox* m_edit = nullptr;
        QCheckBox* m_toggleSwitch = nullptr;
    };
} // namespace VqQtComponents
