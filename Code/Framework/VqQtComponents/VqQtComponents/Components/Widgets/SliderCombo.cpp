#include <VqQtComponents/Components/Widgets/SliderCombo.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/Slider.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>
#include <limits>

namespace VqQtComponents
{
    namespace
    {
        const double SmallestInt = std::numeric_limits<int>::min();
        const double LargestInt = std::numeric_limits<int>::max();

        template<class Combo, class Box, class Bar>
        void buildCombo(Combo* combo, Box* spinBox, Bar* slider)
        {
            auto* layout = new QHBoxLayout(combo);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(spinBox);
            layout->addWidget(slider);
            spinBox->setMinimumWidth(66);
            slider->setMinimumWidth(30);
            spinBox->setKeyboardTracking(false);
            spinBox->setFocusPolicy(Qt::StrongFocus);
            slider->setFocusPolicy(Qt::StrongFocus);
            slider->template findChild<QSlider*>()->setFocusProxy(spinBox);
            combo->setFocusPolicy(Qt::StrongFocus);
            combo->setFocusProxy(spinBox);
            QSizePolicy boxPolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            boxPolicy.setHorizontalStretch(1);
            spinBox->setSizePolicy(boxPolicy);
            QSizePolicy sliderPolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            sliderPolicy.setHorizontalStretch(2);
            slider->setSizePolicy(sliderPolicy);
            spinBox->setInitialValueWasSetting(false);
        }

        bool differs(double a, double b)
        {
            return a != b || std::isnan(a) || std::isnan(b);
        }

        // The hard range of both combos: false when nothing changes.
        template<class T>
        bool storeRange(T& minimum, T& maximum, T newMinimum, T newMaximum)
        {
            if (newMinimum == minimum && newMaximum == maximum)
            {
                return false;
            }
            minimum = newMinimum;
            maximum = newMaximum;
            return true;
        }

        // One soft bound: false when it is in force with that value already.
        template<class T>
        bool storeSoftBound(bool& inForce, T& bound, T value)
        {
            if (inForce && value == bound)
            {
                return false;
            }
            inForce = true;
            bound = value;
            return true;
        }
    } // namespace

    SliderCombo::~SliderCombo()
    {
        // Going, the combo takes the focus from its spin box, which then ends its edit and would signal a combo of
        // which only the widget is left.
        m_spinBox->blockSignals(true);
        m_slider->blockSignals(true);
        m_endingEdit.releaseWithOwner(this);
    }

    bool SliderCombo::event(QEvent* event)
    {
        return ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    SliderCombo::SliderCombo(QWidget* parent)
        : QWidget(parent)
        , m_slider(new SliderInt(Qt::Horizontal, this))
        , m_spinBox(new SpinBox(this))
    {
        buildCombo(this, m_spinBox, m_slider);
        // Whoever hears the end of an edit may close the combo, in the event loop of a question even, while the key
        // press or release that ended it is still being delivered: the spin box or slider outlives the combo until
        // it is.
        connect(m_slider, &SliderInt::sliderReleased, this, [this] { m_endingEdit.run(this, m_slider, [this] { emit editingFinished(); }); });
        connect(m_spinBox, &QAbstractSpinBox::editingFinished, this,
            [this] { m_endingEdit.run(this, m_spinBox, [this] { emit editingFinished(); }); });
        // A new value may close the combo too: the property editor's refresh after the write can rebuild its rows.
        connect(m_slider, &SliderInt::valueChanged, this, [this](int value) { m_endingEdit.run(this, m_slider, [this, value] { setValue(value); }); });
        connect(m_spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int value) { m_endingEdit.run(this, m_spinBox, [this, value] { setValue(value); }); });
    }

    void SliderCombo::setValue(int value)
    {
        const int previous = m_value;
        m_value = value;
        updateSpinBox();
        updateSlider();
        if (value != previous)
        {
            Q_EMIT valueChanged();
        }
    }

    void SliderCombo::updateSpinBox()
    {
        m_spinBox->setInitialValueWasSetting(true);
        {
            const QSignalBlocker blocker(m_spinBox);
            m_spinBox->setValue(m_value);
        }
        if (m_spinBox->hasFocus())
        {
            m_spinBox->selectAll();
        }
    }

    void SliderCombo::updateSlider()
    {
        const QSignalBlocker blocker(m_slider);
        m_slider->findChild<QSlider*>()->setValue(m_value);
    }

    void SliderCombo::setMinimum(int minimum)
    {
        if (storeRange(m_minimum, m_maximum, minimum, qMax(m_maximum, minimum)))
        {
            refreshUi();
        }
    }

    void SliderCombo::setMaximum(int maximum)
    {
        if (storeRange(m_minimum, m_maximum, qMin(m_minimum, maximum), maximum))
        {
            refreshUi();
        }
    }

    void SliderCombo::setRange(int minimum, int maximum)
    {
        if (storeRange(m_minimum, m_maximum, minimum, qMax(maximum, minimum)))
        {
            refreshUi();
        }
    }

    void SliderCombo::setSoftMinimum(int minimum)
    {
        if (storeSoftBound(m_useSoftMinimum, m_softMinimum, minimum))
        {
            refreshUi();
        }
    }

    void SliderCombo::setSoftMaximum(int maximum)
    {
        if (storeSoftBound(m_useSoftMaximum, m_softMaximum, maximum))
        {
            refreshUi();
        }
    }

    void SliderCombo::setSoftRange(int minimum, int maximum)
    {
        if (m_useSoftMinimum && m_useSoftMaximum && minimum == m_softMinimum && maximum == m_softMaximum)
        {
            return;
        }
        m_useSoftMinimum = m_useSoftMaximum = true;
        m_softMinimum = minimum;
        m_softMaximum = maximum;
        refreshUi();
    }

    void SliderCombo::refreshUi()
    {
        const QSignalBlocker sliderBlocker(m_slider);
        const QSignalBlocker boxBlocker(m_spinBox);
        m_slider->setRange(m_useSoftMinimum ? m_softMinimum : m_minimum, m_useSoftMaximum ? m_softMaximum : m_maximum);
        m_spinBox->setRange(m_minimum, m_maximum);
    }

    void SliderCombo::focusInEvent(QFocusEvent* event)
    {
        QWidget::focusInEvent(event);
        m_spinBox->setFocus(Qt::OtherFocusReason);
        m_spinBox->selectAll();
    }

    SliderDoubleCombo::~SliderDoubleCombo()
    {
        // Going, the combo takes the focus from its spin box, which then ends its edit and would signal a combo of
        // which only the widget is left.
        m_spinBox->blockSignals(true);
        m_slider->blockSignals(true);
        m_endingEdit.releaseWithOwner(this);
    }

    bool SliderDoubleCombo::event(QEvent* event)
    {
        return ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    SliderDoubleCombo::SliderDoubleCombo(QWidget* parent)
        : QWidget(parent)
        , m_slider(new SliderDouble(Qt::Horizontal, this))
        , m_spinBox(new DoubleSpinBox(this))
    {
        buildCombo(this, m_spinBox, m_slider);
        // Whoever hears the end of an edit may close the combo, in the event loop of a question even, while the key
        // press or release that ended it is still being delivered: the spin box or slider outlives the combo until
        // it is.
        connect(m_slider, &SliderDouble::sliderReleased, this, [this] { endEditFrom(m_slider); });
        connect(m_spinBox, &QAbstractSpinBox::editingFinished, this, [this] { endEditFrom(m_spinBox); });
        // A new value may close the combo too: the property editor's refresh after the write can rebuild its rows.
        connect(m_slider, &SliderDouble::valueChanged, this,
            [this](double value) { m_endingEdit.run(this, m_slider, [this, value] { setValueSlider(value); }); });
        connect(m_slider, &SliderDouble::sliderReleased, this,
            [this]()
            {
                // Let go after the last step settled: show the value the combo holds now.
                if (!m_sliderDragLatch)
                {
                    updateSlider();
                }
            });
        connect(m_spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { m_endingEdit.run(this, m_spinBox, [this, value] { setValue(value); }); });
    }

    void SliderDoubleCombo::endEditFrom(QWidget* child)
    {
        m_endingEdit.run(this, child, [this] { emit editingFinished(); });
    }

    double SliderDoubleCombo::value() const
    {
        return m_spinBox->value();
    }

    void SliderDoubleCombo::setValueSlider(double value)
    {
        const double previous = m_value;
        m_value = value;
        updateSpinBox();
        updateSlider();
        if (differs(value, previous))
        {
            m_sliderDragLatch = true;
            QTimer::singleShot(10, this,
                [this]()
                {
                    m_sliderDragLatch = false;
                    // A value set while the step settled did not move the slider; one held by the pointer is
                    // brought to it at the release.
                    if (!m_slider->findChild<QSlider*>()->isSliderDown())
                    {
                        updateSlider();
                    }
                });
            Q_EMIT valueChanged();
        }
    }

    void SliderDoubleCombo::setValue(double value)
    {
        const double previous = m_value;
        m_value = value;
        updateSpinBox();
        if (m_sliderDragLatch)
        {
            return;
        }
        updateSlider();
        if (differs(value, previous))
        {
            Q_EMIT valueChanged();
        }
    }

    void SliderDoubleCombo::updateSpinBox()
    {
        m_spinBox->setInitialValueWasSetting(true);
        {
            const QSignalBlocker blocker(m_spinBox);
            m_spinBox->setValue(m_value);
        }
        if (m_spinBox->hasFocus())
        {
            m_spinBox->selectAll();
        }
    }

    void SliderDoubleCombo::updateSlider()
    {
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(m_value);
    }

    // A hard bound that is no number keeps the bound there is: stored, it made the spin box's value and every slider
    // position not a number, which the property editor then wrote into the edited data.
    void SliderDoubleCombo::setMinimum(double minimum)
    {
        minimum = std::isnan(minimum) ? m_minimum : minimum;
        if (storeRange(m_minimum, m_maximum, minimum, qMax(m_maximum, minimum)))
        {
            refreshUi();
        }
    }

    void SliderDoubleCombo::setMaximum(double maximum)
    {
        maximum = std::isnan(maximum) ? m_maximum : maximum;
        if (storeRange(m_minimum, m_maximum, qMin(m_minimum, maximum), maximum))
        {
            refreshUi();
        }
    }

    void SliderDoubleCombo::setRange(double minimum, double maximum)
    {
        minimum = std::isnan(minimum) ? m_minimum : minimum;
        maximum = std::isnan(maximum) ? m_maximum : maximum;
        if (storeRange(m_minimum, m_maximum, minimum, qMax(maximum, minimum)))
        {
            refreshUi();
        }
    }

    void SliderDoubleCombo::setSoftMinimum(double minimum)
    {
        if (!std::isnan(minimum) && minimum >= SmallestInt && storeSoftBound(m_useSoftMinimum, m_softMinimum, minimum))
        {
            refreshUi();
        }
    }

    void SliderDoubleCombo::setSoftMaximum(double maximum)
    {
        if (!std::isnan(maximum) && maximum <= LargestInt && storeSoftBound(m_useSoftMaximum, m_softMaximum, maximum))
        {
            refreshUi();
        }
    }

    void SliderDoubleCombo::setSoftRange(double minimum, double maximum)
    {
        const bool minimumIgnored =
            std::isnan(minimum) || minimum < SmallestInt || (m_useSoftMinimum && minimum == m_softMinimum);
        const bool maximumIgnored =
            std::isnan(maximum) || maximum > LargestInt || (m_useSoftMaximum && maximum == m_softMaximum);
        if (minimumIgnored && maximumIgnored)
        {
            return;
        }
        m_useSoftMinimum = m_useSoftMaximum = true;
        m_softMinimum = minimum;
        m_softMaximum = maximum;
        refreshUi();
    }

    void SliderDoubleCombo::resetLimits()
    {
        m_useSoftMinimum = false;
        m_useSoftMaximum = false;
        m_minimum = 0.0;
        m_softMinimum = 0.0;
        m_softMaximum = 100.0;
        refreshUi();
    }

    int SliderDoubleCombo::numSteps() const
    {
        return m_slider->numSteps();
    }

    void SliderDoubleCombo::setNumSteps(int steps)
    {
        m_slider->setNumSteps(steps);
    }

    int SliderDoubleCombo::decimals() const
    {
        return m_slider->decimals();
    }

    void SliderDoubleCombo::setDecimals(int decimals)
    {
        m_spinBox->setDecimals(decimals);
        m_slider->setDecimals(decimals);
    }

    double SliderDoubleCombo::curveMidpoint() const
    {
        return m_slider->curveMidpoint();
    }

    void SliderDoubleCombo::setCurveMidpoint(double midpoint)
    {
        m_slider->setCurveMidpoint(midpoint);
    }

    void SliderDoubleCombo::refreshUi()
    {
        const QSignalBlocker sliderBlocker(m_slider);
        const QSignalBlocker boxBlocker(m_spinBox);
        // A soft range given with one good bound stores the other as passed; one that is no number bounds
        // nothing, and the hard bound stands (it would turn every slider position into no number at all).
        const bool softLower = m_useSoftMinimum && !std::isnan(m_softMinimum);
        const bool softUpper = m_useSoftMaximum && !std::isnan(m_softMaximum);
        const double lower = qMax(softLower ? m_softMinimum : m_minimum, SmallestInt);
        const double upper = qMin(softUpper ? m_softMaximum : m_maximum, LargestInt);
        m_slider->setRange(lower, upper, 100);
        m_spinBox->setRange(m_minimum, m_maximum);
    }

    void SliderDoubleCombo::focusInEvent(QFocusEvent* event)
    {
        QWidget::focusInEvent(event);
        m_spinBox->setFocus(Qt::OtherFocusReason);
        m_spinBox->selectAll();
    }
} // namespace VqQtComponents
