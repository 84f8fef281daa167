#pragma once
// A spin box and a slider side by side editing one number, for integers
// (SliderCombo) and reals (SliderDoubleCombo). The hard range bounds the spin box;
// an optional soft range bounds only the slider, so the slider can cover a
// convenient part of a wide range while typed values go beyond it. Each side is
// updated with its signals blocked, so no echo comes back. GUI thread only.

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>

#include <QWidget>

namespace VqQtComponents
{
    class DoubleSpinBox;
    class SliderDouble;
    class SliderInt;
    class SpinBox;

    class SliderCombo : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
        Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
        Q_PROPERTY(int softMinimum READ softMinimum WRITE setSoftMinimum)
        Q_PROPERTY(int softMaximum READ softMaximum WRITE setSoftMaximum)
        Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    public:
        explicit SliderCombo(QWidget* parent = nullptr);
        ~SliderCombo() override;

        SliderInt* slider() const { return m_slider; }
        SpinBox* spinbox() const { return m_spinBox; }

        //! The last value set, also when outside the range.
        int value() const { return m_value; }
        void setValue(int value);
        void setMinimum(int minimum);
        int minimum() const { return m_minimum; }
        void setMaximum(int maximum);
        int maximum() const { return m_maximum; }
        void setRange(int minimum, int maximum);
        void setSoftMinimum(int minimum);
        int softMinimum() const { return m_softMinimum; }
        void setSoftMaximum(int maximum);
        int softMaximum() const { return m_softMaximum; }
        void setSoftRange(int minimum, int maximum);
        void refreshUi();

    Q_SIGNALS:
        void valueChanged();
        void editingFinished();

    protected:
        bool event(QEvent* event) override;
        void focusInEvent(QFocusEvent* event) override;

    private Q_SLOTS:
        void updateSpinBox();
        void updateSlider();

    private:
        SliderInt* m_slider = nullptr;
        SpinBox* m_spinBox = nullptr;
        bool m_useSoftMinimum = false;
        bool m_useSoftMaximum = false;
        int m_minimum = 0;
        int m_maximum = 100;
        int m_softMinimum = 0;
        int m_softMaximum = 100;
        int m_value = 0;
        //! The spin box or slider whose input is ending an edit: only that one outlives a combo deleted meanwhile.
        ClosedInCall::FromChild m_endingEdit;
    };

    class SliderDoubleCombo : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
        Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
        Q_PROPERTY(int numSteps READ numSteps WRITE setNumSteps)
        Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
        Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
        Q_PROPERTY(double softMinimum READ softMinimum WRITE setSoftMinimum)
        Q_PROPERTY(double softMaximum READ softMaximum WRITE setSoftMaximum)
        Q_PROPERTY(double curveMidpoint READ curveMidpoint WRITE setCurveMidpoint)
    public:
        explicit SliderDoubleCombo(QWidget* parent = nullptr);
        ~SliderDoubleCombo() override;

        SliderDouble* slider() const { return m_slider; }
        DoubleSpinBox* spinbox() const { return m_spinBox; }

        //! The spin box's value: clamped and rounded to its decimals.
        double value() const;
        void setValue(double value);
        void setValueSlider(double value);
        void setMinimum(double minimum);
        double minimum() const { return m_minimum; }
        void setMaximum(double maximum);
        double maximum() const { return m_maximum; }
        void setRange(double minimum, double maximum);
        //! Refused below the smallest int or when not a number.
        void setSoftMinimum(double minimum);
        double softMinimum() const { return m_softMinimum; }
        //! Refused above the largest int or when not a number.
        void setSoftMaximum(double maximum);
        double softMaximum() const { return m_softMaximum; }
        void setSoftRange(double minimum, double maximum);
        //! Switches both soft limits off.
        void resetLimits();
        int numSteps() const;
        void setNumSteps(int steps);
        int decimals() const;
        void setDecimals(int decimals);
        double curveMidpoint() const;
        void setCurveMidpoint(double midpoint);
        void refreshUi();

    Q_SIGNALS:
        void valueChanged();
        void editingFinished();

    protected:
        bool event(QEvent* event) override;
        void focusInEvent(QFocusEvent* event) override;

    private:
        //! Tells of the end of an edit that `child`'s input brought about.
        void endEditFrom(QWidget* child);

    private Q_SLOTS:
        void updateSpinBox();
        void updateSlider();

    private:
        SliderDouble* m_slider = nullptr;
        DoubleSpinBox* m_spinBox = nullptr;
        bool m_useSoftMinimum = false;
        bool m_useSoftMaximum = false;
        double m_minimum = 0.0;
        double m_maximum = 100.0;
        double m_softMinimum = 0.0;
        double m_softMaximum = 100.0;
        double m_value = 0.0;
        //! Raised for a moment by a step of this combo's slider: the spin box's echoes of that moment update only the
        //! text, not the slider. The combo's own: a step of one combo must not stop another from following its value.
        bool m_sliderDragLatch = false;
        //! The spin box or slider whose input is ending an edit: only that one outlives a combo deleted meanwhile.
        ClosedInCall::FromChild m_endingEdit;
    };
} // namespace VqQtComponents
