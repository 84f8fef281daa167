#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelectionHelper.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr float PickRayLength = 1000.0f;
    } // namespace

    EditorPickEntitySelectionHelper::EditorPickEntitySelectionHelper(
        const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker)
        : m_pickEntitySelection(entityDataCache, viewportEditorModeTracker)
    {
    }

    VQ::EntityId EditorPickEntitySelectionHelper::EntityUnderCursor(const ViewportInteraction::MouseInteraction& interaction) const
    {
        VqFramework::RenderGeometry::RayRequest request;
        RefreshRayRequest(request,
            ViewportInteraction::ViewportScreenToWorldRay(interaction.m_interactionId.m_viewportId, interaction.m_mousePick.m_screenCoordinates),
            PickRayLength);
        VqFramework::RenderGeometry::RayResult result;
        VqFramework::RenderGeometry::IntersectorBus::EventResult(
            result, GetEntityContextId(), &VqFramework::RenderGeometry::IntersectorInterface::RayIntersect, request);
        return result.m_hitEntityComponent.GetEntityId();
    }

    bool EditorPickEntitySelectionHelper::HandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        if (mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Move)
        {
            m_entityUnderCursor = EntityUnderCursor(interaction);
            return false;
        }
        if (mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Down && interaction.m_mouseButtons.Left())
        {
            m_pickEntitySelection.OnLeftMousePress(EntityUnderCursor(interaction));
            return true;
        }
        return false;
    }
} // namespace VqToolsFramework
