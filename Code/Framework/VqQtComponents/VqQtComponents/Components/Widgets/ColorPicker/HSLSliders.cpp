#include <VqQtComponents/Components/Widgets/ColorPicker/HSLSliders.h>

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
            LightnessRow,
        };
        constexpr int HueMaximum = 360;
        constexpr int PercentMaximum = 100;
        // Typed lightness may go beyond white, up to 12.5.
        constexpr int LightnessSpinMaximum = 1250;
    } // namespace

    HSLSliders::HSLSliders(QWidget* parent)
        : QWidget(parent)
    {
        qRegisterMetaType<HSLSliders::Mode>();
        auto* layout = new QVBoxLayout(this);
        m_rows = {
            new ColorComponentEdit(tr("H"), HueMaximum, HueMaximum, this),
            new ColorComponentEdit(tr("S"), PercentMaximum, PercentMaximum, this),
            new ColorComponentEdit(tr("L"), PercentMaximum, LightnessSpinMaximum, this),
        };
        for (ColorComponentEdit* row : m_rows)
        {
            layout->addWidget(row);
        }

        const auto colorOf = [this](double h, double s, double third) {
            return toQColor(Internal::ColorController::fromHsl(h, s, third));
        };
        m_rows[HueRow]->setColorFunction([this, colorOf](double p) { return colorOf(p, saturation(), lightness()); });
        m_rows[SaturationRow]->setColorFunction([this, colorOf](double p) { return colorOf(hue(), p, lightness()); });
        m_rows[LightnessRow]->setColorFunction([this, colorOf](double p) { return colorOf(hue(), saturation(), p); });
        const char* const names[] = { "Hue", "Saturation", "Lightness" };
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

        connect(m_rows[HueRow], &ColorComponentEdit::valueChanged, this, &HSLSliders::hueChanged);
        connect(m_rows[SaturationRow], &ColorComponentEdit::valueChanged, this, &HSLSliders::saturationChanged);
        connect(m_rows[LightnessRow], &ColorComponentEdit::valueChanged, this, &HSLSliders::lightnessChanged);
        Internal::connectSliderRows(this, m_rows);
        for (ColorComponentEdit* row : m_rows)
        {
            row->updateGradient();
        }
    }

    HSLSliders::Mode HSLSliders::mode() const { return m_mode; }
    double HSLSliders::hue() const { return m_rows[HueRow]->value(); }
    double HSLSliders::saturation() const { return m_rows[SaturationRow]->value(); }
    double HSLSliders::lightness() const { return m_rows[LightnessRow]->value(); }
    double HSLSliders::defaultLForHsMode() const { return m_defaultLForHsMode; }

    void HSLSliders::setMode(Mode mode)
    {
        if (mode == m_mode)
        {
            return;
        }
        m_mode = mode;
        m_rows[LightnessRow]->setVisible(mode == Hsl);
        if (mode == Hs)
        {
            setLightness(m_defaultLForHsMode);
        }
        Q_EMIT modeChanged(mode);
    }

    void HSLSliders::setHue(double hue) { Internal::setRowSilently(m_rows, HueRow, hue); }
    void HSLSliders::setSaturation(double saturation) { Internal::setRowSilently(m_rows, SaturationRow, saturation); }
    void HSLSliders::setLightness(double lightness) { Internal::setRowSilently(m_rows, LightnessRow, lightness); }

    void HSLSliders::setDefaultLForHsMode(double value)
    {
        m_defaultLForHsMode = value;
    }
} // namespace VqQtComponents
