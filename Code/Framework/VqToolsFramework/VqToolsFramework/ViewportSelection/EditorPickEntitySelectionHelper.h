#pragma once
// The viewport's side of an entity pick, for the pick-mode handler and for
// tools that keep the mouse themselves (the paint brush): while it lives the
// Pick editor mode is on for the editor entity context; it highlights the
// pickable entity under the cursor (a closed container stands in for its
// content), draws every entity's helpers and icons, and hands a left-pressed
// entity to whoever requested the pick, then asks that pick mode end. It never
// consumes a mouse event. Main thread.

#include <VqToolsFramework/Viewport/ViewportMessages.h>
#include <VqToolsFramework/ViewportSelection/EditorHelpers.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <memory>

namespace VqToolsFramework
{
    class EditorVisibleEntityDataCacheInterface;
    class ViewportEditorModeTrackerInterface;

    class EditorPickEntitySelectionHelper
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorPickEntitySelectionHelper, VQ::SystemAllocator)

        EditorPickEntitySelectionHelper(
            const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker);
        //! Removes the highlight it made and leaves the Pick mode.
        ~EditorPickEntitySelectionHelper();
        EditorPickEntitySelectionHelper(const EditorPickEntitySelectionHelper&) = delete;
        EditorPickEntitySelectionHelper& operator=(const EditorPickEntitySelectionHelper&) = delete;

        //! Always false: not even the picking press is consumed.
        bool HandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction);
        //! Once per frame: moves the highlight to the entity under the cursor; none while the middle or right button is down.
        void HighlightSelectedEntity();
        void DisplayEditorHelpers(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay);

        //! Hands a valid entity to the requester of the pick, then asks that pick mode end.
        static void PickEntity(VQ::EntityId entityId);

    private:
        void RemoveHighlight();

        std::unique_ptr<EditorHelpers> m_editorHelpers;
        VQ::EntityId m_highlightedEntityId;
        VQ::EntityId m_cachedEntityIdUnderCursor;
        ViewportEditorModeTrackerInterface* m_viewportEditorModeTracker = nullptr;
        //! Set while a highlight change is told to the host, which may end the pick as it hears of it.
        bool* m_destroyedWhileCalling = nullptr;
    };
} // namespace VqToolsFramework
