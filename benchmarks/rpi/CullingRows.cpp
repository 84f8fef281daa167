// A renderer scene's culling of one view beside a loop over every object with
// the same frustum tests. 10^4 to 10^6 visible-object cullables (boxes of 1
// to 10 units, each with its bounding sphere) spread over a cube of 4,000
// units around a camera at the origin that looks along +Y through a
// 60-degree cone 1,000 units deep. Culling runs on the calling thread (no job
// manager): the octree walk, the node work lists, the per-entry tests and the
// hand-over to the view's visible-object list, merged at the end. The loop
// tests every cullable's sphere against the view's frustum and, when the
// sphere straddles a plane, its box, the tests the scene applies to entries
// of nodes that are not wholly inside the frustum, and collects the visible
// ones. Both must find the same cullables.

#include "RpiRows.h"

#include <Tests/RHI/TestRhiEnvironment.h>
#include <Tests/RPI/VisibleObjectCullable.h>

#include <Lumora/RPI.Public/Culling/CullingScene.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Public/View.h>

#include <VqFramework/Scene/SceneSystemComponent.h>
#include <VqFramework/Visibility/OctreeSystemComponent.h>

#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/MatrixUtils.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace RpiBenchmark
{
    namespace
    {
        using VQ::RPI::Cullable;

        constexpr float Spread = 2000.0f;

        float PlaneDistance(const VQ::Plane& plane, const VQ::Vector3& point)
        {
            return plane.GetNormal().Dot(point) + plane.GetDistance();
        }

        bool ObbOutside(const VQ::Frustum& frustum, const VQ::Obb& box)
        {
            for (int planeId = 0; planeId < VQ::Frustum::PlaneCount; ++planeId)
            {
                const VQ::Plane& plane = frustum.GetPlane(static_cast<VQ::Frustum::PlaneId>(planeId));
                const VQ::Vector3 normal = plane.GetNormal();
                const float radius = std::fabs(normal.Dot(box.GetAxisX())) * box.GetHalfLengthX() +
                    std::fabs(normal.Dot(box.GetAxisY())) * box.GetHalfLengthY() + std::fabs(normal.Dot(box.GetAxisZ())) * box.GetHalfLengthZ();
                if (PlaneDistance(plane, box.GetPosition()) < -radius)
                {
                    return true;
                }
            }
            return false;
        }

        bool Visible(const VQ::Frustum& frustum, const Cullable& cullable)
        {
            bool straddles = false;
            const float radius = cullable.m_boundingSphere.GetRadius();
            for (int planeId = 0; planeId < VQ::Frustum::PlaneCount; ++planeId)
            {
                const float distance = PlaneDistance(frustum.GetPlane(static_cast<VQ::Frustum::PlaneId>(planeId)), cullable.m_boundingSphere.GetCenter());
                if (distance < -radius)
                {
                    return false;
                }
                straddles = straddles || std::fabs(distance) < radius;
            }
            return !straddles || !ObbOutside(frustum, cullable.m_boundingBox);
        }
    } // namespace

    void CullingRows(std::size_t objects, int rounds, Rows& rows)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqFramework::SceneSystemComponent sceneSystem;
        VqFramework::OctreeSystemComponent octree;
        VQ::RPI::SceneDescriptor descriptor;
        descriptor.m_nameId = VQ::Name("Culled");
        VQ::RPI::ScenePtr scene = VQ::RPI::Scene::CreateScene(descriptor);
        scene->Activate();
        VQ::RPI::CullingScene& culling = *scene->GetCullingScene();

        std::shared_ptr<VQ::RPI::View> view = VQ::RPI::View::CreateView(VQ::Name("Camera"), VQ::RPI::View::UsageCameraView);
        view->SetCameraTransform(VQ::Matrix3x4::CreateIdentity());
        VQ::Matrix4x4 viewToClip;
        VQ::MakePerspectiveFovMatrixRH(viewToClip, VQ::Constants::Pi / 3.0f, 16.0f / 9.0f, 0.1f, 1000.0f, true);
        view->SetViewToClipMatrix(viewToClip);
        VQ::RHI::DrawListMask mask;
        mask.set(0);
        view->SetDrawListMask(mask);
        const std::shared_ptr<VQ::RPI::View> views[] = { view };

        std::mt19937 random{ static_cast<unsigned>(objects) };
        std::uniform_real_distribution<float> place(-Spread, Spread);
        std::uniform_real_distribution<float> size(0.5f, 5.0f);
        std::deque<Cullable> cullables;
        for (std::size_t index = 0; index < objects; ++index)
        {
            const VQ::Vector3 centre(place(random), place(random), place(random));
            const VQ::Vector3 half(size(random), size(random), size(random));
            culling.RegisterOrUpdateCullable(RpiTest::MakeVisibleObjectCullable(
                cullables.emplace_back(), VQ::Aabb::CreateFromMinMax(centre - half, centre + half), VQ::Sphere(centre, half.GetLength())));
        }

        std::vector<const void*> ours;
        const auto cull = [&]
        {
            culling.BeginCulling(*scene, views);
            culling.ProcessCullablesJobs(*scene, *view, nullptr);
            culling.EndCulling(*scene, views);
            view->FinalizeVisibleObjectList();
        };
        const VQ::Frustum frustum = VQ::Frustum::CreateFromMatrixColumnMajor(view->GetWorldToClipMatrix(), VQ::Frustum::ReverseDepth::True);
        std::vector<const void*> peer;
        const auto loop = [&]
        {
            peer.clear();
            for (const Cullable& cullable : cullables)
            {
                if (Visible(frustum, cullable))
                {
                    peer.push_back(&cullable);
                }
            }
        };
        rows.push_back(VqBenchmark::TimeInTurn("cull one view", double(objects), rounds, [] {}, { cull, loop }));

        for (const auto& object : view->GetVisibleObjectList())
        {
            ours.push_back(object.m_userData);
        }
        std::sort(ours.begin(), ours.end());
        std::sort(peer.begin(), peer.end());
        if (ours != peer || peer.empty())
        {
            Disagree("%zu objects: the culling scene saw %zu, the loop %zu\n", objects, ours.size(), peer.size());
        }
        g_sink += ours.size();
        for (Cullable& cullable : cullables)
        {
            culling.UnregisterCullable(cullable);
        }
        scene->Deactivate();
    }
} // namespace RpiBenchmark
