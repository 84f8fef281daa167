#pragma once
// Checksums edit as hexadecimal text: "0x" and up to eight hex digits. The
// value follows every complete valid edit and reaches the property when the
// field loses focus, where the text also returns to its canonical eight-digit
// form. Crc32 fields get this editor by default; unsigned int fields that
// name the crc handler get it too.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QObject>
#include <QWidget>

class QLineEdit;

namespace VqToolsFramework
{
    class PropertyCRCCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyCRCCtrl, VQ::SystemAllocator);

        explicit PropertyCRCCtrl(QWidget* parent = nullptr);
        ~PropertyCRCCtrl() override;

        VQ::u32 value() const { return m_currentValue; }
        //! Whether the user typed or pasted into the field during the edit that ended last.
        bool EditedByUser() const { return m_editedByUser; }
        //! Shows the value as "0x" and eight lower-case hex digits.
        void UpdateValueText();
        QLineEdit* GetLineEdit() const { return m_lineEdit; }
        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder() {}

    signals:
        void valueChanged(VQ::u32 newValue);
        void finishedEditing(VQ::u32 newValue);

    public slots:
        void setValue(VQ::u32 value);
        void onLineEditChange(const QString& text);

    protected:
        bool event(QEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        QLineEdit* m_lineEdit = nullptr;
        VQ::u32 m_currentValue = 0;
        bool m_editedByUser = false;
    };

    template<class ValueType>
    class CRC32HandlerCommon : public PropertyHandler<ValueType, PropertyCRCCtrl>
    {
    public:
        VQ::u32 GetHandlerName() const override { return 0x7C6287FD; } // "crc"
        QWidget* GetFirstInTabOrder(PropertyCRCCtrl* widget) override { return widget->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(PropertyCRCCtrl* widget) override { return widget->GetLastInTabOrder(); }
        void ConsumeAttribute(PropertyCRCCtrl*, VQ::u32, PropertyAttributeReader*, const char*) override {}
        //! The editor may destroy the control when an edit ends, inside the focus change that ended it.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }

        void WriteGUIValuesIntoProperty(std::size_t, PropertyCRCCtrl* widget, ValueType& instance, InstanceDataNode*) override
        {
            instance = ValueType(widget->value());
        }
        bool ReadValuesIntoGUI(std::size_t, PropertyCRCCtrl* widget, const ValueType& instance, InstanceDataNode*) override
        {
            widget->setValue(static_cast<VQ::u32>(instance));
            return false;
        }

    protected:
        template<class Handler>
        static QWidget* CreateControl(Handler* handler, QWidget* parent)
        {
            auto* control = new PropertyCRCCtrl(parent);
            QObject::connect(control, &PropertyCRCCtrl::finishedEditing, handler,
                [control]()
                {
                    // The field ends an edit whenever the focus leaves it and shows the first selected object's
                    // checksum only: an untouched field written back would give every object that checksum.
                    if (control->EditedByUser())
                    {
                        PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, control);
                    }
                    PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::OnEditingFinished, control);
                });
            return control;
        }
    };

    class U32CRCHandler
        : public QObject
        , public CRC32HandlerCommon<unsigned int>
    {
    public:
        VQ_CLASS_ALLOCATOR(U32CRCHandler, VQ::SystemAllocator);
        QWidget* CreateGUI(QWidget* parent) override { return CreateControl(this, parent); }
    };

    class CRC32Handler
        : public QObject
        , public CRC32HandlerCommon<VQ::Crc32>
    {
    public:
        VQ_CLASS_ALLOCATOR(CRC32Handler, VQ::SystemAllocator);
        bool IsDefaultHandler() const override { return true; }
        QWidget* CreateGUI(QWidget* parent) override { return CreateControl(this, parent); }
    };

    //! The unsigned int handler, then the Crc32 default handler.
    void RegisterCrcHandler();
} // namespace VqToolsFramework
