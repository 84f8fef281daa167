#pragma once
// The culling of one renderer scene, as the scene drives it each frame:
// BeginCulling with the views of the frame, then the culling of each view
// (as task-graph tasks or as jobs under a parent job), then EndCulling. So
// far no cullables are registered with it, so culling a view finds nothing;
// what it does already is prepare each view for culling (its occlusion
// buffer) and track its activation. Runs on the thread that ticks the
// pipeline system, except the per-view culling, which may run on workers.

#include <Lumora/RPI.Public/View.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class Job;
    class TaskGraph;
    class TaskGraphEvent;
} // namespace VQ

namespace VQ::RPI
{
    class Scene;

    class CullingScene
    {
    public:
        VQ_CLASS_ALLOCATOR(CullingScene, VQ::SystemAllocator)

        struct DebugContext
        {
            //! Views are culled at the same time, one job or task each; off: one after the other.
            bool m_parallelOctreeTraversal = true;
        };

        void Activate(const Scene* parentScene);
        void Deactivate();
        bool IsActive() const { return m_parentScene != nullptr; }

        void BeginCulling(const Scene& scene, const VQStd::vector<ViewPtr>& views);
        //! Adds the culling tasks of one view to the graph.
        void ProcessCullablesTG(const Scene& scene, View& view, VQ::TaskGraph& taskGraph, VQ::TaskGraphEvent& taskGraphEvent);
        //! Culls one view, using the parent job for its own jobs.
        void ProcessCullablesJobs(const Scene& scene, View& view, VQ::Job* parentJob);
        void EndCulling(const Scene& scene, const VQStd::vector<ViewPtr>& views);

        DebugContext& GetDebugContext() { return m_debugContext; }

    private:
        const Scene* m_parentScene = nullptr;
        DebugContext m_debugContext;
    };
} // namespace VQ::RPI
