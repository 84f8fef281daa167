#pragma once
// Draws a camera frustum and the boxes an entity visibility query collected
// through a debug display. Only the octree drawing sets colours; the frustum
// is drawn in the display's current colour.

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Visibility/OctreeDebug.h>

#include <VqCore/Math/Frustum.h>
#include <VqCore/Math/Transform.h>

namespace VqFramework
{
    void DisplayFrustum(const VQ::ViewFrustumAttributes& attributes, DebugDisplayRequests& debugDisplay);
    //! The camera looks along +Y with +Z up; twelve edges, near rectangle first.
    void DisplayFrustum(const VQ::Transform& worldFromView, float aspect, float fovRadians, float nearClip, float farClip,
        DebugDisplayRequests& debugDisplay);
    //! The corners are where the planes meet: three planes without a single meeting point are
    //! asserted and give a corner at the origin. Each plane's normal is drawn from its centre.
    void DisplayFrustum(const VQ::Frustum& frustum, DebugDisplayRequests& debugDisplay);

    //! Entry boxes (white in bounds, green in the frustum) as ed_visibility_debugOctreeEntriesInBounds and
    //! ed_visibility_debugOctreeEntriesInFrustum say, then the node boxes in grey.
    void DisplayOctreeDebug(const OctreeDebug& octreeDebug, DebugDisplayRequests& debugDisplay);
} // namespace VqFramework
