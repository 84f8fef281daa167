#pragma once
// The registry of per-entity UI handlers: the outliner asks it which handler
// draws and guards an entity's row. Handler ids are handed out from 1 and never
// reused; 0 means no handler. An entity has at most one handler, a handler may
// serve many entities. Misuse is reported as a warning in the window
// "EditorEntityUiSystemComponent" and changes nothing. Found through
// VQ::Interface; Qt user-interface thread only.

#include <VqCore/Component/EntityId.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework
{
    class EditorEntityUiHandlerBase;

    using EditorEntityUiHandlerId = VQ::u64;

    class EditorEntityUiInterface
    {
    public:
        VQ_RTTI(EditorEntityUiInterface, "{E9966C1E-EC61-40B4-805D-47A1F0CFF6B0}");
        virtual ~EditorEntityUiInterface() = default;

        //! The handler's new id; 0 for a null handler or one registered already.
        virtual EditorEntityUiHandlerId RegisterHandler(EditorEntityUiHandlerBase* handler) = 0;
        //! Also unregisters every entity the handler served.
        virtual void UnregisterHandler(EditorEntityUiHandlerBase* handler) = 0;
        //! False when the entity has a handler already or no handler has the id.
        virtual bool RegisterEntity(VQ::EntityId entityId, EditorEntityUiHandlerId handlerId) = 0;
        //! False when the entity was not registered.
        virtual bool UnregisterEntity(VQ::EntityId entityId) = 0;
        //! Null when the entity has no handler.
        virtual EditorEntityUiHandlerBase* GetHandler(VQ::EntityId entityId) = 0;
    };

    //! The entity's handler in the registry published now; null without a registry or a handler. Views ask on
    //! each use rather than keep the registry they found: it is a system component, and may be deactivated or
    //! replaced while they stay open.
    inline EditorEntityUiHandlerBase* FindEditorEntityUiHandler(VQ::EntityId entityId)
    {
        EditorEntityUiInterface* registry = VQ::Interface<EditorEntityUiInterface>::Get();
        return registry ? registry->GetHandler(entityId) : nullptr;
    }
} // namespace VqToolsFramework
