/*
 * Edits a colour as hue, saturation and lightness, with the three rows themselves as the only
 * store of the components: the getters read the rows and the setters write them. A change made in
 * a row leaves through the signal of its component, while the mode decides whether the lightness
 * row can be seen.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/HSLSliders.h>

#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>

namespace VqQtComponents
{
    namespace
    {
        // Indexes into m_rows, so the order has to match the labels handed to makeHueBasedRows.
        enum Row
        {
            HueRow,
            SaturationRow,
            LightnessRow,
        };
    } // namespace

    HSLSliders::HSLSliders(QWidget* parent)
        : QWidget(parent)
    {
        qRegisterMetaType<HSLSliders::Mode>();
        m_rows = Internal::makeHueBasedRows(this, { tr("H"), tr("S"), tr("L") }, "Lightness", &Internal::ColorController::fromHsl);

        connect(m_rows[HueRow], &ColorComponentEdit::valueChanged, this, &HSLSliders::hueChanged);
        connect(m_rows[SaturationRow], &ColorComponentEdit::valueChanged, this, &HSLSliders::saturationChanged);
        connect(m_rows[LightnessRow], &ColorComponentEdit::valueChanged, this, &HSLSliders::lightnessChanged);
        Internal::connectSliderRows(this, m_rows);
        // Done once all three rows exist, because each track is drawn from the values of the other
        // two.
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
            // Overwrites the row's lightness, which is not kept: going to Hs and back to Hsl shows
            // the default (0.85 unless changed), not the earlier value. It comes before
            // modeChanged, so a listener reading lightness() already gets the default.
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
