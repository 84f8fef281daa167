#include <VqQtComponents/Components/Widgets/ColorPicker/HSVSliders.h>

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>

#include <QVBoxLayout>

namespace VqQtComponents
{
    namespace
    {
        enum Row
        {
            HueRow,
            SaturationRow,
            ValueRow,
        };
        constexpr int HueMaximum = 360;
        constexpr int PercentMaximum = 100;
        // Typed value may go beyond white, up to 12.5.
        constexpr int ValueSpinMaximum = 1250;
    } // namespace

    HSVSliders::HSVSliders(QWidget* parent)
        : QWidget(parent)
    {
        qRegisterMetaType<HSVSliders::Mode>();
        auto* layout = new QVBoxLayout(this);
        m_rows = {
            new ColorComponentEdit(tr("H"), HueMaximum, HueMaximum, this),
            new ColorComponentEdit(tr("S"), PercentMaximum, PercentMaximum, this),
            new ColorComponentEdit(tr("V"), PercentMaximum, ValueSpinMaximum, this),
        };
        for (ColorComponentEdit* row : m_rows)
        {
            layout->addWidget(row);
        }

        const auto colorOf = [this](double h, double s, double third) {
            return toQColor(Internal::ColorController::fromHsv(h, s, third));
        };
        m_rows[HueRow]->setColorFunction([this, colorOf](double p) { return colorOf(p, saturation(), value()); });
        m_rows[SaturationRow]->setColorFunction([this, colorOf](double p) { return colorOf(hue(), p, value()); });
        m_rows[ValueRow]->setColorFunction([this, colorOf](double p) { return colorOf(hue(), saturation(), p); });
        const char* const names[] = { "Hue", "Saturation", "Value" };
        const int maxima[] = { HueMaximum, PercentMaximum, PercentMaximum };
        for (int row = 0; row < 3; ++row)
        {
            ColorComponentEdit* edit = m_rows[row];
            const char* name = names[row];
            const int maximum = maxima[row];
            edit->setToolTipFunction([edit, name, maximum](double p) {
                return Internal::hueBasedToolTip(name, qRound(p * maximum), edit->colorAt(p));
            });
        }

        connect(m_rows[HueRow], &ColorComponentEdit::valueChanged, this, &HSVSliders::hueChanged);
        connect(m_rows[SaturationRow], &ColorComponentEdit::valueChanged, this, &HSVSliders::saturationChanged);
        connect(m_rows[ValueRow], &ColorComponentEdit::valueChanged, this, &HSVSliders::valueChanged);
        Internal::connectSliderRows(this, m_rows);
        for (ColorComponentEdit* row : m_rows)
        {
            row->updateGradient();
        }
    }

    HSVSliders::Mode HSVSliders::mode() const { return m_mode; }
    double HSVSliders::hue() const { return m_rows[HueRow]->value(); }
    double HSVSliders::saturation() const { return m_rows[SaturationRow]->value(); }
    double HSVSliders::value() const { return m_rows[ValueRow]->value(); }
    double HSVSliders::defaultVForHsMode() const { return m_defaultVForHsMode; }

    void HSVSliders::setMode(Mode mode)
    {
        if (mode == m_mode)
        {
            return;
        }
        m_mode = mode;
        m_rows[ValueRow]->setVisible(mode == Hsv);
        if (mode == Hs)
        {
            setValue(m_defaultVForHsMode);
        }
        Q_EMIT modeChanged(mode);
    }

    void HSVSliders::setHue(double hue) { Internal::setRowSilently(m_rows, HueRow, hue); }
    void HSVSliders::setSaturation(double saturation) { Internal::setRowSilently(m_rows, SaturationRow, saturation); }
    void HSVSliders::setValue(double value) { Internal::setRowSilently(m_rows, ValueRow, value); }

    void HSVSliders::setDefaultVForHsMode(double value)
    {
        m_defaultVForHsMode = value;
    }
} // namespace VqQtComponents
