#pragma once
// Three rows of sliders for hue, saturation and lightness (HSL). Each track
// shows the colours its component would give with the other two held, and moving
// one row repaints the others. The setters update the rows without any signal,
// so that values fed from the colour controller never echo back. In the Hs mode
// the lightness row is hidden and held at a default.

#include <VqQtComponents/Components/Widgets/ColorPicker/ColorSliderRows.h>

#include <QWidget>

namespace VqQtComponents
{
    class HSLSliders : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
        Q_PROPERTY(double hue READ hue WRITE setHue NOTIFY hueChanged)
        Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
        Q_PROPERTY(double lightness READ lightness WRITE setLightness NOTIFY lightnessChanged)
    public:
        enum Mode
        {
            Hsl = 0,
            Hs = 1,
        };
        Q_ENUM(Mode)

        explicit HSLSliders(QWidget* parent = nullptr);

        Mode mode() const;
        double hue() const;
        double saturation() const;
        double lightness() const;
        double defaultLForHsMode() const;

    Q_SIGNALS:
        void valueChangeBegan();
        void modeChanged(VqQtComponents::HSLSliders::Mode mode);
        void hueChanged(double hue);
        void saturationChanged(double saturation);
        void lightnessChanged(double lightness);
        void valueChangeEnded();

    public Q_SLOTS:
        void setMode(VqQtComponents::HSLSliders::Mode mode);
        void setHue(double hue);
        void setSaturation(double saturation);
        void setLightness(double lightness);
        void setDefaultLForHsMode(double value);

    private:
        Mode m_mode = Hsl;
        Internal::SliderRows m_rows;
        double m_defaultLForHsMode = 0.85;
    };
} // namespace VqQtComponents
