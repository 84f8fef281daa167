#pragma once
// The default editor of float and double properties: one styled spin box.
// The handler shows the stored value times a multiplier and stores the shown
// value divided by it. Values within a few units in the last place of an
// integer are shown and reported as that integer, so that float noise does
// not reach the field.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/Memory/SystemAllocator.h>

#include <QObject>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <limits>

class QFocusEvent;

namespace VqQtComponents
{
    class DoubleSpinBox;
}

namespace VqToolsFramework
{
    class PropertyDoubleSpinCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyDoubleSpinCtrl, VQ::SystemAllocator);

        explicit PropertyDoubleSpinCtrl(QWidget* parent = nullptr);
        ~PropertyDoubleSpinCtrl() override;

        double value() const;
        double minimum() const;
        double maximum() const;
        double step() const;
        double multiplier() const { return m_multiplier; }
        int GetDefaultDecimals() const { return m_defaultDecimals; }
        int GetDefaultDisplayDecimals() const { return m_defaultDisplayDecimals; }
        VqQtComponents::DoubleSpinBox* GetSpinBox() const { return m_spinBox; }
        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder() {}
        //! Whether the values shown from now on report their clamped form; off while the field shows one of several
        //! objects, whose others the report would be written into too.
        void SetClampedValueReported(bool reported) { m_clampedValueReported = reported; }

    signals:
        void valueChanged(double newValue);
        void editingFinished();

    public slots:
        //! Shows the value without a signal; a value outside the range is shown clamped and the clamped value is
        //! reported on the next turn of the event loop, so that the field is brought into the range.
        void setValue(double val);
        void setMinimum(double val);
        void setMaximum(double val);
        void setStep(double val);
        void setMultiplier(double val);
        void setPrefix(QString val);
        void setSuffix(QString val);
        void setDecimals(int precision);
        void setDisplayDecimals(int displayDecimals);

    protected slots:
        void onChildSpinboxValueChange(double value);

    protected:
        bool event(QEvent* event) override;
        void focusInEvent(QFocusEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;

    private:
        VqQtComponents::DoubleSpinBox* m_spinBox = nullptr;
        double m_multiplier = 1.0;
        //! Counts the values shown, so that a clamped value's deferred write knows whether another came since.
        unsigned m_shownValues = 0;
        bool m_clampedValueReported = true;
        int m_defaultDecimals = 0;
        int m_defaultDisplayDecimals = 0;
    };

    namespace DoubleHandlerDetail
    {
        //! x, or the integer it lies within the rounding tolerance of.
        double SnapToInteger(double x);
        //! Whether a and b lie within the rounding tolerance of each other.
        bool IsClose(double a, double b);
        //! "[min, max]" appended to the tooltip, with "-INF" and "INF" at or beyond the limits.
        void AppendRange(QString& toolTip, double minimum, double maximum, double lowerLimit, double upperLimit, const char* context);
        //! A number read as a double; false when the attribute holds none.
        bool ReadNumber(PropertyAttributeReader* reader, double& value);
        //! The reads of the double controls' attributes. When the value cannot be read they warn "Failed to read
        //! '<attribute>' attribute from property '<debugName>' into <control>", once per attribute and control kind.
        bool ReadNumberOrWarn(PropertyAttributeReader* reader, double& value, const char* attribute, const char* control, const char* debugName);
        bool ReadIntegerOrWarn(PropertyAttributeReader* reader, int& value, const char* attribute, const char* control, const char* debugName);
        bool ReadTextOrWarn(PropertyAttributeReader* reader, QString& value, const char* attribute, const char* control, const char* debugName);
    } // namespace DoubleHandlerDetail

    template<class ValueType>
    class DoubleSpinBoxHandlerCommon : public PropertyHandler<ValueType, PropertyDoubleSpinCtrl>
    {
    public:
        static constexpr double Limit = std::numeric_limits<ValueType>::max();

        VQ::u32 GetHandlerName() const override { return 0xF3FD1C2D; } // "spinbox"
        bool IsDefaultHandler() const override { return true; }
        QWidget* GetFirstInTabOrder(PropertyDoubleSpinCtrl* widget) override { return widget->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(PropertyDoubleSpinCtrl* widget) override { return widget->GetLastInTabOrder(); }
        void UpdateWidgetInternalTabbing(PropertyDoubleSpinCtrl* widget) override { widget->UpdateTabOrder(); }
        //! The editor may destroy the control when an edit ends, inside the key press or focus change that ended it.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }

        void WriteGUIValuesIntoProperty(std::size_t, PropertyDoubleSpinCtrl* widget, ValueType& instance, InstanceDataNode*) override
        {
            // A quotient beyond the type is held at its end: converting it would be undefined.
            instance = static_cast<ValueType>(std::clamp(widget->value() / widget->multiplier(), -Limit, Limit));
        }
        bool ReadValuesIntoGUI(std::size_t, PropertyDoubleSpinCtrl* widget, const ValueType& instance, InstanceDataNode* node) override
        {
            // Only the first selected object is shown: its clamped value is no value for the others.
            widget->SetClampedValueReported(!node || node->GetNumInstances() <= 1);
            widget->setValue(static_cast<double>(instance) * widget->multiplier());
            return false;
        }
    };

    class doublePropertySpinboxHandler
        : public QObject
        , public DoubleSpinBoxHandlerCommon<double>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(doublePropertySpinboxHandler, VQ::SystemAllocator);

        QWidget* CreateGUI(QWidget* parent) override;
        void ConsumeAttribute(PropertyDoubleSpinCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        bool ResetGUIToDefaults(PropertyDoubleSpinCtrl* widget) override;
        bool ModifyTooltip(QWidget* widget, QString& toolTipString) override;

        //! The attributes the double and float spin boxes share.
        static void ConsumeAttributeCommon(PropertyDoubleSpinCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName);
        static void ResetGUIToDefaultsCommon(PropertyDoubleSpinCtrl* widget);
    };

    class floatPropertySpinboxHandler
        : public QObject
        , public DoubleSpinBoxHandlerCommon<float>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(floatPropertySpinboxHandler, VQ::SystemAllocator);

        QWidget* CreateGUI(QWidget* parent) override;
        void ConsumeAttribute(PropertyDoubleSpinCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        bool ResetGUIToDefaults(PropertyDoubleSpinCtrl* widget) override;
        bool ModifyTooltip(QWidget* widget, QString& toolTipString) override;
    };

    //! The double and then the float spin box handler, default handlers of their types.
    void RegisterDoubleSpinBoxHandlers();
} // namespace VqToolsFramework
