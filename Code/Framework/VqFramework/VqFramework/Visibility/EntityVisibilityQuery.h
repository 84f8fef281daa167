#pragma once
// Lists the entities a camera sees: the default scene is enumerated with the
// camera's frustum and every entity entry whose own box overlaps the frustum
// is kept. With ed_visibility_pinCamera the first camera stays in use; with
// ed_visibility_showDebug the visited boxes are collected for drawing.

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Viewport/CameraState.h>
#include <VqFramework/Visibility/OctreeDebug.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Console/ConsoleDataWrapper.h>

#include <optional>
#include <vector>

VQ_CVAR_EXTERNED(bool, ed_visibility_pinCamera);
VQ_CVAR_EXTERNED(bool, ed_visibility_showDebug);
VQ_CVAR_EXTERNED(bool, ed_visibility_debugFrustumFromPlanes);
VQ_CVAR_EXTERNED(bool, ed_visibility_debugFrustumFromAttributes);
VQ_CVAR_EXTERNED(bool, ed_visibility_debugOctree);
VQ_CVAR_EXTERNED(bool, ed_visibility_debugOctreeEntriesInBounds);
VQ_CVAR_EXTERNED(bool, ed_visibility_debugOctreeEntriesInFrustum);

namespace VqFramework
{
    class EntityVisibilityQuery
    {
    public:
        //! Without a visibility system the last result stays.
        void UpdateVisibility(const CameraState& cameraState);
        //! Draws only with ed_visibility_showDebug: the last camera's frustum (white, from its planes and/or its
        //! attributes as their variables say) and, with ed_visibility_debugOctree, the collected octree boxes.
        void DisplayVisibility(DebugDisplayRequests& debugDisplay);

        const std::vector<VQ::EntityId>& GetVisibleEntityIds() const { return m_visibleEntityIds; }
        const std::optional<CameraState>& GetLastCameraState() const { return m_lastCameraState; }
        const OctreeDebug& GetOctreeDebug() const { return m_octreeDebug; }

    private:
        std::vector<VQ::EntityId> m_visibleEntityIds;
        std::optional<CameraState> m_lastCameraState;
        OctreeDebug m_octreeDebug;
    };
} // namespace VqFramework
