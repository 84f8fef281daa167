#pragma once
// The vocabulary of property documents: the node types, what each is called in
// a document, where each may be placed, and the attribute definitions each
// carries. Derived node structures inherit their bases' attribute constants,
// mirroring the registry's parent chain.

#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>
#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>

#include <VqCore/DOM/DomPath.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/VqStdOnDemandReflectionFwd.h>
#include <VqCore/Serialization/ClassData.h>

#include <string_view>

namespace VQ::DocumentPropertyEditor::Nodes
{
    //! The visibility identifiers of the older reflected property editor.
    enum class PropertyVisibility : u32
    {
        Show = 0xA43C82DD,
        ShowChildrenOnly = 0xEF428F20,
        Hide = 0x32AB90F7,
        HideChildren = 0x13CBD01E,
    };

    //! How much of the tree a change asks to refresh: the Crc32 of the lower-cased level names.
    enum class PropertyRefreshLevel : u32
    {
        Undefined = 0,
        RefreshNone = 0x98A5045B,
        RefreshValues = 0x28E720D4,
        RefreshAttributesAndValues = 0xCBC2147C,
        RefreshEntireTree = 0xEFBC823C,
    };

    enum class ValueChangeType : u32
    {
        InProgressEdit = 0,
        FinishedEdit = 1,
    };

    enum class ContainerAction : s32
    {
        AddElement = 1,
        RemoveElement = 2,
        RemoveAllElements = 3,
        MoveElementUp = 4,
        MoveElementDown = 5,
    };

#define VQ_DPE_ENUM_TYPE_INFO(Enum, TypeName, UuidString)                                   \
    inline Uuid GetZenoTypeId(Adl, VQStd::type_identity<Enum>)                              \
    {                                                                                       \
        static const Uuid s_id = Uuid::CreateString(UuidString);                            \
        return s_id;                                                                        \
    }                                                                                       \
    inline TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Enum>)                  \
    {                                                                                       \
        return TypeNameString(TypeName);                                                    \
    }
    VQ_DPE_ENUM_TYPE_INFO(PropertyVisibility, "PropertyVisibility", "{5F3B2A41-8E0C-4C5B-9D7A-1B2C3D4E5F60}")
    VQ_DPE_ENUM_TYPE_INFO(PropertyRefreshLevel, "PropertyRefreshLevel", "{6A4C3B52-9F1D-4D6C-8E8B-2C3D4E5F6071}")
    VQ_DPE_ENUM_TYPE_INFO(ValueChangeType, "ValueChangeType", "{7B5D4C63-A02E-4E7D-9F9C-3D4E5F607182}")
    VQ_DPE_ENUM_TYPE_INFO(ContainerAction, "ContainerAction", "{8C6E5D74-B13F-4F8E-A0AD-4E5F60718293}")

    //! Registers the whole built-in schema, parents before children and node types before their attributes.
    void Reflect(PropertyEditorSystemInterface* system);

    struct NodeWithVisiblityControl
    {
        static constexpr std::string_view Name = "NodeWithVisiblityControl";

        static const AttributeDefinition<PropertyVisibility> Visibility;
        static const AttributeDefinition<bool> ReadOnly;
        static const AttributeDefinition<VQStd::string_view> NameLabelOverride;
        static const AttributeDefinition<VQStd::string_view> SetTrueLabel;
        static const AttributeDefinition<VQStd::string_view> SetFalseLabel;
        // Declared for adapters and views; not registered.
        static const AttributeDefinition<bool> Disabled;
        static const AttributeDefinition<bool> AncestorDisabled;
    };

    struct Adapter : NodeWithVisiblityControl
    {
        static constexpr std::string_view Name = "Adapter";
        //! An adapter node is only ever a root.
        static bool CanAddToParentNode(const Dom::Value& parent);
        //! Only rows.
        static bool CanBeParentToValue(const Dom::Value& value);

        // Declared for adapters and views; not registered.
        static const CallbackAttributeDefinition<void(DocumentAdapterPtr*, Dom::Path)> QueryKey;
        static const CallbackAttributeDefinition<void(DocumentAdapterPtr*, Dom::Path)> AddContainerKey;
        static const CallbackAttributeDefinition<void(Dom::Path)> RejectContainerKey;
        static const CallbackAttributeDefinition<void(bool, Dom::Path)> SetNodeDisabled;
        static const CallbackAttributeDefinition<void(VQStd::shared_ptr<VQStd::vector<const Serialize::ClassData*>>*, Dom::Path)>
            QuerySubclass;
        static const CallbackAttributeDefinition<void(const Serialize::ClassData*, Dom::Path)> AddContainerSubclass;
    };

    struct Row : NodeWithVisiblityControl
    {
        static constexpr std::string_view Name = "Row";
        //! The parent must be a node; rows go under rows and adapters.
        static bool CanAddToParentNode(const Dom::Value& parent);
        static bool CanBeParentToValue(const Dom::Value& value);

        static const AttributeDefinition<bool> AutoExpand;
        static const AttributeDefinition<bool> ForceAutoExpand;
    };

    struct Label : NodeWithVisiblityControl
    {
        static constexpr std::string_view Name = "Label";

        static const AttributeDefinition<VQStd::string_view> Value;
        static const AttributeDefinition<VQStd::string_view> ValueText;
    };

    struct PropertyEditor : NodeWithVisiblityControl
    {
        static constexpr std::string_view Name = "PropertyEditor";

        //! The numbers the row layout reads; 0 (no enumerator) leaves the editor unaligned.
        enum class Align : u8
        {
            AlignLeft = 1,
            AlignRight = 2,
            AlignCenter = 3,
        };

        static const CallbackAttributeDefinition<void(const Dom::Value&, ValueChangeType)> OnChanged;
        static const AttributeDefinition<VQStd::string_view> Type;
        static const AttributeDefinition<Dom::Value> Value;
        static const TypeIdAttributeDefinition ValueType;
        static const TypeIdAttributeDefinition EnumType;
        static const TypeIdAttributeDefinition EnumUnderlyingType;
        static const GenericValueAttributeDefinition<u64> InternalEnumValueKey;
        static const CallbackAttributeDefinition<PropertyRefreshLevel()> ChangeNotify;
        static const CallbackAttributeDefinition<Outcome<void, VQStd::string>(void*, Uuid)> ChangeValidate;
        static const AttributeDefinition<u64> ValueHashed;
        static const AttributeDefinition<Dom::Value> ParentValue;
        static const CallbackAttributeDefinition<void(PropertyRefreshLevel)> RequestTreeUpdate;
        // Declared for adapters and views; not registered.
        static const AttributeDefinition<bool> SharePriorColumn;
        static const AttributeDefinition<VQStd::string_view> Description;
        static const AttributeDefinition<bool> UseMinimumWidth;
        static const AttributeDefinition<Align> Alignment;
        template<class T>
        static const GenericValueAttributeDefinition<T> GenericValue;
        template<class T>
        static const GenericValueListAttributeDefinition<T> GenericValueList;
    };

    VQ_DPE_ENUM_TYPE_INFO(PropertyEditor::Align, "PropertyEditor::Align", "{9D7F6E85-C24A-409F-B1BE-5F60718293A4}")
#undef VQ_DPE_ENUM_TYPE_INFO

    //! Container attributes, registered on PropertyEditor.
    struct Container
    {
        static const CallbackAttributeDefinition<void()> AddNotify;
        static const CallbackAttributeDefinition<void(std::size_t)> RemoveNotify;
        static const CallbackAttributeDefinition<void()> ClearNotify;
        static const AttributeDefinition<bool> ContainerCanBeModified;
        static const CallbackAttributeDefinition<VQStd::string(std::size_t)> IndexedChildNameLabelOverride;
    };

    struct UIElement : PropertyEditor
    {
        static constexpr std::string_view Name = "UIElement";
        static const NamedCrcAttributeDefinition Handler;
    };

    namespace Internal
    {
        //! "NumericEditor<" + the value type's name + ">".
        std::string_view NumericEditorName(std::string_view typeName);
    } // namespace Internal

    template<class T = Dom::Value>
    struct NumericEditor : PropertyEditor
    {
        static const std::string_view Name;
        static const AttributeDefinition<T> Min;
        static const AttributeDefinition<T> Max;
        static const AttributeDefinition<T> Step;
        static const AttributeDefinition<VQStd::string_view> Suffix;
        static const AttributeDefinition<T> SoftMin;
        static const AttributeDefinition<T> SoftMax;
        static const AttributeDefinition<int> Decimals;
        static const AttributeDefinition<int> DisplayDecimals;
    };
    extern template struct NumericEditor<double>;
    extern template struct NumericEditor<s64>;
    extern template struct NumericEditor<u64>;
    extern template struct NumericEditor<Dom::Value>;

    template<class T = Dom::Value>
    struct Slider : NumericEditor<T>
    {
        static constexpr std::string_view Name = "Slider";
    };

    template<class T = Dom::Value>
    struct SpinBox : NumericEditor<T>
    {
        static constexpr std::string_view Name = "SpinBox";
    };

    struct Button : PropertyEditor
    {
        static constexpr std::string_view Name = "Button";
        static const AttributeDefinition<VQStd::string_view> ButtonText;
    };

    struct GenericButton : PropertyEditor
    {
        static constexpr std::string_view Name = "GenericButton";
        static const CallbackAttributeDefinition<void()> OnActivate;
        //! Its own object, distinct from Button's.
        static const AttributeDefinition<VQStd::string_view> ButtonText;
    };

    struct ContainerActionButton : PropertyEditor
    {
        static constexpr std::string_view Name = "ContainerActionButton";
        static const AttributeDefinition<ContainerAction> Action;
        static const AttributeDefinition<s64> ContainerIndex;
    };

    struct ComboBox : PropertyEditor
    {
        static constexpr std::string_view Name = "ComboBox";
        static const AttributeDefinition<VQStd::vector<VQStd::string>> StringList;
    };

    struct LineEdit : PropertyEditor
    {
        static constexpr std::string_view Name = "LineEdit";
        static const AttributeDefinition<VQStd::string_view> PlaceholderText;
    };

    struct MultiLineEdit : PropertyEditor
    {
        static constexpr std::string_view Name = "MultiLineEdit";
        static const AttributeDefinition<VQStd::string_view> PlaceholderText;
    };

#define VQ_DPE_PLAIN_PROPERTY_EDITOR(Type)                   \
    struct Type : PropertyEditor                             \
    {                                                        \
        static constexpr std::string_view Name = #Type;      \
    };
    VQ_DPE_PLAIN_PROPERTY_EDITOR(CheckBox)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(Color)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(RadioButton)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(EntityId)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(LayoutPadding)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(Quaternion)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(Crc)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(Vector2)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(Vector3)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(Vector4)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(FilePath)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(Asset)
    VQ_DPE_PLAIN_PROPERTY_EDITOR(AudioControl)
#undef VQ_DPE_PLAIN_PROPERTY_EDITOR
} // namespace VQ::DocumentPropertyEditor::Nodes
