#pragma once
// Spin boxes without step buttons (style class "SliderSpinBox") that show
// their value with few decimals while not edited, keep the full value in their
// tool tip, and while focused show a horizontal slider popup under themselves,
// mapped linearly onto the value range or a custom slider range. The popup
// hides on a click outside both and when the spin box loses focus while the
// cursor is not over the popup. A single step of 0 means no popup.
// GUI thread only.

#include <QDoubleSpinBox>
#include <QSlider>

class QIntValidator;

namespace VqQtComponents
{
    class StyledSliderPrivate : public QSlider
    {
    public:
        using QSlider::QSlider;
    };

    class StyledDoubleSpinBox : public QDoubleSpinBox
    {
        Q_OBJECT
        friend class ClickEventFilterPrivate;
        friend class FocusInEventFilterPrivate;

    public:
        explicit StyledDoubleSpinBox(QWidget* parent = nullptr);
        ~StyledDoubleSpinBox() override;

        void SetDisplayDecimals(int decimals);
        //! The value as shown: the display decimals when asked and fewer, trailing zeros cut.
        QString StringValue(double value, bool useDisplayDecimals) const;
        QString textFromValue(double value) const override;
        bool SliderEnabled() const;
        void SetCustomSliderRange(double minimum, double maximum);
        double GetSliderMinimum() const;
        double GetSliderRange() const;
        int ConvertToSliderValue(double value) const;
        double ConvertFromSliderValue(int position) const;
        bool isClickOnSlider(const QPoint& globalPosition) const;
        bool isClickOnSpinBox(const QPoint& globalPosition) const;
        bool isMouseOnSlider() const;
        //! The popup; null until it is first needed.
        StyledSliderPrivate* slider() const;

        void displaySlider();
        void hideSlider();
        void handleClickOnApp(const QPoint& globalPosition);

    protected:
        void focusInEvent(QFocusEvent* event) override;
        void resizeEvent(QResizeEvent* event) override;
        void showEvent(QShowEvent* event) override;

        void initSlider();
        void prepareSlider();
        void updateSliderValue(double value);
        void updateValueFromSlider(int position);

        bool m_isIntegerMode = false;

    private Q_SLOTS:
        void UpdateToolTip(double value);

    private:
        double m_customSliderMinValue = 0.0;
        double m_customSliderMaxValue = 0.0;
        bool m_customSliderRange = false;
        bool m_ignoreNextHide = false;
        StyledSliderPrivate* m_slider = nullptr;
        bool m_sliderSetFromValue = false;
        bool m_valueSetFromSlider = false;
        int m_displayDecimals = 3;
    };

    class StyledSpinBox : public StyledDoubleSpinBox
    {
        Q_OBJECT
    public:
        explicit StyledSpinBox(QWidget* parent = nullptr);

        int minimum() const;
        int maximum() const;
        int singleStep() const;
        int value() const;
        void setMinimum(int minimum);
        void setMaximum(int maximum);
        void setRange(int minimum, int maximum);
        void setSingleStep(int step);

    Q_SIGNALS:
        void valueChanged(int val);

    public Q_SLOTS:
        void setValue(int val);

    private:
        QIntValidator* m_validator;
    };
} // namespace VqQtComponents
