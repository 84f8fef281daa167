#pragma once
// Three rows of sliders for red, green and blue. The sliders cover 0 to 1; the
// spin boxes reach 3187/255 for colours brighter than white. Setters update the
// rows without any signal.

#include <VqQtComponents/Components/Widgets/ColorPicker/ColorSliderRows.h>

#include <QWidget>

namespace VqQtComponents
{
    class RGBSliders : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(double red READ red WRITE setRed NOTIFY redChanged)
        Q_PROPERTY(double green READ green WRITE setGreen NOTIFY greenChanged)
        Q_PROPERTY(double blue READ blue WRITE setBlue NOTIFY blueChanged)
    public:
        explicit RGBSliders(QWidget* parent = nullptr);

        double red() const;
        double green() const;
        double blue() const;

    Q_SIGNALS:
        void valueChangeBegan();
        void redChanged(double red);
        void greenChanged(double green);
        void blueChanged(double blue);
        void valueChangeEnded();

    public Q_SLOTS:
        void setRed(double red);
        void setGreen(double green);
        void setBlue(double blue);

    private:
        Internal::SliderRows m_rows;
    };
} // namespace VqQtComponents
