#pragma once
// What the integer spin box and slider handlers share: the widget range of a
// value type, the clamping of range attributes into it, the attribute pass,
// the value transfer and the range tooltip. The controls hold int values, so
// every range is the value type's range cut down to that of int.
//
// A control class used here offers setValue, setMinimum, setMaximum, setStep,
// setMultiplier, setPrefix and setSuffix (all taking VQ::s64 or QString),
// value, minimum and maximum, the tab-order functions, and the signals
// valueChanged and editingFinished.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyHandlerAttributes.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/string/string.h>

#include <QLocale>
#include <QSignalBlocker>
#include <QString>

#include <algorithm>
#include <climits>
#include <limits>
#include <type_traits>

namespace VqToolsFramework
{
    //! The part of the value type's range that an int widget can hold.
    template<class ValueType>
    struct IntWidgetRange
    {
        static constexpr VQ::s64 Lowest()
        {
            return std::max<VQ::s64>(static_cast<VQ::s64>(std::numeric_limits<ValueType>::lowest()), INT_MIN);
        }
        static constexpr VQ::s64 Highest()
        {
            // Compared as unsigned so that the unsigned 64-bit maximum does not wrap to -1.
            return static_cast<unsigned long long>(std::numeric_limits<ValueType>::max()) > static_cast<unsigned long long>(INT_MAX)
                ? VQ::s64(INT_MAX)
                : static_cast<VQ::s64>(std::numeric_limits<ValueType>::max());
        }
    };

    //! A number as the int a spin box or slider holds: one beyond int is held at the nearest end, never wrapped.
    inline int ToWidgetInt(VQ::s64 value)
    {
        return static_cast<int>(std::clamp<VQ::s64>(value, INT_MIN, INT_MAX));
    }

    //! A stored number as a signed 64-bit one; an unsigned number beyond that range is held at its top.
    template<class ValueType>
    VQ::s64 ToSigned64(ValueType value)
    {
        if constexpr (std::is_unsigned_v<ValueType>)
        {
            return static_cast<unsigned long long>(value) > static_cast<unsigned long long>(std::numeric_limits<VQ::s64>::max())
                ? std::numeric_limits<VQ::s64>::max()
                : static_cast<VQ::s64>(value);
        }
        else
        {
            return static_cast<VQ::s64>(value);
        }
    }

    //! The attribute value clamped into the widget range of the value type; a clamp is reported every time.
    template<class ValueType>
    VQ::s64 GetSafeAttributeValue(VQ::s64 value, const char* propertyName, const char* attributeName)
    {
        const VQ::s64 lowest = IntWidgetRange<ValueType>::Lowest();
        const VQ::s64 highest = IntWidgetRange<ValueType>::Highest();
        if (value < lowest || value > highest)
        {
            VQ_Warning("VqToolsFramework", false,
                "Property '%s': '%s' attribute value '%lld' for widget exceeds [%lld, %lld] range, value has been clamped back to range.",
                propertyName ? propertyName : "", attributeName, static_cast<long long>(value), static_cast<long long>(lowest),
                static_cast<long long>(highest));
        }
        return std::clamp(value, lowest, highest);
    }

    //! Appends the control's range to the tooltip; false for a widget of another class.
    template<class ValueType, class ControlType>
    bool ToolTip(QWidget* widget, QString& toolTip)
    {
        auto* control = qobject_cast<ControlType*>(widget);
        if (!control)
        {
            VQ_Assert(false, "Invalid class cast - this is not the right kind of widget!");
            return false;
        }
        if (!toolTip.isEmpty())
        {
            toolTip += "\n";
        }
        const QLocale locale;
        toolTip += QString("[%1, %2]").arg(locale.toString(qlonglong(control->minimum())), locale.toString(qlonglong(control->maximum())));
        return true;
    }

    template<class ValueType, class ControlType>
    bool SignedToolTip(QWidget* widget, QString& toolTip)
    {
        return ToolTip<ValueType, ControlType>(widget, toolTip);
    }

    template<class ValueType, class ControlType>
    bool UnsignedToolTip(QWidget* widget, QString& toolTip)
    {
        return ToolTip<ValueType, ControlType>(widget, toolTip);
    }

    namespace IntHandlerDetail
    {
        //! The once-per-process warning of an attribute that cannot be read; each caller passes a flag of its own.
        inline void WarnUnreadable(bool& warned, const char* format, const char* debugName)
        {
            VQ_Warning("VqToolsFramework", warned, format, debugName ? debugName : "");
            warned = true;
        }
    } // namespace IntHandlerDetail

    template<class ValueType, class ControlType, class QObjectType>
    class IntWidgetHandler
        : public QObjectType
        , public PropertyHandler<ValueType, ControlType>
    {
    public:
        QWidget* CreateGUI(QWidget* parent) override
        {
            auto* control = new ControlType(parent);
            QObject::connect(control, &ControlType::valueChanged, this,
                [control]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, control); });
            QObject::connect(control, &ControlType::editingFinished, this,
                [control]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, control); });
            const QSignalBlocker blocker(control);
            control->setMinimum(IntWidgetRange<ValueType>::Lowest());
            control->setMaximum(IntWidgetRange<ValueType>::Highest());
            return control;
        }

        //! The editor may destroy the control when an edit ends, inside the key press or focus change that ended it.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }

        bool ModifyTooltip(QWidget* widget, QString& toolTip) override
        {
            if constexpr (std::is_signed_v<ValueType>)
            {
                return SignedToolTip<ValueType, ControlType>(widget, toolTip);
            }
            else
            {
                return UnsignedToolTip<ValueType, ControlType>(widget, toolTip);
            }
        }

        QWidget* GetFirstInTabOrder(ControlType* widget) override { return widget->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(ControlType* widget) override { return widget->GetLastInTabOrder(); }
        void UpdateWidgetInternalTabbing(ControlType* widget) override { widget->UpdateTabOrder(); }

        void ConsumeAttribute(ControlType* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            using namespace HandlerAttributes;
            VQ::s64 number = 0;
            VQStd::string text;
            switch (attrib)
            {
            case Min:
                if (attrValue->Read(number))
                {
                    widget->setMinimum(GetSafeAttributeValue<ValueType>(number, debugName, "Min"));
                }
                else
                {
                    static bool warned = false;
                    IntHandlerDetail::WarnUnreadable(warned, "Failed to read 'Min' attribute from property '%s' into widget", debugName);
                }
                break;
            case Max:
                if (attrValue->Read(number))
                {
                    widget->setMaximum(GetSafeAttributeValue<ValueType>(number, debugName, "Max"));
                }
                else
                {
                    static bool warned = false;
                    IntHandlerDetail::WarnUnreadable(warned, "Failed to read 'Max' attribute from property '%s' into widget", debugName);
                }
                break;
            case Step:
                if (attrValue->Read(number))
                {
                    widget->setStep(number);
                }
                else
                {
                    static bool warned = false;
                    IntHandlerDetail::WarnUnreadable(warned, "Failed to read 'Step' attribute from property '%s' into widget", debugName);
                }
                break;
            case Multiplier:
                if (attrValue->Read(number))
                {
                    widget->setMultiplier(number);
                }
                else
                {
                    static bool warned = false;
                    IntHandlerDetail::WarnUnreadable(
                        warned, "Failed to read 'Multiplier' attribute from property '%s' into widget", debugName);
                }
                break;
            case Suffix:
                if (attrValue->Read(text))
                {
                    widget->setSuffix(QString::fromUtf8(text.c_str()));
                }
                else
                {
                    static bool warned = false;
                    IntHandlerDetail::WarnUnreadable(warned, "Failed to read 'Suffix' attribute from property '%s' into widget", debugName);
                }
                break;
            case Prefix:
                if (attrValue->Read(text))
                {
                    widget->setPrefix(QString::fromUtf8(text.c_str()));
                }
                else
                {
                    static bool warned = false;
                    IntHandlerDetail::WarnUnreadable(warned, "Failed to read 'Prefix' attribute from property '%s' into widget", debugName);
                }
                break;
            default:
                break;
            }
        }

        void WriteGUIValuesIntoProperty(std::size_t /*index*/, ControlType* widget, ValueType& instance, InstanceDataNode* /*node*/) override
        {
            instance = static_cast<ValueType>(widget->value());
        }

        bool ReadValuesIntoGUI(std::size_t /*index*/, ControlType* widget, const ValueType& instance, InstanceDataNode* /*node*/) override
        {
            widget->setValue(ToSigned64(instance));
            return false;
        }
    };
} // namespace VqToolsFramework
