/*
 * Edits float and double properties in a single spin box, and holds the number, tooltip and
 * attribute helpers that the slider editor uses too. An edit in the box passes through
 * onChildSpinboxValueChange, which snaps it to a near integer, and valueChanged to a RequestWrite
 * broadcast naming the control. Values coming from the property enter through setValue with the
 * box's signals blocked; one outside the range can be reported back later as its clamped value.
 * Controls are reused between rows, so ResetGUIToDefaults has to undo what the attributes of an
 * earlier row have set.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqToolsFramework/UI/PropertyEditor/PropertyHandlerAttributes.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <VqCore/Debug/Report.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>

namespace VqToolsFramework
{
    namespace DoubleHandlerDetail
    {
        // Compares with a tolerance of one double epsilon, about 2.2e-16, times the larger
        // magnitude, but at least times 1. Near 1000 that allows about 2.2e-13. Below 1 the
        // tolerance stays absolute, so 0.1 + 0.2 and 0.3, about 5.6e-17 apart, count as equal.
        bool IsClose(double a, double b)
        {
            const double scale = std::max({ 1.0, std::fabs(a), std::fabs(b) });
            return std::fabs(a - b) <= scale * std::numeric_limits<double>::epsilon();
        }

        // Removes rounding noise next to whole numbers: 2.9999999999999996 is about 4.4e-16 from
        // 3, within the tolerance of about 6.7e-16, and becomes 3, while 2.999 stays. Around zero
        // the tolerance is absolute, so 1e-17 becomes 0.
        double SnapToInteger(double x)
        {
            // Infinities and NaN have no nearest integer and come back unchanged.
            if (!std::isfinite(x))
            {
                return x;
            }
            const double rounded = std::round(x);
            return IsClose(x, rounded) ? rounded : x;
        }

        // Appends "[low, high]", on a line of its own if the tooltip already has text. A limit at
        // or beyond lowerLimit or upperLimit is printed as infinite, so callers pass the bounds
        // that mean "no limit" for their control.
        void AppendRange(QString& toolTip, double minimum, double maximum, double lowerLimit, double upperLimit, const char* context)
        {
            if (!toolTip.isEmpty())
            {
                toolTip += "\n";
            }
            // Only the word is translated, in the caller's context; the minus sign is added
            // outside it.
            const QString infinity = QCoreApplication::translate(context, "INF");
            // Six significant digits keep the text short, at the cost of detail: 1234567 is shown
            // as 1.23457e+06.
            const QString low = minimum <= lowerLimit ? QString("-") + infinity : QString::number(minimum, 'g', 6);
            const QString high = maximum >= upperLimit ? infinity : QString::number(maximum, 'g', 6);
            toolTip += "[" + low + ", " + high + "]";
        }

        // The silent read, for attributes whose failure needs no message, such as the slider's
        // soft limits. ReadNumberOrWarn builds on it.
        bool ReadNumber(PropertyAttributeReader* reader, double& value)
        {
            return reader->Read(value);
        }

        namespace
        {
            // Keeps quiet after the first failure of an attribute on a kind of control. The
            // property name is not part of the key: if "Min" fails on two spin box properties only
            // the first is named, while a failing "Min" on a slider still gets its own warning.
            void WarnUnreadableOnce(const char* attribute, const char* control, const char* debugName)
            {
                // Attributes come from reflection, so a bad one repeats for every row of its type: once is enough.
                static std::set<std::pair<std::string, std::string>> s_warned;
                // The emplace both tests and records: its second member is true only when the pair
                // was not yet in the set.
                if (s_warned.emplace(attribute, control).second)
                {
                    VQ_Warning("VqToolsFramework", false, "Failed to read '%s' attribute from property '%s' into %s", attribute,
                        debugName ? debugName : "", control);
                }
            }

            // Tells whether the box admits values that ValueType can't hold. For float, a maximum
            // of 1e39 exceeds the limit of about 3.4e38; for double only an infinite limit can
            // exceed it.
            template<class ValueType>
            bool SpinBoxRangeExceedsType(PropertyDoubleSpinCtrl* widget)
            {
                // The lower bound is the negated maximum, because numeric_limits min is the
                // smallest positive normal number for floating-point types, not the most negative
                // one.
                const double limit = std::numeric_limits<ValueType>::max();
                return widget->maximum() > limit || widget->minimum() < -limit;
            }
        } // namespace

        // A false result means that the caller must leave its setting alone; the message has been
        // dealt with here.
        bool ReadNumberOrWarn(PropertyAttributeReader* reader, double& value, const char* attribute, const char* control, const char* debugName)
        {
            if (ReadNumber(reader, value))
            {
                return true;
            }
            WarnUnreadableOnce(attribute, control, debugName);
            return false;
        }

        bool ReadIntegerOrWarn(PropertyAttributeReader* reader, int& value, const char* attribute, const char* control, const char* debugName)
        {
            if (reader->Read(value))
            {
                return true;
            }
            WarnUnreadableOnce(attribute, control, debugName);
            return false;
        }

        // Writes to value only on success. The bytes are decoded as UTF-8 up to the first null, so
        // units such as a degree sign survive.
        bool ReadTextOrWarn(PropertyAttributeReader* reader, QString& value, const char* attribute, const char* control, const char* debugName)
        {
            VQStd::string text;
            if (reader->ReadText(text))
            {
                value = QString::fromUtf8(text.c_str());
                return true;
            }
            WarnUnreadableOnce(attribute, control, debugName);
            return false;
        }
    } // namespace DoubleHandlerDetail

    PropertyDoubleSpinCtrl::PropertyDoubleSpinCtrl(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        m_spinBox = new VqQtComponents::DoubleSpinBox(this);
        // Ignored makes the layout disregard the box's width hint, so long numbers do not widen
        // the row; the minimum width below keeps it usable when space is short.
        m_spinBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_spinBox->setMinimumWidth(30);
        m_spinBox->setFixedHeight(18);
        m_spinBox->setFocusPolicy(Qt::StrongFocus);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_spinBox);
        // Typing reports no value until the edit is committed. With tracking on, entering 125
        // would write 1, then 12, then 125 into the property.
        m_spinBox->setKeyboardTracking(false);
        setFocusProxy(m_spinBox);
        // A plain QWidget takes no focus by default. With the box's policy the control accepts it
        // by click and Tab, and the proxy hands it on.
        setFocusPolicy(m_spinBox->focusPolicy());
        // The editor may rebuild its rows as the new value is written or the edit ends, in the event loop of a
        // question even, while the spin box's key press is still being delivered: the spin box outlives this control
        // until it is.
        connect(m_spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { VqQtComponents::ClosedInCall::run(this, m_spinBox, [this, value] { onChildSpinboxValueChange(value); }); });
        VqQtComponents::ClosedInCall::passOn(m_spinBox, &QAbstractSpinBox::editingFinished, this, &PropertyDoubleSpinCtrl::editingFinished);
        // Recorded before an attribute can change them, as the values to which
        // ResetGUIToDefaultsCommon returns a reused control.
        m_defaultDecimals = m_spinBox->decimals();
        m_defaultDisplayDecimals = m_spinBox->displayDecimals();
    }

    PropertyDoubleSpinCtrl::~PropertyDoubleSpinCtrl()
    {
        // The spin box goes after this destructor, in QWidget's, and finishes its edit as it loses
        // the focus: that signal may not reach this control, whose own part is gone by then.
        m_spinBox->disconnect(this);
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_spinBox);
    }

    // ClosedInCall gets each event before QWidget does, and a true result from hold ends the
    // handling there.
    bool PropertyDoubleSpinCtrl::event(QEvent* event)
    {
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    // Shows a value read from the property. No signal leaves the box during the call; if the value
    // lay outside the range and clamped reporting is on, valueChanged follows later with the value
    // the box then held.
    void PropertyDoubleSpinCtrl::setValue(double val)
    {
        const double value = DoubleHandlerDetail::SnapToInteger(val);
        // Each call takes a new number, which makes a report still waiting from an earlier call
        // stale. It counts even when the same value is shown again.
        const unsigned shown = ++m_shownValues;
        m_spinBox->blockSignals(true);
        const double minimum = m_spinBox->minimum();
        const double maximum = m_spinBox->maximum();
        // A value within rounding error of a limit counts as inside, otherwise noise in the last
        // digit would cause a write. This must be worked out from the value passed in, since the
        // box holds a clamped one after setValue.
        const bool outOfRange = (!DoubleHandlerDetail::IsClose(value, minimum) && value < minimum)
            || (!DoubleHandlerDetail::IsClose(value, maximum) && value > maximum);
        m_spinBox->setValue(value);
        m_spinBox->blockSignals(false);
        // With a maximum of 10 and a value of 25 the box shows 10, and 10 is reported. If
        // setValue(3) follows before the timer fires, the counter has moved on and nothing is
        // sent.
        if (outOfRange && m_clampedValueReported)
        {
            // The clamped value is shown; report it so that the field holds what is shown.
            // Only while it is still shown: a value shown since (a refresh, the next row of a pooled control) was
            // read from the field and is no edit.
            const double clamped = m_spinBox->value();
            // The zero timer puts the report off until control returns to the event loop, so no
            // write starts inside the refresh that is still loading values. With this as context,
            // the callback is dropped if the control is destroyed first.
            QTimer::singleShot(0, this,
                [this, clamped, shown]()
                {
                    if (shown == m_shownValues)
                    {
                        emit valueChanged(clamped);
                    }
                });
        }
    }

    // Qt moves a value that falls outside the new range: holding 3, a minimum of 5 makes it 5.
    // With signals blocked that shift is not taken for an edit and the property keeps its value.
    void PropertyDoubleSpinCtrl::setMinimum(double val)
    {
        m_spinBox->blockSignals(true);
        m_spinBox->setMinimum(val);
        m_spinBox->blockSignals(false);
    }

    void PropertyDoubleSpinCtrl::setMaximum(double val)
    {
        m_spinBox->blockSignals(true);
        m_spinBox->setMaximum(val);
        m_spinBox->blockSignals(false);
    }

    void PropertyDoubleSpinCtrl::setStep(double val)
    {
        m_spinBox->blockSignals(true);
        m_spinBox->setSingleStep(val);
        m_spinBox->blockSignals(false);
    }

    // Refuses 0, infinity and NaN and keeps the multiplier in force. Negative values are accepted.
    void PropertyDoubleSpinCtrl::setMultiplier(double val)
    {
        if (val == 0.0 || !std::isfinite(val))
        {
            // What an edit shows is divided by it on the way back into the field.
            VQ_Warning("VqToolsFramework", false, "A multiplier that is 0 or not finite is not allowed; the spin box keeps its multiplier");
            return;
        }
        m_multiplier = val;
    }

    void PropertyDoubleSpinCtrl::setPrefix(QString val)
    {
        m_spinBox->setPrefix(val);
    }

    void PropertyDoubleSpinCtrl::setSuffix(QString val)
    {
        m_spinBox->setSuffix(val);
    }

    void PropertyDoubleSpinCtrl::setDecimals(int precision)
    {
        // The box rounds the value it holds to the new precision and reports that as a change, but an attribute
        // is read again on every refresh and a pooled control still holds another row's value: no edit.
        const QSignalBlocker blocker(m_spinBox);
        m_spinBox->setDecimals(precision);
    }

    void PropertyDoubleSpinCtrl::setDisplayDecimals(int displayDecimals)
    {
        m_spinBox->setDisplayDecimals(displayDecimals);
    }

    double PropertyDoubleSpinCtrl::value() const
    {
        return m_spinBox->value();
    }

    double PropertyDoubleSpinCtrl::minimum() const
    {
        return m_spinBox->minimum();
    }

    double PropertyDoubleSpinCtrl::maximum() const
    {
        return m_spinBox->maximum();
    }

    double PropertyDoubleSpinCtrl::step() const
    {
        return m_spinBox->singleStep();
    }

    QWidget* PropertyDoubleSpinCtrl::GetFirstInTabOrder()
    {
        return m_spinBox;
    }

    // The spin box is the only stop inside the control, so it is both the first and the last one.
    QWidget* PropertyDoubleSpinCtrl::GetLastInTabOrder()
    {
        return m_spinBox;
    }

    // Receives changes made in the box, run through ClosedInCall from the constructor's
    // connection. setValue and the limit setters block the box, so their changes do not come here.
    // Snapping keeps rounding noise from stepping, such as 2.9999999999999996 for 3, out of the
    // reported value.
    void PropertyDoubleSpinCtrl::onChildSpinboxValueChange(double value)
    {
        emit valueChanged(DoubleHandlerDetail::SnapToInteger(value));
    }

    // Handles focus events delivered to the control itself rather than through its proxy. The text
    // is selected after the box has dealt with the event, so that typing replaces the old number.
    void PropertyDoubleSpinCtrl::focusInEvent(QFocusEvent* event)
    {
        QCoreApplication::sendEvent(m_spinBox, event);
        m_spinBox->selectAll();
    }

    // The box commits typed text and ends its edit when it loses the focus, so it has to see this
    // event; with keyboard tracking off, the text has not been reported before.
    void PropertyDoubleSpinCtrl::focusOutEvent(QFocusEvent* event)
    {
        QCoreApplication::sendEvent(m_spinBox, event);
    }

    namespace
    {
        // Serves both handlers, which differ in the limit they pass. The connections use the
        // handler as context and end with it or with the control.
        template<class Handler>
        PropertyDoubleSpinCtrl* CreateSpinControl(Handler* handler, QWidget* parent, double limit)
        {
            auto* control = new PropertyDoubleSpinCtrl(parent);
            QObject::connect(control, &PropertyDoubleSpinCtrl::valueChanged, handler,
                [control]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, control); });
            QObject::connect(control, &PropertyDoubleSpinCtrl::editingFinished, handler,
                [control]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, control); });
            // The setters block the box, so widening the range after connecting requests no write.
            control->setMinimum(-limit);
            control->setMaximum(limit);
            return control;
        }

        // Uses the same limit as CreateSpinControl, so a side of the range that no attribute has
        // narrowed is shown as infinite. A null or foreign widget asserts and returns false with
        // the text untouched.
        bool SpinTooltip(QWidget* widget, QString& toolTip, double limit, const char* context)
        {
            auto* control = qobject_cast<PropertyDoubleSpinCtrl*>(widget);
            if (!control)
            {
                VQ_Assert(false, "Invalid class cast - this is not the right kind of widget!");
                return false;
            }
            DoubleHandlerDetail::AppendRange(toolTip, control->minimum(), control->maximum(), -limit, limit, context);
            return true;
        }
    } // namespace

    // Applies one attribute for the double and the float spin box alike; unknown ones are ignored.
    // The check against the value type is left to the callers, since only they know that type.
    void doublePropertySpinboxHandler::ConsumeAttributeCommon(
        PropertyDoubleSpinCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        using namespace HandlerAttributes;
        double number = 0.0;
        int integer = 0;
        QString text;
        switch (attrib)
        {
        case Min:
            if (DoubleHandlerDetail::ReadNumberOrWarn(attrValue, number, "Min", "Spin Box", debugName))
            {
                widget->setMinimum(number);
            }
            break;
        case Max:
            if (DoubleHandlerDetail::ReadNumberOrWarn(attrValue, number, "Max", "Spin Box", debugName))
            {
                widget->setMaximum(number);
            }
            break;
        case Step:
            if (DoubleHandlerDetail::ReadNumberOrWarn(attrValue, number, "Step", "Spin Box", debugName))
            {
                widget->setStep(number);
            }
            break;
        case Multiplier:
            if (DoubleHandlerDetail::ReadNumberOrWarn(attrValue, number, "Multiplier", "Spin Box", debugName))
            {
                widget->setMultiplier(number);
            }
            break;
        case Prefix:
            if (DoubleHandlerDetail::ReadTextOrWarn(attrValue, text, "Prefix", "Spin Box", debugName))
            {
                widget->setPrefix(text);
            }
            break;
        case Suffix:
            if (DoubleHandlerDetail::ReadTextOrWarn(attrValue, text, "Suffix", "Spin Box", debugName))
            {
                widget->setSuffix(text);
            }
            break;
        case Decimals:
            if (DoubleHandlerDetail::ReadIntegerOrWarn(attrValue, integer, "Decimals", "Spin Box", debugName))
            {
                widget->setDecimals(integer);
            }
            break;
        case DisplayDecimals:
            if (DoubleHandlerDetail::ReadIntegerOrWarn(attrValue, integer, "DisplayDecimals", "Spin Box", debugName))
            {
                widget->setDisplayDecimals(integer);
            }
            break;
        default:
            break;
        }
    }

    // Clears what ConsumeAttributeCommon may have set, apart from the limits, which depend on the
    // handler. Without it a control that showed " m" for one row would carry that suffix to the
    // next. An attribute added to the switch above needs its default here as well.
    void doublePropertySpinboxHandler::ResetGUIToDefaultsCommon(PropertyDoubleSpinCtrl* widget)
    {
        widget->setStep(1.0);
        widget->setMultiplier(1.0);
        widget->setSuffix(QString());
        widget->setPrefix(QString());
        widget->setDecimals(widget->GetDefaultDecimals());
        widget->setDisplayDecimals(widget->GetDefaultDisplayDecimals());
    }

    QWidget* doublePropertySpinboxHandler::CreateGUI(QWidget* parent)
    {
        return CreateSpinControl(this, parent, Limit);
    }

    void doublePropertySpinboxHandler::ConsumeAttribute(
        PropertyDoubleSpinCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        ConsumeAttributeCommon(widget, attrib, attrValue, debugName);
        // Checked after each attribute, whether or not it touched the range. The range is left as
        // it is; only a warning results.
        if (DoubleHandlerDetail::SpinBoxRangeExceedsType<double>(widget))
        {
            // The flag is the condition of the warning, which fires while it is false, so there is
            // one for all double spin boxes. The float handler has a flag of its own.
            static bool warned = false;
            VQ_Warning("VqToolsFramework", warned, "Property '%s' : 0x%08x  in double Spin Box exceeds Min/Max values", debugName ? debugName : "",
                attrib);
            warned = true;
        }
    }

    // Puts the full range back before the shared defaults. Otherwise a control last used with
    // limits 0 and 1 would clamp the next row's value to them.
    bool doublePropertySpinboxHandler::ResetGUIToDefaults(PropertyDoubleSpinCtrl* widget)
    {
        widget->setMinimum(-Limit);
        widget->setMaximum(Limit);
        ResetGUIToDefaultsCommon(widget);
        return true;
    }

    bool doublePropertySpinboxHandler::ModifyTooltip(QWidget* widget, QString& toolTipString)
    {
        return SpinTooltip(widget, toolTipString, Limit, "doublePropertySpinboxHandler");
    }

    QWidget* floatPropertySpinboxHandler::CreateGUI(QWidget* parent)
    {
        return CreateSpinControl(this, parent, Limit);
    }

    void floatPropertySpinboxHandler::ConsumeAttribute(
        PropertyDoubleSpinCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        // The control works in double, so the shared code applies unchanged; only the check below
        // is specific to float.
        doublePropertySpinboxHandler::ConsumeAttributeCommon(widget, attrib, attrValue, debugName);
        if (DoubleHandlerDetail::SpinBoxRangeExceedsType<float>(widget))
        {
            static bool warned = false;
            VQ_Warning("VqToolsFramework", warned, "Property '%s' : 0x%08x  in float Spin Box exceeds Min/Max values", debugName ? debugName : "",
                attrib);
            warned = true;
        }
    }

    // As for double, but with this class's own Limit, the one its CreateGUI and ModifyTooltip use.
    // The three must agree for an unlimited side to be shown as infinite.
    bool floatPropertySpinboxHandler::ResetGUIToDefaults(PropertyDoubleSpinCtrl* widget)
    {
        widget->setMinimum(-Limit);
        widget->setMaximum(Limit);
        doublePropertySpinboxHandler::ResetGUIToDefaultsCommon(widget);
        return true;
    }

    bool floatPropertySpinboxHandler::ModifyTooltip(QWidget* widget, QString& toolTipString)
    {
        return SpinTooltip(widget, toolTipString, Limit, "floatPropertySpinboxHandler");
    }

    // Creates one handler per value type. Controls are connected through their handler, so a
    // handler has to live as long as its controls for their edits to be passed on.
    void RegisterDoubleSpinBoxHandlers()
    {
        BuiltInPropertyHandlers::Register(new doublePropertySpinboxHandler());
        BuiltInPropertyHandlers::Register(new floatPropertySpinboxHandler());
    }
} // namespace VqToolsFramework
