/*
 * Shows a string property as a combo box and carries the user's choice back into the object. The
 * handler creates the control, ConsumeAttribute sets it up from the property's attributes,
 * ReadValuesIntoGUI shows the current string and WriteGUIValuesIntoProperty copies the shown one
 * back. Filling the list is silent, because both Add methods block the combo box's signals; a
 * changed value leaves through valueChanged, which starts the write and ends the edit.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyStringComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqToolsFramework/UI/PropertyEditor/WriteThenFinish.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework
{
    PropertyStringComboBoxCtrl::PropertyStringComboBoxCtrl(QWidget* parent)
        : GenericComboBoxCtrl<VQStd::string>(parent)
    {
    }

    void PropertyStringComboBoxCtrl::Add(const VQStd::string& value)
    {
        // QComboBox makes the first item added to an empty box the current one and signals it.
        // Without the blocker, merely filling the list could pass for a choice and be written to
        // the property.
        const QSignalBlocker blocker(GetComboBox());
        if (value == "---")
        {
            GetComboBox()->insertSeparator(GetComboBox()->count());
            return;
        }
        AddElement({ value, value });
    }

    void PropertyStringComboBoxCtrl::Add(const VQStd::vector<VQStd::string>& values)
    {
        {
            const QSignalBlocker blocker(GetComboBox());
            ClearEntries();
            GetComboBox()->clear();
        }
        for (const VQStd::string& value : values)
        {
            Add(value);
        }
    }

    // Separators are rows of the combo box too: after adding "a", "---" and "b" to an empty box
    // the count is 3 and "b" has index 2.
    int PropertyStringComboBoxCtrl::GetCount() const
    {
        return GetComboBox()->count();
    }

    // Is -1 while no row is selected.
    int PropertyStringComboBoxCtrl::GetCurrentIndex() const
    {
        return GetComboBox()->currentIndex();
    }

    void PropertyStringComboBoxCtrl::UpdateTabOrder()
    {
        if (GetFirstInTabOrder() != GetLastInTabOrder())
        {
            setTabOrder(GetFirstInTabOrder(), GetLastInTabOrder());
        }
    }

    // Handles one attribute per call; an id that is not listed leaves the widget as it is.
    template<class ValueType>
    void PropertyComboBoxHandlerCommon<ValueType>::ConsumeAttribute(
        PropertyStringComboBoxCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        if (!widget || !attrValue)
        {
            return;
        }
        const char* name = debugName ? debugName : "";
        using Callback = VQ::AttributeFunction<PropertyStringComboBoxCtrl::EditOutcome(VQStd::string)>;
        switch (attrib)
        {
        case 0x07949bc0: // EditButtonCallback
            if (VQ::Attribute* attribute = attrValue->GetAttribute())
            {
                // The cast gives null for an attribute of another signature, which is then
                // ignored: the button keeps the callback it had.
                if (auto* function = static_cast<Callback*>(attribute->RTTI_AddressOf(Callback::TYPEINFO_Uuid())))
                {
                    // Fetched now because the reader is not kept. The lambda holds two raw
                    // pointers, so the attribute and the instance must outlive the callback.
                    void* instance = attrValue->GetInstance();
                    widget->SetEditButtonCallback([function, instance](VQStd::string value) { return function->Invoke(instance, value); });
                }
            }
            break;
        case 0x7d2a04bd: // EditButtonToolTip
        {
            VQStd::string text;
            if (attrValue->ReadText(text))
            {
                widget->GetEditButton()->setToolTip(QString::fromUtf8(text.c_str()));
            }
            break;
        }
        case 0x7ee76669: // ComboBoxEditable
        {
            bool editable = false;
            if (attrValue->Read(editable))
            {
                widget->GetComboBox()->setEditable(editable);
            }
            else
            {
                // The flag doubles as the condition of the warning: false reports the first
                // failure, true silences the later ones, for whichever property they occur.
                static bool warned = false;
                VQ_Warning("VqToolsFramework", warned, "Failed to read 'EditableCombBox' attribute from property '%s' into string combo box", name);
                warned = true;
            }
            break;
        }
        case 0xa623b354: // EditButtonVisible
        {
            bool visible = false;
            if (attrValue->Read(visible))
            {
                widget->GetEditButton()->setVisible(visible);
            }
            break;
        }
        case 0xdf80b99c: // StringList
        {
            VQStd::vector<VQStd::string> values;
            if (attrValue->Read(values))
            {
                widget->Add(values);
            }
            else
            {
                static bool warned = false;
                VQ_Warning("VqToolsFramework", warned,
                    "Failed to read 'StringList' attribute from property '%s' into string combo box. Expected string vector.", name);
                warned = true;
            }
            break;
        }
        default:
            break;
        }
    }

    // The header only declares ConsumeAttribute, so the string version has to be instantiated
    // here, where its body is visible, for other source files to link against it.
    template class PropertyComboBoxHandlerCommon<VQStd::string>;

    QWidget* StringEnumPropertyComboBoxHandler::CreateGUI(QWidget* parent)
    {
        auto* control = new PropertyStringComboBoxCtrl(parent);
        // The control is the sender, so the connection ends with it and the captured pointer is
        // not used afterwards.
        connect(control, &GenericComboBoxCtrlBase::valueChanged, this,
            [control](const VQStd::string&) { PropertyEditorDetail::WriteThenFinish(control); });
        return control;
    }

    void StringEnumPropertyComboBoxHandler::WriteGUIValuesIntoProperty(
        std::size_t /*index*/, PropertyStringComboBoxCtrl* widget, VQStd::string& instance, InstanceDataNode* /*node*/)
    {
        instance = widget->value();
    }

    bool StringEnumPropertyComboBoxHandler::ReadValuesIntoGUI(
        std::size_t /*index*/, PropertyStringComboBoxCtrl* widget, const VQStd::string& instance, InstanceDataNode* /*node*/)
    {
        widget->setValue(instance);
        return false;
    }

    void RegisterStringComboBoxHandler()
    {
        BuiltInPropertyHandlers::Register(new StringEnumPropertyComboBoxHandler());
    }
} // namespace VqToolsFramework
