#include <Lumora/RPI.Public/Culling/CullingScene.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    void CullingScene::Activate(const Scene* parentScene)
    {
        m_parentScene = parentScene;
    }

    void CullingScene::Deactivate()
    {
        m_parentScene = nullptr;
    }

    void CullingScene::BeginCulling([[maybe_unused]] const Scene& scene, const VQStd::vector<ViewPtr>& views)
    {
        for (const ViewPtr& view : views)
        {
            view->BeginCulling();
        }
    }

    void CullingScene::ProcessCullablesTG(
        [[maybe_unused]] const Scene& scene, [[maybe_unused]] View& view, [[maybe_unused]] VQ::TaskGraph& taskGraph,
        [[maybe_unused]] VQ::TaskGraphEvent& taskGraphEvent)
    {
        // No cullables are registered yet: nothing to add.
    }

    void CullingScene::ProcessCullablesJobs([[maybe_unused]] const Scene& scene, [[maybe_unused]] View& view, [[maybe_unused]] VQ::Job* parentJob)
    {
        // No cullables are registered yet: nothing to cull.
    }

    void CullingScene::EndCulling([[maybe_unused]] const Scene& scene, [[maybe_unused]] const VQStd::vector<ViewPtr>& views)
    {
    }
} // namespace VQ::RPI
