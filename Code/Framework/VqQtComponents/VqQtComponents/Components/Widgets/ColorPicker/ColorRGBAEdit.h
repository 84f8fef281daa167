#pragma once
// Four number boxes for red, green, blue and alpha as values from 0 to 12.5 (so
// that over-bright colours can be typed), labelled "R", "G", "B" and "A"; the RGB
// mode hides alpha. The edit keeps its own copy of the colour: values set from
// the picker update the boxes silently, are ignored while the box is being
// edited, and a value equal to the stored one (Qt's fuzzy compare) is no change.

#include <QWidget>

class QGridLayout;
class QLabel;

namespace VqQtComponents
{
    class DoubleSpinBox;

    class ColorRGBAEdit : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
        Q_PROPERTY(double red READ red WRITE setRed NOTIFY redChanged)
        Q_PROPERTY(double green READ green WRITE setGreen NOTIFY greenChanged)
        Q_PROPERTY(double blue READ blue WRITE setBlue NOTIFY blueChanged)
        Q_PROPERTY(double alpha READ alpha WRITE setAlpha NOTIFY alphaChanged)
        Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly NOTIFY readOnlyChanged)
    public:
        enum Mode
        {
            Rgba = 0,
            Rgb = 1,
        };
        Q_ENUM(Mode)

        explicit ColorRGBAEdit(QWidget* parent = nullptr);

        Mode mode() const;
        bool isReadOnly() const;
        double red() const;
        double green() const;
        double blue() const;
        double alpha() const;
        void setHorizontalSpacing(int spacing);

    Q_SIGNALS:
        void modeChanged(VqQtComponents::ColorRGBAEdit::Mode mode);
        void readOnlyChanged(bool readOnly);
        void redChanged(double red);
        void greenChanged(double green);
        void blueChanged(double blue);
        void alphaChanged(double alpha);
        void valueChangeBegan();
        void valueChangeEnded();

    public Q_SLOTS:
        void setMode(Mode mode);
        void setReadOnly(bool readOnly);
        void setRed(double red);
        void setGreen(double green);
        void setBlue(double blue);
        void setAlpha(double alpha);

    private Q_SLOTS:
        void redValueChanged(double value);
        void greenValueChanged(double value);
        void blueValueChanged(double value);
        void alphaValueChanged(double value);

    private:
        DoubleSpinBox* createComponentSpinBox();
        void setComponent(double& stored, DoubleSpinBox* box, double value);

        Mode m_mode = Rgba;
        bool m_readOnly = false;
        double m_red = 0.0;
        double m_green = 0.0;
        double m_blue = 0.0;
        double m_alpha = 1.0;
        QGridLayout* m_layout = nullptr;
        DoubleSpinBox* m_redSpin = nullptr;
        DoubleSpinBox* m_greenSpin = nullptr;
        DoubleSpinBox* m_blueSpin = nullptr;
        DoubleSpinBox* m_alphaSpin = nullptr;
        QLabel* m_alphaLabel = nullptr;
    };
} // namespace VqQtComponents
