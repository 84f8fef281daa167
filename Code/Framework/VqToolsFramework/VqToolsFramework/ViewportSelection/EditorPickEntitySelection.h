#pragma once
// The viewport behaviour of pick mode: while a property picks an entity, the
// viewport stops selecting and manipulating and offers every entity for one
// click. Installed with SetHandler on the interaction system component for the
// duration of the pick. Main thread.

#include <VqToolsFramework/ViewportSelection/EditorInteractionSystemViewportSelectionRequestBus.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VqToolsFramework
{
    class EditorPickEntitySelection : public ViewportInteraction::InternalViewportSelectionRequests
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorPickEntitySelection, VQ::SystemAllocator)

        EditorPickEntitySelection(const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker);

        //! Delivers a valid entity to every picker, then ends pick mode everywhere.
        void OnLeftMousePress(VQ::EntityId entityUnderCursor);

        //! Never consumes an event.
        bool InternalHandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;

    private:
        const EditorVisibleEntityDataCacheInterface* m_entityDataCache;
        ViewportEditorModeTrackerInterface* m_viewportEditorModeTracker;
    };
} // namespace VqToolsFramework
