/*
 * Wraps a combined spin box and slider in the 64-bit interface that the shared integer handler
 * expects. Numbers going in are clamped to int and numbers coming out are widened again. User
 * changes travel from the combo through onValueChange to valueChanged, while the value, range and
 * step setters block the combo's signals so that loading a property does not look like an edit.
 * The end of an edit is relayed through ClosedInCall, which the constructor, destructor and event
 * override all have to take part in.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyIntSliderCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/Slider.h>
#include <VqQtComponents/Components/Widgets/SliderCombo.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QHBoxLayout>

namespace VqToolsFramework
{
    PropertyIntSliderCtrl::PropertyIntSliderCtrl(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_sliderCombo = new VqQtComponents::SliderCombo(this);
        layout->addWidget(m_sliderCombo);
        // Focus given to this control goes to the combo.
        setFocusProxy(m_sliderCombo);
        connect(m_sliderCombo, &VqQtComponents::SliderCombo::valueChanged, this, &PropertyIntSliderCtrl::onValueChange);
        // The editor may rebuild its rows as the edit ends, in the event loop of a question even, while the combo's
        // key press or release is still being delivered: the combo outlives this control until it is.
        VqQtComponents::ClosedInCall::passOn(m_sliderCombo, &VqQtComponents::SliderCombo::editingFinished, this, &PropertyIntSliderCtrl::editingFinished);
    }

    PropertyIntSliderCtrl::~PropertyIntSliderCtrl()
    {
        // The slider and its spin box go after this destructor, in QWidget's, and finish their edit as
        // the focus leaves them: that may not reach this control, whose own part is gone by then.
        m_sliderCombo->disconnect(this);
        // Comes after the disconnect, so the combo can no longer signal this control once it is
        // handed over.
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_sliderCombo);
    }

    // ClosedInCall sees each event first; one that it holds counts as handled and does not reach
    // QWidget.
    bool PropertyIntSliderCtrl::event(QEvent* event)
    {
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    // Reads the value back from the combo and passes it on widened to 64 bits.
    void PropertyIntSliderCtrl::onValueChange()
    {
        emit valueChanged(m_sliderCombo->value());
    }

    // A number beyond int is shown at the nearest end: 5000000000 becomes 2147483647. With the
    // combo blocked, onValueChange does not run, so the clamped number is not sent back to the
    // property by the load itself.
    void PropertyIntSliderCtrl::setValue(VQ::s64 val)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setValue(ToWidgetInt(val));
    }

    void PropertyIntSliderCtrl::setMinimum(VQ::s64 val)
    {
        // Should the new limit move the current value, the blocker keeps that from being reported
        // as a user's change.
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setMinimum(ToWidgetInt(val));
    }

    void PropertyIntSliderCtrl::setMaximum(VQ::s64 val)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setMaximum(ToWidgetInt(val));
    }

    void PropertyIntSliderCtrl::setStep(VQ::s64 val)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        // The step is set on the spin box alone; the slider is not told of it here.
        m_sliderCombo->spinbox()->setSingleStep(ToWidgetInt(val));
    }

    // Stored for multiplier() only; neither setValue nor value() applies it.
    void PropertyIntSliderCtrl::setMultiplier(VQ::s64 val)
    {
        m_multiplier = val;
    }

    void PropertyIntSliderCtrl::setSoftMinimum(VQ::s64 val)
    {
        // Goes to the combo's soft limit and leaves the hard minimum alone.
        m_sliderCombo->setSoftMinimum(ToWidgetInt(val));
    }

    void PropertyIntSliderCtrl::setSoftMaximum(VQ::s64 val)
    {
        m_sliderCombo->setSoftMaximum(ToWidgetInt(val));
    }

    void PropertyIntSliderCtrl::setPrefix(QString val)
    {
        m_sliderCombo->spinbox()->setPrefix(val);
    }

    void PropertyIntSliderCtrl::setSuffix(QString val)
    {
        m_sliderCombo->spinbox()->setSuffix(val);
    }

    // Reports the limit the combo holds, which is the clamped one and may differ from the number
    // passed to setMinimum. The range tooltip is built from this and maximum().
    VQ::s64 PropertyIntSliderCtrl::minimum() const
    {
        return m_sliderCombo->minimum();
    }

    VQ::s64 PropertyIntSliderCtrl::maximum() const
    {
        return m_sliderCombo->maximum();
    }

    VQ::s64 PropertyIntSliderCtrl::step() const
    {
        return m_sliderCombo->spinbox()->singleStep();
    }

    VQ::s64 PropertyIntSliderCtrl::value() const
    {
        return m_sliderCombo->value();
    }

    VQ::s64 PropertyIntSliderCtrl::softMinimum() const
    {
        return m_sliderCombo->softMinimum();
    }

    VQ::s64 PropertyIntSliderCtrl::softMaximum() const
    {
        return m_sliderCombo->softMaximum();
    }

    // Tabbing enters at the spin box and leaves from the slider; UpdateTabOrder links the two in
    // that order.
    QWidget* PropertyIntSliderCtrl::GetFirstInTabOrder()
    {
        return m_sliderCombo->spinbox();
    }

    QWidget* PropertyIntSliderCtrl::GetLastInTabOrder()
    {
        return m_sliderCombo->slider();
    }

    void PropertyIntSliderCtrl::UpdateTabOrder()
    {
        setTabOrder(GetFirstInTabOrder(), GetLastInTabOrder());
    }

    void RegisterIntSliderHandlers()
    {
        // Each value type needs a handler of its own, because the type sets the widget range:
        // unsigned char gives 0 to 255, while unsigned int gives 0 to 2147483647, the top of int.
        const auto registerOne = &BuiltInPropertyHandlers::Register;
        registerOne(new IntSliderHandler<signed char>());
        registerOne(new IntSliderHandler<unsigned char>());
        registerOne(new IntSliderHandler<short>());
        registerOne(new IntSliderHandler<unsigned short>());
        registerOne(new IntSliderHandler<int>());
        registerOne(new IntSliderHandler<unsigned int>());
        registerOne(new IntSliderHandler<long long>());
        registerOne(new IntSliderHandler<unsigned long long>());
    }
} // namespace VqToolsFramework
