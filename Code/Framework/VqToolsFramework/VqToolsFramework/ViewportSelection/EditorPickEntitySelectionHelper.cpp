#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelectionHelper.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/UI/PropertyEditor/EditorPickModeBus.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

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
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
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
        // Forgotten before the host hears of it: a pick the host ends meanwhile does not put the entity out again.
        const VQ::EntityId highlighted = m_highlightedEntityId;
        m_highlightedEntityId.SetInvalid();
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetEntityHighlightState, highlighted, false);
    }

    // GCC sees the watch's address left in the helper on the way out after the host ended the pick; the helper is
    // gone then, and nothing reads it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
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
        // The host may end the pick as it hears of a change: an ended pick lights nothing more, and the entity it
        // lit is known before the host hears of it, so that the pick's end puts it out.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        if (m_highlightedEntityId.IsValid() && m_highlightedEntityId != m_cachedEntityIdUnderCursor)
        {
            RemoveHighlight();
            if (watch.Destroyed())
            {
                return;
            }
        }
        if (m_cachedEntityIdUnderCursor.IsValid() && m_cachedEntityIdUnderCursor != m_highlightedEntityId)
        {
            m_highlightedEntityId = m_cachedEntityIdUnderCursor;
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetEntityHighlightState, m_highlightedEntityId, true);
        }
    }
#pragma GCC diagnostic pop

    void EditorPickEntitySelectionHelper::DisplayEditorHelpers(
        const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        const VqFramework::CameraState cameraState = GetCameraState(viewportInfo.m_viewportId);
        // In pick mode selected entities keep their icons like all others.
        m_editorHelpers->DisplayHelpers(viewportInfo, cameraState, debugDisplay, [](VQ::EntityId) { return true; });
    }
} // namespace VqToolsFramework
