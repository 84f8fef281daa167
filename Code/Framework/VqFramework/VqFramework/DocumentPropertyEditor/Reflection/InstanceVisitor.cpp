/*
 * Walks an object through the serialize context and reports its values to a visitor, handing
 * itself over as the access to the current value and its attributes. Visit starts the enumeration,
 * whose callbacks are BeginNode and EndNode: the first pushes an entry, gathers its attributes and
 * either calls a primitive handler or begins an object, the second closes and pops it. m_stack is
 * the state they share, with the value being visited on top. When BeginNode skips or defers a
 * value, m_skipNextEnd tells the matching EndNode to pop nothing.
 */
#include <VqFramework/DocumentPropertyEditor/Reflection/InstanceVisitor.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/EnumerateInstanceCallContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <string>

namespace VQ::Reflection::LegacyReflectionInternal
{
    InstanceVisitor::InstanceVisitor(
        IReadWrite* visitor, void* address, const Uuid& typeId, SerializeContext* serializeContext, bool showRootChildrenOnly)
        : m_visitor(visitor)
        , m_serializeContext(serializeContext)
        , m_showRootChildrenOnly(showRootChildrenOnly)
    {
        // The bottom entry only carries the root's address and type for Visit. Its
        // m_pushedByBeginNode stays false, and the walked root becomes a second entry above it.
        StackEntry& initial = m_stack.emplace_back();
        initial.m_instance = PointerObject{ address, typeId };
        RegisterPrimitiveHandlers();
        // Both callbacks capture this, so the context is bound to this one object; that is also
        // why the visitor cannot be copied.
        m_enumerateContext = std::make_unique<Serialize::EnumerateInstanceCallContext>(
            [this](void* value, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement)
            { return BeginNode(value, classData, classElement); },
            [this] { return EndNode(); }, m_serializeContext, SerializeContext::ENUM_ACCESS_FOR_READ, nullptr);
    }

    // Defined here, where the enumeration context and class element types are complete: the header
    // only declares them, and the unique_ptr members need the full types to delete them.
    InstanceVisitor::~InstanceVisitor() = default;

    void InstanceVisitor::RegisterPrimitiveHandlers()
    {
        auto registerHandler = [this]<class T>(VQStd::type_identity<T>)
        {
            m_handlers[VqTypeInfo<T>::Uuid()] = [this]
            {
                // Get reads the top entry when the handler runs, so the value's entry must be
                // pushed and its attributes cached before the call.
                m_visitor->Visit(*static_cast<T*>(Get()), *this);
                return false;
            };
        };
        // Types match by exact id. A value whose type is not registered here is visited as an
        // object, unless its EnumUnderlyingType leads to one that is.
        registerHandler(VQStd::type_identity<bool>{});
        registerHandler(VQStd::type_identity<char>{});
        registerHandler(VQStd::type_identity<unsigned char>{});
        registerHandler(VQStd::type_identity<unsigned short>{});
        registerHandler(VQStd::type_identity<unsigned int>{});
        registerHandler(VQStd::type_identity<unsigned long long>{});
        registerHandler(VQStd::type_identity<signed char>{});
        registerHandler(VQStd::type_identity<short>{});
        registerHandler(VQStd::type_identity<int>{});
        registerHandler(VQStd::type_identity<long long>{});
        registerHandler(VQStd::type_identity<float>{});
        registerHandler(VQStd::type_identity<double>{});
    }

    void InstanceVisitor::Visit()
    {
        if (!m_serializeContext->GetEditContext())
        {
            VQ_Assert(false, "LegacyReflectionBridge relies on EditContext");
            return;
        }
        const PointerObject root = m_stack.front().m_instance;
        m_serializeContext->EnumerateInstanceConst(m_enumerateContext.get(), root.m_address, root.m_typeId, nullptr, nullptr);
    }

    Uuid InstanceVisitor::GetType() const
    {
        return m_stack.back().m_instance.m_typeId;
    }

    VQStd::string_view InstanceVisitor::GetTypeName() const
    {
        const Serialize::ClassData* classData = m_serializeContext->FindClassData(GetType());
        if (!classData)
        {
            return "<unregistered type>";
        }
        return classData->m_name ? VQStd::string_view(classData->m_name) : VQStd::string_view();
    }

    void* InstanceVisitor::Get()
    {
        return m_stack.back().m_instance.m_address;
    }

    const void* InstanceVisitor::Get() const
    {
        return m_stack.back().m_instance.m_address;
    }

    const Dom::Value* InstanceVisitor::Find(Name name) const
    {
        return Find(Name(), name);
    }

    const Dom::Value* InstanceVisitor::Find(Name group, Name name) const
    {
        for (const CachedAttribute& attribute : m_stack.back().m_cachedAttributes)
        {
            // Names, not their hashes: a hash names one text only within its dictionary.
            if (attribute.m_group == group && attribute.m_name == name)
            {
                // Points into the top entry's list, so the result holds only until that list
                // changes or the entry is popped.
                return &attribute.m_value;
            }
        }
        return nullptr;
    }

    void InstanceVisitor::ListAttributes(const IterationCallback& callback) const
    {
        for (const CachedAttribute& attribute : m_stack.back().m_cachedAttributes)
        {
            callback(attribute.m_group, attribute.m_name, attribute.m_value);
        }
    }

    // An element of a container is named by its index, a field by its name; a base class or
    // nameless element adds nothing, so its fields appear to belong to the parent. A field "speed"
    // of the third element of a container at "/items" gets "/items/2/speed".
    VQStd::string InstanceVisitor::BuildEntryPath(const StackEntry& parent, const StackEntry& entry) const
    {
        VQStd::string path = parent.m_path;
        if (parent.m_classData && parent.m_classData->m_container)
        {
            path += "/";
            path += std::to_string(parent.m_childIndex);
        }
        else if (entry.m_classElement && (entry.m_classElement->m_flags & Serialize::ClassElement::FLG_BASE_CLASS) == 0 &&
                 entry.m_classElement->m_name && entry.m_classElement->m_name[0] != '\0')
        {
            path += "/";
            path += entry.m_classElement->m_name;
        }
        return path;
    }

    const Edit::ElementData* InstanceVisitor::ProvidedEditElement(const void* address, const Uuid& typeId) const
    {
        // The nearest enclosing object whose class hands out edit data speaks for the value.
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        {
            const Edit::ClassData* editClass = it->m_classData ? it->m_classData->m_editData : nullptr;
            if (editClass && editClass->m_editDataProvider)
            {
                // A provider that returns null passes the question on to the next object outward.
                if (const Edit::ElementData* provided = editClass->m_editDataProvider(it->m_instance.m_address, address, typeId))
                {
                    return provided;
                }
            }
        }
        return nullptr;
    }

    bool InstanceVisitor::BeginNode(void* address, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement)
    {
        // The serialize context hands over a pointer field's pointee already, so the address needs no resolving here.
        StackEntry& parent = m_stack.back();
        const Edit::ElementData* editElement = classElement ? classElement->m_editData : nullptr;
        if (classElement && classData && !editElement)
        {
            editElement = ProvidedEditElement(address, classData->m_typeId);
        }

        constexpr u32 visibleWithoutEditData = Serialize::ClassElement::FLG_BASE_CLASS | Serialize::ClassElement::FLG_DYNAMIC_FIELD;
        // A field without edit data is left out, except base classes and dynamic fields. Elements
        // of a container stay too, as they need no edit data of their own. The root has no class
        // element and so passes.
        if (classElement && !editElement && (classElement->m_flags & visibleWithoutEditData) == 0 &&
            (!parent.m_classData || !parent.m_classData->m_container))
        {
            // Nothing was pushed, so the matching EndNode must not pop the parent. One flag is
            // enough, since returning false keeps children from coming in between.
            m_skipNextEnd = true;
            return false;
        }

        // Callbacks of a field's attributes get the nearest enclosing object that BeginNode
        // pushed. The search runs before the new entry exists, and the root, with nothing suitable
        // below it, falls back to itself.
        PointerObject attributeInstance{ address, classData ? classData->m_typeId : Uuid() };
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        {
            if (it->m_instance.m_address && it->m_pushedByBeginNode)
            {
                attributeInstance = it->m_instance;
                break;
            }
        }

        StackEntry& entry = m_stack.emplace_back();
        entry.m_instance = PointerObject{ address, classData ? classData->m_typeId : Uuid() };
        entry.m_attributeInstance = attributeInstance;
        entry.m_classData = classData;
        entry.m_classElement = classElement;
        entry.m_editElement = editElement;
        entry.m_pushedByBeginNode = true;
        entry.m_path = BuildEntryPath(parent, entry);

        if (DeferGroupedEntry(entry, parent))
        {
            // EndNode pops nothing after this, so a deferred entry has to be off the stack by now.
            m_skipNextEnd = true;
            return false;
        }
        CollectGroups(entry);
        CollectUiElements(entry);
        if (HandleAssociativeEntry(parent, entry))
        {
            return false;
        }
        // Testing both flags carries the state down to any depth. It must be set before
        // CacheAttributes, which reads it.
        if (parent.m_disabled || parent.m_ancestorDisabled)
        {
            entry.m_ancestorDisabled = true;
        }
        // The order matters: CacheAttributes clears and refills the list, so inherited callbacks
        // can only be merged in afterwards, and the Find below needs the finished list.
        CacheAttributes();
        PropagateChangeNotify(parent, entry);

        // An enumeration is visited as its underlying integer: with an EnumUnderlyingType naming
        // int, the int handler takes it. If that attribute does not convert, the value's own type
        // is used.
        Uuid handlerType = entry.m_instance.m_typeId;
        if (const Dom::Value* underlying = Find(DocumentPropertyEditor::Nodes::PropertyEditor::EnumUnderlyingType.GetName()))
        {
            if (std::optional<Uuid> typeId = DocumentPropertyEditor::Nodes::PropertyEditor::EnumUnderlyingType.DomToValue(*underlying))
            {
                handlerType = *typeId;
            }
        }
        if (auto handler = m_handlers.find(handlerType); handler != m_handlers.end())
        {
            // No VisitObjectBegin was sent, so EndNode must leave out VisitObjectEnd.
            entry.m_skipObjectVisit = true;
            return handler->second();
        }

        EmitUiElements(entry.m_path);
        m_visitor->VisitObjectBegin(*this, *this);
        return true;
    }

    bool InstanceVisitor::EndNode()
    {
        if (m_skipNextEnd)
        {
            m_skipNextEnd = false;
            return true;
        }
        // Groups are emitted while the entry is still on the stack and before VisitObjectEnd, so
        // they fall inside the object.
        EmitGroups(m_stack.back());
        if (!m_stack.back().m_skipObjectVisit)
        {
            m_visitor->VisitObjectEnd(*this, *this);
        }
        // Copied because popping destroys the entry, while the UI elements anchored at this path
        // are emitted after it, with the parent on top.
        const VQStd::string path = m_stack.back().m_path;
        m_stack.pop_back();
        EmitUiElements(path);
        // The index moves on for the entry below the popped one, and only while that entry is
        // itself fully shown. Skipped values returned earlier and do not count.
        if (!m_stack.empty() && m_stack.back().m_computedVisibility == Crc32(static_cast<u32>(DocumentPropertyEditor::Nodes::PropertyVisibility::Show)))
        {
            ++m_stack.back().m_childIndex;
        }
        return true;
    }
} // namespace VQ::Reflection::LegacyReflectionInternal
