#pragma once
// Small viewport queries shared by the selection and the manipulators: the
// factor that keeps a handle a constant size on screen, the camera of a
// viewport, the distance at which something is placed when a ray hits
// nothing, ray tests against boxes and entities, and the selection bounds of
// an entity. None of them fails or reports: misses answer false, a null box
// or the defaults named below.

#include <VqFramework/Viewport/CameraState.h>
#include <VqFramework/Viewport/ViewportId.h>

#include <VqToolsFramework/Viewport/ViewportMessages.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionRequestBus.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Vector3.h>

namespace VqToolsFramework
{
    //! max(|(camera position - position) . camera forward|, near clip) / 10.
    float CalculateScreenToWorldMultiplier(const VQ::Vector3& worldPosition, const VqFramework::CameraState& cameraState);

    //! The camera of that viewport, or the default camera state when nobody answers.
    VqFramework::CameraState GetCameraState(VqFramework::ViewportId viewportId);

    //! Whether the camera can draw a world point: in front of it and not nearer than its near plane. Any other point
    //! still projects onto the screen (mirrored, or ever farther out), so screen tests must ask this first.
    bool IsDrawnByCamera(const VQ::Vector3& worldPosition, const VQ::Matrix3x4& cameraView, const VQ::Matrix4x4& cameraProjection);

    //! The console variable ed_defaultEntityPlacementDistance (default 10).
    float GetDefaultEntityPlacementDistance();

    //! Whether the ray (a unit direction, tested over 1000 units) hits the box; on a hit the distance to the entry point.
    bool AabbIntersectRay(const VQ::Vector3& origin, const VQ::Vector3& direction, const VQ::Aabb& aabb, float& distance);
    //! The same for the pick ray of a mouse interaction.
    bool AabbIntersectMouseRay(const ViewportInteraction::MouseInteraction& mouseInteraction, const VQ::Aabb& aabb);

    //! The union of the selection boxes the entity's selectable components report; the null box when none does.
    VQ::Aabb CalculateEditorEntitySelectionBounds(VQ::EntityId entityId, const VqFramework::ViewportInfo& viewportInfo);

    //! Whether a ray-intersecting component of the entity is hit, its bounds filtering first; the nearest hit's
    //! distance, the largest float when nothing is picked. Of equal distances the first component's stands.
    bool PickEntity(VQ::EntityId entityId, const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& distance, int viewportId);

    //! For the Center pivot, the centre of the entity's local bounds (an offset in its local space); zero otherwise,
    //! for an unknown entity and for bounds that are not valid.
    VQ::Vector3 CalculateCenterOffset(VQ::EntityId entityId, EditorTransformComponentSelectionRequests::Pivot pivot);

    //! Whether the viewport keeps a non-empty selection on plain clicks; false when no viewport answers.
    bool StickySelectEnabled(VqFramework::ViewportId viewportId);

    //! The viewport's screen scaling factor; 1 when no viewport answers.
    float GetScreenDisplayScaling(int viewportId);
} // namespace VqToolsFramework
