/*
 * Asks the editor entity context for its id over the request bus, starting from a null id.
 */
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

namespace VqToolsFramework
{
    VqFramework::EntityContextId GetEntityContextId()
    {
        VqFramework::EntityContextId contextId = VQ::Uuid::CreateNull();
        EditorEntityContextRequestBus::BroadcastResult(contextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        return contextId;
    }
} // namespace VqToolsFramework
