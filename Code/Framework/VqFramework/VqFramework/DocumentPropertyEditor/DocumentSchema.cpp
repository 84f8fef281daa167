#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/string/fixed_string.h>

#include <deque>

namespace VQ::DocumentPropertyEditor::Nodes
{
    namespace Internal
    {
        std::string_view NumericEditorName(std::string_view typeName)
        {
            // Node-based storage: the views handed out stay valid for the life of the process.
            static std::deque<VQStd::basic_fixed_string<char, 512>> s_names;
            auto& name = s_names.emplace_back("NumericEditor<");
            name.append(typeName.data(), typeName.size());
            name += '>';
            return std::string_view(name.data(), name.size());
        }
    } // namespace Internal

    bool Adapter::CanAddToParentNode(const Dom::Value&)
    {
        return false;
    }

    bool Adapter::CanBeParentToValue(const Dom::Value& value)
    {
        return value.IsNode() && value.GetNodeName() == GetNodeTypeName<Row>();
    }

    bool Row::CanAddToParentNode(const Dom::Value& parent)
    {
        // Asked of any value: one that is no node has no name to read and is neither parent.
        if (!parent.IsNode())
        {
            return false;
        }
        const VQ::Name parentName = parent.GetNodeName();
        return parentName == GetNodeTypeName<Row>() || parentName == GetNodeTypeName<Adapter>();
    }

    bool Row::CanBeParentToValue(const Dom::Value& value)
    {
        return value.IsNode();
    }

    const AttributeDefinition<PropertyVisibility> NodeWithVisiblityControl::Visibility{ "Visibility" };
    const AttributeDefinition<bool> NodeWithVisiblityControl::ReadOnly{ "ReadOnly" };
    const AttributeDefinition<VQStd::string_view> NodeWithVisiblityControl::NameLabelOverride{ "NameLabelOverride" };
    const AttributeDefinition<VQStd::string_view> NodeWithVisiblityControl::SetTrueLabel{ "SetTrueLabel" };
    const AttributeDefinition<VQStd::string_view> NodeWithVisiblityControl::SetFalseLabel{ "SetFalseLabel" };
    const AttributeDefinition<bool> NodeWithVisiblityControl::Disabled{ "Disabled" };
    const AttributeDefinition<bool> NodeWithVisiblityControl::AncestorDisabled{ "AncestorDisabled" };

    const CallbackAttributeDefinition<void(DocumentAdapterPtr*, Dom::Path)> Adapter::QueryKey{ "QueryKey" };
    const CallbackAttributeDefinition<void(DocumentAdapterPtr*, Dom::Path)> Adapter::AddContainerKey{ "AddContainerKey" };
    const CallbackAttributeDefinition<void(Dom::Path)> Adapter::RejectContainerKey{ "RejectContainerKey" };
    const CallbackAttributeDefinition<void(bool, Dom::Path)> Adapter::SetNodeDisabled{ "SetDisabled" };
    const CallbackAttributeDefinition<void(VQStd::shared_ptr<VQStd::vector<const Serialize::ClassData*>>*, Dom::Path)>
        Adapter::QuerySubclass{ "QuerySubclass" };
    const CallbackAttributeDefinition<void(const Serialize::ClassData*, Dom::Path)> Adapter::AddContainerSubclass{ "AddContainerSubclass" };

    const AttributeDefinition<bool> Row::AutoExpand{ "AutoExpand" };
    const AttributeDefinition<bool> Row::ForceAutoExpand{ "ForceAutoExpand" };

    const AttributeDefinition<VQStd::string_view> Label::Value{ "Value" };
    const AttributeDefinition<VQStd::string_view> Label::ValueText{ "ValueText" };

    const CallbackAttributeDefinition<void(const Dom::Value&, ValueChangeType)> PropertyEditor::OnChanged{ "OnChanged" };
    const AttributeDefinition<VQStd::string_view> PropertyEditor::Type{ "Type" };
    const AttributeDefinition<Dom::Value> PropertyEditor::Value{ "Value" };
    const TypeIdAttributeDefinition PropertyEditor::ValueType{ "ValueType" };
    const TypeIdAttributeDefinition PropertyEditor::EnumType{ "EnumType" };
    const TypeIdAttributeDefinition PropertyEditor::EnumUnderlyingType{ "EnumUnderlyingType" };
    const GenericValueAttributeDefinition<u64> PropertyEditor::InternalEnumValueKey{ "EnumValueKey" };
    const CallbackAttributeDefinition<PropertyRefreshLevel()> PropertyEditor::ChangeNotify{ "ChangeNotify" };
    const CallbackAttributeDefinition<Outcome<void, VQStd::string>(void*, Uuid)> PropertyEditor::ChangeValidate{ "ChangeValidate" };
    const AttributeDefinition<u64> PropertyEditor::ValueHashed{ "ValueHashed" };
    const AttributeDefinition<Dom::Value> PropertyEditor::ParentValue{ "ParentValue" };
    const CallbackAttributeDefinition<void(PropertyRefreshLevel)> PropertyEditor::RequestTreeUpdate{ "RequestTreeUpdate" };
    const AttributeDefinition<bool> PropertyEditor::SharePriorColumn{ "SharePriorColumn" };
    const AttributeDefinition<VQStd::string_view> PropertyEditor::Description{ "Description" };
    const AttributeDefinition<bool> PropertyEditor::UseMinimumWidth{ "UseMinimumWidth" };
    const AttributeDefinition<PropertyEditor::Align> PropertyEditor::Alignment{ "Alignment" };
    template<class T>
    const GenericValueAttributeDefinition<T> PropertyEditor::GenericValue{ "GenericValue" };
    template<class T>
    const GenericValueListAttributeDefinition<T> PropertyEditor::GenericValueList{ "GenericValueList" };

#define VQ_DPE_GENERIC_VALUE_TYPE(T)                                                      \
    template const GenericValueAttributeDefinition<T> PropertyEditor::GenericValue<T>;    \
    template const GenericValueListAttributeDefinition<T> PropertyEditor::GenericValueList<T>;
    VQ_DPE_GENERIC_VALUE_TYPE(char)
    VQ_DPE_GENERIC_VALUE_TYPE(signed char)
    VQ_DPE_GENERIC_VALUE_TYPE(unsigned char)
    VQ_DPE_GENERIC_VALUE_TYPE(short)
    VQ_DPE_GENERIC_VALUE_TYPE(unsigned short)
    VQ_DPE_GENERIC_VALUE_TYPE(int)
    VQ_DPE_GENERIC_VALUE_TYPE(unsigned int)
    VQ_DPE_GENERIC_VALUE_TYPE(long long)
    VQ_DPE_GENERIC_VALUE_TYPE(unsigned long long)
    VQ_DPE_GENERIC_VALUE_TYPE(Crc32)
    VQ_DPE_GENERIC_VALUE_TYPE(bool)
    VQ_DPE_GENERIC_VALUE_TYPE(VQStd::string)
#undef VQ_DPE_GENERIC_VALUE_TYPE

    const CallbackAttributeDefinition<void()> Container::AddNotify{ "AddNotify" };
    const CallbackAttributeDefinition<void(std::size_t)> Container::RemoveNotify{ "RemoveNotify" };
    const CallbackAttributeDefinition<void()> Container::ClearNotify{ "ClearNotify" };
    const AttributeDefinition<bool> Container::ContainerCanBeModified{ "ContainerCanBeModified" };
    const CallbackAttributeDefinition<VQStd::string(std::size_t)> Container::IndexedChildNameLabelOverride{ "IndexedChildNameLabelOverride" };

    const NamedCrcAttributeDefinition UIElement::Handler{ "Handler" };

    template<class T>
    const std::string_view NumericEditor<T>::Name = Internal::NumericEditorName(VqTypeInfo<T>::Name());
    template<class T>
    const AttributeDefinition<T> NumericEditor<T>::Min{ "Min" };
    template<class T>
    const AttributeDefinition<T> NumericEditor<T>::Max{ "Max" };
    template<class T>
    const AttributeDefinition<T> NumericEditor<T>::Step{ "Step" };
    template<class T>
    const AttributeDefinition<VQStd::string_view> NumericEditor<T>::Suffix{ "Suffix" };
    template<class T>
    const AttributeDefinition<T> NumericEditor<T>::SoftMin{ "SoftMin" };
    template<class T>
    const AttributeDefinition<T> NumericEditor<T>::SoftMax{ "SoftMax" };
    template<class T>
    const AttributeDefinition<int> NumericEditor<T>::Decimals{ "Decimals" };
    template<class T>
    const AttributeDefinition<int> NumericEditor<T>::DisplayDecimals{ "DisplayDecimals" };
    template struct NumericEditor<double>;
    template struct NumericEditor<s64>;
    template struct NumericEditor<u64>;
    template struct NumericEditor<Dom::Value>;

    const AttributeDefinition<VQStd::string_view> Button::ButtonText{ "ButtonText" };
    const CallbackAttributeDefinition<void()> GenericButton::OnActivate{ "OnActivate" };
    const AttributeDefinition<VQStd::string_view> GenericButton::ButtonText{ "ButtonText" };
    const AttributeDefinition<ContainerAction> ContainerActionButton::Action{ "Action" };
    const AttributeDefinition<s64> ContainerActionButton::ContainerIndex{ "ContainerIndex" };
    const AttributeDefinition<VQStd::vector<VQStd::string>> ComboBox::StringList{ "StringList" };
    const AttributeDefinition<VQStd::string_view> LineEdit::PlaceholderText{ "PlaceholderText" };
    const AttributeDefinition<VQStd::string_view> MultiLineEdit::PlaceholderText{ "PlaceholderText" };

    namespace
    {
        template<class Editor>
        void RegisterNumericEditor(PropertyEditorSystemInterface* system)
        {
            system->RegisterPropertyEditor<Editor>();
            system->RegisterNodeAttribute<Editor>(Editor::Min);
            system->RegisterNodeAttribute<Editor>(Editor::Max);
            system->RegisterNodeAttribute<Editor>(Editor::Step);
            system->RegisterNodeAttribute<Editor>(Editor::Suffix);
            system->RegisterNodeAttribute<Editor>(Editor::SoftMin);
            system->RegisterNodeAttribute<Editor>(Editor::SoftMax);
            system->RegisterNodeAttribute<Editor>(Editor::Decimals);
            system->RegisterNodeAttribute<Editor>(Editor::DisplayDecimals);
        }
    } // namespace

    void Reflect(PropertyEditorSystemInterface* system)
    {
        system->RegisterNode<NodeWithVisiblityControl>();
        system->RegisterNodeAttribute<NodeWithVisiblityControl>(NodeWithVisiblityControl::Visibility);
        system->RegisterNodeAttribute<NodeWithVisiblityControl>(NodeWithVisiblityControl::ReadOnly);
        system->RegisterNodeAttribute<NodeWithVisiblityControl>(NodeWithVisiblityControl::NameLabelOverride);
        system->RegisterNodeAttribute<NodeWithVisiblityControl>(NodeWithVisiblityControl::SetTrueLabel);
        system->RegisterNodeAttribute<NodeWithVisiblityControl>(NodeWithVisiblityControl::SetFalseLabel);

        system->RegisterNode<Adapter, NodeWithVisiblityControl>();
        system->RegisterNode<Row, NodeWithVisiblityControl>();
        system->RegisterNodeAttribute<Row>(Row::AutoExpand);
        system->RegisterNodeAttribute<Row>(Row::ForceAutoExpand);

        system->RegisterNode<Label, NodeWithVisiblityControl>();
        system->RegisterNodeAttribute<Label>(Label::Value);
        system->RegisterNodeAttribute<Label>(Label::ValueText);

        system->RegisterNode<PropertyEditor, NodeWithVisiblityControl>();
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::OnChanged);
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::Type);
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::Value);
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::ValueType);
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::EnumType);
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::EnumUnderlyingType);
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::InternalEnumValueKey);
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::ChangeNotify);
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::ChangeValidate);
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::ValueHashed);
        system->RegisterNodeAttribute<PropertyEditor>(PropertyEditor::ParentValue);
        system->RegisterNodeAttribute<PropertyEditor>(Container::AddNotify);
        system->RegisterNodeAttribute<PropertyEditor>(Container::RemoveNotify);
        system->RegisterNodeAttribute<PropertyEditor>(Container::ClearNotify);
        system->RegisterNodeAttribute<PropertyEditor>(Container::ContainerCanBeModified);
        system->RegisterNodeAttribute<PropertyEditor>(Container::IndexedChildNameLabelOverride);

        system->RegisterPropertyEditor<UIElement>();
        system->RegisterNodeAttribute<UIElement>(UIElement::Handler);

        RegisterNumericEditor<NumericEditor<double>>(system);
        RegisterNumericEditor<NumericEditor<s64>>(system);
        RegisterNumericEditor<NumericEditor<u64>>(system);
        RegisterNumericEditor<NumericEditor<>>(system);

        system->RegisterPropertyEditor<Slider<>, NumericEditor<>>();
        system->RegisterPropertyEditor<SpinBox<>, NumericEditor<>>();

        system->RegisterPropertyEditor<Button>();
        system->RegisterNodeAttribute<Button>(Button::ButtonText);
        system->RegisterPropertyEditor<GenericButton>();
        system->RegisterNodeAttribute<GenericButton>(GenericButton::OnActivate);
        system->RegisterPropertyEditor<ContainerActionButton>();
        system->RegisterNodeAttribute<ContainerActionButton>(ContainerActionButton::Action);
        system->RegisterNodeAttribute<ContainerActionButton>(GenericButton::OnActivate);
        system->RegisterPropertyEditor<CheckBox>();
        system->RegisterPropertyEditor<Color>();
        system->RegisterPropertyEditor<ComboBox>();
        system->RegisterNodeAttribute<ComboBox>(ComboBox::StringList);
        system->RegisterPropertyEditor<RadioButton>();
        system->RegisterPropertyEditor<EntityId>();
        system->RegisterPropertyEditor<LayoutPadding>();
        system->RegisterPropertyEditor<LineEdit>();
        system->RegisterNodeAttribute<LineEdit>(LineEdit::PlaceholderText);
        system->RegisterPropertyEditor<MultiLineEdit>();
        system->RegisterNodeAttribute<MultiLineEdit>(MultiLineEdit::PlaceholderText);
        system->RegisterPropertyEditor<Quaternion>();
        system->RegisterPropertyEditor<Crc>();
        system->RegisterPropertyEditor<Vector2>();
        system->RegisterPropertyEditor<Vector3>();
        system->RegisterPropertyEditor<Vector4>();
        system->RegisterPropertyEditor<FilePath>();
        system->RegisterPropertyEditor<Asset>();
        system->RegisterPropertyEditor<AudioControl>();
    }
} // namespace VQ::DocumentPropertyEditor::Nodes
