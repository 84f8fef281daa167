#pragma once
// The viewport behaviour of pick mode: while a property picks an entity, the
// viewport stops selecting and manipulating and offers every entity for one
// click (see EditorPickEntitySelectionHelper). Installed with SetHandler on
// the interaction system component for the duration of the pick; it consumes
// no event. Main thread.

#include <VqToolsFramework/ViewportSelection/EditorInteractionSystemViewportSelectionRequestBus.h>
#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelectionHelper.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VqToolsFramework
{
    class EditorPickEntitySelection : public ViewportInteraction::InternalViewportSelectionRequests
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorPickEntitySelection, VQ::SystemAllocator)

        EditorPickEntitySelection(const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker);

        //! What a left press on that entity does: hands a valid entity to the picker, then ends pick mode.
        void OnLeftMousePress(VQ::EntityId entityUnderCursor) { EditorPickEntitySelectionHelper::PickEntity(entityUnderCursor); }

        bool InternalHandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;
        void DisplayViewportSelection(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;

    private:
        EditorPickEntitySelectionHelper m_pickEntitySelectionHelper;
    };
} // namespace VqToolsFramework
