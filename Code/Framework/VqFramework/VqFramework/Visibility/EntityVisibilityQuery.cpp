/*
 * Turns a camera state into a list of visible entity ids and can draw what that search touched.
 * UpdateVisibility settles which camera applies, lets the default scene pick the overlapping nodes
 * and then tests each entry itself, because a node arrives with its whole entry list. The camera
 * state and the debug boxes are kept as members, so DisplayVisibility shows the latest completed
 * update and does no search of its own.
 */
#include <VqFramework/Visibility/EntityVisibilityQuery.h>

#include <VqFramework/Viewport/ViewportScreen.h>
#include <VqFramework/Visibility/IVisibilitySystem.h>
#include <VqFramework/Visibility/VisibilityDebugDraw.h>
#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Interface/Interface.h>

VQ_CVAR(bool, ed_visibility_pinCamera, false, nullptr, VQ::ConsoleFunctorFlags::Null, "Pin the camera in-place");
VQ_CVAR(bool, ed_visibility_showDebug, false, nullptr, VQ::ConsoleFunctorFlags::Null, "Draw debug output for the IVisibilitySystem");
VQ_CVAR(bool, ed_visibility_debugFrustumFromPlanes, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Draw debug output for the camera view frustum from its interecting planes");
VQ_CVAR(bool, ed_visibility_debugFrustumFromAttributes, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Draw debug output for the camera view frustum from its attributes");
VQ_CVAR(bool, ed_visibility_debugOctree, true, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Draw debug output for the octree system (see also debugOctreeEntriesInBounds and debugOctreeEntriesInFrustum)");
VQ_CVAR(bool, ed_visibility_debugOctreeEntriesInBounds, true, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Draw entry Aabbs returned from the broad-phase octree intersection");
VQ_CVAR(bool, ed_visibility_debugOctreeEntriesInFrustum, true, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Draw entry Aabbs returned from the narrow-phase (frustum) octree intersection");

namespace VqFramework
{
    namespace
    {
        // Measures, for each plane, the centre's signed distance plus the furthest the box reaches
        // along the normal. With normal (1, 0, 0) and half extents (2, 1, 1) the reach is 2: a
        // centre at distance -1 gives 1 and passes, one at -3 gives -1 and is rejected. A box
        // outside near a frustum corner can still pass, as no single plane excludes it.
        bool Overlaps(const VQ::Frustum& frustum, const VQ::Aabb& box)
        {
            const VQ::Vector3 centre = box.GetCenter();
            const VQ::Vector3 halfExtents = box.GetExtents() * 0.5f;
            for (int plane = 0; plane < VQ::Frustum::PlaneCount; ++plane)
            {
                const VQ::Plane& p = frustum.GetPlane(VQ::Frustum::PlaneId(plane));
                // The negated comparison also rejects a NaN sum, and a box that only touches the
                // plane from outside, where the sum is 0.
                if (!(p.GetPointDist(centre) + p.GetNormal().GetAbs().Dot(halfExtents) > 0.0f))
                {
                    return false;
                }
            }
            return true;
        }
    } // namespace

    void EntityVisibilityQuery::UpdateVisibility(const CameraState& cameraState)
    {
        VQ_PROFILE_SCOPE(VqFramework, "void VqFramework::EntityVisibilityQuery::UpdateVisibility(const CameraState &)");
        IVisibilitySystem* system = VQ::Interface<IVisibilitySystem>::Get();
        if (!system)
        {
            return;
        }
        // Even while pinned, a first state must be stored, since the optional is dereferenced
        // right below.
        if (!ed_visibility_pinCamera || !m_lastCameraState)
        {
            m_lastCameraState = cameraState;
        }
        const VQ::Frustum frustum = FrustumFromCameraState(*m_lastCameraState);
        m_visibleEntityIds.clear();
        m_octreeDebug.Clear();

        // Read once before the walk, so that one update records boxes for all visited nodes or for
        // none.
        const bool showDebug = ed_visibility_showDebug;
        system->GetDefaultVisibilityScene()->Enumerate(frustum, [&](const IVisibilityScene::NodeData& node)
        {
            if (showDebug)
            {
                m_octreeDebug.m_nodeBoxes.push_back(node.m_bounds);
            }
            m_visibleEntityIds.reserve(m_visibleEntityIds.size() + node.m_entries.size());
            for (const VisibilityEntry* entry : node.m_entries)
            {
                if (showDebug)
                {
                    m_octreeDebug.m_entryBoxesInBounds.push_back(entry->m_boundingBox);
                }
                // The type is compared first and for equality: only then may m_userData be read as
                // an entity, and an entry with further flags set is skipped.
                if (entry->m_typeFlags != VisibilityEntry::TYPE_Entity || !Overlaps(frustum, entry->m_boundingBox))
                {
                    continue;
                }
                if (showDebug)
                {
                    m_octreeDebug.m_entryBoxesInFrustum.push_back(entry->m_boundingBox);
                }
                m_visibleEntityIds.push_back(static_cast<const VQ::Entity*>(entry->m_userData)->GetId());
            }
        });
    }

    void EntityVisibilityQuery::DisplayVisibility(DebugDisplayRequests& debugDisplay)
    {
        if (!ed_visibility_showDebug)
        {
            return;
        }
        // Before the first update there is no camera to draw, while the octree boxes below are
        // then just empty lists.
        if (m_lastCameraState)
        {
            debugDisplay.SetColor(VQ::Color(1.0f, 1.0f, 1.0f, 1.0f));
            if (ed_visibility_debugFrustumFromPlanes)
            {
                DisplayFrustum(FrustumFromCameraState(*m_lastCameraState), debugDisplay);
            }
            if (ed_visibility_debugFrustumFromAttributes)
            {
                DisplayFrustum(ViewFrustumAttributesFromCameraState(*m_lastCameraState), debugDisplay);
            }
        }
        if (ed_visibility_debugOctree)
        {
            DisplayOctreeDebug(m_octreeDebug, debugDisplay);
        }
    }
} // namespace VqFramework
