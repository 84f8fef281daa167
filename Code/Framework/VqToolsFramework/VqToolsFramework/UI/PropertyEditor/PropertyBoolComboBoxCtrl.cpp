/*
 * Builds the two-entry combo box for bool fields and the handler that ties it to the property
 * editor. A changed choice travels from the control's valueChanged signal into WriteThenFinish,
 * and WriteGUIValuesIntoProperty copies the control's value into the field; ReadValuesIntoGUI goes
 * the other way. The order in which the constructor adds the entries matters beyond display,
 * because the label attributes address them by position.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqToolsFramework/UI/PropertyEditor/WriteThenFinish.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr VQ::u32 EditButtonCallbackId = 0x07949BC0;
        constexpr VQ::u32 EditButtonToolTipId = 0x7D2A04BD;
        constexpr VQ::u32 EditButtonVisibleId = 0xA623B354;
        constexpr VQ::u32 SetTrueLabelId = 0x9BF64857;
        constexpr VQ::u32 SetFalseLabelId = 0xABD9CB2F;
    } // namespace

    PropertyBoolComboBoxCtrl::PropertyBoolComboBoxCtrl(QWidget* parent)
        : GenericComboBoxCtrl<bool>(parent)
    {
        // An empty combo box selects the first entry it is given and signals that as a change; the
        // blocker keeps this quiet until the constructor ends.
        const QSignalBlocker blocker(GetComboBox());
        AddElement({ false, "False" });
        AddElement({ true, "True" });
    }

    void PropertyBoolComboBoxCtrl::UpdateTabOrder()
    {
        setTabOrder(GetFirstInTabOrder(), GetLastInTabOrder());
    }

    QWidget* BoolPropertyComboBoxHandler::CreateGUI(QWidget* parent)
    {
        auto* control = new PropertyBoolComboBoxCtrl(parent);
        // The handler is the connection's context object, so Qt drops the connection when either
        // side is destroyed and the lambda can't run with a dead control.
        connect(control, &GenericComboBoxCtrlBase::valueChanged, this,
            [control](const VQStd::string&) { PropertyEditorDetail::WriteThenFinish(control); });
        return control;
    }

    void BoolPropertyComboBoxHandler::ConsumeAttribute(
        PropertyBoolComboBoxCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* /*debugName*/)
    {
        using Function = VQ::AttributeFunction<PropertyBoolComboBoxCtrl::EditOutcome(bool)>;
        VQStd::string text;
        bool flag = false;
        switch (attrib)
        {
        case EditButtonCallbackId:
            if (auto* attribute = attrValue->GetAttribute())
            {
                // Only a callback of the signature EditOutcome(bool) is accepted; for any other
                // the result is null and the edit button's callback stays as it was.
                if (auto* function = static_cast<Function*>(attribute->RTTI_AddressOf(Function::TYPEINFO_Uuid())))
                {
                    void* instance = attrValue->GetInstance();
                    // The lambda holds plain pointers and owns neither the attribute nor the
                    // instance, so both must outlive the callback.
                    widget->SetEditButtonCallback([function, instance](bool value) { return function->Invoke(instance, value); });
                }
            }
            break;
        case EditButtonToolTipId:
            if (attrValue->ReadText(text))
            {
                widget->GetEditButton()->setToolTip(QString::fromUtf8(text.c_str()));
            }
            break;
        case EditButtonVisibleId:
            if (attrValue->Read(flag))
            {
                widget->GetEditButton()->setVisible(flag);
            }
            break;
        case SetTrueLabelId:
            if (attrValue->ReadText(text))
            {
                // Position 1 is the true entry because the constructor adds it second. With the
                // text "On" the entry reads "On", yet choosing it still means true.
                widget->GetComboBox()->setItemText(1, QString::fromUtf8(text.c_str()));
            }
            break;
        case SetFalseLabelId:
            if (attrValue->ReadText(text))
            {
                widget->GetComboBox()->setItemText(0, QString::fromUtf8(text.c_str()));
            }
            break;
        default:
            break;
        }
    }

    void BoolPropertyComboBoxHandler::WriteGUIValuesIntoProperty(std::size_t, PropertyBoolComboBoxCtrl* widget, bool& instance, InstanceDataNode*)
    {
        instance = widget->value();
    }

    bool BoolPropertyComboBoxHandler::ReadValuesIntoGUI(std::size_t, PropertyBoolComboBoxCtrl* widget, const bool& instance, InstanceDataNode*)
    {
        widget->setValue(instance);
        return false;
    }

    void RegisterBoolComboBoxHandler()
    {
        BuiltInPropertyHandlers::Register(new BoolPropertyComboBoxHandler());
    }
} // namespace VqToolsFramework
