// The per-entry half of culling: the units of work that test the entries of
// octree nodes against one view, the occlusion tests and the choice of the
// levels of detail. Runs on job or task-graph workers, many units at once;
// everything it writes goes through the view's thread-safe adders.

#include <Lumora/RPI.Public/Culling/CullingScene.h>

#include "CullingConsoleVariables.h"
#include "CullingWork.h"

#include <Lumora/RPI.Public/Culling/MaskedOcclusionCulling.h>
#include <Lumora/RPI.Public/Model/ModelLodUtils.h>
#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/Scene.h>

#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Scene/ISceneSystem.h>
#include <VqFramework/Scene/Scene.h>
#include <VqFramework/Visibility/OcclusionBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Task/TaskGraphEvent.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace VQ::RPI
{
    namespace
    {
        using Entry = VqFramework::VisibilityEntry;

        // Signed distance along the plane's normal: positive on the side the normal points to,
        // which the tests below treat as the inner side. Those tests compare it with radii
        // measured in world units, so the plane normals must have unit length.
        float PlaneDistance(const VQ::Plane& plane, const VQ::Vector3& point)
        {
            return plane.GetNormal().Dot(point) + plane.GetDistance();
        }

        //! Projected half size of an axis-aligned box onto the plane normal.
        float BoxRadius(const VQ::Plane& plane, const VQ::Vector3& halfExtents)
        {
            // Taking the absolute value of each normal component picks the corner that reaches
            // farthest along the normal, without visiting all eight. For a normal of (0.6, 0.8, 0)
            // and half extents of (1, 2, 3) the result is 0.6 + 1.6 + 0 = 2.2.
            return plane.GetNormal().GetAbs().Dot(halfExtents);
        }

        //! True when the oriented box lies wholly behind some plane of the frustum.
        bool ObbOutsideFrustum(const VQ::Frustum& frustum, const VQ::Obb& box)
        {
            const VQ::Vector3 axisX = box.GetAxisX();
            const VQ::Vector3 axisY = box.GetAxisY();
            const VQ::Vector3 axisZ = box.GetAxisZ();
            for (int planeId = 0; planeId < VQ::Frustum::PlaneCount; ++planeId)
            {
                const VQ::Plane& plane = frustum.GetPlane(static_cast<VQ::Frustum::PlaneId>(planeId));
                const VQ::Vector3 normal = plane.GetNormal();
                // The same projection as BoxRadius, but along the box's own axes: each half length
                // counts by how far its axis leans towards the normal, whichever way it points.
                const float radius = std::fabs(normal.Dot(axisX)) * box.GetHalfLengthX() + std::fabs(normal.Dot(axisY)) * box.GetHalfLengthY() +
                    std::fabs(normal.Dot(axisZ)) * box.GetHalfLengthZ();
                // With a radius of 2, a centre at -3 is behind the plane and one at -2 just
                // touches it and is kept. A box that is outside near a frustum corner, yet not
                // wholly behind one single plane, also returns false; the test errs towards
                // drawing.
                if (PlaneDistance(plane, box.GetPosition()) < -radius)
                {
                    return true;
                }
            }
            return false;
        }

        //! The node's box lies wholly on the inner side of every plane.
        bool AabbInsideFrustum(const VQ::Frustum& frustum, const VQ::Aabb& box)
        {
            const VQ::Vector3 centre = box.GetCenter();
            const VQ::Vector3 halfExtents = box.GetExtents() * 0.5f;
            for (int planeId = 0; planeId < VQ::Frustum::PlaneCount; ++planeId)
            {
                const VQ::Plane& plane = frustum.GetPlane(static_cast<VQ::Frustum::PlaneId>(planeId));
                // The centre's distance less the radius is the signed distance of the corner
                // deepest towards the outside. One negative result is enough to fail: the node's
                // entries must then be tested one by one instead of being accepted together.
                if (PlaneDistance(plane, centre) - BoxRadius(plane, halfExtents) < 0.0f)
                {
                    return false;
                }
            }
            return true;
        }

        //! Where a sphere lies against a frustum's planes.
        struct SphereClassification
        {
            // Set when the sphere lies wholly behind at least one plane. Callers must give this
            // flag precedence, because m_straddles may be set as well by another plane.
            bool m_outside = false;
            // Set when the sphere's surface crosses at least one plane. With both flags false the
            // sphere is on the inner side of all planes.
            bool m_straddles = false;
        };

        // Visits all planes without an early exit, so both flags are complete on return. With a
        // radius of 2, a distance of -3 sets m_outside, -1 sets m_straddles and 3 sets neither.
        SphereClassification ClassifySphere(const VQ::Frustum& frustum, const VQ::Sphere& sphere)
        {
            SphereClassification result;
            const float radius = sphere.GetRadius();
            for (int planeId = 0; planeId < VQ::Frustum::PlaneCount; ++planeId)
            {
                const float distance = PlaneDistance(frustum.GetPlane(static_cast<VQ::Frustum::PlaneId>(planeId)), sphere.GetCenter());
                if (distance < -radius)
                {
                    result.m_outside = true;
                }
                if (std::fabs(distance) < radius)
                {
                    result.m_straddles = true;
                }
            }
            return result;
        }

        // Guards the occlusion tests: a box that surrounds the camera must not be judged by its
        // corners. A camera exactly on a face counts as inside, as both comparisons are strict,
        // and so the entry skips the occlusion tests.
        bool CameraOutsideBox(const View& view, const VQ::Aabb& box)
        {
            const VQ::Vector3 camera = view.GetCameraTransform().GetTranslation();
            for (int axis = 0; axis < 3; ++axis)
            {
                if (camera.GetElement(axis) < box.GetMin().GetElement(axis) || camera.GetElement(axis) > box.GetMax().GetElement(axis))
                {
                    return true;
                }
            }
            return false;
        }

        //! The view's occlusion buffer test of the entry's box; true when it is hidden.
        bool IsHiddenByOcclusionBuffer(const View& view, const VQ::Aabb& box)
        {
            MaskedOcclusionCulling* buffer = view.GetMaskedOcclusionCulling();
            // DrawOccluders sets the dirty flag when some occluder showed. Without that flag, or
            // without a buffer, there is nothing that could hide the box, so it counts as visible.
            if (!buffer || !view.GetMaskedOcclusionCullingDirty())
            {
                return false;
            }
            const VQ::Matrix4x4& worldToClip = view.GetWorldToClipMatrix();
            const VQ::Vector3& minimum = box.GetMin();
            const VQ::Vector3& maximum = box.GetMax();
            float wMin = FLT_MAX;
            float xMin = FLT_MAX;
            float yMin = FLT_MAX;
            float xMax = -FLT_MAX;
            float yMax = -FLT_MAX;
            for (int corner = 0; corner < 8; ++corner)
            {
                // The three low bits of the corner number choose between minimum and maximum on x,
                // y and z. Corner 5 is binary 101: maximum x, minimum y, maximum z.
                const VQ::Vector4 point((corner & 1) ? maximum.GetX() : minimum.GetX(), (corner & 2) ? maximum.GetY() : minimum.GetY(),
                    (corner & 4) ? maximum.GetZ() : minimum.GetZ(), 1.0f);
                const VQ::Vector4 clip = worldToClip * point;
                // A corner with no number (a box side of NaN, or infinity times a zero element) has no place on the
                // screen; the minimum and maximum below would pass over it and test the other corners only.
                if (std::isnan(clip.GetW()))
                {
                    return false;
                }
                // The smallest w belongs to the corner nearest to the eye. Passing it as the depth
                // of the whole rectangle keeps the test conservative: the box counts as hidden
                // only if even its nearest depth is covered.
                wMin = std::min(wMin, clip.GetW());
                if (wMin < 0.00000001f)
                {
                    // A corner on or behind the eye: the rectangle would be meaningless.
                    return false;
                }
                // The division gives normalized device coordinates. It has to come after the check
                // on w above, which rules out zero and negative divisors.
                const float x = clip.GetX() / clip.GetW();
                const float y = clip.GetY() / clip.GetW();
                if (std::isnan(x) || std::isnan(y))
                {
                    return false;
                }
                xMin = std::min(xMin, x);
                yMin = std::min(yMin, y);
                xMax = std::max(xMax, x);
                yMax = std::max(yMax, y);
            }
            // Whatever answer other than Visible the buffer gives is treated as hidden, and the
            // caller then drops the entry.
            return buffer->TestRect(xMin, yMin, xMax, yMax, wMin) != MaskedOcclusionCulling::Visible;
        }

        //! The outside service's verdict on the entry, every handler at the id in turn.
        bool IsHiddenByOcclusionService(const WorklistData& worklistData, const Entry& entry)
        {
            // Stays Unknown if no handler answers, and the comparison at the end then reports the
            // entry as not hidden.
            VqFramework::OcclusionState state = VqFramework::OcclusionState::Unknown;
            const VQ::Name& viewName = worklistData.m_view->GetName();
            // One event: every handler at the id in bus order, each overwriting the state.
            VqFramework::OcclusionRequestBus::Event(worklistData.m_occlusionContextId,
                [&](VqFramework::OcclusionRequests* handler)
                {
                    const auto* cullable = static_cast<const Cullable*>(entry.m_userData);
                    // The entity query needs a valid entity id, which is read just for draw packet
                    // entries. Other entries go straight to the query by bounding box.
                    if ((entry.m_typeFlags & Entry::DrawPacketCullable) && cullable && cullable->m_entityId.IsValid())
                    {
                        state = handler->GetOcclusionViewEntityVisibility(viewName, cullable->m_entityId);
                    }
                    // Hidden from the entity query settles this handler's turn and saves the box
                    // query. Any other state, Unknown included, is replaced by the answer for the
                    // box.
                    if (state != VqFramework::OcclusionState::Hidden)
                    {
                        state = handler->GetOcclusionViewAabbVisibility(viewName, entry.m_boundingBox);
                    }
                });
            return state == VqFramework::OcclusionState::Hidden;
        }

        //! Splits the node's entries beyond the first budget into units of their own, then tests the rest here.
        void ProcessVisibilityNode(const std::shared_ptr<WorklistData>& worklistData, const VqFramework::IVisibilityScene::NodeData& node)
        {
            // Starts as true so that, with frustum culling switched off in the debug context,
            // ProcessEntryRange skips its per-entry frustum test too.
            bool insideFrustum = true;
            if (worklistData->m_debugContext->m_frustumCullingEnabled)
            {
                insideFrustum = AabbInsideFrustum(worklistData->m_frustum, node.m_bounds);
            }
            const int count = static_cast<int>(node.m_entries.size());
            const int budget = static_cast<int>(static_cast<uint32_t>(r_numEntriesPerCullingJob));
            int start = 0;
            const VQStd::vector<Entry*>* entries = &node.m_entries;
            // A budget of zero or less turns splitting off; without the check on it, the loops
            // below would not advance. A node whose count equals the budget is not split either.
            if (r_useEntryCountForNodeJobs && budget > 0 && count - start > budget)
            {
                if (worklistData->m_taskGraphEvent)
                {
                    VQ::TaskGraph graph("ProcessCullableEntries");
                    // Stops while between one entry and a full budget remain. With 250 entries and
                    // a budget of 100, the units get 0 to 99 and 100 to 199, and start ends at
                    // 200, leaving 50 for this thread.
                    for (; count - start > budget; start += budget)
                    {
                        // The shared pointer is captured by value and keeps the worklist data
                        // alive, but the entries are captured as a plain pointer. The vector must
                        // therefore stay alive and unchanged until the last unit has run.
                        graph.AddTask(CullingWork::ProcessWorklistTask, [worklistData, entries, insideFrustum, start, budget]()
                            { ProcessEntryRange(worklistData, *entries, insideFrustum, start, start + budget); });
                    }
                    // The view's wait is elsewhere: the tasks must outlive this graph object.
                    graph.SetRetained(false);
                    // Submitting with the view's event makes whoever waits on that event wait for
                    // these units as well.
                    graph.Submit(worklistData->m_taskGraphEvent);
                }
                else
                {
                    for (; count - start > budget; start += budget)
                    {
                        // No graph is passed, because this branch is reached when there is no task
                        // graph event. Dispatch then starts a job, or runs the range at once if
                        // jobs are off too.
                        CullingWork::Dispatch(*worklistData, nullptr, [worklistData, entries, insideFrustum, start, budget]()
                            { ProcessEntryRange(worklistData, *entries, insideFrustum, start, start + budget); });
                    }
                }
            }
            // Without splitting, start is still 0 and this covers the whole node. After splitting
            // it takes the remainder, so that this worker does a share itself rather than only
            // handing work out.
            ProcessEntryRange(worklistData, node.m_entries, insideFrustum, start, count);
        }

        // Adds one level of detail to the view and raises packetCount, which the caller must have
        // initialised. An entry that carries both type flags is handled as a visible object, since
        // that flag is tested first.
        void AddLod(const Cullable::LodData::Lod& lod, const VQ::Vector3& position, View& view, Entry::TypeFlags typeFlags, uint32_t& packetCount)
        {
            if (typeFlags & Entry::VisibleObjectCullable)
            {
                view.AddVisibleObject(lod.m_visibleObjectUserData, position);
            }
            else if (typeFlags & Entry::DrawPacketCullable)
            {
                for (const VQ::RHI::DrawPacket* drawPacket : lod.m_drawPackets)
                {
                    view.AddDrawPacket(drawPacket, position);
                }
            }
            else
            {
                VQ_Assert(false, "Invalid cullable type flags.");
            }
            // Counts the draw packets the level holds, whichever branch ran above.
            packetCount += static_cast<uint32_t>(lod.m_drawPackets.size());
        }
    } // namespace

    namespace CullingWork
    {
        // Either flag suffices. ProcessEntryRange relies on this check before it casts the user
        // data to Cullable, so entries of both types must store a Cullable there.
        bool IsCullable(const VqFramework::VisibilityEntry& entry)
        {
            return (entry.m_typeFlags & (Entry::DrawPacketCullable | Entry::VisibleObjectCullable)) != 0;
        }

        // Needs both frustums to be present, though the box is tested against the camera frustum
        // alone. A negative extrusion switches the test off, whereas zero still tests the grown
        // box.
        bool IsNodeOutsideShadowCascade(const WorklistData& worklistData, const VQ::Aabb& nodeBounds)
        {
            const int extrusion = r_shadowCascadeExtrusionAmount;
            if (extrusion < 0 || !worklistData.m_hasCameraFrustum || !worklistData.m_hasExcludeFrustum)
            {
                return false;
            }
            // Grown by a little more than the half diagonal's share per axis, so that turning the box with the
            // camera cannot shrink what it covers; the extrusion reaches towards the light.
            VQ::Obb box = VQ::Obb::CreateFromAabb(nodeBounds);
            box.SetRotation(worklistData.m_view->GetCameraTransform().GetRotation());
            // A node 10 units wide has a half length of 5, which grows to 6.825. With an extrusion
            // of 20, the half length along the box's Y axis becomes 26.825.
            const VQ::Vector3 halfLengths = (nodeBounds.GetMax() - nodeBounds.GetMin()) * 0.5f * 1.365f;
            box.SetHalfLengths(halfLengths);
            // Must follow SetHalfLengths, which would overwrite the extruded value. Being a half
            // length, it stretches the box at both ends of its Y axis.
            box.SetHalfLengthY(halfLengths.GetY() + static_cast<float>(extrusion));
            return ObbOutsideFrustum(worklistData.m_cameraFrustum, box);
        }

        // Fills the buffer that IsHiddenByOcclusionBuffer later reads, so it has to finish before
        // the entries of this view are tested. It works in three steps: drop the occluders outside
        // the frustum, sort the rest by depth, then draw each as a quad.
        void DrawOccluders(View& view, MaskedOcclusionCulling& buffer, const VQ::Frustum& frustum, const OcclusionPlaneVector& occlusionPlanes)
        {
            // Depth is the one view-space coordinate the sort needs, so a dot product with the
            // matrix's third row replaces a full transform per point.
            const VQ::Vector4 viewDepthRow = view.GetWorldToViewMatrix().GetRow(2);
            auto viewDepth = [&viewDepthRow](const VQ::Vector3& point)
            { return viewDepthRow.Dot(VQ::Vector4(point.GetX(), point.GetY(), point.GetZ(), 1.0f)); };

            VQStd::vector<std::pair<float, const OcclusionPlane*>> visiblePlanes;
            for (const OcclusionPlane& plane : occlusionPlanes)
            {
                const VQ::Vector3 centre = plane.m_aabb.GetCenter();
                const VQ::Vector3 halfExtents = plane.m_aabb.GetExtents() * 0.5f;
                bool outside = false;
                for (int planeId = 0; planeId < VQ::Frustum::PlaneCount && !outside; ++planeId)
                {
                    const VQ::Plane& frustumPlane = frustum.GetPlane(static_cast<VQ::Frustum::PlaneId>(planeId));
                    // The centre's distance plus the radius belongs to the corner deepest inside.
                    // At zero or below, nothing of the box reaches past the plane; a box that
                    // merely touches it is dropped here.
                    outside = PlaneDistance(frustumPlane, centre) + BoxRadius(frustumPlane, halfExtents) <= 0.0f;
                }
                if (!outside)
                {
                    // The key is the farther of the box's two extreme corners. An occluder with
                    // corners at -5 and -8 gets -8, and one at -6 and -7 gets -7, so the second is
                    // drawn first.
                    const float depth = std::min(viewDepth(plane.m_aabb.GetMin()), viewDepth(plane.m_aabb.GetMax()));
                    visiblePlanes.emplace_back(depth, &plane);
                }
            }
            // View space looks down -Z: the greatest key is the nearest occluder, drawn first so that it hides the rest.
            std::stable_sort(visiblePlanes.begin(), visiblePlanes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

            const VQ::Matrix4x4& worldToClip = view.GetWorldToClipMatrix();
            // Two triangles that share the diagonal from corner A to corner C. The four corners
            // must therefore run around the quad in order, or the triangles would not cover it.
            static constexpr unsigned int Indices[6] = { 0, 1, 2, 2, 3, 0 };
            bool anyVisible = false;
            for (const auto& [depth, plane] : visiblePlanes)
            {
                std::array<float, 16> vertices;
                const VQ::Vector3* corners[4] = { &plane->m_cornerA, &plane->m_cornerB, &plane->m_cornerC, &plane->m_cornerD };
                for (int corner = 0; corner < 4; ++corner)
                {
                    const VQ::Vector4 clip =
                        worldToClip * VQ::Vector4(corners[corner]->GetX(), corners[corner]->GetY(), corners[corner]->GetZ(), 1.0f);
                    vertices[corner * 4 + 0] = clip.GetX();
                    vertices[corner * 4 + 1] = clip.GetY();
                    vertices[corner * 4 + 2] = clip.GetZ();
                    vertices[corner * 4 + 3] = clip.GetW();
                }
                // The layout is in bytes: 16 from vertex to vertex, y at 4 and w at 12, matching
                // the four floats written above. Culling of back faces is off, so an occluder
                // works from both sides, and clipping against all planes handles quads that cross
                // the frustum's edge.
                const MaskedOcclusionCulling::CullingResult result = buffer.RenderTriangles(vertices.data(), Indices, 2, nullptr,
                    MaskedOcclusionCulling::BackfaceNone, MaskedOcclusionCulling::ClipPlaneAll, MaskedOcclusionCulling::VertexLayout{ 16, 4, 12 });
                anyVisible = anyVisible || result == MaskedOcclusionCulling::Visible;
            }
            // The flag is raised here but not lowered. If no occluder showed, it is left as it
            // was, and a view whose flag is unset skips the buffer test for its entries.
            if (anyVisible)
            {
                view.SetMaskedOcclusionCullingDirty(true);
            }
        }
    } // namespace CullingWork

    // Picks levels of detail in one of two ways: a fixed index, or the share of the screen that
    // the selection sphere covers. Returns the number of draw packets in the chosen levels, which
    // is 0 when none fits.
    uint32_t AddLodDataToView(const VQ::Vector3& position, const Cullable::LodData& lodData, View& view, Entry::TypeFlags typeFlags)
    {
        uint32_t packetCount = 0;
        if (lodData.m_lodType == Cullable::LodData::LodTypeSpecificLod)
        {
            // An override past the last level adds nothing; it is not clamped to the nearest valid
            // level.
            if (lodData.m_lodOverride < lodData.m_lods.size())
            {
                AddLod(lodData.m_lods[lodData.m_lodOverride], position, view, typeFlags, packetCount);
            }
            return packetCount;
        }
        const VQ::Matrix4x4& viewToClip = view.GetViewToClipMatrix();
        const float yScale = viewToClip.GetElement(1, 1);
        // The last element of a perspective projection is 0, because w is taken from the depth; in
        // an orthographic one it is 1. The coverage estimate depends on distance only in the first
        // case.
        const bool isPerspective = viewToClip.GetElement(3, 3) == 0.0f;
        const VQ::Vector3 cameraPosition = view.GetViewToWorldMatrix().GetColumnAsVector3(3);
        const float coverage = ModelLodUtils::ApproxScreenPercentage(position, lodData.m_selectionRadius, cameraPosition, yScale, isPerspective);
        for (const Cullable::LodData::Lod& lod : lodData.m_lods)
        {
            // Both bounds are inclusive and the loop goes on after a match, so overlapping ranges
            // add several levels. With ranges of 0.25 to 1 and 0 to 0.25, a coverage of exactly
            // 0.25 adds both. A coverage outside all ranges adds none.
            if (lod.m_coverageMin <= coverage && coverage <= lod.m_coverageMax)
            {
                AddLod(lod, position, view, typeFlags, packetCount);
            }
        }
        return packetCount;
    }

    // Finds the entity context whose occlusion handlers serve the given render scene. Returns a
    // null id if there is none; ProcessEntryRange takes a null id in the worklist data as the sign
    // to use the view's own occlusion buffer.
    VqFramework::EntityContextId GetEntityContextIdForOcclusion(const Scene* scene)
    {
        VqFramework::ISceneSystem* sceneSystem = VQ::Interface<VqFramework::ISceneSystem>::Get();
        if (!sceneSystem)
        {
            VQ_Assert(false, "Attempting to retrieve the entity context ID for a scene before the scene system interface is ready.");
            return VqFramework::EntityContextId::CreateNull();
        }
        VqFramework::EntityContextId found = VqFramework::EntityContextId::CreateNull();
        sceneSystem->IterateActiveScenes(
            [scene, &found](const VQStd::shared_ptr<VqFramework::Scene>& frameworkScene)
            {
                const ScenePtr* renderScene = frameworkScene->FindSubsystemInScene<ScenePtr>();
                // Returning true continues with the next scene. Framework scenes without a render
                // scene, or with a different one, are passed over.
                if (!renderScene || renderScene->get() != scene)
                {
                    return true;
                }
                VqFramework::EntityContext* context = frameworkScene->FindSubsystemInScene<VqFramework::EntityContext*>();
                // A context without handlers is no match, so the search goes on. Accepting it
                // would select a service that answers nothing, leaving each entry's state Unknown
                // and bypassing the buffer.
                if (context && VqFramework::OcclusionRequestBus::HasHandlers(context->GetContextId()))
                {
                    found = context->GetContextId();
                    return false;
                }
                return true;
            });
        return found;
    }

    // Works through the nodes in order on the calling worker. Large nodes may start further units,
    // so a return from here does not mean that all their entries have been tested.
    void ProcessWorklist(const std::shared_ptr<WorklistData>& worklistData, const WorkListType& worklist)
    {
        VQ_PROFILE_SCOPE(RPI, "Culling: ProcessWorklist");
        VQ_Assert(!worklist.m_nodes.empty(), "Received empty worklist in ProcessWorklist");
        for (const VqFramework::IVisibilityScene::NodeData& node : worklist.m_nodes)
        {
            ProcessVisibilityNode(worklistData, node);
        }
    }

    // Tests the entries from start up to, but not including, end, and adds the survivors to the
    // view. The tests run from cheap mask checks through the frustums to occlusion, so that the
    // costly ones see few entries.
    void ProcessEntryRange(
        const std::shared_ptr<WorklistData>& worklistData, const VQStd::vector<Entry*>& entries, bool nodeInsideFrustum, int start, int end)
    {
        View& view = *worklistData->m_view;
        const VQ::RHI::DrawListMask viewDrawListMask = view.GetDrawListMask();
        const uint32_t usageFlags = view.GetUsageFlags();
        // A negative end means up to the last entry. A larger end than the vector holds is
        // clamped, as is a negative start below, so no index leaves the vector.
        const int last = end < 0 ? static_cast<int>(entries.size()) : std::min(end, static_cast<int>(entries.size()));
        for (int index = std::max(start, 0); index < last; ++index)
        {
            const Entry& entry = *entries[index];
            if (!CullingWork::IsCullable(entry) || !entry.m_userData)
            {
                continue;
            }
            Cullable& cullable = *static_cast<Cullable*>(entry.m_userData);
            // Skips an entry that shares no draw list with the view, that is hidden for one of the
            // view's usages, or that is hidden altogether.
            if ((viewDrawListMask & cullable.m_drawListMask).none() || (usageFlags & cullable.m_hideFlags) != 0 || cullable.m_isHidden)
            {
                continue;
            }
            if (!nodeInsideFrustum)
            {
                const SphereClassification sphere = ClassifySphere(worklistData->m_frustum, cullable.m_boundingSphere);
                // The sphere settles most clear cases cheaply. The tighter oriented box is tested
                // just when the sphere crosses a plane, where a long thin object may still lie
                // wholly outside.
                if (sphere.m_outside || (sphere.m_straddles && ObbOutsideFrustum(worklistData->m_frustum, cullable.m_boundingBox)))
                {
                    continue;
                }
            }
            if (worklistData->m_hasExcludeFrustum)
            {
                const SphereClassification sphere = ClassifySphere(worklistData->m_excludeFrustum, cullable.m_boundingSphere);
                // Drops an entry when its sphere lies wholly inside the excluded volume. One that
                // crosses the border is kept, since part of it reaches outside.
                if (!sphere.m_outside && !sphere.m_straddles)
                {
                    continue;
                }
            }
            if (CameraOutsideBox(view, entry.m_boundingBox))
            {
                // The two sources are alternatives: with a context id set, the service decides
                // alone and the view's buffer is not consulted.
                const bool hidden = worklistData->m_occlusionContextId.IsNull() ? IsHiddenByOcclusionBuffer(view, entry.m_boundingBox)
                                                                                  : IsHiddenByOcclusionService(*worklistData, entry);
                if (hidden)
                {
                    continue;
                }
            }
            AddLodDataToView(cullable.m_boundingSphere.GetCenter(), cullable.m_lodData, view, entry.m_typeFlags);
            // Records that the entry passed the tests, even if no level of detail matched its
            // coverage and nothing was added; the returned packet count is not used here.
            cullable.m_isVisible = true;
            view.ApplyFlags(cullable.m_flags);
        }
    }
} // namespace VQ::RPI
