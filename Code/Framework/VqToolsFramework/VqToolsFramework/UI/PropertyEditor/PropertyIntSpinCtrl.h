#pragma once
// The default editor of integer properties of every width: a spin box whose
// shown number is the stored value divided by a multiplier, so a field stored
// in tenths can be edited in whole units. The spin box reports a value only
// when an edit commits or an arrow steps it.

#include <VqToolsFramework/UI/PropertyEditor/PropertyIntCtrlCommon.h>

#include <VqCore/Memory/SystemAllocator.h>

#include <QObject>
#include <QWidget>

class QFocusEvent;

namespace VqQtComponents
{
    class SpinBox;
}

namespace VqToolsFramework
{
    class PropertyIntSpinCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyIntSpinCtrl, VQ::SystemAllocator);

        explicit PropertyIntSpinCtrl(QWidget* parent = nullptr);
        ~PropertyIntSpinCtrl() override;

        VqQtComponents::SpinBox* GetSpinBox() const { return m_spinBox; }

    public slots:
        void setValue(VQ::s64 val);
        void setMinimum(VQ::s64 val);
        void setMaximum(VQ::s64 val);
        void setStep(VQ::s64 val);
        //! Keeps the control's minimum, maximum, step and value while the spin box's numbers are rescaled. Must not be 0.
        void setMultiplier(VQ::s64 val);
        void setPrefix(QString val);
        void setSuffix(QString val);

        VQ::s64 value() const;
        VQ::s64 minimum() const;
        VQ::s64 maximum() const;
        VQ::s64 step() const;
        VQ::s64 multiplier() const { return m_multiplier; }

        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder();

    signals:
        void valueChanged(VQ::s64 newValue);
        void editingFinished();

    protected:
        bool event(QEvent* event) override;
        void focusInEvent(QFocusEvent* event) override;

    private slots:
        void onChildSpinboxValueChange(int value);

    private:
        VqQtComponents::SpinBox* m_spinBox = nullptr;
        VQ::s64 m_multiplier = 1;
    };

    class IntSpinBoxHandlerQObject : public QObject
    {
        Q_OBJECT
    };

    template<class ValueType>
    class IntSpinBoxHandler : public IntWidgetHandler<ValueType, PropertyIntSpinCtrl, IntSpinBoxHandlerQObject>
    {
    public:
        VQ_CLASS_ALLOCATOR(IntSpinBoxHandler, VQ::SystemAllocator);

        VQ::u32 GetHandlerName() const override { return 0xF3FD1C2D; } // "spinbox"
        bool IsDefaultHandler() const override { return true; }
    };

    //! The spin box handlers of the ten integer types, default handlers of each.
    void RegisterIntSpinBoxHandlers();
} // namespace VqToolsFramework
