#pragma once
// The slider editor of float and double properties: a slider and a spin box
// over one value, with hard and soft limits, decimals and a curve midpoint.
// Every attribute pass starts from reset soft limits, so that limits of an
// earlier pass do not outlive the attributes that set them.

#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSpinCtrl.h>

#include <QObject>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace VqQtComponents
{
    class SliderDoubleCombo;
}

namespace VqToolsFramework
{
    class PropertyDoubleSliderCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyDoubleSliderCtrl, VQ::SystemAllocator);

        explicit PropertyDoubleSliderCtrl(QWidget* parent = nullptr);
        ~PropertyDoubleSliderCtrl() override;

        VqQtComponents::SliderDoubleCombo* GetSliderCombo() const { return m_sliderCombo; }
        double multiplier() const { return m_multiplier; }

    signals:
        void valueChanged(double newValue);
        void editingFinished();

    public slots:
        void setValue(double val);
        void setMinimum(double val);
        void setMaximum(double val);
        void setRange(double minimum, double maximum);
        void setStep(double val);
        void setMultiplier(double val);
        void setSoftMinimum(double val);
        void setSoftMaximum(double val);
        void setPrefix(QString val);
        void setSuffix(QString val);
        void setDecimals(int decimals);
        void setDisplayDecimals(int displayDecimals);
        void setCurveMidpoint(double midpoint);

        double minimum() const;
        double maximum() const;
        double step() const;
        double value() const;
        double softMinimum() const;
        double softMaximum() const;

        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder();
        void ClearSavedState();
        void onValueChange();

    protected:
        bool event(QEvent* event) override;

    private:
        VqQtComponents::SliderDoubleCombo* m_sliderCombo = nullptr;
        double m_multiplier = 1.0;
    };

    template<class ValueType>
    class DoubleSliderHandlerCommon : public PropertyHandler<ValueType, PropertyDoubleSliderCtrl>
    {
    public:
        VQ::u32 GetHandlerName() const override { return 0xCFC71007; } // "slider"
        void BeforeConsumeAttributes(PropertyDoubleSliderCtrl* widget, InstanceDataNode*) override { widget->ClearSavedState(); }
        QWidget* GetFirstInTabOrder(PropertyDoubleSliderCtrl* widget) override { return widget->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(PropertyDoubleSliderCtrl* widget) override { return widget->GetLastInTabOrder(); }
        void UpdateWidgetInternalTabbing(PropertyDoubleSliderCtrl* widget) override { widget->UpdateTabOrder(); }
        //! The editor may destroy the control when an edit ends, inside the key press or focus change that ended it.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }

        void WriteGUIValuesIntoProperty(std::size_t, PropertyDoubleSliderCtrl* widget, ValueType& instance, InstanceDataNode*) override
        {
            // Limits beyond the type let the combo hold values it has no room for: converting one would be undefined.
            constexpr double limit = std::numeric_limits<ValueType>::max();
            instance = static_cast<ValueType>(std::clamp(widget->value(), -limit, limit));
        }
        bool ReadValuesIntoGUI(std::size_t, PropertyDoubleSliderCtrl* widget, const ValueType& instance, InstanceDataNode*) override
        {
            const QSignalBlocker blocker(widget);
            widget->setValue(static_cast<double>(instance));
            return false;
        }
    };

    class doublePropertySliderHandler
        : public QObject
        , public DoubleSliderHandlerCommon<double>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(doublePropertySliderHandler, VQ::SystemAllocator);

        QWidget* CreateGUI(QWidget* parent) override;
        void ConsumeAttribute(PropertyDoubleSliderCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        bool ModifyTooltip(QWidget* widget, QString& toolTipString) override;

        //! The attributes the double and float sliders share.
        static void ConsumeAttributeCommon(PropertyDoubleSliderCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName);
    };

    class floatPropertySliderHandler
        : public QObject
        , public DoubleSliderHandlerCommon<float>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(floatPropertySliderHandler, VQ::SystemAllocator);

        QWidget* CreateGUI(QWidget* parent) override;
        void ConsumeAttribute(PropertyDoubleSliderCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        bool ModifyTooltip(QWidget* widget, QString& toolTipString) override;
    };

    //! The double and then the float slider handler.
    void RegisterDoubleSliderHandlers();
} // namespace VqToolsFramework
