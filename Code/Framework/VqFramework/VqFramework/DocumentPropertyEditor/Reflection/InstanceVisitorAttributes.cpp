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

        // Has to equal the id under which a class's editor data is filed, or FindElementData finds
        // none and CollectClass reads no attributes from it.
        constexpr u32 EditorDataElementId = 0xf44f1a1d;
        // Tested against a class element's flags; entries that carry it do not take over the
        // editor data of their class.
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

        // Looks only at attributes without a group and returns the first match. The pointer goes
        // into the list and is lost when that list grows.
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

        // False, zero and an empty array count as real values here, so InheritContainerPlace does
        // not replace them with the parent's.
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

        // Holds the address and type only, so the pointee must outlive every document value made
        // from it.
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
                // Only the low 32 bits count: 4294967297, which is 2^32 + 1, becomes 1 and shows.
                // Numbers other than 0 and 1 are kept as they are, so a visibility's own 32-bit
                // value passes through unchanged.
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

        // ShowChildrenOnly is not hiding: the value's own row goes, but what lies below it stays
        // visible.
        bool IsHidingVisibility(Crc32 visibility)
        {
            return visibility == VisibilityCrc(PropertyVisibility::Hide) || visibility == VisibilityCrc(PropertyVisibility::HideChildren);
        }

        using StackEntry = InstanceVisitor::StackEntry;
        using DocumentPropertyEditor::PropertyEditorSystemInterface;

        // Appends without looking for the name. Lookups return the first match, so an attribute
        // added earlier hides a later one of the same name.
        void Add(StackEntry& node, const Name& name, Dom::Value value)
        {
            node.m_cachedAttributes.push_back(CachedAttribute{ Name(), name, std::move(value) });
        }

        //! The reflection attributes of one value, read into its cached attributes: those of its edit element,
        //! class element and class, then those its parent gives its children. The first attribute of a name
        //! wins, but for generic values and enumeration constants, which gather into one list. The handler,
        //! description and visibility they name are kept aside for the value's descriptors.
        class ReflectedAttributes
        {
        public:
            //! Collect only with a system: it names the attributes and reads them.
            ReflectedAttributes(StackEntry& node, PropertyEditorSystemInterface* system, Crc32 visibility)
                : m_node(node)
                , m_system(system)
                , m_visibility(visibility)
            {
                // Lets a bucket hold four names on average before the set rehashes, which trades a
                // little lookup time for fewer allocations in a set that is built anew for each
                // value.
                m_handledNames.max_load_factor(4.0f);
            }

            //! The entry's own attributes, or with fromParent those it gives its children.
            void Collect(const StackEntry& entry, bool fromParent)
            {
                if (entry.m_editElement)
                {
                    if (!fromParent)
                    {
                        // An element id of zero names no handler. The name taken here is
                        // provisional: a Handler attribute read later clears it in Keep.
                        if (!entry.m_noHandlerFromEditElement && static_cast<u32>(entry.m_editElement->m_elementId) != 0)
                        {
                            m_handlerName = m_system->LookupNameFromId(entry.m_editElement->m_elementId);
                        }
                        if (entry.m_editElement->m_description)
                        {
                            m_description = entry.m_editElement->m_description;
                        }
                    }
                    for (const AttributePair& pair : entry.m_editElement->m_attributes)
                    {
                        // Attributes on the element describe a member of the enclosing object, so
                        // they are read with the instance BeginNode chose for callbacks and not
                        // with the value itself.
                        Read(pair, entry.m_attributeInstance, fromParent);
                    }
                }
                if (entry.m_classElement)
                {
                    for (const AttributeSharedPair& pair : entry.m_classElement->m_attributes)
                    {
                        // Wrapped as a raw pair so that Read takes both kinds; the class element
                        // keeps ownership.
                        Read(AttributePair(pair.first, pair.second.get()), entry.m_attributeInstance, fromParent);
                    }
                }
                if (entry.m_classData)
                {
                    CollectClass(entry, fromParent);
                }
            }

            //! The gathered generic values, as the value's one list of them.
            void AddGenericValueList()
            {
                if (!m_genericValues.IsArrayEmpty())
                {
                    Add(m_node, s_genericValueList, std::move(m_genericValues));
                }
            }

            const Name& HandlerName() const { return m_handlerName; }
            const VQStd::string& Description() const { return m_description; }
            Crc32 Visibility() const { return m_visibility; }

        private:
            void CollectClass(const StackEntry& entry, bool fromParent)
            {
                const Edit::ClassData* editData = entry.m_classData->m_editData;
                // The class's description only fills in when the edit element gave none, which is
                // why the edit element is read first.
                if (!fromParent && m_description.empty() && editData && editData->m_description)
                {
                    m_description = editData->m_description;
                }
                for (const AttributeSharedPair& pair : entry.m_classData->m_attributes)
                {
                    // A class's attributes belong to the value's own type, so they are read with
                    // the value's instance, unlike those of its elements.
                    Read(AttributePair(pair.first, pair.second.get()), entry.m_instance, fromParent);
                }
                if (!fromParent && editData)
                {
                    // The class's editor data is the class's own, not its UI elements' or group headers'.
                    const Edit::ElementData* editorData = editData->FindElementData(AttributeId(EditorDataElementId));
                    if (editorData && !(entry.m_classElement && (entry.m_classElement->m_flags & UiElementFlag)))
                    {
                        for (const AttributePair& pair : editorData->m_attributes)
                        {
                            Read(pair, entry.m_instance, false);
                        }
                    }
                }
            }

            void Read(const AttributePair& pair, PointerObject instance, bool fromParent)
            {
                Attribute* attribute = pair.second;
                // Splits one attribute list between two passes: the value's own pass takes those
                // that do not describe children, and the pass over the parent takes only those
                // that do.
                if (!attribute || attribute->DescribesChildren() != fromParent)
                {
                    return;
                }
                if (attribute->DescribesChildren())
                {
                    // An attribute the parent gives its children is evaluated for the child, so
                    // the instance passed in, which belongs to the parent's entry, is replaced.
                    instance = m_node.m_instance;
                }
                const Name name = m_system->LookupNameFromId(pair.first);
                if (name.IsEmpty())
                {
                    // An attribute whose id has no registered name is dropped. The id is printed
                    // as a signed number, so 0xFFFFFFFF shows as -1.
                    VQ_Warning("LegacyReflectionBridge", false, "Unable to lookup name for attribute CRC: %d",
                        static_cast<int>(static_cast<u32>(pair.first)));
                    return;
                }
                if (m_handledNames.contains(name) && name != s_genericValue && name != s_enumValueKey)
                {
                    return;
                }
                // The name is claimed before the value is read. An attribute that turns out null
                // therefore still shuts out later ones of the same name, including those from the
                // parent.
                m_handledNames.insert(name);

                // Visibility normally stays out of the cached list here, because CacheAttributes
                // adds the final one once the ancestors have been considered.
                if (name == s_visibility && ReadVisibility(instance, attribute))
                {
                    return;
                }
                // Under a disabled ancestor the value is already marked, so it is not marked as
                // disabled itself. The attribute is still converted and cached below in both
                // cases.
                if (name == s_readOnly && !m_node.m_ancestorDisabled)
                {
                    const Dom::Value readOnly = Nodes::NodeWithVisiblityControl::ReadOnly.LegacyAttributeToDomValue(instance, attribute);
                    if (readOnly.IsBool() && readOnly.GetBool())
                    {
                        m_node.m_disabled = true;
                    }
                }
                Dom::Value value = Convert(name, instance, attribute);
                if (!value.IsNull())
                {
                    Keep(name, std::move(value));
                }
            }

            //! A visibility read as the enumeration, a bool or anything generic decides the value's visibility;
            //! false when the attribute is none of them, and it is read like any other.
            bool ReadVisibility(PointerObject instance, Attribute* attribute)
            {
                // Built once and shared by all calls. It reads attributes that hold a plain bool,
                // which the enumeration's definition did not accept.
                static const DocumentPropertyEditor::AttributeDefinition<bool> s_visibilityBoolean("VisibilityBoolean");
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
                if (value.IsNull())
                {
                    return false;
                }
                // A value that was read but does not convert leaves the visibility as it was, and
                // still counts as handled.
                if (std::optional<Crc32> converted = VisibilityFromDom(value))
                {
                    m_visibility = *converted;
                }
                return true;
            }

            //! The attribute's value by the first definition of its name that reads it, else in its generic form.
            Dom::Value Convert(const Name& name, PointerObject instance, Attribute* attribute) const
            {
                Dom::Value value;
                m_system->EnumerateRegisteredAttributes(name,
                    [&](const DocumentPropertyEditor::AttributeDefinitionInterface& definition)
                    {
                        // The enumeration of definitions is not stopped after a success, so this
                        // test keeps a later definition from overwriting the first result.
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
                return value;
            }

            void Keep(const Name& name, Dom::Value value)
            {
                if (name == s_handler)
                {
                    // The attribute names the handler instead of the element.
                    m_handlerName = Name();
                }
                else if (name == s_genericValue)
                {
                    m_genericValues.ArrayPushBack(std::move(value));
                    return;
                }
                else if (name == s_enumValueKey)
                {
                    // Given generic values replace the enumeration's constants, which offer its value as a number.
                    if (!m_handledNames.contains(s_genericValueList) && !m_handledNames.contains(s_genericValue))
                    {
                        m_genericValues.ArrayPushBack(std::move(value));
                        // From here on the entry reports an unsigned 64-bit type. AddDescriptors
                        // puts it in ValueType, and BeginNode starts its handler search from it
                        // unless EnumUnderlyingType says otherwise.
                        m_node.m_instance.m_typeId = VqTypeInfo<unsigned long long>::Uuid();
                    }
                    return;
                }
                Add(m_node, name, std::move(value));
            }

            // Refers to the entry on the stack: reading attributes can change its disabled state
            // and its type besides filling its list.
            StackEntry& m_node;
            PropertyEditorSystemInterface* m_system;
            // Names seen so far, across the value's own pass and the parent's, which is how the
            // value's own attributes win.
            VQStd::unordered_set<Name, DocumentPropertyEditor::NameHasher> m_handledNames;
            Name m_handlerName;
            VQStd::string m_description;
            // Starts as the default passed in by CacheAttributes and changes only when a
            // visibility attribute converts.
            Crc32 m_visibility;
            // Filled during both passes and moved out by AddGenericValueList, so that call has to
            // come after them.
            Dom::Value m_genericValues{ Dom::Type::Array };
        };

        //! Where an element sits in its parent container: the container, its instance, the index in a sequence,
        //! the pair a map element belongs to, and whether the container may change.
        void AddContainerPlace(StackEntry& node, const StackEntry& parent)
        {
            if (!parent.m_classData || !parent.m_classData->m_container)
            {
                return;
            }
            // Below a map's pair entry the direct parent is only the pair, so the container and
            // instance recorded on it take precedence when set.
            Serialize::IDataContainer* container = parent.m_pairContainer ? parent.m_pairContainer : parent.m_classData->m_container;
            Add(node, DescriptorAttributes::ParentContainer, PointerValue(container, VqTypeInfo<Serialize::IDataContainer>::Uuid()));
            const PointerObject containerInstance = parent.m_containerInstance.IsValid() ? parent.m_containerInstance : parent.m_instance;
            Add(node, DescriptorAttributes::ParentContainerInstance, Opaque(containerInstance));
            if (container->IsSequenceContainer())
            {
                // The parent's child index has not yet moved on for this value, so it is the
                // value's own position: 0 for the first element.
                Add(node, DescriptorAttributes::ContainerIndex, Dom::Value(static_cast<u64>(parent.m_childIndex)));
            }
            if (parent.m_pairInstance.IsValid())
            {
                // Lets an operation on the value address the whole pair instead of the part of it
                // shown here.
                Add(node, DescriptorAttributes::ContainerElementOverride, Opaque(parent.m_pairInstance));
            }
            if (const Dom::Value* canBeModified = FindInList(parent.m_cachedAttributes, s_canBeModified))
            {
                // Silence means the container may change: without the attribute, or with a true
                // one, nothing is added. Any other value, also one that is not a bool, counts as
                // no.
                if (!(canBeModified->IsBool() && canBeModified->GetBool()))
                {
                    Add(node, DescriptorAttributes::ParentContainerCanBeModified, Dom::Value(false));
                }
            }
        }

        //! A container element shown only by its children hands its place in the container on to them.
        void InheritContainerPlace(StackEntry& node, const StackEntry& parent)
        {
            const Dom::Value* parentContainer = FindInList(parent.m_cachedAttributes, DescriptorAttributes::ParentContainer);
            // Applies only below a parent that shows just its children and itself sits in a
            // container. As each such value receives the attributes in turn, they pass through
            // several nested levels.
            if (!parentContainer || parent.m_computedVisibility != VisibilityCrc(PropertyVisibility::ShowChildrenOnly))
            {
                return;
            }
            Add(node, DescriptorAttributes::ParentContainer, *parentContainer);
            // The label override and index travel along because the parent's own row, which would
            // have shown them, is not displayed.
            const Name inherited[] = { DescriptorAttributes::ParentContainerInstance, DescriptorAttributes::ParentContainerCanBeModified,
                Nodes::NodeWithVisiblityControl::NameLabelOverride.GetName(), DescriptorAttributes::ContainerIndex };
            for (const Name& name : inherited)
            {
                // Points into the parent's list, so adding to the value's list below does not
                // disturb it.
                const Dom::Value* fromParent = FindInList(parent.m_cachedAttributes, name);
                if (!fromParent)
                {
                    continue;
                }
                auto own = std::find_if(node.m_cachedAttributes.begin(), node.m_cachedAttributes.end(),
                    [&name](const CachedAttribute& attribute) { return attribute.m_group.IsEmpty() && attribute.m_name == name; });
                if (own == node.m_cachedAttributes.end())
                {
                    Add(node, name, *fromParent);
                }
                else if (IsEmptyValue(own->m_value))
                {
                    // An empty value, such as a label override of "", is treated as not given;
                    // anything else the value has of its own stays.
                    own->m_value = *fromParent;
                }
            }
        }

        //! The label a container gives its element: its indexed label override's text, else the index in a
        //! sequence; none when the container decides nothing.
        std::optional<VQStd::string> ContainerElementLabel(const StackEntry& parent)
        {
            if (const Dom::Value* indexedLabel = FindInList(parent.m_cachedAttributes, Nodes::Container::IndexedChildNameLabelOverride.GetName()))
            {
                // The override is called with the element's index. When the call gives no result,
                // the choice falls through to the index label below.
                if (auto result = Nodes::Container::IndexedChildNameLabelOverride.InvokeOnDomValue(*indexedLabel, parent.m_childIndex))
                {
                    // Labels are bounded like every attribute text; a longer one gives no label.
                    if (result->size() <= DocumentPropertyEditor::AttributeName().max_size())
                    {
                        return *result;
                    }
                    VQ_Assert(false, "Label \"%.32s...\" is longer than %zu characters", result->c_str(),
                        DocumentPropertyEditor::AttributeName().max_size());
                    // An empty string differs from nullopt: it ends the search in ChooseLabel, and
                    // AddDescriptors then adds no label at all.
                    return VQStd::string();
                }
            }
            if (parent.m_classData->m_container->IsSequenceContainer())
            {
                char buffer[32];
                // The fourth element is labelled "[3]". A 64-bit index has at most 20 digits, so
                // with brackets and terminator it fits the buffer.
                std::snprintf(buffer, sizeof(buffer), "[%zu]", parent.m_childIndex);
                return VQStd::string(buffer);
            }
            return std::nullopt;
        }

        //! The name the reflection gives the value: its edit element's, its class's edit name, a container
        //! element's own name, or its class's name.
        VQStd::string ReflectedName(const StackEntry& node)
        {
            const Edit::ClassData* editData = node.m_classData ? node.m_classData->m_editData : nullptr;
            if (node.m_editElement && node.m_editElement->m_name)
            {
                return node.m_editElement->m_name;
            }
            if (editData && editData->m_name)
            {
                return editData->m_name;
            }
            // The container tested is the value's own class, so this covers a value that is itself
            // a container. The name "element" is passed over in favour of the class name.
            if (node.m_classElement && node.m_classData && node.m_classData->m_container && node.m_classElement->m_name &&
                node.m_classElement->m_nameCrc != static_cast<u32>(Crc32("element")))
            {
                return node.m_classElement->m_name;
            }
            if (node.m_classData && node.m_classData->m_name)
            {
                return node.m_classData->m_name;
            }
            return VQStd::string();
        }

        //! The label: the key's text, a label override, the group, what the container says, else the reflected name.
        //! A label override becomes the key's text, which the value's children see.
        VQStd::string ChooseLabel(StackEntry& node, const StackEntry* parent)
        {
            // A key's text beats everything else, so a map value is labelled by its key even if it
            // has a label override.
            if (!node.m_keyLabel.empty())
            {
                return node.m_keyLabel;
            }
            if (const Dom::Value* labelOverride = FindInList(node.m_cachedAttributes, Nodes::NodeWithVisiblityControl::NameLabelOverride.GetName()))
            {
                // An override that is not a string gives an empty label rather than the reflected
                // name. Overrides inherited from a parent that shows only its children are found
                // here too, as they were added before.
                node.m_keyLabel = labelOverride->IsString() ? VQStd::string(labelOverride->GetString()) : VQStd::string();
                return node.m_keyLabel;
            }
            if (!node.m_group.empty())
            {
                return VQStd::string(node.m_group);
            }
            if (parent && parent->m_classData && parent->m_classData->m_container)
            {
                if (std::optional<VQStd::string> label = ContainerElementLabel(*parent))
                {
                    // A label that is present but empty is also returned, so an overlong override
                    // does not fall back to the reflected name.
                    return std::move(*label);
                }
            }
            return ReflectedName(node);
        }

        //! What the walk itself knows of the value: its handler, path, parent, label, description, type, whether
        //! it or an ancestor is disabled, its container and the instances its callbacks are called with.
        void AddDescriptors(
            StackEntry& node, const StackEntry* parent, const ReflectedAttributes& reflected, const VQStd::string& label)
        {
            // Empty when the element names no handler or when a Handler attribute took its place,
            // which is then in the list already.
            if (!reflected.HandlerName().IsEmpty())
            {
                Add(node, DescriptorAttributes::Handler, Dom::Value(reflected.HandlerName().GetStringView(), false));
            }
            Add(node, DescriptorAttributes::SerializedPath, Dom::Value(VQStd::string_view(node.m_path), true));
            if (parent)
            {
                Add(node, DescriptorAttributes::ParentInstance, Opaque(parent->m_instance));
                // The cast is needed because the pointer object stores a plain void pointer. For
                // children of the bottom entry the class data is null.
                Add(node, DescriptorAttributes::ParentClassData,
                    PointerValue(const_cast<Serialize::ClassData*>(parent->m_classData), VqTypeInfo<Serialize::ClassData>::Uuid()));
            }
            // Elements of a set go without a label, even if one was chosen.
            if (!node.m_isSetElement && !label.empty())
            {
                Add(node, DescriptorAttributes::Label, Dom::Value(VQStd::string_view(label), true));
            }
            if (!reflected.Description().empty())
            {
                Add(node, DescriptorAttributes::Description, Dom::Value(VQStd::string_view(reflected.Description()), true));
            }
            // Read from the entry after collection, so an enumeration with gathered constants
            // gives the unsigned 64-bit type set in Keep.
            Add(node, Nodes::PropertyEditor::ValueType.GetName(), Dom::Utils::TypeIdToDomValue(node.m_instance.m_typeId));
            if (node.m_disabled)
            {
                Add(node, Nodes::NodeWithVisiblityControl::Disabled.GetName(), Dom::Value(true));
            }
            if (node.m_ancestorDisabled)
            {
                Add(node, Nodes::NodeWithVisiblityControl::AncestorDisabled.GetName(), Dom::Value(true));
            }
            if (node.m_classData && node.m_classData->m_container)
            {
                Add(node, DescriptorAttributes::Container,
                    PointerValue(node.m_classData->m_container, VqTypeInfo<Serialize::IDataContainer>::Uuid()));
            }
            if (node.m_attributeInstance.IsValid())
            {
                // Views call the value's callbacks with this instance, normally the enclosing
                // object; for the root it is the root itself.
                Add(node, s_parentValue, Opaque(node.m_attributeInstance));
            }
            if (node.m_keyInstance.IsValid())
            {
                // The key's attributes are copied along with its instance, so the key can be
                // described without its own stack entry.
                Add(node, s_keyValue, Opaque(KeyEntry{ node.m_keyInstance, node.m_keyAttributes }));
            }
        }

        //! The visibility the attributes asked for, unless a hiding ancestor hides the value or it is a base
        //! class or field shown without edit data, which shows only its children.
        Crc32 ComputedVisibility(const std::deque<StackEntry>& stack, const StackEntry* parent, Crc32 visibility)
        {
            const StackEntry& node = stack.back();
            // Counts from the entry just below the top down to 0: with three entries it looks at 1
            // and then 0, and with one entry not at all.
            for (std::size_t below = stack.size() - 1; below-- > 0;)
            {
                // The whole stack is searched, not just the parent. A base class below a hidden
                // object ends up as ShowChildrenOnly, and its fields would otherwise miss the
                // hidden object further down.
                if (IsHidingVisibility(stack[below].m_computedVisibility))
                {
                    visibility = VisibilityCrc(PropertyVisibility::Hide);
                    break;
                }
            }
            // Comes after the search and so overrides its result. Elements of a container are
            // exempt, since having no edit data is normal for them.
            if (parent && node.m_classElement && !node.m_editElement && parent->m_classData && !parent->m_classData->m_container)
            {
                visibility = VisibilityCrc(PropertyVisibility::ShowChildrenOnly);
            }
            return visibility;
        }
    } // namespace

    // Refills the top entry's attributes in an order that decides precedence: its own, those from
    // the parent, its place in the container, the generic value list, then the descriptors and the
    // final visibility. Lookups take the first match, so nothing added late can displace what the
    // reflection gave.
    void InstanceVisitor::CacheAttributes()
    {
        StackEntry& node = m_stack.back();
        // Null when the entry is alone on the stack, in which case nothing is taken from a parent.
        StackEntry* parent = m_stack.size() >= 2 ? &m_stack[m_stack.size() - 2] : nullptr;
        node.m_cachedAttributes.clear();

        PropertyEditorSystemInterface* system = Interface<PropertyEditorSystemInterface>::Get();
        // If execution continues past the assert, the reflection attributes are left out, but the
        // value still gets its path, label, type and visibility.
        VQ_Assert(system, "LegacyReflectionBridge: Unable to retrieve PropertyEditorSystem");

        // The bottom entry is only a carrier, so a stack of two means the walked root is on top.
        // This is merely the starting value, which a visibility attribute can still replace.
        const bool childrenOnly = (m_stack.size() == 2 && m_showRootChildrenOnly) || node.m_isAnonymousGroup;
        ReflectedAttributes reflected(node, system, VisibilityCrc(childrenOnly ? PropertyVisibility::ShowChildrenOnly : PropertyVisibility::Show));
        if (system)
        {
            reflected.Collect(node, false);
        }
        if (parent)
        {
            if (system)
            {
                // Runs after the value's own pass, so the parent fills in only names the value did
                // not use, apart from generic values and constants, which join the list.
                reflected.Collect(*parent, true);
            }
            AddContainerPlace(node, *parent);
            // Has to follow AddContainerPlace: what the value got from a container of its own is
            // then in the list and is kept.
            InheritContainerPlace(node, *parent);
        }
        // Waits for both passes, so that generic values from the parent end up in the same list as
        // the value's own.
        reflected.AddGenericValueList();

        // Needs the finished list, because the label override may have come from the reflection,
        // the parent or the container place.
        const VQStd::string label = ChooseLabel(node, parent);
        AddDescriptors(node, parent, reflected, label);
        node.m_computedVisibility = ComputedVisibility(m_stack, parent, reflected.Visibility());
        // Stored as a plain number, not as the enumeration, and after the entry's field is set,
        // which the children's own visibility is computed from.
        Add(node, Nodes::NodeWithVisiblityControl::Visibility.GetName(), Dom::Value(static_cast<u64>(static_cast<u32>(node.m_computedVisibility))));
    }

    // Makes a change to a nested value also notify the objects around it. The parent's list
    // already holds what it inherited, so merging with the direct parent alone gathers the
    // callbacks of the whole chain. Both entries must have their attributes cached first.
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
            // With no callback of its own, the value takes over the parent's unchanged, whether
            // that is a single one or an array.
            entry.m_cachedAttributes.push_back(CachedAttribute{ Name(), changeNotify, *inherited });
            return;
        }
        Dom::Value callbacks(Dom::Type::Array);
        // The parent's callbacks come first. A parent with A and a value with the array B, C give
        // A, B, C.
        const Dom::Value* parts[] = { inherited, &own->m_value };
        for (const Dom::Value* part : parts)
        {
            // Arrays are flattened, so the result stays one flat list however many levels have
            // been merged before.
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
        // Assigned only now, because the old value was one of the parts read in the loop.
        own->m_value = std::move(callbacks);
    }
} // namespace VQ::Reflection::LegacyReflectionInternal
