// Rows from reflected values: the walk's visits become rows, labels, property
// editors and container buttons, with a write-back callback per editor and a
// container record per container row.

#include <VqFramework/DocumentPropertyEditor/ReflectionAdapterReflectionImpl.h>

#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>
#include <VqFramework/DocumentPropertyEditor/ReflectionAdapterWriteBack.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/DOM/DomNumber.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        using Reflection::DescriptorAttributes;
        using Reflection::IAttributes;

        // The spelling of these names has to match the attributes the walk delivers. A lookup
        // under another spelling finds nothing, and the readers below then fall back to their
        // defaults without any message.
        const Name s_visibility = Name::FromStringLiteral("Visibility", nullptr);
        const Name s_autoExpand = Name::FromStringLiteral("AutoExpand", nullptr);
        const Name s_forceAutoExpand = Name::FromStringLiteral("ForceAutoExpand", nullptr);
        const Name s_enumType = Name::FromStringLiteral("EnumType", nullptr);
        const Name s_valueText = Name::FromStringLiteral("ValueText", nullptr);
        const Name s_containerCanBeModified = Name::FromStringLiteral("ContainerCanBeModified", nullptr);
        const Name s_disabled = Name::FromStringLiteral("Disabled", nullptr);
        const Name s_ancestorDisabled = Name::FromStringLiteral("AncestorDisabled", nullptr);

        // A missing or non-numeric visibility counts as visible. VisitObjectBegin and
        // VisitObjectEnd both ask this question, and their answers must agree for the same object:
        // a row opened by one is closed by the other, so a differing answer would leave the
        // builder's rows unbalanced.
        bool IsHiddenOrChildrenOnly(const IAttributes& attributes)
        {
            const Dom::Value* visibility = attributes.Find(s_visibility);
            if (!visibility || !visibility->IsNumber())
            {
                return false;
            }
            const u32 value = static_cast<u32>(visibility->GetUint64());
            return value == static_cast<u32>(Nodes::PropertyVisibility::ShowChildrenOnly) || value == static_cast<u32>(Nodes::PropertyVisibility::Hide);
        }

        // An absent attribute and one of another type look the same to the caller, as nullopt. An
        // empty string is still a found value. The result is a view, so it must not be kept beyond
        // the attributes it was read from.
        std::optional<VQStd::string_view> FindString(const IAttributes& attributes, const Name& name)
        {
            const Dom::Value* value = attributes.Find(name);
            if (!value || !value->IsString())
            {
                return std::nullopt;
            }
            return value->GetString();
        }

        // Only a boolean true counts. A missing attribute, a number 1 or a string gives false.
        bool FindBool(const IAttributes& attributes, const Name& name)
        {
            const Dom::Value* value = attributes.Find(name);
            return value && value->IsBool() && value->GetBool();
        }

        // Null covers three cases: no attribute, an opaque value of another type, and a pointer
        // that is not valid. RecordContainerElement leaves out the move buttons in these cases,
        // because it could not ask the container for its size.
        void* ParentContainerInstance(const IAttributes& attributes)
        {
            std::optional<PointerObject> pointer =
                ReflectionAdapterReflectionImpl::FindPointerAttribute(attributes, DescriptorAttributes::ParentContainerInstance);
            return pointer && pointer->IsValid() ? pointer->m_address : nullptr;
        }

        //! Elements keep their number: fixed arrays and other fixed-size containers show no add, clear, remove or move buttons.
        bool HasFixedElementCount(const Serialize::IDataContainer* container)
        {
            return container->IsFixedSize();
        }

        // Moving an element means something only where position belongs to the data. For other
        // containers the rows get a remove button but no move buttons.
        bool CanReorderElements(const Serialize::IDataContainer* container)
        {
            return container->IsSequenceContainer();
        }

        // Read again for each object row that gets this far, so a changed setting shows at the
        // next rebuild of the document. Without a console, or when the variable cannot be read as
        // a bool, the feature counts as off.
        bool InspectorOverrideManagementEnabled()
        {
            IConsole* console = Interface<IConsole>::Get();
            bool enabled = false;
            return console && console->GetValueAs("ed_enableInspectorOverrideManagement", enabled) == GetValueResult::Success && enabled;
        }

        // Widens a field to the one DOM type of its kind: a u8 of 200 becomes an unsigned 64-bit
        // 200, an s8 of -5 a signed 64-bit -5, and a float a double. The order of the branches
        // matters, because bool is an unsigned arithmetic type too and would otherwise end up as a
        // number in the last one.
        template<class T>
        Dom::Value PrimitiveToDom(T value)
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                return Dom::Value(value);
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                return Dom::Value(static_cast<double>(value));
            }
            else if constexpr (std::is_same_v<T, char> || std::is_signed_v<T>)
            {
                // Plain char is named separately because the platform decides whether it is
                // signed; this way it is stored as a signed number everywhere.
                return Dom::Value(static_cast<s64>(value));
            }
            else
            {
                return Dom::Value(static_cast<u64>(value));
            }
        }

        // Writes the target only when the whole conversion succeeds, so a refused edit leaves the
        // field as it was. A bool field takes only a DOM bool; the number 1 is refused.
        template<class T>
        bool PrimitiveFromDom(const Dom::Value& value, T& target)
        {
            if constexpr (std::is_same_v<T, bool>)
            {
                if (!value.IsBool())
                {
                    return false;
                }
                target = value.GetBool();
            }
            else
            {
                // An edited value the field cannot hold (NaN or out of range for an integer, beyond a float) is refused.
                const NumberConversion::Checked<T> number = Dom::Utils::NumberAs<T>(value);
                if (!number)
                {
                    return false;
                }
                target = number.GetValue();
            }
            return true;
        }
    } // namespace

    // Condenses an object's raw bytes into 64 bits by way of a name-based Uuid. Only the bytes of
    // the object itself count: a change in memory it merely points to leaves the hash as it was.
    // Size 0, which callers pass when a type's size is unknown, gives 0.
    u64 HashValueBytes(const void* data, std::size_t size)
    {
        if (size == 0)
        {
            return 0;
        }
        const Uuid id = Uuid::CreateData(data, size);
        u64 hash = 0;
        // Builds the number from the first eight id bytes, with byte 0 ending up lowest whatever
        // the machine's byte order. Id bytes 01 02 followed by six zeros give 0x0201.
        for (int byte = 7; byte >= 0; --byte)
        {
            hash = (hash << 8) | id.m_data[byte];
        }
        return hash;
    }

    // Finding a pointer attribute does not mean that the pointer is usable. The address inside may
    // still be null or of an unexpected type, so callers check m_address, IsValid or m_typeId
    // before they use it.
    std::optional<PointerObject> ReflectionAdapterReflectionImpl::FindPointerAttribute(const IAttributes& attributes, const Name& name)
    {
        const Dom::Value* value = attributes.Find(name);
        if (!value || value->IsNull())
        {
            return std::nullopt;
        }
        return Internal::OpaqueAs<PointerObject>(*value);
    }

    // The type id is compared first because the cast from a void pointer checks nothing itself: an
    // address of any other type would be used as a container interface.
    Serialize::IDataContainer* ReflectionAdapterReflectionImpl::FindContainerAttribute(const IAttributes& attributes, const Name& name)
    {
        std::optional<PointerObject> pointer = FindPointerAttribute(attributes, name);
        if (!pointer || pointer->m_typeId != VqTypeInfo<Serialize::IDataContainer>::Uuid() || !pointer->m_address)
        {
            return nullptr;
        }
        return static_cast<Serialize::IDataContainer*>(pointer->m_address);
    }

    ReflectionAdapterReflectionImpl::ReflectionAdapterReflectionImpl(ReflectionAdapter* adapter)
        : m_adapter(adapter)
    {
        // The application answers over the bus. With no one there to answer, the broadcast leaves
        // the member as it was, which is why the visits test the context for null before looking
        // up a class.
        ComponentApplicationBus::BroadcastResult(m_serializeContext, &ComponentApplicationRequests::GetSerializeContext);
    }

    ReflectionAdapterReflectionImpl::~ReflectionAdapterReflectionImpl()
    {
        // The flag lives outside this object, so a caller further up the stack can still read it
        // after a listener has destroyed the adapter. ReportContainerChange relies on such a sign
        // to stop before it touches anything that is gone.
        if (m_destroyedWhileReporting)
        {
            *m_destroyedWhileReporting = true;
        }
    }

    // Primitives get a complete row of their own from EmitPropertyEditor, unlike objects, whose
    // row stays open between two visits. A hidden primitive leaves no row and no callback.
    template<class T>
    void ReflectionAdapterReflectionImpl::VisitPrimitive(T& value, const IAttributes& attributes)
    {
        if (IsHiddenOrChildrenOnly(attributes))
        {
            return;
        }
        // The callback keeps the address of the live field, not its value. It is therefore good
        // only while the object stays where it is, and has to be replaced whenever the walk is
        // repeated over moved or reallocated data.
        T* target = &value;
        WriteBackCallback writeBack = [target](const Dom::Value& newValue)
        {
            if (!PrimitiveFromDom(newValue, *target))
            {
                VQ_Warning("ReflectionAdapter", false, "OnChanged failed, unable to extract value from DOM");
            }
            // Returns what the field holds now, not what was asked for. If a u8 holds 10 and the
            // edit says 300, the conversion is refused, a warning is logged and 10 comes back, so
            // the caller can see the value that really stands.
            return PrimitiveToDom(*target);
        };
        EmitPropertyEditor(PrimitiveToDom(value), &value, sizeof(T), attributes, std::move(writeBack), true, false);
    }

// Each listed type gets its own Visit overload, and all of them end in the same template, so a
// rule changed in VisitPrimitive holds for every primitive.
#define VQ_DPE_VISIT_PRIMITIVE(T)                                                              \
    void ReflectionAdapterReflectionImpl::Visit(T& value, const IAttributes& attributes)       \
    {                                                                                          \
        VisitPrimitive(value, attributes);                                                     \
    }
    VQ_REFLECTION_VISITOR_PRIMITIVES(VQ_DPE_VISIT_PRIMITIVE)
#undef VQ_DPE_VISIT_PRIMITIVE

    void ReflectionAdapterReflectionImpl::EmitLabel(const IAttributes& attributes)
    {
        // Without a label attribute nothing is emitted. A missing serialized path is passed on as
        // an empty one, so an override of CreateLabel must expect that.
        if (std::optional<VQStd::string_view> label = FindString(attributes, DescriptorAttributes::Label))
        {
            const VQStd::string_view path = FindString(attributes, DescriptorAttributes::SerializedPath).value_or(VQStd::string_view());
            m_adapter->CreateLabel(&m_builder, *label, path);
        }
    }

    void ReflectionAdapterReflectionImpl::ForwardAttributes(const IAttributes& attributes)
    {
        // Copies the remaining attributes onto the editor node that is currently open, so it has
        // to run between BeginPropertyEditor and EndPropertyEditor.
        attributes.ListAttributes(
            [this](Name group, Name name, const Dom::Value& value)
            {
                if (name.IsEmpty())
                {
                    VQ_Warning("ReflectionAdapter", false, "Received empty name in ListAttributes");
                    return;
                }
                // Attributes that belong to a named group are not put on the editor; only
                // ungrouped ones go through.
                if (!group.IsEmpty())
                {
                    return;
                }
                // These names are consumed elsewhere: the label becomes a node of its own, the
                // handler picks the editor type, the container goes into the records, and the
                // expansion flags go on the row. SerializedPath does pass through, and must,
                // because FindContainerNode recognises a container's editor by that member.
                if (name == DescriptorAttributes::Label || name == DescriptorAttributes::Handler || name == DescriptorAttributes::Container ||
                    name == s_visibility || name == s_autoExpand || name == s_forceAutoExpand)
                {
                    return;
                }
                m_builder.Attribute(name, value);
            });
    }

    // Writes one editor node and registers its write-back. With createRow false the caller must
    // already have opened the row and written the label, and it stays responsible for closing the
    // row.
    void ReflectionAdapterReflectionImpl::EmitPropertyEditor(Dom::Value value, void* instance, std::size_t valueSize,
        const IAttributes& attributes, WriteBackCallback writeBack, bool createRow, bool hashValue)
    {
        if (createRow)
        {
            m_builder.BeginRow();
            EmitLabel(attributes);
        }
        // An explicit handler wins, then an enum type selects the combo box. With neither, the
        // type stays empty and the choice of editor is left to the reader of the document.
        VQStd::string_view type;
        if (std::optional<VQStd::string_view> handler = FindString(attributes, DescriptorAttributes::Handler))
        {
            type = *handler;
        }
        else if (const Dom::Value* enumType = attributes.Find(s_enumType); enumType && !enumType->IsNull())
        {
            type = Nodes::ComboBox::Name;
        }
        m_builder.BeginPropertyEditor(type, std::move(value));
        ForwardAttributes(attributes);
        // The path is taken while the editor node is still open, so the callback is keyed by the
        // editor itself and not by its row. Taken after EndPropertyEditor, it would name the row,
        // and a message sent for the editor would not find its callback.
        m_writeBackCallbacks.SetValue(m_builder.GetCurrentPath(), std::move(writeBack));
        m_builder.AddMessageHandler(m_adapter, Nodes::PropertyEditor::OnChanged.GetName(), Dom::Value());
        m_builder.AddMessageHandler(m_adapter, Nodes::PropertyEditor::RequestTreeUpdate.GetName(), Dom::Value());
        if (hashValue)
        {
            // Taken from the live bytes at the moment of the build, so that two builds around a
            // change to those bytes carry different hashes.
            m_builder.Attribute(Nodes::PropertyEditor::ValueHashed, HashValueBytes(instance, valueSize));
        }
        m_builder.EndPropertyEditor();
        // Runs after the editor is closed and before the row is. The current path is then the
        // row's, which is the key for the container record, and the buttons become further
        // children of that row.
        RecordContainerElement(instance, attributes);
        if (createRow)
        {
            m_builder.EndRow();
        }
    }

    // Opens the row that VisitObjectEnd closes. In between, the builder stays inside it, so rows
    // emitted for the object's members nest below. The early returns therefore leave the row open
    // on purpose of that pairing and must not call EndRow.
    void ReflectionAdapterReflectionImpl::VisitObjectBegin(Reflection::IObjectAccess& access, const IAttributes& attributes)
    {
        if (IsHiddenOrChildrenOnly(attributes))
        {
            return;
        }
        m_builder.BeginRow();
        // Expansion concerns the row, so these attributes are written while the row is the open
        // node, before a label or an editor begins.
        for (const Name& name : { s_autoExpand, s_forceAutoExpand })
        {
            if (const Dom::Value* value = attributes.Find(name); value && !value->IsNull())
            {
                m_builder.Attribute(name, *value);
            }
        }

        const Uuid typeId = access.GetType();
        void* address = access.Get();
        // A string is edited as one text value with its own write-back, ahead of the container and
        // general object handling. The label is written here because EmitPropertyEditor adds one
        // only when it creates the row.
        if (typeId == VqTypeInfo<VQStd::string>::Uuid())
        {
            EmitLabel(attributes);
            auto* text = static_cast<VQStd::string*>(address);
            EmitPropertyEditor(Dom::Value(VQStd::string_view(*text), true), address, sizeof(VQStd::string), attributes,
                Internal::StringWriteBack(text), false, false);
            return;
        }
        if (typeId == VqTypeInfo<bool>::Uuid())
        {
            EmitLabel(attributes);
            auto* flag = static_cast<bool*>(address);
            EmitPropertyEditor(Dom::Value(*flag), address, sizeof(bool), attributes, Internal::BoolWriteBack(flag), false, false);
            return;
        }
        // The header writes the label itself, together with the element count and the container's
        // buttons, so an object gets its label from one of the two branches and never from both.
        if (Serialize::IDataContainer* container = FindContainerAttribute(attributes, DescriptorAttributes::Container))
        {
            EmitContainerHeader(address, container, attributes);
        }
        else
        {
            EmitLabel(attributes);
        }

        Dom::Value value = Dom::Utils::MarshalTypedPointerToValue(address, typeId);
        // Must be read before the value is moved into EmitPropertyEditor below. It decides whether
        // the editor carries a hash of the object's bytes.
        const bool opaque = value.IsOpaqueValue();
        const VQStd::string_view serializedPath = FindString(attributes, DescriptorAttributes::SerializedPath).value_or(VQStd::string_view());
        // With override management on, an object that has a serialized path is shown by its stored
        // form instead of the marshalled pointer. Objects without a path keep the ordinary
        // treatment.
        if (InspectorOverrideManagementEnabled() && !serializedPath.empty())
        {
            VisitValueWithSerializedPath(access, attributes);
            return;
        }
        std::size_t valueSize = 0;
        if (const Serialize::ClassData* classData = m_serializeContext ? m_serializeContext->FindClassData(typeId) : nullptr)
        {
            // The size stays 0 for a type the context does not know or that has no RTTI, and
            // HashValueBytes then returns 0 without reading the object.
            valueSize = classData->m_azRtti ? classData->m_azRtti->GetTypeSize() : 0;
        }
        EmitPropertyEditor(std::move(value), address, valueSize, attributes, Internal::ObjectWriteBack(address, typeId, this, false), false, opaque);
    }

    void ReflectionAdapterReflectionImpl::VisitObjectEnd(Reflection::IObjectAccess&, const IAttributes& attributes)
    {
        // Mirrors the test in VisitObjectBegin: for an object that opened no row, EndRow here
        // would close the row of an enclosing object.
        if (IsHiddenOrChildrenOnly(attributes))
        {
            return;
        }
        m_builder.EndRow();
    }

    // Expects the row to be open and labelled already. The value is a serialized copy that
    // includes members equal to their defaults, so it holds the content itself and needs no byte
    // hash beside it.
    void ReflectionAdapterReflectionImpl::VisitValueWithSerializedPath(Reflection::IObjectAccess& access, const IAttributes& attributes)
    {
        void* address = access.Get();
        const Uuid typeId = access.GetType();
        Dom::Value value = Internal::StoreWithDefaults(address, typeId);
        std::size_t valueSize = 0;
        if (const Serialize::ClassData* classData = m_serializeContext ? m_serializeContext->FindClassData(typeId) : nullptr)
        {
            valueSize = classData->m_azRtti ? classData->m_azRtti->GetTypeSize() : 0;
        }
        EmitPropertyEditor(std::move(value), address, valueSize, attributes, Internal::ObjectWriteBack(address, typeId, this, true), false, false);
    }

    void ReflectionAdapterReflectionImpl::EmitContainerHeader(void* instance, Serialize::IDataContainer* container, const IAttributes& attributes)
    {
        ContainerEntry entry;
        entry.m_boundContainer = BoundContainer::CreateBoundContainer(instance, attributes);
        // SetValue puts a fresh entry at the row's path, so this must come before
        // RecordContainerElement, which adds to an existing entry. In the opposite order, a
        // container that is itself an element of another would lose its element half.
        m_containerRecords.SetValue(m_builder.GetCurrentPath(), std::move(entry));

        if (std::optional<VQStd::string_view> label = FindString(attributes, DescriptorAttributes::Label))
        {
            const VQStd::string_view path = FindString(attributes, DescriptorAttributes::SerializedPath).value_or(VQStd::string_view());
            m_adapter->CreateLabel(&m_builder, *label, path);
            // A ValueText attribute takes the place of the count. Without it the text reads "0
            // elements", "1 element" or "3 elements". The longest 64-bit count has 20 digits,
            // which with the word and the terminator makes 30 characters and fits the buffer.
            if (std::optional<VQStd::string_view> valueText = FindString(attributes, s_valueText))
            {
                m_adapter->CreateLabel(&m_builder, *valueText, path);
            }
            else
            {
                const std::size_t count = container->Size(instance);
                char text[48];
                if (count == 1)
                {
                    std::snprintf(text, sizeof(text), "1 element");
                }
                else
                {
                    std::snprintf(text, sizeof(text), "%zu elements", count);
                }
                m_adapter->CreateLabel(&m_builder, text, path);
            }
        }

        const Dom::Value* canBeModified = attributes.Find(s_containerCanBeModified);
        // A missing attribute permits changes, while one that is present permits them only as a
        // boolean true. The container's bound record already exists at this point, so a container
        // without buttons can still be found by path.
        if ((canBeModified && !(canBeModified->IsBool() && canBeModified->GetBool())) || HasFixedElementCount(container))
        {
            return;
        }
        const bool disabled = FindBool(attributes, s_disabled);
        constexpr auto right = Nodes::PropertyEditor::Align::AlignRight;
        EmitContainerButton(Nodes::ContainerAction::AddElement, disabled, false, -1, right);
        // Clearing is greyed out for an empty container. The count is that of this build, and a
        // finished container edit regenerates the document, which brings the button up to date.
        EmitContainerButton(Nodes::ContainerAction::RemoveAllElements, disabled || container->Size(instance) == 0, false, -1, right);
    }

    void ReflectionAdapterReflectionImpl::RecordContainerElement(void* instance, const IAttributes& attributes)
    {
        Serialize::IDataContainer* container = FindContainerAttribute(attributes, DescriptorAttributes::ParentContainer);
        const Dom::Value* containerInstance = attributes.Find(DescriptorAttributes::ParentContainerInstance);
        // Called for every property editor, this returns early for values that are not elements of
        // a container, so ordinary members get neither a record nor buttons.
        if (!container || !containerInstance || containerInstance->IsNull())
        {
            return;
        }
        const Dom::Value* indexValue = attributes.Find(DescriptorAttributes::ContainerIndex);
        // An element delivered without a numeric index is treated as the first one.
        const s64 index = indexValue && indexValue->IsNumber() ? indexValue->GetInt64() : 0;
        void* parentInstance = ParentContainerInstance(attributes);

        const Dom::Path rowPath = m_builder.GetCurrentPath();
        std::unique_ptr<ContainerElement> element = ContainerElement::CreateContainerElement(instance, static_cast<std::size_t>(index), attributes);
        // For a list inside a list, the inner row already has an entry with its bound container.
        // The element half is added to that entry, so one row can answer both for its own contents
        // and for its place in the outer list.
        if (ContainerEntry* existing = m_containerRecords.ValueAtPath(rowPath))
        {
            existing->m_containerElement = std::move(element);
        }
        else
        {
            ContainerEntry entry;
            entry.m_containerElement = std::move(element);
            m_containerRecords.SetValue(rowPath, std::move(entry));
        }

        const Dom::Value* canBeModified = attributes.Find(DescriptorAttributes::ParentContainerCanBeModified);
        if ((canBeModified && !(canBeModified->IsBool() && canBeModified->GetBool())) || HasFixedElementCount(container))
        {
            return;
        }
        const bool ancestorDisabled = FindBool(attributes, s_ancestorDisabled);
        constexpr auto right = Nodes::PropertyEditor::Align::AlignRight;
        if (parentInstance && CanReorderElements(container))
        {
            const std::size_t count = container->Size(parentInstance);
            // With a single element there is nowhere to move, and the test also keeps count - 1
            // below from wrapping around at zero. Of three elements, index 0 gets a disabled up
            // button, index 2 a disabled down button, and index 1 has both enabled.
            if (count >= 2)
            {
                EmitContainerButton(Nodes::ContainerAction::MoveElementUp, index == 0, ancestorDisabled, index, right);
                EmitContainerButton(Nodes::ContainerAction::MoveElementDown, index == static_cast<s64>(count - 1), ancestorDisabled, index, right);
            }
        }
        // The remove button carries no index. Removal uses the index stored in the
        // ContainerElement recorded above, which stays right because each finished edit rebuilds
        // the rows and their records.
        EmitContainerButton(Nodes::ContainerAction::RemoveElement, false, ancestorDisabled, -1, right);
    }

    // Writes a button as an editor node without a value, in the column of the node before it, so
    // it needs an open row and no open editor. The two disabled flags are independent, so a button
    // can carry both.
    void ReflectionAdapterReflectionImpl::EmitContainerButton(
        Nodes::ContainerAction action, bool disabled, bool ancestorDisabled, s64 index, Nodes::PropertyEditor::Align alignment)
    {
        m_builder.BeginPropertyEditor(Nodes::ContainerActionButton::Name);
        m_builder.Attribute(Nodes::PropertyEditor::SharePriorColumn, true);
        m_builder.Attribute(Nodes::PropertyEditor::UseMinimumWidth, true);
        m_builder.Attribute(Nodes::PropertyEditor::Alignment, alignment);
        m_builder.Attribute(Nodes::ContainerActionButton::Action, action);
        if (ancestorDisabled)
        {
            m_builder.Attribute(Nodes::NodeWithVisiblityControl::AncestorDisabled, true);
        }
        if (disabled)
        {
            m_builder.Attribute(Nodes::NodeWithVisiblityControl::Disabled, true);
        }
        // -1 stands for "no index" and is not written, so a reader of the document must not expect
        // the attribute on add, clear and remove buttons.
        if (index != -1)
        {
            m_builder.Attribute(Nodes::ContainerActionButton::ContainerIndex, index);
        }
        m_builder.AddMessageHandler(m_adapter, Nodes::GenericButton::OnActivate.GetName(), Dom::Value());
        m_builder.EndPropertyEditor();
    }

    // Finds the closest record strictly above the path. For a button at /0/2/5 it tries /0/2, then
    // /0, then the root. The entry found may hold a bound container, an element or both, so the
    // caller has to check the half it needs.
    ReflectionAdapterReflectionImpl::ContainerEntry* ReflectionAdapterReflectionImpl::FindContainerEntryAbove(const Dom::Path& path)
    {
        Dom::Path above = path;
        while (above.Size() > 0)
        {
            above.Pop();
            if (ContainerEntry* entry = m_containerRecords.ValueAtPath(above))
            {
                return entry;
            }
        }
        // Reached for an empty path as well, since nothing lies above the root.
        return nullptr;
    }
} // namespace VQ::DocumentPropertyEditor
