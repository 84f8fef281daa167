#pragma once
// Booleans edit as a check box drawn as a toggle switch (the default editor
// of bool). The untyped check box handler takes fields of any other type that
// name the check box: it shows the switch, reads nothing into it and writes
// nothing back, while a click still asks for a write and ends an edit.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqCore/Memory/SystemAllocator.h>

#include <QObject>
#include <QWidget>

class QCheckBox;

namespace VqToolsFramework
{
    class PropertyCheckBoxCtrl : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyCheckBoxCtrl, VQ::SystemAllocator);

        explicit PropertyCheckBoxCtrl(QWidget* parent = nullptr);

        bool value() const;
        QCheckBox* GetCheckBox() const { return m_checkBox; }
        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder() {}
        void SetCheckBoxToolTip(const char* text);

    signals:
        void valueChanged(bool newValue);

    public slots:
        void setValue(bool val);

    protected slots:
        void onStateChanged(int value);

    private:
        QCheckBox* m_checkBox = nullptr;
    };

    //! What both check box handlers share: the widget, its reset and its two attributes.
    class CheckBoxHandlerCommon : public QObject
    {
        Q_OBJECT
    public:
        //! The check box's value set from data ("checkbox default value").
        static constexpr VQ::u32 CheckBoxDefaultValueId = 0x03F117E6;
        static constexpr VQ::u32 CheckBoxToolTipId = 0x1159EB78;
        static constexpr VQ::u32 HandlerName = 0x1E7B08ED; // "CheckBox"

    protected:
        QWidget* CreateGUICommon(QWidget* parent);
        static void ResetValueCommon(PropertyCheckBoxCtrl* widget);
        static void ConsumeAttributeCommon(PropertyCheckBoxCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName);
    };

    template<class ValueType>
    class PropertyCheckBoxHandlerCommon
        : public CheckBoxHandlerCommon
        , public PropertyHandler<ValueType, PropertyCheckBoxCtrl>
    {
    public:
        VQ::u32 GetHandlerName() const override { return HandlerName; }
        bool IsDefaultHandler() const override { return true; }
        QWidget* GetFirstInTabOrder(PropertyCheckBoxCtrl* widget) override { return widget->GetFirstInTabOrder(); }
        QWidget* GetLastInTabOrder(PropertyCheckBoxCtrl* widget) override { return widget->GetLastInTabOrder(); }
        void UpdateWidgetInternalTabbing(PropertyCheckBoxCtrl* widget) override { widget->UpdateTabOrder(); }
        void ConsumeAttribute(PropertyCheckBoxCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            ConsumeAttributeCommon(widget, attrib, attrValue, debugName);
        }
    };

    class BoolPropertyCheckBoxHandler : public PropertyCheckBoxHandlerCommon<bool>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(BoolPropertyCheckBoxHandler, VQ::SystemAllocator);

        QWidget* CreateGUI(QWidget* parent) override;
        bool ResetGUIToDefaults(PropertyCheckBoxCtrl* widget) override;
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyCheckBoxCtrl* widget, bool& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, PropertyCheckBoxCtrl* widget, const bool& instance, InstanceDataNode* node) override;
    };

    class CheckBoxGenericHandler
        : public CheckBoxHandlerCommon
        , public GenericPropertyHandler<PropertyCheckBoxCtrl>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(CheckBoxGenericHandler, VQ::SystemAllocator);

        QWidget* CreateGUI(QWidget* parent) override;
        bool ResetGUIToDefaults(PropertyCheckBoxCtrl* widget) override;
        VQ::u32 GetHandlerName() const override { return HandlerName; }
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyCheckBoxCtrl* widget, void* value, const VQ::Uuid& propertyType) override;
        bool ReadValueIntoGUI(std::size_t index, PropertyCheckBoxCtrl* widget, void* value, const VQ::Uuid& propertyType) override;
        void ConsumeAttribute(PropertyCheckBoxCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
    };

    //! The bool check box, then the untyped one.
    void RegisterCheckBoxHandlers();
} // namespace VqToolsFramework
