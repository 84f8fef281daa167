/*
 * Keeps one gamma value in step between the spin box, m_gamma and the listeners of gammaChanged.
 * Edits in the box arrive in the valueChanged slot and values from code in setGamma; both store
 * into m_gamma before emitting, so a listener that sets the same value back stops at the
 * comparison. The switch only enables the box: gamma() answers the stored value even while it is
 * off.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/GammaEdit.h>

#include <VqQtComponents/Components/Widgets/CheckBox.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace VqQtComponents
{
    namespace
    {
        constexpr int EditWidth = 50;
    } // namespace

    GammaEdit::GammaEdit(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(tr("Gamma"), this));

        m_edit = new DoubleSpinBox(this);
        m_edit->setDisplayDecimals(2);
        m_edit->setRange(0.0, 1.0);
        m_edit->setSingleStep(0.1);
        // Equal to the initial m_gamma and set before the signals are connected, so construction
        // announces nothing.
        m_edit->setValue(1.0);
        m_edit->setFixedWidth(EditWidth);
        m_edit->setEnabled(false);
        layout->addWidget(m_edit);

        m_toggleSwitch = new QCheckBox(this);
        CheckBox::applyToggleSwitchStyle(m_toggleSwitch);
        layout->addWidget(m_toggleSwitch);
        layout->addStretch();

        connect(m_edit, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &GammaEdit::valueChanged);
        connect(m_toggleSwitch, &QCheckBox::toggled, this, &GammaEdit::toggled);
        connect(m_toggleSwitch, &QCheckBox::toggled, m_edit, &QWidget::setEnabled);
    }

    bool GammaEdit::isChecked() const
    {
        return m_toggleSwitch->isChecked();
    }

    double GammaEdit::gamma() const
    {
        return m_gamma;
    }

    void GammaEdit::setChecked(bool enabled)
    {
        m_toggleSwitch->setChecked(enabled);
    }

    void GammaEdit::setGamma(double gamma)
    {
        if (qFuzzyCompare(gamma, m_gamma))
        {
            return;
        }
        {
            // Keeps the valueChanged slot out of this call, so the emit below is the only one.
            const QSignalBlocker blocker(m_edit);
            m_edit->setValue(gamma);
        }
        // Kept as the box holds it (bounded to its range): a gamma the box cannot show would be answered and
        // announced while the user sees another, and could not be typed back.
        const double shown = m_edit->value();
        // Catches a request that the range turned back into the current value: with 1.0 stored,
        // setGamma(2.5) passes the first test, the box holds 1.0, and nothing is emitted.
        if (qFuzzyCompare(shown, m_gamma))
        {
            return;
        }
        m_gamma = shown;
        Q_EMIT gammaChanged(shown);
    }

    void GammaEdit::valueChanged(double gamma)
    {
        if (qFuzzyCompare(gamma, m_gamma))
        {
            return;
        }
        m_gamma = gamma;
        Q_EMIT gammaChanged(gamma);
    }
} // namespace VqQtComponents
