#pragma once
// Booleans edit in a two-entry combo box, "False" then "True", built on the
// generic combo box with its optional edit button; a field may relabel the
// entries without changing their values.

#include <VqToolsFramework/UI/PropertyEditor/GenericComboBoxCtrl.h>

#include <VqCore/Memory/SystemAllocator.h>

namespace VqToolsFramework
{
    class PropertyBoolComboBoxCtrl : public GenericComboBoxCtrl<bool>
    {
        Q_OBJECT
    public:
        VQ_RTTI(PropertyBoolComboBoxCtrl, "{44255BDF-38E1-43E1-B920-2F5118B66996}", GenericComboBoxCtrl<bool>)
        VQ_CLASS_ALLOCATOR(PropertyBoolComboBoxCtrl, VQ::SystemAllocator);

        explicit PropertyBoolComboBoxCtrl(QWidget* parent = nullptr);
        ~PropertyBoolComboBoxCtrl() override = default;

        void UpdateTabOrder() override;
    };

    class BoolPropertyComboBoxHandler
        : public QObject
        , public PropertyHandler<bool, PropertyBoolComboBoxCtrl>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(BoolPropertyComboBoxHandler, VQ::SystemAllocator);

        VQ::u32 GetHandlerName() const override { return 0x858D0AE9; } // "ComboBox"
        void UpdateWidgetInternalTabbing(PropertyBoolComboBoxCtrl* widget) override { widget->UpdateTabOrder(); }
        QWidget* CreateGUI(QWidget* parent) override;
        void ConsumeAttribute(PropertyBoolComboBoxCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyBoolComboBoxCtrl* widget, bool& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, PropertyBoolComboBoxCtrl* widget, const bool& instance, InstanceDataNode* node) override;
        //! The editor may destroy the control when an edit ends, inside the key press or click that chose the value.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }
    };

    void RegisterBoolComboBoxHandler();
} // namespace VqToolsFramework
