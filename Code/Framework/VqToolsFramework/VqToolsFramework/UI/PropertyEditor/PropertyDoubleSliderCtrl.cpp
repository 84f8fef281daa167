/*
 * Edits float and double properties through a slider and spin box combo wrapped in one control,
 * and connects that control to the property editor. A change in the combo passes through
 * onValueChange and valueChanged to a RequestWrite broadcast, which carries only the control;
 * WriteGUIValuesIntoProperty then reads the value from it. In the other direction the setters load
 * values and limits with the combo's signals blocked, so a refresh does not come back as an edit.
 * Attributes arrive one per call, after ClearSavedState has reset the limits, and both handlers
 * pass them through the same switch.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSliderCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqToolsFramework/UI/PropertyEditor/PropertyHandlerAttributes.h>

#include <VqQtComponents/Components/Widgets/Slider.h>
#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/SliderCombo.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <VqCore/Debug/Report.h>

#include <QHBoxLayout>
#include <QSignalBlocker>

#include <cmath>

namespace VqToolsFramework
{
    PropertyDoubleSliderCtrl::PropertyDoubleSliderCtrl(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_sliderCombo = new VqQtComponents::SliderDoubleCombo(this);
        // The arrow step follows the size of the value, one power of ten below it: at 250 a step
        // is 10, at 2.5 it is 0.1.
        m_sliderCombo->spinbox()->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
        layout->addWidget(m_sliderCombo);
        // Focus given to this control, by code or by the editor's tabbing, lands in the combo,
        // since the control itself has nothing to type into.
        setFocusProxy(m_sliderCombo);
        // Set up once here and cut in the destructor. Each setter that must stay silent therefore
        // blocks the combo rather than this connection.
        connect(m_sliderCombo, &VqQtComponents::SliderDoubleCombo::valueChanged, this, &PropertyDoubleSliderCtrl::onValueChange);
        // The editor may rebuild its rows as the edit ends, in the event loop of a question even, while the combo's
        // key press or release is still being delivered: the combo outlives this control until it is.
        VqQtComponents::ClosedInCall::passOn(m_sliderCombo, &VqQtComponents::SliderDoubleCombo::editingFinished, this, &PropertyDoubleSliderCtrl::editingFinished);
    }

    PropertyDoubleSliderCtrl::~PropertyDoubleSliderCtrl()
    {
        // The slider and its spin box go after this destructor, in QWidget's, and finish their edit as
        // the focus leaves them: that may not reach this control, whose own part is gone by then.
        m_sliderCombo->disconnect(this);
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_sliderCombo);
    }

    // ClosedInCall sees each event first. When hold returns true the event counts as handled and
    // QWidget does not get it; otherwise normal handling goes on.
    bool PropertyDoubleSliderCtrl::event(QEvent* event)
    {
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    // Reads the value back from the combo instead of taking it as an argument, so the signal
    // carries what the combo holds at that moment.
    void PropertyDoubleSliderCtrl::onValueChange()
    {
        emit valueChanged(m_sliderCombo->value());
    }

    // Loads a value without reporting it. Unblocked, the combo's valueChanged would run
    // onValueChange and end in RequestWrite, so merely showing a property would write to it.
    void PropertyDoubleSliderCtrl::setValue(double val)
    {
        // Blocks only signals sent by the combo itself. Its slider and spin box are separate
        // objects and can still signal each other. The blocker restores the earlier state when it
        // goes out of scope.
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setValue(val);
    }

    void PropertyDoubleSliderCtrl::setMinimum(double val)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setMinimum(val);
    }

    void PropertyDoubleSliderCtrl::setMaximum(double val)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setMaximum(val);
    }

    // Sets both ends in one call, so there is no moment at which a new minimum stands against an
    // old maximum.
    void PropertyDoubleSliderCtrl::setRange(double minimum, double maximum)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setRange(minimum, maximum);
    }

    void PropertyDoubleSliderCtrl::setStep(double val)
    {
        // The step belongs to the inner spin box, yet the combo is the object to block: it is the
        // one whose signal this control listens to.
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->spinbox()->setSingleStep(val);
    }

    void PropertyDoubleSliderCtrl::setMultiplier(double val)
    {
        m_multiplier = val;
    }

    void PropertyDoubleSliderCtrl::setSoftMinimum(double val)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setSoftMinimum(val);
    }

    void PropertyDoubleSliderCtrl::setSoftMaximum(double val)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setSoftMaximum(val);
    }

    void PropertyDoubleSliderCtrl::setPrefix(QString val)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->spinbox()->setPrefix(val);
    }

    void PropertyDoubleSliderCtrl::setSuffix(QString val)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->spinbox()->setSuffix(val);
    }

    void PropertyDoubleSliderCtrl::setDecimals(int decimals)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setDecimals(decimals);
    }

    void PropertyDoubleSliderCtrl::setDisplayDecimals(int displayDecimals)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->spinbox()->setDisplayDecimals(displayDecimals);
    }

    void PropertyDoubleSliderCtrl::setCurveMidpoint(double midpoint)
    {
        const QSignalBlocker blocker(m_sliderCombo);
        m_sliderCombo->setCurveMidpoint(midpoint);
    }

    double PropertyDoubleSliderCtrl::minimum() const
    {
        return m_sliderCombo->minimum();
    }

    double PropertyDoubleSliderCtrl::maximum() const
    {
        return m_sliderCombo->maximum();
    }

    double PropertyDoubleSliderCtrl::step() const
    {
        return m_sliderCombo->spinbox()->singleStep();
    }

    double PropertyDoubleSliderCtrl::value() const
    {
        return m_sliderCombo->value();
    }

    double PropertyDoubleSliderCtrl::softMinimum() const
    {
        return m_sliderCombo->softMinimum();
    }

    double PropertyDoubleSliderCtrl::softMaximum() const
    {
        return m_sliderCombo->softMaximum();
    }

    // The spin box comes first and the slider last. UpdateTabOrder links the same two widgets, so
    // the order inside the control agrees with the ends the handler reports for it.
    QWidget* PropertyDoubleSliderCtrl::GetFirstInTabOrder()
    {
        return m_sliderCombo->spinbox();
    }

    QWidget* PropertyDoubleSliderCtrl::GetLastInTabOrder()
    {
        return m_sliderCombo->slider();
    }

    void PropertyDoubleSliderCtrl::UpdateTabOrder()
    {
        setTabOrder(GetFirstInTabOrder(), GetLastInTabOrder());
    }

    // Runs from BeforeConsumeAttributes, ahead of the attributes. Limits set before this call are
    // lost, so whatever has to last must be applied after it.
    void PropertyDoubleSliderCtrl::ClearSavedState()
    {
        m_sliderCombo->resetLimits();
    }

    namespace
    {
        // The range of a signed 32-bit integer, used here only for the tooltip: a limit at or
        // beyond these bounds is shown as infinite. They do not restrict what the control accepts.
        constexpr double SliderLowerLimit = -2147483648.0;
        constexpr double SliderUpperLimit = 2147483647.0;

        // Serves both handlers, with the type of the handler deduced from the caller's this. The
        // handler is the context object of the connections, so they end with it as well as with
        // the control.
        template<class Handler>
        PropertyDoubleSliderCtrl* CreateSliderControl(Handler* handler, QWidget* parent)
        {
            auto* control = new PropertyDoubleSliderCtrl(parent);
            // The lambda drops the new value and names only the control, as the write reads the
            // value from the control itself.
            QObject::connect(control, &PropertyDoubleSliderCtrl::valueChanged, handler,
                [control]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, control); });
            QObject::connect(control, &PropertyDoubleSliderCtrl::editingFinished, handler,
                [control]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, control); });
            // Starting range for a property without Min and Max attributes. It comes after the
            // connections, but setRange blocks the combo, so no write is requested for a control
            // that has yet to receive its value.
            control->setRange(0.0, 1.0);
            return control;
        }

        // Adds the current range to the tooltip. A null or foreign widget fails the cast, asserts
        // and returns false with the text untouched.
        bool SliderTooltip(QWidget* widget, QString& toolTip, const char* context)
        {
            auto* control = qobject_cast<PropertyDoubleSliderCtrl*>(widget);
            if (!control)
            {
                VQ_Assert(false, "Invalid class cast - this is not the right kind of widget!");
                return false;
            }
            // With limits 0 and 2147483647 the added text is "[0, INF]"; with the starting range
            // it is "[0, 1]".
            DoubleHandlerDetail::AppendRange(toolTip, control->minimum(), control->maximum(), SliderLowerLimit, SliderUpperLimit, context);
            return true;
        }
    } // namespace

    // Applies one attribute to the control. A value that can't be read leaves the matching setting
    // as it was, because each setter runs only after a successful read.
    void doublePropertySliderHandler::ConsumeAttributeCommon(
        PropertyDoubleSliderCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        using namespace HandlerAttributes;
        // Blocks the control's own signals too, on top of the combo blocking in the setters, so
        // applying an attribute can't reach the RequestWrite connection.
        const QSignalBlocker blocker(widget);
        double number = 0.0;
        int integer = 0;
        QString text;
        switch (attrib)
        {
        case Min:
            if (DoubleHandlerDetail::ReadNumberOrWarn(attrValue, number, "Min", "Slider", debugName))
            {
                widget->setMinimum(number);
            }
            break;
        case Max:
            if (DoubleHandlerDetail::ReadNumberOrWarn(attrValue, number, "Max", "Slider", debugName))
            {
                widget->setMaximum(number);
            }
            break;
        case Step:
            if (DoubleHandlerDetail::ReadNumberOrWarn(attrValue, number, "Step", "Slider", debugName))
            {
                widget->setStep(number);
            }
            break;
        case SoftMin:
            // Soft limits use the plain read: if one is unreadable it is skipped without a
            // warning, unlike the other attributes here.
            if (DoubleHandlerDetail::ReadNumber(attrValue, number))
            {
                widget->setSoftMinimum(number);
            }
            break;
        case SoftMax:
            if (DoubleHandlerDetail::ReadNumber(attrValue, number))
            {
                widget->setSoftMaximum(number);
            }
            break;
        case Decimals:
            if (DoubleHandlerDetail::ReadIntegerOrWarn(attrValue, integer, "Decimals", "Slider", debugName))
            {
                widget->setDecimals(integer);
            }
            break;
        case DisplayDecimals:
            if (DoubleHandlerDetail::ReadIntegerOrWarn(attrValue, integer, "DisplayDecimals", "Slider", debugName))
            {
                widget->setDisplayDecimals(integer);
            }
            break;
        case Suffix:
            if (DoubleHandlerDetail::ReadTextOrWarn(attrValue, text, "Suffix", "Slider", debugName))
            {
                widget->setSuffix(text);
            }
            break;
        case SliderCurveMidpoint:
            if (DoubleHandlerDetail::ReadNumberOrWarn(attrValue, number, "SliderCurveMidpoint", "Slider", debugName))
            {
                widget->setCurveMidpoint(number);
            }
            break;
        // Attributes that are not handled here are passed over silently, but still reach the check
        // below.
        default:
            break;
        }
        // Runs after each attribute, so it sees the limits as they stand at that point of the
        // pass. It only warns; the infinite limit stays in place.
        if (std::isinf(widget->maximum()) || std::isinf(widget->minimum()))
        {
            // The flag is also the condition of the warning, which fires while it is false. Being
            // static in a function that both handlers call, it allows one warning for double and
            // float sliders together.
            static bool warned = false;
            VQ_Warning("VqToolsFramework", warned, "Property '%s' : 0x%08x  in double/float Slider has a minimum or maximum that is infinite",
                debugName ? debugName : "", attrib);
            warned = true;
        }
    }

    QWidget* doublePropertySliderHandler::CreateGUI(QWidget* parent)
    {
        return CreateSliderControl(this, parent);
    }

    void doublePropertySliderHandler::ConsumeAttribute(
        PropertyDoubleSliderCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        ConsumeAttributeCommon(widget, attrib, attrValue, debugName);
    }

    bool doublePropertySliderHandler::ModifyTooltip(QWidget* widget, QString& toolTipString)
    {
        return SliderTooltip(widget, toolTipString, "doublePropertySliderHandler");
    }

    QWidget* floatPropertySliderHandler::CreateGUI(QWidget* parent)
    {
        return CreateSliderControl(this, parent);
    }

    // Float sliders share the double code whole, since the control works in double. Narrowing to
    // float happens in WriteGUIValuesIntoProperty, which clamps first.
    void floatPropertySliderHandler::ConsumeAttribute(
        PropertyDoubleSliderCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        doublePropertySliderHandler::ConsumeAttributeCommon(widget, attrib, attrValue, debugName);
    }

    bool floatPropertySliderHandler::ModifyTooltip(QWidget* widget, QString& toolTipString)
    {
        return SliderTooltip(widget, toolTipString, "floatPropertySliderHandler");
    }

    // Both handlers answer to the same handler name and differ in the value type they edit. They
    // are also the context of each control's connections, so edits are passed on only while the
    // handler lives.
    void RegisterDoubleSliderHandlers()
    {
        BuiltInPropertyHandlers::Register(new doublePropertySliderHandler());
        BuiltInPropertyHandlers::Register(new floatPropertySliderHandler());
    }
} // namespace VqToolsFramework
