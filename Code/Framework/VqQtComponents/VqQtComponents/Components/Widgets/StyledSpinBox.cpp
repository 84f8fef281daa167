#include <VqQtComponents/Components/Widgets/StyledSpinBox.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QRegularExpression>

#include <climits>
#include <cmath>
#include <utility>

namespace VqQtComponents
{
    namespace
    {
        constexpr int SliderWidth = 192;
        constexpr int SliderHeight = 35;
        // 10^9 is the largest power of ten an int holds.
        constexpr int MaximumSliderExponent = 9;

        //! The int nearest to the value within the ints; NaN gives 0. A plain conversion of a value
        //! outside them is not defined.
        int ToInt(double value)
        {
            if (!(value == value))
            {
                return 0;
            }
            return value >= double(INT_MAX) ? INT_MAX : value <= double(INT_MIN) ? INT_MIN : int(value);
        }
    } // namespace

    class ClickEventFilterPrivate : public QObject
    {
    public:
        ClickEventFilterPrivate(StyledDoubleSpinBox* spinBox, QSlider* slider)
            : QObject(spinBox)
            , m_spinBox(spinBox)
            , m_slider(slider)
        {
            connect(slider, &QSlider::sliderPressed, this, [this]() { m_sliderHeld = true; });
            connect(slider, &QSlider::sliderReleased, this, [this]() { m_sliderHeld = false; });
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // A popup hidden while its handle is held loses the mouse: the release goes elsewhere and the slider
            // never reports it, and a flag left set would keep every later click outside from closing the popup.
            if (watched == m_slider && event->type() == QEvent::Hide)
            {
                m_sliderHeld = false;
            }
            if (event->type() == QEvent::MouseButtonRelease && !m_sliderHeld)
            {
                m_spinBox->handleClickOnApp(QCursor::pos());
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        StyledDoubleSpinBox* m_spinBox;
        const QObject* m_slider;
        bool m_sliderHeld = false;
    };

    class FocusInEventFilterPrivate : public QObject
    {
    public:
        explicit FocusInEventFilterPrivate(StyledDoubleSpinBox* spinBox)
            : QObject(spinBox)
            , m_spinBox(spinBox)
        {
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::FocusIn)
            {
                m_spinBox->displaySlider();
            }
            else if (event->type() == QEvent::FocusOut)
            {
                if (m_spinBox->m_slider && !m_spinBox->m_slider->isHidden() && m_spinBox->isMouseOnSlider())
                {
                    return true;
                }
                m_spinBox->hideSlider();
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        StyledDoubleSpinBox* m_spinBox;
    };

    StyledDoubleSpinBox::StyledDoubleSpinBox(QWidget* parent)
        : QDoubleSpinBox(parent)
    {
        setProperty("class", QStringLiteral("SliderSpinBox"));
        setButtonSymbols(QAbstractSpinBox::NoButtons);
        setDecimals(7);
        connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &StyledDoubleSpinBox::UpdateToolTip);
        UpdateToolTip(value());
    }

    StyledDoubleSpinBox::~StyledDoubleSpinBox()
    {
        // The event filters reach into this box, which is only a QWidget by the time the base
        // destructor's hand-over of a held focus sends it a last focus-out: they go first, then the popup.
        const QObjectList children = this->children();
        for (QObject* child : children)
        {
            if (dynamic_cast<FocusInEventFilterPrivate*>(child) != nullptr || dynamic_cast<ClickEventFilterPrivate*>(child) != nullptr)
            {
                delete child;
            }
        }
        delete std::exchange(m_slider, nullptr);
    }

    void StyledDoubleSpinBox::SetDisplayDecimals(int decimals)
    {
        m_displayDecimals = decimals;
    }

    QString StyledDoubleSpinBox::StringValue(double value, bool useDisplayDecimals) const
    {
        const int shown = useDisplayDecimals ? std::min(decimals(), m_displayDecimals) : decimals();
        const QLocale numbers = locale();
        QString text = numbers.toString(value, 'f', shown);
        if (shown > 0)
        {
            text.remove(QRegularExpression(QStringLiteral("%1+$").arg(QRegularExpression::escape(numbers.zeroDigit()))));
            if (text.endsWith(numbers.decimalPoint()))
            {
                text.append(numbers.zeroDigit());
            }
        }
        if (!isGroupSeparatorShown() && std::fabs(value) >= 1000.0)
        {
            text.remove(numbers.groupSeparator());
        }
        return text;
    }

    QString StyledDoubleSpinBox::textFromValue(double value) const
    {
        return StringValue(value, !hasFocus());
    }

    void StyledDoubleSpinBox::UpdateToolTip(double value)
    {
        setToolTip(StringValue(value, false));
    }

    bool StyledDoubleSpinBox::SliderEnabled() const
    {
        return singleStep() != 0.0;
    }

    void StyledDoubleSpinBox::SetCustomSliderRange(double minimum, double maximum)
    {
        m_customSliderMinValue = minimum;
        m_customSliderMaxValue = maximum;
        m_customSliderRange = true;
    }

    double StyledDoubleSpinBox::GetSliderMinimum() const
    {
        return m_customSliderRange ? m_customSliderMinValue : minimum();
    }

    double StyledDoubleSpinBox::GetSliderRange() const
    {
        return m_customSliderRange ? m_customSliderMaxValue - m_customSliderMinValue : maximum() - minimum();
    }

    int StyledDoubleSpinBox::ConvertToSliderValue(double value) const
    {
        if (m_isIntegerMode)
        {
            return ToInt(value);
        }
        const double range = GetSliderRange();
        const int top = m_slider ? m_slider->maximum() : 0;
        if (!(range > 0.0))
        {
            return 0;
        }
        // Clamped before the conversion: a value far outside the slider's range has a position no int holds.
        const double position = (value - GetSliderMinimum()) / range * top;
        return position >= top ? top : position > 0.0 ? int(position) : 0;
    }

    double StyledDoubleSpinBox::ConvertFromSliderValue(int position) const
    {
        if (m_isIntegerMode)
        {
            return position;
        }
        const int top = m_slider ? m_slider->maximum() : 0;
        if (top == 0)
        {
            return GetSliderMinimum();
        }
        return double(position) / top * GetSliderRange() + GetSliderMinimum();
    }

    bool StyledDoubleSpinBox::isClickOnSlider(const QPoint& globalPosition) const
    {
        return m_slider && !m_slider->isHidden() && m_slider->geometry().contains(globalPosition);
    }

    bool StyledDoubleSpinBox::isClickOnSpinBox(const QPoint& globalPosition) const
    {
        return rect().contains(mapFromGlobal(globalPosition));
    }

    bool StyledDoubleSpinBox::isMouseOnSlider() const
    {
        return isClickOnSlider(QCursor::pos());
    }

    StyledSliderPrivate* StyledDoubleSpinBox::slider() const
    {
        return m_slider;
    }

    void StyledDoubleSpinBox::focusInEvent(QFocusEvent* event)
    {
        QAbstractSpinBox::focusInEvent(event);
        setSpecialValueText(QString());
    }

    void StyledDoubleSpinBox::showEvent(QShowEvent* event)
    {
        if (!m_slider)
        {
            initSlider();
        }
        prepareSlider();
        QWidget::showEvent(event);
    }

    void StyledDoubleSpinBox::resizeEvent(QResizeEvent* event)
    {
        if (!m_slider)
        {
            initSlider();
        }
        prepareSlider();
        QAbstractSpinBox::resizeEvent(event);
    }

    void StyledDoubleSpinBox::initSlider()
    {
        if (!SliderEnabled())
        {
            return;
        }
        m_slider = new StyledSliderPrivate(this);
        m_slider->setAttribute(Qt::WA_TranslucentBackground);
        m_slider->setOrientation(Qt::Horizontal);
        m_slider->hide();
        m_slider->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &StyledDoubleSpinBox::updateSliderValue);
        connect(m_slider, &QSlider::valueChanged, this, &StyledDoubleSpinBox::updateValueFromSlider);
        qApp->installEventFilter(new ClickEventFilterPrivate(this, m_slider));
        installEventFilter(new FocusInEventFilterPrivate(this));
    }

    void StyledDoubleSpinBox::prepareSlider()
    {
        if (!SliderEnabled() || !m_slider)
        {
            return;
        }
        if (m_isIntegerMode)
        {
            m_slider->setRange(
                ToInt(m_customSliderRange ? m_customSliderMinValue : minimum()), ToInt(m_customSliderRange ? m_customSliderMaxValue : maximum()));
        }
        else
        {
            const double range = GetSliderRange();
            int top = 0;
            if (range > 0.0)
            {
                const double digits = std::log10(range); // infinite for a range wider than any double
                const int exponent = digits >= MaximumSliderExponent ? MaximumSliderExponent
                                                                     : std::min(int(digits) + decimals(), MaximumSliderExponent);
                top = exponent < 0 ? 1 : int(std::pow(10.0, exponent));
            }
            m_slider->setRange(0, top);
        }
        updateSliderValue(value());

        QWidget* activeWindow = QApplication::activeWindow();
        if (!activeWindow)
        {
            return;
        }
        const QPoint corner = mapToGlobal(QPoint(0, 0));
        const int room = activeWindow->x() + activeWindow->width() - corner.x();
        if (room >= SliderWidth)
        {
            m_slider->setStyleSheet(QStringLiteral("background: transparent; border-image: url(:/stylesheet/img/styledspinbox-bg-left.svg);"));
            m_slider->setGeometry(corner.x(), corner.y() + height(), SliderWidth, SliderHeight);
        }
        else
        {
            m_slider->setStyleSheet(QStringLiteral("background: transparent; border-image: url(:/stylesheet/img/styledspinbox-bg-right.svg);"));
            m_slider->setGeometry(corner.x() + width() - SliderWidth, corner.y() + height(), SliderWidth, SliderHeight);
        }
    }

    void StyledDoubleSpinBox::displaySlider()
    {
        if (!SliderEnabled())
        {
            return;
        }
        if (!m_slider)
        {
            initSlider();
        }
        prepareSlider();
        m_slider->setFocus(Qt::OtherFocusReason);
        setProperty("SliderSpinBoxFocused", true);
        m_ignoreNextHide = true;
        m_slider->show();
        m_slider->raise();
    }

    void StyledDoubleSpinBox::hideSlider()
    {
        // Whatever the step now: a popup shown before it became 0 must still be able to go.
        if (!m_slider)
        {
            return;
        }
        if (m_ignoreNextHide)
        {
            m_ignoreNextHide = false;
            return;
        }
        m_slider->hide();
        setProperty("SliderSpinBoxFocused", false);
        update();
    }

    void StyledDoubleSpinBox::handleClickOnApp(const QPoint& globalPosition)
    {
        if (!isClickOnSlider(globalPosition) && !isClickOnSpinBox(globalPosition))
        {
            hideSlider();
            clearFocus();
        }
        else if (m_slider && m_slider->isVisible())
        {
            displaySlider();
        }
    }

    void StyledDoubleSpinBox::updateSliderValue(double value)
    {
        if (!m_slider)
        {
            return;
        }
        if (m_valueSetFromSlider)
        {
            m_valueSetFromSlider = false;
            return;
        }
        const int target = ConvertToSliderValue(value);
        const int position = m_slider->value();
        if (target == position)
        {
            return;
        }
        bool staysAtEnd = false;
        if (m_customSliderRange)
        {
            if (m_isIntegerMode)
            {
                staysAtEnd = (position == ToInt(m_customSliderMaxValue) && target > position) ||
                    (position == ToInt(m_customSliderMinValue) && target < position);
            }
            else
            {
                staysAtEnd = (position == m_slider->maximum() && target > position) || (position == 0 && target < 0);
            }
        }
        if (!staysAtEnd)
        {
            m_sliderSetFromValue = true;
        }
        m_slider->setValue(target);
    }

    void StyledDoubleSpinBox::updateValueFromSlider(int position)
    {
        if (!m_slider)
        {
            return;
        }
        if (m_sliderSetFromValue)
        {
            m_sliderSetFromValue = false;
            return;
        }
        const double newValue = ConvertFromSliderValue(position);
        if (newValue != value())
        {
            // The flag only stands for the echo of this one call: a value the box clamps or rounds to what
            // it already holds sends none, and a flag left set would drop the next real change of the value.
            m_valueSetFromSlider = true;
            setValue(newValue);
            m_valueSetFromSlider = false;
        }
    }

    StyledSpinBox::StyledSpinBox(QWidget* parent)
        : StyledDoubleSpinBox(parent)
        , m_validator(new QIntValidator(int(StyledDoubleSpinBox::minimum()), int(StyledDoubleSpinBox::maximum()), this))
    {
        m_isIntegerMode = true;
        setDecimals(0);
        if (QLineEdit* edit = findChild<QLineEdit*>())
        {
            edit->setValidator(m_validator);
        }
        connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this](double value) { Q_EMIT valueChanged(int(value)); });
    }

    int StyledSpinBox::minimum() const { return int(StyledDoubleSpinBox::minimum()); }
    int StyledSpinBox::maximum() const { return int(StyledDoubleSpinBox::maximum()); }
    int StyledSpinBox::singleStep() const { return int(StyledDoubleSpinBox::singleStep()); }
    int StyledSpinBox::value() const { return int(StyledDoubleSpinBox::value()); }

    // A bound set beyond the other one moves that one too: the validator takes the range the box ended with,
    // or values of the range could no longer be typed and the box's own value would not count as acceptable.
    void StyledSpinBox::setMinimum(int minimum)
    {
        StyledDoubleSpinBox::setMinimum(minimum);
        m_validator->setRange(this->minimum(), this->maximum());
    }

    void StyledSpinBox::setMaximum(int maximum)
    {
        StyledDoubleSpinBox::setMaximum(maximum);
        m_validator->setRange(this->minimum(), this->maximum());
    }

    void StyledSpinBox::setRange(int minimum, int maximum)
    {
        StyledDoubleSpinBox::setRange(minimum, maximum);
        m_validator->setRange(this->minimum(), this->maximum());
    }

    void StyledSpinBox::setSingleStep(int step)
    {
        StyledDoubleSpinBox::setSingleStep(step);
    }

    void StyledSpinBox::setValue(int val)
    {
        StyledDoubleSpinBox::setValue(val);
    }
} // namespace VqQtComponents
