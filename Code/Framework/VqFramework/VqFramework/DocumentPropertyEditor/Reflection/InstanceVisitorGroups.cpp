// The edit context's layout on top of the serialize order: fields that follow
// a group header are held back and visited inside their group when their
// object ends, UI elements are visited after the field they follow, set
// elements are read-only, and a map pair's key becomes its value's label.

#include <VqFramework/DocumentPropertyEditor/Reflection/InstanceVisitor.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>
#include <VqFramework/DocumentPropertyEditor/LegacyAttributeReader.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/EnumerateInstanceCallContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

#include <cstdio>
#include <string_view>

namespace VQ::Reflection::LegacyReflectionInternal
{
    namespace
    {
        constexpr u32 GroupElementId = 0x6dc044c5;
        constexpr u32 UiElementId = 0x4fb5a8e3;
        constexpr u32 ToStringAttributeId = 0x1fba6f05;
        // Marks the elements made by MakeSyntheticElement. EmitUiElements passes over stack
        // entries that carry this bit when it looks for the owning object, so a real field's
        // element must not have it set.
        constexpr u32 UiElementFlag = 0x10;

        using AssociativeType = Serialize::IDataContainer::IAssociativeDataContainer::AssociativeType;

        // Builds the key that ties the collecting and the emitting methods together: "/a" and "x"
        // give "/a/x", an empty path gives "/x", and a null name leaves "/a/". The paths are
        // compared as whole strings, so both sides have to build them the same way.
        VQStd::string ChildPath(const VQStd::string& path, const char* name)
        {
            VQStd::string result = path;
            result += "/";
            result += name ? name : "";
            return result;
        }

        // Turns a missing description into an empty string, so that callers can test the first
        // character without a null check. An empty text is what marks an unnamed group.
        const char* GroupText(const Edit::ElementData& element)
        {
            return element.m_description ? element.m_description : "";
        }

        // Tries the attribute as a C string, then as a string view, then as an owned string, and
        // returns a copy of the first that can be read. A C string that reads as null gives an
        // empty text, not nullopt, so GetKeyLabel accepts it as the label and looks no further.
        std::optional<VQStd::string> ToStringText(Attribute* attribute, void* address)
        {
            using DocumentPropertyEditor::Internal::ReadAttributeKinds;
            const char* text = nullptr;
            if (ReadAttributeKinds(attribute, address, text))
            {
                return VQStd::string(text ? text : "");
            }
            VQStd::string_view view;
            if (ReadAttributeKinds(attribute, address, view))
            {
                return VQStd::string(view);
            }
            VQStd::string string;
            if (ReadAttributeKinds(attribute, address, string))
            {
                return string;
            }
            return std::nullopt;
        }

        //! The id of the type that an attribute of that name holds, found by name among the attributes.
        template<class Attributes>
        Uuid FindTypeIdAttribute(const Attributes& attributes, std::string_view name)
        {
            auto* system = Interface<DocumentPropertyEditor::PropertyEditorSystemInterface>::Get();
            if (!system)
            {
                // A null id is also what a failed search returns. EnumText takes it to mean that
                // the key is no enum, and GetKeyLabel goes on to its other sources.
                return Uuid();
            }
            for (const auto& pair : attributes)
            {
                if (system->LookupNameFromId(pair.first).GetStringView() == name)
                {
                    Uuid typeId;
                    // An attribute whose name matches but which can't be read as a type id doesn't
                    // end the search; the loop carries on to the next one.
                    if (DocumentPropertyEditor::Internal::ReadAttributeKinds(&*pair.second, nullptr, typeId))
                    {
                        return typeId;
                    }
                }
            }
            return Uuid();
        }

        // Widens the key to 64 bits if its type is exactly T, and otherwise leaves bits untouched.
        // Signed values are sign-extended, so a signed char of -1 becomes 0xFFFFFFFFFFFFFFFF. The
        // address must point at a live T.
        template<class T>
        bool ReadAsU64(const Uuid& typeId, const void* address, u64& bits)
        {
            if (typeId != VqTypeInfo<T>::Uuid())
            {
                return false;
            }
            bits = static_cast<u64>(*static_cast<const T*>(address));
            return true;
        }

        //! The description of the enum constant whose value the key holds.
        std::optional<VQStd::string> EnumText(const Serialize::ClassData* classData, const Serialize::ClassElement* classElement,
            const SerializeContext* serializeContext, void* address)
        {
            if (!classElement || !serializeContext)
            {
                return std::nullopt;
            }
            const Uuid enumType = FindTypeIdAttribute(classElement->m_attributes, "EnumType");
            if (enumType.IsNull())
            {
                return std::nullopt;
            }
            // Three sources are combined here: the enum's id comes from the key's element, the
            // underlying integer type from the key's class data, and the constants from the class
            // data registered for the enum.
            const Uuid underlying = FindTypeIdAttribute(classData->m_attributes, "EnumUnderlyingType");
            const Serialize::ClassData* enumClass = serializeContext->FindClassData(enumType);
            if (!enumClass || underlying.IsNull())
            {
                return std::nullopt;
            }
            u64 bits = 0;
            // The type ids are compared exactly, so types of equal width still need their own
            // entry: char is distinct from signed char and unsigned char, and long from both int
            // and long long. The chain stops at the first match, which has then filled bits.
            if (!(ReadAsU64<unsigned char>(underlying, address, bits) || ReadAsU64<unsigned short>(underlying, address, bits) ||
                    ReadAsU64<unsigned int>(underlying, address, bits) || ReadAsU64<unsigned long long>(underlying, address, bits) ||
                    ReadAsU64<signed char>(underlying, address, bits) || ReadAsU64<short>(underlying, address, bits) ||
                    ReadAsU64<int>(underlying, address, bits) || ReadAsU64<long long>(underlying, address, bits) ||
                    ReadAsU64<long>(underlying, address, bits) || ReadAsU64<unsigned long>(underlying, address, bits) ||
                    ReadAsU64<char>(underlying, address, bits)))
            {
                return std::nullopt;
            }
            for (const AttributeSharedPair& pair : enumClass->m_attributes)
            {
                // The enum's attribute list can hold other attributes too, so entries with a
                // different id are passed over before the value is read as a constant.
                if (static_cast<u32>(pair.first) != Serialize::EnumValueKeyAttributeId)
                {
                    continue;
                }
                Serialize::EnumConstant constant;
                // The first constant with an equal value wins, so where two constants share a
                // value, the one listed earlier names the key. A value that matches none ends in
                // nullopt, and the key's plain text can still be used.
                if (DocumentPropertyEditor::Internal::ReadAttributeKinds(pair.second.get(), nullptr, constant) && constant.m_value == bits)
                {
                    return constant.m_description;
                }
            }
            return std::nullopt;
        }
    } // namespace

    // Finds a text for a map key by trying sources from the most specific to the most general: a
    // ToString attribute, the enum constant's description, the string itself, then the
    // serializer's text form. Each one that yields nothing hands over to the next, so the order
    // decides which label a key gets. The address must point at the key's value, since the later
    // steps read it directly.
    std::optional<VQStd::string> GetKeyLabel(const Serialize::ClassData* classData, const Serialize::ClassElement* classElement,
        const SerializeContext* serializeContext, void* address)
    {
        if (!classData)
        {
            return std::nullopt;
        }
        if (Attribute* toString = Utils::FindEditOrSerializeContextAttribute(AttributeId(ToStringAttributeId), classData, classElement))
        {
            if (std::optional<VQStd::string> text = ToStringText(toString, address))
            {
                return text;
            }
        }
        if (std::optional<VQStd::string> text = EnumText(classData, classElement, serializeContext, address))
        {
            return text;
        }
        // Strings are returned before the serializer is reached, so the label is the key's own
        // characters.
        if (classData->m_typeId == VqTypeInfo<VQStd::string>::Uuid())
        {
            return *static_cast<const VQStd::string*>(address);
        }
        if (classData->m_serializer && classElement)
        {
            // The stream covers the key's bytes in place, and their number comes from the class
            // element. That is why a key without an element can't take this route and ends up
            // without a label.
            IO::MemoryStream in(address, classElement->m_dataSize);
            VQStd::vector<u8> bytes;
            IO::ByteContainerStream out(&bytes);
            classData->m_serializer->DataToText(in, out, false);
            return VQStd::string(bytes.begin(), bytes.end());
        }
        return std::nullopt;
    }

    const Serialize::ClassElement* InstanceVisitor::MakeSyntheticElement(const Edit::ElementData* editElement)
    {
        auto element = std::make_unique<Serialize::ClassElement>();
        element->m_flags = UiElementFlag;
        element->m_editData = const_cast<Edit::ElementData*>(editElement);
        m_syntheticElements.push_back(std::move(element));
        return m_syntheticElements.back().get();
    }

    // Moves a field that belongs to a group off the stack and into its parent's list for that
    // group. The lookup uses the full path that CollectGroups stored, such as "/a/x". True tells
    // the caller that the stack entry is gone; with false nothing has changed and the field is to
    // be visited where it stands.
    bool InstanceVisitor::DeferGroupedEntry(StackEntry& entry, StackEntry& parent)
    {
        auto group = parent.m_propertyToGroupMap.find(entry.m_path);
        if (group == parent.m_propertyToGroupMap.end())
        {
            return false;
        }
        // The copy has to be made before the pop, which removes the entry from the stack.
        parent.m_groupEntries[group->second].push_back(entry);
        m_stack.pop_back();
        return true;
    }

    // Reads the edit elements in declared order and assigns each field to the latest group before
    // it. For an object at "/a" with group "G", field x, an unnamed group and field y, the map
    // gets "/a/x" to "G" and "/a/y" to "_GROUP[1]". Fields ahead of the first named group get no
    // entry and so are not deferred. This must run before the object's fields are walked, or
    // DeferGroupedEntry finds nothing.
    void InstanceVisitor::CollectGroups(StackEntry& entry)
    {
        if (!entry.m_classData || !entry.m_classData->m_editData)
        {
            return;
        }
        VQStd::string currentGroup;
        int unnamedGroups = 0;
        for (const Edit::ElementData& element : entry.m_classData->m_editData->m_elements)
        {
            if (static_cast<u32>(element.m_elementId) == GroupElementId)
            {
                const char* text = GroupText(element);
                if (text[0] != '\0')
                {
                    currentGroup = text;
                    // The list is created even if no field follows. EmitGroups walks m_groups
                    // rather than these lists, so an empty group still shows its header.
                    entry.m_groupEntries.try_emplace(currentGroup);
                    StackEntry header;
                    // A group switched by a field uses that field as its header: the instance is
                    // the field's resolved value, while attributes are read against the object
                    // that contains it.
                    if (const Serialize::ClassElement* toggle = element.m_serializeClassElement)
                    {
                        void* field = static_cast<char*>(entry.m_instance.m_address) + toggle->m_offset;
                        header.m_instance = PointerObject{ Utils::ResolvePointer(field, *toggle, *m_serializeContext), toggle->m_typeId };
                        header.m_attributeInstance = entry.m_instance;
                        header.m_classElement = toggle;
                        header.m_editElement = toggle->m_editData;
                        // The switching field is put in its own group, so that the normal walk
                        // holds it back instead of showing it a second time beside the header. As
                        // try_emplace keeps the first mapping, listing the field again later
                        // doesn't move it to another group.
                        entry.m_propertyToGroupMap.try_emplace(ChildPath(entry.m_path, toggle->m_name), currentGroup);
                    }
                    else
                    {
                        header.m_instance = entry.m_instance;
                        header.m_attributeInstance = entry.m_instance;
                        header.m_classData = entry.m_classData;
                        header.m_classElement = MakeSyntheticElement(&element);
                        header.m_editElement = &element;
                    }
                    entry.m_groups.emplace_back(currentGroup, std::move(header));
                }
                else if (!currentGroup.empty())
                {
                    char name[32];
                    // The generated name needs at most 19 bytes with its terminator, even for a
                    // ten-digit counter, so it fits the buffer. CollectUiElements must produce the
                    // same names for its anchors to match.
                    std::snprintf(name, sizeof(name), "_GROUP[%d]", ++unnamedGroups);
                    currentGroup = name;
                    entry.m_groupEntries.try_emplace(currentGroup);
                    StackEntry header;
                    header.m_instance = entry.m_instance;
                    header.m_attributeInstance = entry.m_instance;
                    header.m_classData = entry.m_classData;
                    header.m_classElement = MakeSyntheticElement(&element);
                    header.m_editElement = &element;
                    header.m_isAnonymousGroup = true;
                    entry.m_groups.emplace_back(currentGroup, std::move(header));
                }
            }
            else if (element.m_serializeClassElement && !currentGroup.empty())
            {
                entry.m_propertyToGroupMap.try_emplace(ChildPath(entry.m_path, element.m_serializeClassElement->m_name), currentGroup);
            }
        }
    }

    // Gives each UI element an anchor path, the point in the walk after which it is shown. For an
    // object at "/a" the anchor is "/a" before any field, "/a/x" after an ungrouped field x,
    // "/a/G" directly below the header of group "G", and "/x" after field x inside that group.
    // EmitUiElements later compares these strings exactly.
    void InstanceVisitor::CollectUiElements(StackEntry& entry)
    {
        if (!entry.m_classData || !entry.m_classData->m_editData)
        {
            return;
        }
        // The groups are followed as CollectGroups makes them. Fields inside a group are walked below its header,
        // whose path is empty, so a UI element after one of them is anchored where that walk puts the field; one
        // after the field that switches the group (the header itself) goes with the group's top.
        VQStd::string currentGroup;
        // Must advance under the same conditions as the counter in CollectGroups. If the two
        // drifted apart, a UI element would be anchored to "_GROUP[2]" while the header went by
        // "_GROUP[1]", and it would never be emitted there.
        int unnamedGroups = 0;
        const char* groupToggle = nullptr;
        VQStd::string lastField;
        for (const Edit::ElementData& element : entry.m_classData->m_editData->m_elements)
        {
            const u32 id = static_cast<u32>(element.m_elementId);
            if (id == UiElementId)
            {
                StackEntry uiEntry;
                uiEntry.m_instance = entry.m_instance;
                uiEntry.m_attributeInstance = entry.m_instance;
                uiEntry.m_classData = entry.m_classData;
                uiEntry.m_classElement = MakeSyntheticElement(&element);
                uiEntry.m_editElement = &element;
                VQStd::string anchor;
                if (currentGroup.empty())
                {
                    anchor = lastField.empty() ? entry.m_path : ChildPath(entry.m_path, lastField.c_str());
                }
                else
                {
                    anchor = lastField.empty() ? ChildPath(entry.m_path, currentGroup.c_str()) : ChildPath(VQStd::string(), lastField.c_str());
                }
                entry.m_uiElements.emplace_back(std::move(anchor), std::move(uiEntry));
            }
            else if (id == GroupElementId)
            {
                const char* text = GroupText(element);
                if (text[0] != '\0')
                {
                    currentGroup = text;
                    groupToggle = element.m_serializeClassElement ? element.m_serializeClassElement->m_name : nullptr;
                }
                else if (!currentGroup.empty())
                {
                    char name[32];
                    std::snprintf(name, sizeof(name), "_GROUP[%d]", ++unnamedGroups);
                    currentGroup = name;
                    groupToggle = nullptr;
                }
                // A UI element directly after a group header belongs to the top of that group, not
                // to the last field of the previous one.
                lastField.clear();
            }
            else if (element.m_serializeClassElement && element.m_serializeClassElement->m_name &&
                     element.m_serializeClassElement->m_name[0] != '\0')
            {
                const char* name = element.m_serializeClassElement->m_name;
                if (!groupToggle || std::string_view(name) != groupToggle)
                {
                    lastField = name;
                }
            }
        }
    }

    // Handles two levels of the walk. Under a map, the entry is a pair and is marked as such
    // together with its container; under a pair, it is the key or the value. True is returned for
    // a key alone, after its label has been stored on the pair for the value that follows.
    bool InstanceVisitor::HandleAssociativeEntry(StackEntry& parent, StackEntry& entry)
    {
        Serialize::IDataContainer* container = parent.m_classData ? parent.m_classData->m_container : nullptr;
        if (container)
        {
            if (const auto* associative = container->GetAssociativeContainerInterface())
            {
                switch (associative->GetAssociativeType())
                {
                case AssociativeType::Map:
                case AssociativeType::UnorderedMap:
                    entry.m_isKeyValuePair = true;
                    entry.m_pairContainer = container;
                    entry.m_containerInstance = parent.m_instance;
                    entry.m_pairInstance = entry.m_instance;
                    break;
                case AssociativeType::Set:
                case AssociativeType::UnorderedSet:
                    // A set places its elements by their value, so editing one in place would
                    // leave it filed under the old value.
                    entry.m_isSetElement = true;
                    entry.m_disabled = true;
                    break;
                default:
                    break;
                }
            }
        }
        if (!parent.m_isKeyValuePair)
        {
            return false;
        }
        // Children of a pair arrive as key then value, so index 0 is the key and index 1 the
        // value. The index must already be that of the current child when this runs.
        if (parent.m_childIndex % 2 == 0)
        {
            // The key is not visited, and neither is anything it declares: its groups, emitted when it ends, would
            // show inside the pair, a group switched by one of its fields as that field, editable, where changing it
            // would change the key in place.
            entry.m_groups.clear();
            entry.m_groupEntries.clear();
            entry.m_propertyToGroupMap.clear();
            entry.m_uiElements.clear();
            entry.m_skipObjectVisit = true;
            entry.m_disabled = true;
            parent.m_pendingKeyInstance = entry.m_instance;
            if (std::optional<VQStd::string> label = GetKeyLabel(entry.m_classData, entry.m_classElement, m_serializeContext, entry.m_instance.m_address))
            {
                parent.m_pendingKeyLabel = std::move(*label);
            }
            return true;
        }
        // Taking the pending data with exchange also resets it on the pair, so a key's instance,
        // attributes and label go to one value and can't carry over to a later child.
        entry.m_keyInstance = std::exchange(parent.m_pendingKeyInstance, PointerObject());
        entry.m_keyAttributes = std::exchange(parent.m_pendingKeyAttributes, AttributeList());
        entry.m_keyLabel = std::exchange(parent.m_pendingKeyLabel, VQStd::string());
        return false;
    }

    // Shows the UI elements anchored at the given path. Each is pushed on the stack for the
    // duration of its begin and end calls, because the visitor is handed this object and reads the
    // current entry from it, and is then removed from the owner so that it is shown once.
    void InstanceVisitor::EmitUiElements(const VQStd::string& anchor)
    {
        StackEntry* owner = nullptr;
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        {
            // A group's header belongs to the object it groups, also when a field switches the group and stands for it.
            if (it->m_group.empty() && (!it->m_classElement || (it->m_classElement->m_flags & UiElementFlag) == 0))
            {
                owner = &*it;
                break;
            }
        }
        if (!owner)
        {
            return;
        }
        // The index stays put after an erase, as the next element has moved into its place.
        // Elements that share an anchor are therefore shown in their declared order.
        for (std::size_t i = 0; i < owner->m_uiElements.size();)
        {
            if (owner->m_uiElements[i].m_name != anchor)
            {
                ++i;
                continue;
            }
            m_stack.push_back(owner->m_uiElements[i].m_entry);
            CacheAttributes();
            m_stack.back().m_skipObjectVisit = true;
            m_visitor->VisitObjectBegin(*this, *this);
            m_visitor->VisitObjectEnd(*this, *this);
            m_stack.pop_back();
            owner->m_uiElements.erase(owner->m_uiElements.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // Runs when the object ends, once its grouped fields have been collected. For each group in
    // declared order it opens the header, shows the UI elements at the group's top, walks the
    // held-back fields with the header still on the stack, and closes the header again.
    void InstanceVisitor::EmitGroups(StackEntry& entry)
    {
        for (auto& [name, header] : entry.m_groups)
        {
            // Has to be set before the header is pushed, since EmitUiElements recognises a header
            // by its group name and would otherwise take it for the owning object.
            header.m_group = name;
            const Serialize::ClassElement* toggle = header.m_editElement ? header.m_editElement->m_serializeClassElement : nullptr;
            if (toggle)
            {
                header.m_noHandlerFromEditElement = true;
            }
            m_stack.push_back(header);
            CacheAttributes();
            PropagateChangeNotify(entry, m_stack.back());
            m_visitor->VisitObjectBegin(*this, *this);
            EmitUiElements(ChildPath(entry.m_path, name.c_str()));
            // Copied out: enumerating may add to the entry's lists while this one is walked.
            const VQStd::vector<StackEntry> members = entry.m_groupEntries[name];
            // Members come in the order in which DeferGroupedEntry received them, which is the
            // serialize order and not that of the edit context.
            for (const StackEntry& member : members)
            {
                // The header already stands for the switching field, so walking it here would show
                // it twice.
                if (toggle && member.m_classElement == toggle)
                {
                    continue;
                }
                // The walk resolves pointer fields itself, so it is handed the field's slot rather than the pointee.
                void* address = member.m_instance.m_address;
                if (member.m_classElement && (member.m_classElement->m_flags & Serialize::ClassElement::FLG_POINTER))
                {
                    address = static_cast<char*>(entry.m_instance.m_address) + member.m_classElement->m_offset;
                }
                m_serializeContext->EnumerateInstance(
                    m_enumerateContext.get(), address, member.m_instance.m_typeId, member.m_classData, member.m_classElement);
            }
            m_visitor->VisitObjectEnd(*this, *this);
            m_stack.pop_back();
        }
        // Cleared after the last group, because the loop still reads the lists. With the map
        // empty, DeferGroupedEntry no longer holds back fields for groups that have already been
        // shown.
        entry.m_propertyToGroupMap.clear();
        entry.m_groupEntries.clear();
    }
} // namespace VQ::Reflection::LegacyReflectionInternal
