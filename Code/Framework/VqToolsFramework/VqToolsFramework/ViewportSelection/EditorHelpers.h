#pragma once
// What a selection handler asks every frame beyond its own state: which entity
// lies under the cursor (among entity icons and entity geometry), and what to
// draw for the visible entities (their debug helpers, icons, optional
// aggregate bounds and the invalid-click feedback). It reads per-entity state
// only from the viewport's visible-entity cache. The icon scale rule is shared
// by hit testing and drawing. Must be created after the focus-mode service is
// registered. Main thread only.

#include <VqToolsFramework/Viewport/ViewportMessages.h>
#include <VqToolsFramework/ViewportSelection/EditorInvalidClicks.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Viewport/CameraState.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VqToolsFramework
{
    class EditorVisibleEntityDataCacheInterface;
    class FocusModeInterface;

    //! The entity under the cursor and the entity a click on it selects (a closed container ancestor, or itself).
    class CursorEntityIdQuery
    {
    public:
        CursorEntityIdQuery(VQ::EntityId entityIdUnderCursor, VQ::EntityId containerAncestorEntityId)
            : m_entityIdUnderCursor(entityIdUnderCursor)
            , m_containerAncestorEntityId(containerAncestorEntityId)
        {
        }
        VQ::EntityId EntityIdUnderCursor() const { return m_entityIdUnderCursor; }
        VQ::EntityId ContainerAncestorEntityId() const { return m_containerAncestorEntityId; }
        bool HasContainerAncestorEntityId() const
        {
            return m_entityIdUnderCursor.IsValid() && m_entityIdUnderCursor != m_containerAncestorEntityId;
        }

    private:
        VQ::EntityId m_entityIdUnderCursor;
        VQ::EntityId m_containerAncestorEntityId;
    };

    //! The icon scale at a distance from the camera: full up to ed_iconCloseDist, linearly down to ed_iconMinScale at ed_iconFarDist.
    float GetIconScale(float distance);
    //! 36 pixels times the icon scale.
    float GetIconSize(float distance);

    class EditorHelpers
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorHelpers, VQ::SystemAllocator)

        explicit EditorHelpers(const EditorVisibleEntityDataCacheInterface* entityDataCache);
        EditorHelpers(const EditorHelpers&) = delete;
        EditorHelpers& operator=(const EditorHelpers&) = delete;
        ~EditorHelpers() = default;

        //! The nearest unlocked, visible entity whose icon or geometry is under the cursor; both ids invalid when
        //! that entity lies outside the focus (a press on it also shows the invalid-click feedback).
        CursorEntityIdQuery FindEntityIdUnderCursor(
            const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteractionEvent& mouseInteraction);

        //! Draws the entities' helpers and icons; showIconCheck decides whether a selected entity keeps its icon.
        void DisplayHelpers(const VqFramework::ViewportInfo& viewportInfo, const VqFramework::CameraState& cameraState,
            VqFramework::DebugDisplayRequests& debugDisplay, const VQStd::function<bool(VQ::EntityId)>& showIconCheck);
        void Display2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay);

        //! False for an entity the cache does not hold.
        bool IsSelectableInViewport(VQ::EntityId entityId) const;
        bool IsSelectableInViewport(size_t entityCacheIndex) const;
        bool IsSelectableAccordingToFocusMode(VQ::EntityId entityId) const;
        bool IsSelectableAccordingToContainerEntities(VQ::EntityId entityId) const;

        //! The ray of the mouse against the entity's selectable components.
        static bool PickEntity(VQ::EntityId entityId, const ViewportInteraction::MouseInteraction& mouseInteraction, float& distance, int viewportId);

    private:
        std::unique_ptr<InvalidClicks> m_invalidClicks;
        const EditorVisibleEntityDataCacheInterface* m_entityDataCache = nullptr;
        const FocusModeInterface* m_focusModeInterface = nullptr;
    };
} // namespace VqToolsFramework
