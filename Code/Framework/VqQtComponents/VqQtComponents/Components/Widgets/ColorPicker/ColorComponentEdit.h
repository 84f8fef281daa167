#pragma once
// One colour component as a row: a one-letter label, an integer spin box and a
// gradient slider. The component is the integer divided by the slider's maximum;
// the spin box may reach beyond the slider (for colours brighter than white),
// where the slider stays at its end. The box and the slider mirror each other
// without echoing; a value set from outside updates both and is announced once.

#include <QWidget>

#include <functional>

class QLabel;

namespace VqQtComponents
{
    class GradientSlider;
    class SpinBox;

    class ColorComponentEdit : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    public:
        ColorComponentEdit(const QString& labelText, int sliderMaximum, int spinBoxMaximum, QWidget* parent = nullptr);

        double value() const;
        void setValue(double value);

        //! The slider's colour for a position (a fraction of its range) of its track.
        void setColorFunction(std::function<QColor(double)> colorFunction);
        //! The slider's hover text for a position.
        void setToolTipFunction(std::function<QString(double)> toolTipFunction);
        QColor colorAt(double position) const;

    Q_SIGNALS:
        void valueChangeBegan();
        void valueChanged(double value);
        void valueChangeEnded();

    public Q_SLOTS:
        void updateGradient();

    private Q_SLOTS:
        void spinValueChanged(int value);
        void sliderValueChanged(int value);

    protected:
        bool event(QEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        //! Makes the spin box as wide as its widest value needs in the font and style it has now.
        void fitSpinBox();

        double m_value = 0.0;
        QLabel* m_label;
        SpinBox* m_spinBox;
        GradientSlider* m_slider;
    };
} // namespace VqQtComponents
