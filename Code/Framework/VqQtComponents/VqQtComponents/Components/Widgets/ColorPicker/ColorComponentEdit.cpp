#include <VqQtComponents/Components/Widgets/ColorPicker/ColorComponentEdit.h>

#include <VqQtComponents/Components/Widgets/GradientSlider.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cmath>

namespace VqQtComponents
{
    namespace
    {
        constexpr int SliderGap = 2;

        // Every row's label is as wide as the widest component letter, so the boxes line up.
        int labelWidth(const QFont& font)
        {
            const QFontMetrics metrics(font);
            int width = 0;
            for (const char* letter : { "H", "S", "L", "V", "R", "G", "B" })
            {
                width = qMax(width, metrics.horizontalAdvance(QObject::tr(letter)));
            }
            return qMax(width, 0);
        }

        // Room for the widest value of the box (its maximum: 255, 360 or 100), measured as Qt measures a spin box:
        // the text with a space and the cursor's room, then the frame, padding and step arrows the style adds.
        int spinBoxWidth(const QSpinBox& box)
        {
            const QFontMetrics metrics(box.font());
            const QString widest = box.prefix() + QString::number(box.maximum()) + box.suffix() + QLatin1Char(' ');
            QStyleOptionSpinBox option;
            option.initFrom(&box);
            option.frame = box.hasFrame();
            option.buttonSymbols = box.buttonSymbols();
            option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
            const QSize text(metrics.horizontalAdvance(widest) + 2, metrics.height());
            return box.style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, &box).width();
        }
    } // namespace

    ColorComponentEdit::ColorComponentEdit(const QString& labelText, int sliderMaximum, int spinBoxMaximum, QWidget* parent)
        : QWidget(parent)
        , m_label(new QLabel(labelText, this))
        , m_spinBox(new SpinBox(this))
        , m_slider(new GradientSlider(this))
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_label);
        layout->addWidget(m_spinBox);
        layout->addSpacing(SliderGap);
        layout->addWidget(m_slider);

        m_label->setAlignment(Qt::AlignCenter);
        m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_label->setFixedWidth(labelWidth(font()));

        m_spinBox->setRange(0, spinBoxMaximum);
        // The style sheet sets the box's font and padding when it polishes the box, after this edit's own polish.
        m_spinBox->installEventFilter(this);
        fitSpinBox();

        m_slider->SetIgnoreWheelEvents(true);
        m_slider->setRange(0, sliderMaximum);
        m_slider->setFocusPolicy(Qt::ClickFocus);

        connect(m_spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &ColorComponentEdit::spinValueChanged);
        connect(m_spinBox, &SpinBox::valueChangeBegan, this, &ColorComponentEdit::valueChangeBegan);
        connect(m_spinBox, &SpinBox::valueChangeEnded, this, &ColorComponentEdit::valueChangeEnded);
        connect(m_slider, &QSlider::valueChanged, this, &ColorComponentEdit::sliderValueChanged);
        connect(m_slider, &QSlider::sliderPressed, this, &ColorComponentEdit::valueChangeBegan);
        connect(m_slider, &QSlider::sliderReleased, this, &ColorComponentEdit::valueChangeEnded);
    }

    bool ColorComponentEdit::event(QEvent* event)
    {
        // The label width follows the font the edit ends up with once polished.
        if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange)
        {
            m_label->setFixedWidth(labelWidth(font()));
        }
        return QWidget::event(event);
    }

    bool ColorComponentEdit::eventFilter(QObject* watched, QEvent* event)
    {
        if (watched == m_spinBox &&
            (event->type() == QEvent::Polish || event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        {
            fitSpinBox();
        }
        return QWidget::eventFilter(watched, event);
    }

    void ColorComponentEdit::fitSpinBox()
    {
        m_spinBox->setFixedWidth(spinBoxWidth(*m_spinBox));
    }

    double ColorComponentEdit::value() const
    {
        return m_value;
    }

    void ColorComponentEdit::setValue(double value)
    {
        // The fuzzy comparison holds no infinity or NaN equal to itself: a value set again would be announced as
        // a change each time.
        const bool same = value == m_value || (std::isnan(value) && std::isnan(m_value)) || qFuzzyCompare(value, m_value);
        if (same)
        {
            return;
        }
        m_value = value;
        // Clamped before rounding: a value far beyond the range (a high-dynamic-range colour, an infinity)
        // would not fit an int and wrap to the wrong end; a NaN shows as 0.
        const double scaled = value * m_slider->maximum();
        const double top = std::max(m_slider->maximum(), m_spinBox->maximum());
        const int position = std::isnan(scaled) ? 0 : qRound(std::clamp(scaled, 0.0, top));
        {
            const QSignalBlocker sliderBlocker(m_slider);
            const QSignalBlocker spinBlocker(m_spinBox);
            m_slider->setValue(position);
            m_spinBox->setValue(position);
        }
        Q_EMIT valueChanged(m_value);
    }

    void ColorComponentEdit::setColorFunction(std::function<QColor(double)> colorFunction)
    {
        m_slider->setColorFunction(std::move(colorFunction));
    }

    void ColorComponentEdit::setToolTipFunction(std::function<QString(double)> toolTipFunction)
    {
        m_slider->setToolTipFunction(std::move(toolTipFunction));
    }

    QColor ColorComponentEdit::colorAt(double position) const
    {
        return m_slider->colorAt(position);
    }

    void ColorComponentEdit::updateGradient()
    {
        m_slider->updateGradient();
    }

    void ColorComponentEdit::spinValueChanged(int value)
    {
        m_value = static_cast<double>(value) / m_slider->maximum();
        {
            const QSignalBlocker blocker(m_slider);
            m_slider->setValue(value);
        }
        Q_EMIT valueChanged(m_value);
    }

    void ColorComponentEdit::sliderValueChanged(int value)
    {
        m_value = static_cast<double>(value) / m_slider->maximum();
        {
            const QSignalBlocker blocker(m_spinBox);
            m_spinBox->setValue(value);
        }
        Q_EMIT valueChanged(m_value);
    }
} // namespace VqQtComponents
