#pragma once
// The editor entity context: the context that holds the entities being
// edited. Services that key state by entity context ask it for its id; with
// no editor around, the id stays the null id.

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class EditorEntityContextRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~EditorEntityContextRequests() = default;

        virtual VqFramework::EntityContextId GetEditorEntityContextId() = 0;
        //! Entities that prefab code created (or rebuilt) join the editor context.
        virtual void HandleEntitiesAdded(const VqFramework::EntityList& /*entities*/) {}
    };
    using EditorEntityContextRequestBus = VQ::EBus<EditorEntityContextRequests>;

    //! The editor entity context's id; the null id when no context answers.
    inline VqFramework::EntityContextId GetEntityContextId()
    {
        VqFramework::EntityContextId contextId = VqFramework::EntityContextId::CreateNull();
        EditorEntityContextRequestBus::BroadcastResult(contextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        return contextId;
    }
} // namespace VqToolsFramework
