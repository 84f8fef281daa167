/*
 * Keeps two maps: id to handler, and entity to handler. RegisterHandler must come first, since
 * RegisterEntity accepts only an id found in the first map and copies that handler's pointer into
 * the second, from which GetHandler answers. Both maps hold plain pointers, so removing a handler
 * has to clear it from both.
 */
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>

#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    namespace
    {
        constexpr const char* Window = "EditorEntityUiSystemComponent";
    } // namespace

    void EditorEntityUiSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        // A context of another kind gives null here and is left untouched.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorEntityUiSystemComponent, VQ::Component>();
        }
    }

    EditorEntityUiSystemComponent::EditorEntityUiSystemComponent()
    {
        // A refusal (another registry already published) leaves the slot to that one.
        VQ::Interface<EditorEntityUiInterface>::Register(this);
    }

    // This dereferences each handler still in the map, so a handler must unregister before it is
    // destroyed.
    EditorEntityUiSystemComponent::~EditorEntityUiSystemComponent()
    {
        // A later registry counts from 1 again: an id kept from this one would name whichever of its handlers got
        // the same number, and the entities registered with it would go to that handler.
        for (const auto& [id, handler] : m_handlers)
        {
            // An id that differs was not given by this registry and is left alone.
            if (handler->m_handlerId == id)
            {
                handler->m_handlerId = 0;
            }
        }
        // An instance whose registration was refused must not remove the one that holds the slot.
        if (VQ::Interface<EditorEntityUiInterface>::Get() == this)
        {
            VQ::Interface<EditorEntityUiInterface>::Unregister(this);
        }
    }

    EditorEntityUiHandlerId EditorEntityUiSystemComponent::RegisterHandler(EditorEntityUiHandlerBase* handler)
    {
        if (!handler)
        {
            VQ_Warning(Window, false, "Trying to register a null handler.");
            return 0;
        }
        // The map is keyed by id, so finding a handler by its pointer takes a walk over the
        // entries.
        for (const auto& [id, registered] : m_handlers)
        {
            if (registered == handler)
            {
                VQ_Warning(Window, false, "Trying to register a handler more than once.");
                return 0;
            }
        }
        // Refused calls return before this and use up no number. After ids 1 and 2, unregistering
        // 1 makes the next handler 3, so an old id never finds a newer handler.
        const EditorEntityUiHandlerId id = m_nextHandlerId++;
        m_handlers.emplace(id, handler);
        return id;
    }

    void EditorEntityUiSystemComponent::UnregisterHandler(EditorEntityUiHandlerBase* handler)
    {
        if (!handler)
        {
            VQ_Warning(Window, false, "Trying to unregister a null handler.");
            return;
        }
        // 0 can stand for "not found" because ids start at 1.
        EditorEntityUiHandlerId handlerId = 0;
        for (const auto& [id, registered] : m_handlers)
        {
            if (registered == handler)
            {
                handlerId = id;
            }
        }
        if (handlerId == 0)
        {
            VQ_Warning(Window, false, "Trying to unregister a handler that was not registered.");
            return;
        }
        m_handlers.erase(handlerId);

        // Entities are collected first and erased afterwards: erasing inside the loop would
        // invalidate the iterator the range-for is about to advance.
        VQStd::vector<VQ::EntityId> served;
        for (const auto& [entityId, registered] : m_entityHandlers)
        {
            if (registered == handler)
            {
                served.push_back(entityId);
            }
        }
        for (const VQ::EntityId& entityId : served)
        {
            m_entityHandlers.erase(entityId);
        }
    }

    bool EditorEntityUiSystemComponent::RegisterEntity(VQ::EntityId entityId, EditorEntityUiHandlerId handlerId)
    {
        // An existing registration is never overwritten; to change handlers, the entity must be
        // unregistered first.
        if (m_entityHandlers.contains(entityId))
        {
            VQ_Warning(Window, false, "Trying to register an entity that is already registered");
            return false;
        }
        // Id 0, held by a handler made without a registry, is in no entry and is refused here.
        const auto handler = m_handlers.find(handlerId);
        if (handler == m_handlers.end())
        {
            VQ_Warning(Window, false, "Trying to register an entity to an invalid handlerId");
            return false;
        }
        m_entityHandlers.emplace(entityId, handler->second);
        return true;
    }

    bool EditorEntityUiSystemComponent::UnregisterEntity(VQ::EntityId entityId)
    {
        if (m_entityHandlers.erase(entityId) == 0)
        {
            VQ_Warning(Window, false, "Trying to unregister an entity that wasn't previously registered");
            return false;
        }
        return true;
    }

    EditorEntityUiHandlerBase* EditorEntityUiSystemComponent::GetHandler(VQ::EntityId entityId)
    {
        // A miss is an ordinary answer and gives no warning; find also adds no entry for the
        // entity, as operator[] would.
        const auto found = m_entityHandlers.find(entityId);
        return found == m_entityHandlers.end() ? nullptr : found->second;
    }
} // namespace VqToolsFramework::Components
