#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelectionHelper.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/UI/PropertyEditor/EditorPickModeBus.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>

#include <QGuiApplication>

#include <unordered_map>

namespace VqToolsFramework
{
    namespace
    {
        //! The picks alive per tracker; main thread only, like the tracker.
        std::unordered_map<const ViewportEditorModeTrackerInterface*, int>& LivePicks()
        {
            static std::unordered_map<const ViewportEditorModeTrackerInterface*, int> livePicks;
            return livePicks;
        }
    } // namespace

    EditorPickEntitySelectionHelper::EditorPickEntitySelectionHelper(
        const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker)
        : m_editorHelpers(std::make_unique<EditorHelpers>(entityDataCache))
        , m_viewportEditorModeTracker(viewportEditorModeTracker)
    {
        // A pick that replaces another during a handler call is made before the old one goes: the mode is on from
        // the first live pick of a tracker to its last, so the old pick's end does not switch off the new one's.
        if (m_viewportEditorModeTracker && LivePicks()[m_viewportEditorModeTracker]++ == 0)
        {
            // A refusal (the mode already on) is of no consequence here.
            (void)m_viewportEditorModeTracker->ActivateMode(ViewportEditorModeTrackerInfo{ GetEntityContextId() }, ViewportEditorMode::Pick);
        }
    }

    EditorPickEntitySelectionHelper::~EditorPickEntitySelectionHelper()
    {
        if (m_highlightedEntityId.IsValid())
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetEntityHighlightState, m_highlightedEntityId, false);
        }
        if (m_viewportEditorModeTracker && --LivePicks()[m_viewportEditorModeTracker] == 0)
        {
            LivePicks().erase(m_viewportEditorModeTracker);
            (void)m_viewportEditorModeTracker->DeactivateMode(ViewportEditorModeTrackerInfo{ GetEntityContextId() }, ViewportEditorMode::Pick);
        }
    }

    void EditorPickEntitySelectionHelper::PickEntity(VQ::EntityId entityId)
    {
        if (entityId.IsValid())
        {
            EditorPickModeRequestBus::Broadcast(&EditorPickModeRequests::PickModeSelectEntity, entityId);
        }
        // Also a press on empty space ends the pick, without a result.
        EditorPickModeRequestBus::Broadcast(&EditorPickModeRequests::StopEntityPickMode);
    }

    bool EditorPickEntitySelectionHelper::HandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        const VqFramework::CameraState cameraState = GetCameraState(mouseInteraction.m_mouseInteraction.m_interactionId.m_viewportId);
        m_cachedEntityIdUnderCursor = m_editorHelpers->FindEntityIdUnderCursor(cameraState, mouseInteraction).ContainerAncestorEntityId();

        if (mouseInteraction.m_mouseInteraction.m_mouseButtons.Left() && mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Down)
        {
            PickEntity(m_cachedEntityIdUnderCursor);
        }
        return false;
    }

    void EditorPickEntitySelectionHelper::RemoveHighlight()
    {
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetEntityHighlightState, m_highlightedEntityId, false);
        m_highlightedEntityId.SetInvalid();
    }

    void EditorPickEntitySelectionHelper::HighlightSelectedEntity()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EditorPickEntitySelectionHelper::HighlightSelectedEntity");
        const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
        if (buttons & (Qt::MiddleButton | Qt::RightButton))
        {
            if (m_highlightedEntityId.IsValid())
            {
                RemoveHighlight();
            }
            return;
        }
        if (m_highlightedEntityId.IsValid() && m_highlightedEntityId != m_cachedEntityIdUnderCursor)
        {
            RemoveHighlight();
        }
        if (m_cachedEntityIdUnderCursor.IsValid() && m_cachedEntityIdUnderCursor != m_highlightedEntityId)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetEntityHighlightState, m_cachedEntityIdUnderCursor, true);
            m_highlightedEntityId = m_cachedEntityIdUnderCursor;
        }
    }

    void EditorPickEntitySelectionHelper::DisplayEditorHelpers(
        const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        const VqFramework::CameraState cameraState = GetCameraState(viewportInfo.m_viewportId);
        // In pick mode selected entities keep their icons like all others.
        m_editorHelpers->DisplayHelpers(viewportInfo, cameraState, debugDisplay, [](VQ::EntityId) { return true; });
    }
} // namespace VqToolsFramework
