#pragma once
// Three rows of sliders for hue, saturation and value (HSV). Each track
// shows the colours its component would give with the other two held, and moving
// one row repaints the others. The setters update the rows without any signal,
// so that values fed from the colour controller never echo back. In the Hs mode
// the value row is hidden and held at a default.

#include <VqQtComponents/Components/Widgets/ColorPicker/ColorSliderRows.h>

#include <QWidget>

namespace VqQtComponents
{
    class HSVSliders : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(double hue READ hue WRITE setHue NOTIFY hueChanged)
        Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
        Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    public:
        enum Mode
        {
            Hsv = 0,
            Hs = 1,
        };
        Q_ENUM(Mode)

        explicit HSVSliders(QWidget* parent = nullptr);

        Mode mode() const;
        double hue() const;
        double saturation() const;
        double value() const;
        double defaultVForHsMode() const;

    Q_SIGNALS:
        void valueChangeBegan();
        void modeChanged(VqQtComponents::HSVSliders::Mode mode);
        void hueChanged(double hue);
        void saturationChanged(double saturation);
        void valueChanged(double value);
        void valueChangeEnded();

    public Q_SLOTS:
        void setMode(VqQtComponents::HSVSliders::Mode mode);
        void setHue(double hue);
        void setSaturation(double saturation);
        void setValue(double value);
        void setDefaultVForHsMode(double value);

    private:
        Mode m_mode = Hsv;
        Internal::SliderRows m_rows;
        double m_defaultVForHsMode = 0.85;
    };
} // namespace VqQtComponents
