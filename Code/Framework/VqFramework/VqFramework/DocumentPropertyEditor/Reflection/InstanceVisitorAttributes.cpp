// The editor attributes of one visited value: the reflection attributes of its
// edit element, class element and class converted to document values, and the
// descriptor attributes that say where the value sits (label, path, parent,
// container, visibility).

#include <VqFramework/DocumentPropertyEditor/Reflection/InstanceVisitor.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>
#include <VqFramework/DocumentPropertyEditor/Reflection/GenericAttributes.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/string/fixed_string.h>

#include <cstdio>

namespace VQ::Reflection::LegacyReflectionInternal
{
    namespace
    {
        namespace Nodes = DocumentPropertyEditor::Nodes;
        using Nodes::PropertyVisibility;

        constexpr u32 EditorDataElementId = 0xf44f1a1d;
        constexpr u32 UiElementFlag = 0x10;

        // Made before any name dictionary exists, so they are interned with the first one.
        const Name s_visibility = Name::FromStringLiteral("Visibility", nullptr);
        const Name s_readOnly = Name::FromStringLiteral("ReadOnly", nullptr);
        const Name s_handler = Name::FromStringLiteral("Handler", nullptr);
        const Name s_genericValue = Name::FromStringLiteral("GenericValue", nullptr);
        const Name s_genericValueList = Name::FromStringLiteral("GenericValueList", nullptr);
        const Name s_enumValueKey = Name::FromStringLiteral("EnumValueKey", nullptr);
        const Name s_canBeModified = Name::FromStringLiteral("ContainerCanBeModified", nullptr);
        const Name s_parentValue = Name::FromStringLiteral("ParentValue", nullptr);
        const Name s_keyValue = Name::FromStringLiteral("KeyValue", nullptr);

        Crc32 VisibilityCrc(PropertyVisibility visibility)
        {
            return Crc32(static_cast<u32>(visibility));
        }

        const Dom::Value* FindInList(const AttributeList& list, const Name& name)
        {
            for (const CachedAttribute& attribute : list)
            {
                if (attribute.m_group.IsEmpty() && attribute.m_name == name)
                {
                    return &attribute.m_value;
                }
            }
            return nullptr;
        }

        bool IsEmptyValue(const Dom::Value& value)
        {
            return value.IsNull() || (value.IsObject() && value.ObjectEmpty()) || (value.IsString() && value.GetString().empty());
        }

        //! Always an opaque copy, also for types that have a JSON form: views hand these back to the walked objects.
        template<class T>
        Dom::Value Opaque(const T& value)
        {
            return Dom::Value::FromOpaqueValue(Dom::Utils::GetTypeHandler<T>()(&value));
        }

        Dom::Value PointerValue(void* address, const Uuid& typeId)
        {
            return Opaque(PointerObject{ address, typeId });
        }

        //! A number gives its low 32 bits (0 hiding, 1 showing), a bool shows or hides, anything else converts by the definition.
        std::optional<Crc32> VisibilityFromDom(const Dom::Value& value)
        {
            if (value.IsBool())
            {
                return VisibilityCrc(value.GetBool() ? PropertyVisibility::Show : PropertyVisibility::Hide);
            }
            if (value.IsNumber())
            {
                const u32 number = static_cast<u32>(value.GetUint64());
                return number == 0 ? VisibilityCrc(PropertyVisibility::Hide)
                    : number == 1  ? VisibilityCrc(PropertyVisibility::Show)
                                   : Crc32(number);
            }
            if (std::optional<PropertyVisibility> converted = Nodes::NodeWithVisiblityControl::Visibility.DomToValue(value))
            {
                return VisibilityCrc(*converted);
            }
            return std::nullopt;
        }

        bool IsHidingVisibility(Crc32 visibility)
        {
            return visibility == VisibilityCrc(PropertyVisibility::Hide) || visibility == VisibilityCrc(PropertyVisibility::HideChildren);
        }
    } // namespace

    void InstanceVisitor::CacheAttributes()
    {
        using DocumentPropertyEditor::PropertyEditorSystemInterface;
        StackEntry& node = m_stack.back();
        StackEntry* parent = m_stack.size() >= 2 ? &m_stack[m_stack.size() - 2] : nullptr;
        node.m_cachedAttributes.clear();

        PropertyEditorSystemInterface* system = Interface<PropertyEditorSystemInterface>::Get();
        VQ_Assert(system, "LegacyReflectionBridge: Unable to retrieve PropertyEditorSystem");

        VQStd::unordered_set<Name, DocumentPropertyEditor::NameHasher> handledNames;
        handledNames.max_load_factor(4.0f);
        Name handlerName;
        VQStd::string description;
        Crc32 visibility = VisibilityCrc(PropertyVisibility::Show);
        Dom::Value genericValues(Dom::Type::Array);

        if ((m_stack.size() == 2 && m_showRootChildrenOnly) || node.m_isAnonymousGroup)
        {
            visibility = VisibilityCrc(PropertyVisibility::ShowChildrenOnly);
        }

        auto add = [&node](const Name& name, Dom::Value value)
        {
            node.m_cachedAttributes.push_back(CachedAttribute{ Name(), name, std::move(value) });
        };
        static const DocumentPropertyEditor::AttributeDefinition<bool> s_visibilityBoolean("VisibilityBoolean");

        auto handlePair = [&](const AttributePair& pair, PointerObject instance, bool fromParent)
        {
            Attribute* attribute = pair.second;
            if (!attribute || attribute->DescribesChildren() != fromParent)
            {
                return;
            }
            if (attribute->DescribesChildren())
            {
                instance = node.m_instance;
            }
            const Name name = system->LookupNameFromId(pair.first);
            if (name.IsEmpty())
            {
                VQ_Warning("LegacyReflectionBridge", false, "Unable to lookup name for attribute CRC: %d", static_cast<int>(static_cast<u32>(pair.first)));
                return;
            }
            if (handledNames.contains(name) && name != s_genericValue && name != s_enumValueKey)
            {
                return;
            }
            handledNames.insert(name);

            if (name == s_visibility)
            {
                Dom::Value value = Nodes::NodeWithVisiblityControl::Visibility.LegacyAttributeToDomValue(instance, attribute);
                if (value.IsNull())
                {
                    value = s_visibilityBoolean.LegacyAttributeToDomValue(instance, attribute);
                }
                if (value.IsNull())
                {
                    if (std::optional<Dom::Value> generic = ReadGenericAttributeToDomValue(instance, attribute))
                    {
                        value = std::move(*generic);
                    }
                }
                if (!value.IsNull())
                {
                    if (std::optional<Crc32> converted = VisibilityFromDom(value))
                    {
                        visibility = *converted;
                    }
                    return;
                }
            }
            if (name == s_readOnly && !node.m_ancestorDisabled)
            {
                const Dom::Value readOnly = Nodes::NodeWithVisiblityControl::ReadOnly.LegacyAttributeToDomValue(instance, attribute);
                if (readOnly.IsBool() && readOnly.GetBool())
                {
                    node.m_disabled = true;
                }
            }

            Dom::Value value;
            system->EnumerateRegisteredAttributes(name,
                [&](const DocumentPropertyEditor::AttributeDefinitionInterface& definition)
                {
                    if (value.IsNull())
                    {
                        value = definition.LegacyAttributeToDomValue(instance, attribute);
                    }
                });
            if (value.IsNull())
            {
                if (std::optional<Dom::Value> generic = ReadGenericAttributeToDomValue(instance, attribute))
                {
                    value = std::move(*generic);
                }
            }
            if (value.IsNull())
            {
                return;
            }
            if (name == s_handler)
            {
                handlerName = Name();
            }
            else if (name == s_genericValue)
            {
                genericValues.ArrayPushBack(std::move(value));
                return;
            }
            else if (name == s_enumValueKey)
            {
                if (!handledNames.contains(s_genericValueList) && !handledNames.contains(s_genericValue))
                {
                    genericValues.ArrayPushBack(std::move(value));
                    node.m_instance.m_typeId = VqTypeInfo<unsigned long long>::Uuid();
                }
                return;
            }
            add(name, std::move(value));
        };

        auto collect = [&](const StackEntry& entry, bool fromParent)
        {
            if (entry.m_editElement)
            {
                if (!fromParent)
                {
                    if (!entry.m_noHandlerFromEditElement && static_cast<u32>(entry.m_editElement->m_elementId) != 0)
                    {
                        handlerName = system->LookupNameFromId(entry.m_editElement->m_elementId);
                    }
                    if (entry.m_editElement->m_description)
                    {
                        description = entry.m_editElement->m_description;
                    }
                }
                for (const AttributePair& pair : entry.m_editElement->m_attributes)
                {
                    handlePair(pair, entry.m_attributeInstance, fromParent);
                }
            }
            if (entry.m_classElement)
            {
                for (const AttributeSharedPair& pair : entry.m_classElement->m_attributes)
                {
                    handlePair(AttributePair(pair.first, pair.second.get()), entry.m_attributeInstance, fromParent);
                }
            }
            if (entry.m_classData)
            {
                const Edit::ClassData* editData = entry.m_classData->m_editData;
                if (!fromParent && description.empty() && editData && editData->m_description)
                {
                    description = editData->m_description;
                }
                for (const AttributeSharedPair& pair : entry.m_classData->m_attributes)
                {
                    handlePair(AttributePair(pair.first, pair.second.get()), entry.m_instance, fromParent);
                }
                if (!fromParent && editData)
                {
                    const Edit::ElementData* editorData = editData->FindElementData(AttributeId(EditorDataElementId));
                    if (editorData && !(entry.m_classElement && (entry.m_classElement->m_flags & UiElementFlag)))
                    {
                        for (const AttributePair& pair : editorData->m_attributes)
                        {
                            handlePair(pair, entry.m_instance, false);
                        }
                    }
                }
            }
        };

        if (system)
        {
            collect(node, false);
        }
        if (parent)
        {
            if (system)
            {
                collect(*parent, true);
            }
            if (parent->m_classData && parent->m_classData->m_container)
            {
                Serialize::IDataContainer* container = parent->m_pairContainer ? parent->m_pairContainer : parent->m_classData->m_container;
                add(DescriptorAttributes::ParentContainer, PointerValue(container, VqTypeInfo<Serialize::IDataContainer>::Uuid()));
                const PointerObject containerInstance = parent->m_containerInstance.IsValid() ? parent->m_containerInstance : parent->m_instance;
                add(DescriptorAttributes::ParentContainerInstance, Opaque(containerInstance));
                if (container->IsSequenceContainer())
                {
                    add(DescriptorAttributes::ContainerIndex, Dom::Value(static_cast<u64>(parent->m_childIndex)));
                }
                if (parent->m_pairInstance.IsValid())
                {
                    add(DescriptorAttributes::ContainerElementOverride, Opaque(parent->m_pairInstance));
                }
                if (const Dom::Value* canBeModified = FindInList(parent->m_cachedAttributes, s_canBeModified))
                {
                    if (!(canBeModified->IsBool() && canBeModified->GetBool()))
                    {
                        add(DescriptorAttributes::ParentContainerCanBeModified, Dom::Value(false));
                    }
                }
            }
            const Dom::Value* parentContainer = FindInList(parent->m_cachedAttributes, DescriptorAttributes::ParentContainer);
            if (parentContainer && parent->m_computedVisibility == VisibilityCrc(PropertyVisibility::ShowChildrenOnly))
            {
                add(DescriptorAttributes::ParentContainer, *parentContainer);
                const Name inherited[] = { DescriptorAttributes::ParentContainerInstance, DescriptorAttributes::ParentContainerCanBeModified,
                    Nodes::NodeWithVisiblityControl::NameLabelOverride.GetName(), DescriptorAttributes::ContainerIndex };
                for (const Name& name : inherited)
                {
                    const Dom::Value* fromParent = FindInList(parent->m_cachedAttributes, name);
                    if (!fromParent)
                    {
                        continue;
                    }
                    auto own = std::find_if(node.m_cachedAttributes.begin(), node.m_cachedAttributes.end(),
                        [&name](const CachedAttribute& attribute) { return attribute.m_group.IsEmpty() && attribute.m_name == name; });
                    if (own == node.m_cachedAttributes.end())
                    {
                        add(name, *fromParent);
                    }
                    else if (IsEmptyValue(own->m_value))
                    {
                        own->m_value = *fromParent;
                    }
                }
            }
        }

        if (!genericValues.IsArrayEmpty())
        {
            add(s_genericValueList, std::move(genericValues));
        }

        // The label: the key's text, a label override, the group, the index in a container, else a name.
        VQStd::string label;
        if (!node.m_keyLabel.empty())
        {
            label = node.m_keyLabel;
        }
        else if (const Dom::Value* labelOverride = Find(Nodes::NodeWithVisiblityControl::NameLabelOverride.GetName()))
        {
            node.m_keyLabel = labelOverride->IsString() ? VQStd::string(labelOverride->GetString()) : VQStd::string();
            label = node.m_keyLabel;
        }
        else if (!node.m_group.empty())
        {
            label = node.m_group;
        }
        else
        {
            bool labelDecided = false;
            if (parent && parent->m_classData && parent->m_classData->m_container)
            {
                if (const Dom::Value* indexedLabel = FindInList(parent->m_cachedAttributes, Nodes::Container::IndexedChildNameLabelOverride.GetName()))
                {
                    auto result = Nodes::Container::IndexedChildNameLabelOverride.InvokeOnDomValue(*indexedLabel, parent->m_childIndex);
                    if (result)
                    {
                        labelDecided = true;
                        // Labels are bounded like every attribute text; a longer one gives no label.
                        if (result->size() <= DocumentPropertyEditor::AttributeName().max_size())
                        {
                            label = *result;
                        }
                        else
                        {
                            VQ_Assert(false, "Label \"%.32s...\" is longer than %zu characters", result->c_str(),
                                DocumentPropertyEditor::AttributeName().max_size());
                        }
                    }
                }
                if (!labelDecided && parent->m_classData->m_container->IsSequenceContainer())
                {
                    char buffer[32];
                    std::snprintf(buffer, sizeof(buffer), "[%zu]", parent->m_childIndex);
                    label = buffer;
                    labelDecided = true;
                }
            }
            if (!labelDecided)
            {
                const Edit::ClassData* editData = node.m_classData ? node.m_classData->m_editData : nullptr;
                if (node.m_editElement && node.m_editElement->m_name)
                {
                    label = node.m_editElement->m_name;
                }
                else if (editData && editData->m_name)
                {
                    label = editData->m_name;
                }
                else if (node.m_classElement && node.m_classData && node.m_classData->m_container && node.m_classElement->m_name &&
                         node.m_classElement->m_nameCrc != static_cast<u32>(Crc32("element")))
                {
                    label = node.m_classElement->m_name;
                }
                else if (node.m_classData && node.m_classData->m_name)
                {
                    label = node.m_classData->m_name;
                }
            }
        }

        if (!handlerName.IsEmpty())
        {
            add(DescriptorAttributes::Handler, Dom::Value(handlerName.GetStringView(), false));
        }
        add(DescriptorAttributes::SerializedPath, Dom::Value(VQStd::string_view(node.m_path), true));
        if (parent)
        {
            add(DescriptorAttributes::ParentInstance, Opaque(parent->m_instance));
            add(DescriptorAttributes::ParentClassData,
                PointerValue(const_cast<Serialize::ClassData*>(parent->m_classData), VqTypeInfo<Serialize::ClassData>::Uuid()));
        }
        if (!node.m_isSetElement && !label.empty())
        {
            add(DescriptorAttributes::Label, Dom::Value(VQStd::string_view(label), true));
        }
        if (!description.empty())
        {
            add(DescriptorAttributes::Description, Dom::Value(VQStd::string_view(description), true));
        }
        add(Nodes::PropertyEditor::ValueType.GetName(), Dom::Utils::TypeIdToDomValue(node.m_instance.m_typeId));
        if (node.m_disabled)
        {
            add(Nodes::NodeWithVisiblityControl::Disabled.GetName(), Dom::Value(true));
        }
        if (node.m_ancestorDisabled)
        {
            add(Nodes::NodeWithVisiblityControl::AncestorDisabled.GetName(), Dom::Value(true));
        }
        if (node.m_classData && node.m_classData->m_container)
        {
            add(DescriptorAttributes::Container, PointerValue(node.m_classData->m_container, VqTypeInfo<Serialize::IDataContainer>::Uuid()));
        }
        if (node.m_attributeInstance.IsValid())
        {
            add(s_parentValue, Opaque(node.m_attributeInstance));
        }
        if (node.m_keyInstance.IsValid())
        {
            add(s_keyValue, Opaque(KeyEntry{ node.m_keyInstance, node.m_keyAttributes }));
        }

        for (std::size_t below = m_stack.size() - 1; below-- > 0;)
        {
            if (IsHidingVisibility(m_stack[below].m_computedVisibility))
            {
                visibility = VisibilityCrc(PropertyVisibility::Hide);
                break;
            }
        }
        if (parent && node.m_classElement && !node.m_editElement && parent->m_classData && !parent->m_classData->m_container)
        {
            visibility = VisibilityCrc(PropertyVisibility::ShowChildrenOnly);
        }
        node.m_computedVisibility = visibility;
        add(Nodes::NodeWithVisiblityControl::Visibility.GetName(), Dom::Value(static_cast<u64>(static_cast<u32>(visibility))));
    }

    void InstanceVisitor::PropagateChangeNotify(const StackEntry& parent, StackEntry& entry)
    {
        const Name& changeNotify = DocumentPropertyEditor::Nodes::PropertyEditor::ChangeNotify.GetName();
        const Dom::Value* inherited = FindInList(parent.m_cachedAttributes, changeNotify);
        if (!inherited || inherited->IsNull())
        {
            return;
        }
        auto own = std::find_if(entry.m_cachedAttributes.begin(), entry.m_cachedAttributes.end(),
            [&changeNotify](const CachedAttribute& attribute) { return attribute.m_name == changeNotify; });
        if (own == entry.m_cachedAttributes.end())
        {
            entry.m_cachedAttributes.push_back(CachedAttribute{ Name(), changeNotify, *inherited });
            return;
        }
        Dom::Value callbacks(Dom::Type::Array);
        const Dom::Value* parts[] = { inherited, &own->m_value };
        for (const Dom::Value* part : parts)
        {
            if (part->IsArray())
            {
                for (const Dom::Value& element : part->GetArray())
                {
                    callbacks.ArrayPushBack(element);
                }
            }
            else
            {
                callbacks.ArrayPushBack(*part);
            }
        }
        own->m_value = std::move(callbacks);
    }
} // namespace VQ::Reflection::LegacyReflectionInternal
