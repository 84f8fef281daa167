/*
 * Splits the work between a plain widget and a thin handler template. The shared IntWidgetHandler
 * creates the control, sets its range from the value type, moves values both ways and turns the
 * control's two signals into write and finish requests. The template here adds only the soft range
 * attributes and passes the others to that base.
 */
#pragma once
// The slider editor of integer properties: a spin box and a slider over one
// int value, with a soft range that bounds only the slider. A field gets it by
// naming the slider handler. The multiplier is kept for callers that ask for
// it; the slider's value is never scaled.

#include <VqToolsFramework/UI/PropertyEditor/PropertyIntCtrlCommon.h>

#include <VqCore/Memory/SystemAllocator.h>

#include <QObject>
#include <QWidget>

namespace VqQtComponents
{
    class SliderCombo;
}

namespace VqToolsFramework
{
    // Supplies the member names that IntWidgetHandler calls, so renaming one breaks the template.
    // Callers may pass any 64-bit number; the value, limits and step are clamped to int before
    // they reach the combo.
    class PropertyIntSliderCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyIntSliderCtrl, VQ::SystemAllocator);

        explicit PropertyIntSliderCtrl(QWidget* parent = nullptr);
        ~PropertyIntSliderCtrl() override;

        VqQtComponents::SliderCombo* GetSliderCombo() const { return m_sliderCombo; }

    public slots:
        void setValue(VQ::s64 val);
        void setMinimum(VQ::s64 val);
        void setMaximum(VQ::s64 val);
        void setStep(VQ::s64 val);
        void setMultiplier(VQ::s64 val);
        void setSoftMinimum(VQ::s64 val);
        void setSoftMaximum(VQ::s64 val);
        void setPrefix(QString val);
        void setSuffix(QString val);

        VQ::s64 minimum() const;
        VQ::s64 maximum() const;
        VQ::s64 step() const;
        VQ::s64 multiplier() const { return m_multiplier; }
        VQ::s64 value() const;
        VQ::s64 softMinimum() const;
        VQ::s64 softMaximum() const;

        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder();

    signals:
        // Follows changes reported by the combo. The setValue, setMinimum, setMaximum and setStep
        // slots block those reports, so calling them does not emit it.
        void valueChanged(VQ::s64 newValue);
        void editingFinished();

    protected:
        bool event(QEvent* event) override;

    private slots:
        void onValueChange();

    private:
        // Created in the constructor and used without a null check everywhere else.
        VqQtComponents::SliderCombo* m_sliderCombo = nullptr;
        VQ::s64 m_multiplier = 1;
    };

    // Carries Q_OBJECT for the handlers, since Qt's meta-object compiler does not support the
    // macro in a class template. IntWidgetHandler derives from it and so can serve as context in
    // connect.
    class IntSliderHandlerQObject : public QObject
    {
        Q_OBJECT
    };

    template<class ValueType>
    class IntSliderHandler : public IntWidgetHandler<ValueType, PropertyIntSliderCtrl, IntSliderHandlerQObject>
    {
        using Common = IntWidgetHandler<ValueType, PropertyIntSliderCtrl, IntSliderHandlerQObject>;

    public:
        VQ_CLASS_ALLOCATOR(IntSliderHandler, VQ::SystemAllocator);

        VQ::u32 GetHandlerName() const override { return 0xCFC71007; } // "slider"

        void ConsumeAttribute(PropertyIntSliderCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            // Filled by Read and used only when that succeeds; on failure the soft limit stays as
            // it was.
            VQ::s64 number = 0;
            if (attrib == HandlerAttributes::SoftMin)
            {
                if (attrValue->Read(number))
                {
                    widget->setSoftMinimum(GetSafeAttributeValue<ValueType>(number, debugName, "SoftMin"));
                }
                else
                {
                    // A static in a template member exists once per value type, so the warning can
                    // appear once for each type, separately from the one for SoftMax.
                    static bool warned = false;
                    IntHandlerDetail::WarnUnreadable(warned, "Failed to read 'SoftMin' attribute from property '%s' into Slider", debugName);
                }
            }
            else if (attrib == HandlerAttributes::SoftMax)
            {
                if (attrValue->Read(number))
                {
                    // Clamped to the value type's range first: a SoftMax of 300 on an unsigned
                    // char is reported and becomes 255.
                    widget->setSoftMaximum(GetSafeAttributeValue<ValueType>(number, debugName, "SoftMax"));
                }
                else
                {
                    static bool warned = false;
                    IntHandlerDetail::WarnUnreadable(warned, "Failed to read 'SoftMax' attribute from property '%s' into Slider", debugName);
                }
            }
            else
            {
                // The soft attributes must be caught above, because the shared switch has no case
                // for them and would drop them silently.
                Common::ConsumeAttribute(widget, attrib, attrValue, debugName);
            }
        }
    };

    //! The slider handlers of the integer types except long and unsigned long.
    void RegisterIntSliderHandlers();
} // namespace VqToolsFramework
