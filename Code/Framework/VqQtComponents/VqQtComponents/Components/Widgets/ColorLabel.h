#pragma once
// One colour shown as a small swatch followed by its six-digit hexadecimal
// code. Clicking the swatch opens the colour picker without alpha and takes
// over the colour chosen there; finishing an edit of the code sets the colour
// from its digits, opaque. colorChanged is emitted only for a colour that
// differs from the one held. GUI thread only.

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>

#include <QWidget>

namespace VqQtComponents
{
    class ColorHexEdit;
    class Swatch;

    class ColorLabel : public QWidget
    {
        Q_OBJECT
    public:
        explicit ColorLabel(QWidget* parent = nullptr);
        explicit ColorLabel(const VQ::Color& color, QWidget* parent = nullptr);
        ~ColorLabel() override;

        VQ::Color color() const;
        //! Shows or hides the code; the swatch stays.
        void setTextInputVisible(bool visible);

        bool eventFilter(QObject* watched, QEvent* event) override;

    Q_SIGNALS:
        void colorChanged(const VQ::Color& color);

    public Q_SLOTS:
        void setColor(const VQ::Color& color);

    private Q_SLOTS:
        void onHexEditColorChanged();
        void updateSwatchColor();
        void updateHexColor();

    private:
        //! Sets the colour from the code's digits, opaque, unless they still read as shown.
        void takeTypedColor();

        Swatch* m_swatch;
        ColorHexEdit* m_hexEdit;
        VQ::Color m_color;
        // Set while setColor hands the colour to the swatch and the code field, so that the swatch's echo
        // of it is not taken again (a NaN channel differs from itself and would echo without end).
        bool m_settingColor = false;
        // The channels as the code field read back the digits it was last given: its nearest bytes, which
        // differ from the colour's own channels unless these are whole bytes.
        double m_shownRed = 0.0;
        double m_shownGreen = 0.0;
        double m_shownBlue = 0.0;
    };
} // namespace VqQtComponents
