#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelection.h>

#include <VqToolsFramework/UI/PropertyEditor/EditorPickModeBus.h>

namespace VqToolsFramework
{
    EditorPickEntitySelection::EditorPickEntitySelection(
        const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker)
        : m_entityDataCache(entityDataCache)
        , m_viewportEditorModeTracker(viewportEditorModeTracker)
    {
    }

    void EditorPickEntitySelection::OnLeftMousePress(VQ::EntityId entityUnderCursor)
    {
        if (entityUnderCursor.IsValid())
        {
            EditorPickModeRequestBus::Broadcast(&EditorPickModeRequests::PickModeSelectEntity, entityUnderCursor);
        }
        EditorPickModeRequestBus::Broadcast(&EditorPickModeRequests::StopEntityPickMode);
    }

    bool EditorPickEntitySelection::InternalHandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& /*mouseInteraction*/)
    {
        return false;
    }
} // namespace VqToolsFramework
