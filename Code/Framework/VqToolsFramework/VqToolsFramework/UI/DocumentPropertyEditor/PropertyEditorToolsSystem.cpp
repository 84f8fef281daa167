/*
 * Keeps the registered property handlers and picks one for a node by handler name and value type.
 * An id is the address of a HandlerData inside a std::list, so entries must never be copied or
 * moved to another address while ids are in use. A node lookup works out the type id and passes it
 * to the type lookup, which tries the exact type and then the generic template type. The id found
 * is later given to CreateHandlerInstance, which runs the entry's factory.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystem.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/ContainerActionButtonHandler.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/GenericButtonHandler.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/PointerObject.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <any>
#include <optional>

namespace VqToolsFramework
{
    namespace
    {
        namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

        //! The pointer object a value stands for: an opaque PointerObject, or a marshalled typed pointer.
        std::optional<VQ::PointerObject> PointerObjectFromValue(const VQ::Dom::Value& value)
        {
            if (value.IsOpaqueValue())
            {
                // The pointer form of any_cast gives null for another held type instead of
                // throwing, so other opaque values simply yield no pointer object.
                if (const auto* held = std::any_cast<VQ::PointerObject>(&value.GetOpaqueValue()))
                {
                    return held->IsValid() ? std::optional<VQ::PointerObject>(*held) : std::nullopt;
                }
                return std::nullopt;
            }
            if (!value.IsObject())
            {
                return std::nullopt;
            }
            const auto type = value.FindMember(VQStd::string_view("$type"));
            const auto pointerType = value.FindMember(VQStd::string_view("pointerType"));
            const auto address = value.FindMember(VQStd::string_view("value"));
            // Each member is checked before it is read. An object whose "$type" is "pointer", with
            // an unsigned "value" of 4096 and a "pointerType", gives address 0x1000; an object
            // that lacks one of the three gives nothing.
            if (type == value.MemberEnd() || !type->second.IsString() || type->second.GetString() != "pointer" ||
                pointerType == value.MemberEnd() || address == value.MemberEnd() || !address->second.IsUint())
            {
                return std::nullopt;
            }
            VQ::PointerObject pointer;
            pointer.m_address = reinterpret_cast<void*>(static_cast<std::uintptr_t>(address->second.GetUint64()));
            pointer.m_typeId = VQ::Dom::Utils::DomValueToTypeId(pointerType->second, nullptr);
            return pointer.IsValid() ? std::optional<VQ::PointerObject>(pointer) : std::nullopt;
        }

        // For handlers chosen by name alone, where the value's type does not matter.
        bool AcceptsEveryType(const VQ::Uuid&)
        {
            return true;
        }
    } // namespace

    PropertyEditorToolsSystem::PropertyEditorToolsSystem()
    {
        // Lets the map average four names per bucket before it grows.
        m_handlersByName.max_load_factor(4.0f);
        // Refused when another registry holds the slot: this one then works but is not reachable.
        (void)VQ::Interface<PropertyEditorToolsSystemInterface>::Register(this);
        RegisterDefaultHandlers();
    }

    PropertyEditorToolsSystem::~PropertyEditorToolsSystem()
    {
        // An instance whose registration was refused must not clear the slot that another one
        // holds.
        if (VQ::Interface<PropertyEditorToolsSystemInterface>::Get() == this)
        {
            VQ::Interface<PropertyEditorToolsSystemInterface>::Unregister(this);
        }
    }

    // Settles the type id first, then the handler name. Anything but a PropertyEditor node asserts
    // and gives null.
    PropertyHandlerId PropertyEditorToolsSystem::GetPropertyHandlerForNode(VQ::Dom::Value node)
    {
        if (!node.IsNode() || node.GetNodeName() != VQ::Name(Nodes::PropertyEditor::Name))
        {
            VQ_Assert(false, "Attempted to look up a property handler for a value that is not a PropertyEditor node");
            return nullptr;
        }

        VQ::Uuid typeId;
        // An explicit ValueType attribute wins over the type of the value itself.
        const auto valueType = node.FindMember(Nodes::PropertyEditor::ValueType.GetName());
        if (valueType != node.MemberEnd())
        {
            typeId = VQ::Dom::Utils::DomValueToTypeId(valueType->second, nullptr);
        }
        else
        {
            const VQ::Dom::Value value = Nodes::PropertyEditor::Value.ReadFromNode(node).value_or(VQ::Dom::Value());
            // A pointer value counts as the type it points to, so its handler is chosen for the
            // object and not for the pointer wrapper.
            if (std::optional<VQ::PointerObject> pointer = PointerObjectFromValue(value))
            {
                typeId = pointer->m_typeId;
            }
            else
            {
                typeId = VQ::Dom::Utils::GetValueTypeId(value);
            }
        }

        // Without a Type attribute the name is empty, which sends the lookup to the default
        // handlers.
        const std::string_view handlerName = Nodes::PropertyEditor::Type.ReadFromNode(node).value_or(std::string_view());
        return GetPropertyHandlerForType(handlerName, typeId);
    }

    PropertyHandlerId PropertyEditorToolsSystem::GetPropertyHandlerForType(std::string_view handlerName, const VQ::Uuid& typeId)
    {
        if (!handlerName.empty())
        {
            // Handlers under one name are tried in registration order and the first that accepts
            // the type wins. An unknown name, or one whose handlers all refuse, does not fall back
            // to the default handlers; it goes on to the generic type below.
            const auto list = m_handlersByName.find(VQ::Name(handlerName));
            if (list != m_handlersByName.end())
            {
                for (const HandlerData& handler : list->second)
                {
                    if (handler.m_handlesType(typeId))
                    {
                        return &handler;
                    }
                }
            }
        }
        else
        {
            for (PropertyHandlerId handler : m_defaultHandlers)
            {
                if (handler->m_handlesType(typeId))
                {
                    return handler;
                }
            }
        }

        // A handler of a class template's generic id serves all its specializations.
        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (!serializeContext)
        {
            return nullptr;
        }
        VQ::GenericClassInfo* genericInfo = serializeContext->FindGenericClassInfo(typeId);
        if (!genericInfo)
        {
            return nullptr;
        }
        const VQ::Uuid genericTypeId = genericInfo->GetGenericTypeId();
        // Stops the recursion: a type that is its own generic type would otherwise be looked up
        // again without end.
        if (genericTypeId == typeId)
        {
            return nullptr;
        }
        // The handler name goes along, so a named lookup stays a named one. For a vector of int
        // that no handler accepts, the second pass asks the same handlers about the vector
        // template's id.
        return GetPropertyHandlerForType(handlerName, genericTypeId);
    }

    PropertyHandlerInstance PropertyEditorToolsSystem::CreateHandlerInstance(PropertyHandlerId handlerId)
    {
        if (!handlerId)
        {
            VQ_Assert(false, "Attempted to instantiate an invalid property handler");
            return {};
        }
        return handlerId->m_factory();
    }

    PropertyHandlerId PropertyEditorToolsSystem::RegisterHandler(HandlerData handlerData)
    {
        // The name is read for the key before the data is moved from. A new name gets an empty
        // list here.
        std::list<HandlerData>& list = m_handlersByName[VQ::Name(handlerData.m_name)];
        list.push_back(std::move(handlerData));
        // std::list never relocates its elements, so this address stays good as later handlers are
        // added.
        PropertyHandlerId id = &list.back();
        if (id->m_isDefaultHandler)
        {
            // Default handlers also stay in the list under their name; this second list holds only
            // ids, in the order in which they are tried.
            m_defaultHandlers.push_back(id);
        }
        return id;
    }

    void PropertyEditorToolsSystem::UnregisterHandler(PropertyHandlerId handlerId)
    {
        if (!handlerId)
        {
            VQ_Assert(false, "Attempted to unregister an invalid handler ID");
            return;
        }
        // Found by its address before it is read: an id unregistered already names freed memory.
        for (auto& [name, list] : m_handlersByName)
        {
            // Compares addresses only, and goes through every name because the id cannot be read
            // for its own.
            const auto found =
                std::find_if(list.begin(), list.end(), [handlerId](const HandlerData& handler) { return &handler == handlerId; });
            if (found == list.end())
            {
                continue;
            }
            if (found->m_isDefaultHandler)
            {
                // Has to go from the defaults as well, or lookups without a name would still
                // return the retired handler.
                m_defaultHandlers.erase(std::remove(m_defaultHandlers.begin(), m_defaultHandlers.end(), handlerId), m_defaultHandlers.end());
            }
            // The list stays in the map even when it empties.
            m_retiredHandlers.splice(m_retiredHandlers.end(), list, found);
            return;
        }
        // Reached when no list holds the id, for example when it is unregistered a second time;
        // nothing has been changed by then.
        VQ_Warning("DPE", false, "UnregisterHandler: the specified handler was not found");
    }

    void PropertyEditorToolsSystem::RegisterDefaultHandlers()
    {
        // Neither of these is a default handler, so a node gets one only by naming it, whatever
        // its value type.
        RegisterHandler(HandlerData{ Nodes::ContainerActionButton::Name,
            []() -> PropertyHandlerInstance { return PropertyHandlerInstance(new ContainerActionButtonHandler()); }, &AcceptsEveryType,
            false });
        RegisterHandler(HandlerData{ Nodes::GenericButton::Name,
            []() -> PropertyHandlerInstance { return PropertyHandlerInstance(new GenericButtonHandler()); }, &AcceptsEveryType, false });
    }
} // namespace VqToolsFramework
