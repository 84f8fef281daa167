#pragma once
// A string property chosen from a list ("StringList") rather than typed: the
// generic combo box with each string as both value and text, and "---" as a
// separator row. A value that is not among the choices shows no selection and
// is left as it is until the user picks one. GUI thread only.

#include <VqToolsFramework/UI/PropertyEditor/GenericComboBoxCtrl.h>

namespace VqToolsFramework
{
    class PropertyStringComboBoxCtrl : public GenericComboBoxCtrl<VQStd::string>
    {
        Q_OBJECT
    public:
        VQ_RTTI(PropertyStringComboBoxCtrl, "{886E5B2C-46F5-4046-B0A3-89C28CB28B38}", GenericComboBoxCtrl<VQStd::string>)

        explicit PropertyStringComboBoxCtrl(QWidget* parent = nullptr);

        //! One choice, or a separator row for "---".
        void Add(const VQStd::string& value);
        //! Replaces every choice and separator.
        void Add(const VQStd::vector<VQStd::string>& values);
        int GetCount() const;
        int GetCurrentIndex() const;
        void UpdateTabOrder() override;
    };

    template<class ValueType>
    class PropertyComboBoxHandlerCommon : public PropertyHandler<ValueType, PropertyStringComboBoxCtrl>
    {
    public:
        void ConsumeAttribute(PropertyStringComboBoxCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override;
    };

    class StringEnumPropertyComboBoxHandler
        : public QObject
        , public PropertyComboBoxHandlerCommon<VQStd::string>
    {
        Q_OBJECT
    public:
        VQ::u32 GetHandlerName() const override { return 0x858d0ae9; } // "ComboBox"
        bool IsDefaultHandler() const override { return false; }
        QWidget* CreateGUI(QWidget* parent) override;
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyStringComboBoxCtrl* widget, VQStd::string& instance, InstanceDataNode* node) override;
        //! Shows the first selected object's value only.
        bool ReadValuesIntoGUI(std::size_t index, PropertyStringComboBoxCtrl* widget, const VQStd::string& instance, InstanceDataNode* node) override;
        void UpdateWidgetInternalTabbing(PropertyStringComboBoxCtrl* widget) override { widget->UpdateTabOrder(); }
        //! The editor may destroy the control when an edit ends, inside the key press or click that chose the value.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }
    };

    void RegisterStringComboBoxHandler();
} // namespace VqToolsFramework
