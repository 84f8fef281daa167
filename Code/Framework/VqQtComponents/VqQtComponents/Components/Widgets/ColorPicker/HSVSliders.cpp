/*
 * Edits a colour as hue, saturation and value. The rows are built with the fromHsv conversion and
 * wired straight to this widget's signals, so no component is cached here and a getter answers
 * what its row holds. Switching the mode hides or shows the value row and is the one step that
 * applies the stored default.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/HSVSliders.h>

#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>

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
    } // namespace

    HSVSliders::HSVSliders(QWidget* parent)
        : QWidget(parent)
    {
        // Makes the enum known to Qt's run-time type system, which a queued connection to
        // modeChanged needs to carry its argument.
        qRegisterMetaType<HSVSliders::Mode>();
        m_rows = Internal::makeHueBasedRows(this, { tr("H"), tr("S"), tr("V") }, "Value", &Internal::ColorController::fromHsv);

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
            // No valueChanged goes out for this write; a listener that depends on the value can
            // read it on modeChanged, emitted afterwards.
            setValue(m_defaultVForHsMode);
        }
        Q_EMIT modeChanged(mode);
    }

    void HSVSliders::setHue(double hue) { Internal::setRowSilently(m_rows, HueRow, hue); }
    void HSVSliders::setSaturation(double saturation) { Internal::setRowSilently(m_rows, SaturationRow, saturation); }
    void HSVSliders::setValue(double value) { Internal::setRowSilently(m_rows, ValueRow, value); }

    void HSVSliders::setDefaultVForHsMode(double value)
    {
        // Only stored: the row takes it the next time setMode goes from Hsv to Hs, so set it
        // before the switch.
        m_defaultVForHsMode = value;
    }
} // namespace VqQtComponents
